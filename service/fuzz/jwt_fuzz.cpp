// Checks arbitrary text as an access token: only a token signed with the key is ever valid, and
// a token signed with the key always is.
#include <boost/json.hpp>

#include <cstdint>
#include <cstdlib>
#include <string>

#include "auth/jwt.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  namespace auth = halovarde::auth;
  static const std::string kKey(32, '\x5a');
  std::string_view text(reinterpret_cast<const char*>(data), size);
  (void)auth::VerifyJwt(text, kKey, 1'000'000'000);
  // The input as a claim, signed: it must read back with the same claim (when it is a text JSON
  // can carry: claims are the service's own ids and times).
  boost::system::error_code ec;
  (void)boost::json::parse(boost::json::serialize(boost::json::value(std::string(text))), ec);
  if (ec) return 0;
  boost::json::object claims{{"sub", std::string(text)}, {"exp", 2'000'000'000}};
  auto signed_token = auth::SignJwt(claims, kKey);
  auto round_trip = auth::VerifyJwt(signed_token, kKey, 1'000'000'000);
  if (!round_trip.ok() || round_trip.claims.at("sub").as_string() != text) std::abort();
  // Any other key refuses it.
  if (auth::VerifyJwt(signed_token, std::string(32, '\x5b'), 1'000'000'000).ok()) std::abort();
  return 0;
}
