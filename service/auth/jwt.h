// Compact JSON Web Tokens signed with HMAC-SHA-256 (HS256): the service's access tokens.
// Only HS256 is accepted on reading; a token naming any other algorithm ("none" included) is
// refused, and so is one without a numeric `exp`.
#pragma once
#include <boost/json/object.hpp>

#include <cstdint>
#include <string>
#include <string_view>

namespace halovarde::auth {

enum class JwtStatus { kValid, kMalformed, kBadSignature, kExpired };

struct JwtCheck {
  JwtStatus status = JwtStatus::kMalformed;
  boost::json::object claims;  // set when kValid
  bool ok() const { return status == JwtStatus::kValid; }
};

// Seconds since 1970 now: the unit of `exp`, `iat` and one-time-code steps.
std::int64_t UnixSeconds();

// header.payload.signature, each part unpadded URL-safe base64.
std::string SignJwt(const boost::json::object& claims, std::string_view key);

// Checks the signature (in constant time) and that `exp` is later than `now_seconds`.
JwtCheck VerifyJwt(std::string_view token, std::string_view key, std::int64_t now_seconds);

}  // namespace halovarde::auth
