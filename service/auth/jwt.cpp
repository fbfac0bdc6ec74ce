/*
 * Signs a set of claims as a compact token and checks such a token against the same key. Signing
 * computes the MAC over the encoded header and payload, and checking computes it over that same
 * stretch of the token as received, so the JSON is not serialised again and member order or
 * spacing cannot upset the comparison. A check starts out as kMalformed and changes status only
 * when a later step decides otherwise.
 */
#include "auth/jwt.h"

#include <sodium.h>

#include <boost/json.hpp>

#include <chrono>

#include "core/crypto/encoding.h"

namespace halovarde::auth {
namespace json = boost::json;
namespace {

std::string HmacSha256(std::string_view key, std::string_view data) {
  crypto_auth_hmacsha256_state state;
  crypto_auth_hmacsha256_init(&state, reinterpret_cast<const unsigned char*>(key.data()), key.size());
  crypto_auth_hmacsha256_update(&state, reinterpret_cast<const unsigned char*>(data.data()), data.size());
  std::string mac(crypto_auth_hmacsha256_BYTES, '\0');
  crypto_auth_hmacsha256_final(&state, reinterpret_cast<unsigned char*>(mac.data()));
  // The state is derived from the key, so it is wiped before its stack memory is reused.
  sodium_memzero(&state, sizeof state);
  return mac;
}

std::optional<json::object> DecodeObject(std::string_view part) {
  auto text = crypto::Base64UrlDecode(part);
  if (!text) return std::nullopt;
  // With an error code passed in, parse reports bad JSON through it instead of throwing, so a
  // garbled part ends as nullopt.
  boost::system::error_code ec;
  auto value = json::parse(*text, ec);
  if (ec || !value.is_object()) return std::nullopt;
  return std::move(value.as_object());
}

}  // namespace

std::int64_t UnixSeconds() {
  return std::chrono::duration_cast<std::chrono::seconds>(std::chrono::system_clock::now().time_since_epoch()).count();
}

std::string SignJwt(const json::object& claims, std::string_view key) {
  static const std::string kHeader = crypto::Base64UrlEncode(R"({"alg":"HS256","typ":"JWT"})");
  std::string signing_input = kHeader + "." + crypto::Base64UrlEncode(json::serialize(claims));
  return signing_input + "." + crypto::Base64UrlEncode(HmacSha256(key, signing_input));
}

JwtCheck VerifyJwt(std::string_view token, std::string_view key, std::int64_t now_seconds) {
  JwtCheck out;
  auto first = token.find('.');
  auto second = first == std::string_view::npos ? first : token.find('.', first + 1);
  // Exactly two dots are required: "a.b" and "a.b.c.d" both leave here as kMalformed.
  if (second == std::string_view::npos || token.find('.', second + 1) != std::string_view::npos) return out;
  auto header = DecodeObject(token.substr(0, first));
  auto claims = DecodeObject(token.substr(first + 1, second - first - 1));
  auto signature = crypto::Base64UrlDecode(token.substr(second + 1));
  if (!header || !claims || !signature) return out;
  const auto* alg = header->if_contains("alg");
  if (!alg || !alg->is_string() || alg->as_string() != "HS256") return out;

  std::string expected = HmacSha256(key, token.substr(0, second));
  // sodium_memcmp reads expected.size() bytes from both sides, so the lengths must agree first; a
  // shorter signature would be read past its end.
  if (signature->size() != expected.size() ||
      sodium_memcmp(signature->data(), expected.data(), expected.size()) != 0) {
    out.status = JwtStatus::kBadSignature;
    return out;
  }
  const auto* exp = claims->if_contains("exp");
  if (!exp || !(exp->is_int64() || exp->is_uint64())) return out;
  // exp is the first second at which the token no longer counts: with exp 1000 it passes at 999
  // and is expired at 1000.
  if (exp->to_number<std::int64_t>() <= now_seconds) {
    out.status = JwtStatus::kExpired;
    return out;
  }
  out.status = JwtStatus::kValid;
  out.claims = std::move(*claims);
  return out;
}

}  // namespace halovarde::auth
