// The pure pieces of sign-in: JSON Web Tokens, one-time codes (RFC 6238 vectors), base32,
// and the client address behind trusted proxies.
#include <gtest/gtest.h>

#include <boost/json.hpp>

#include "auth/jwt.h"
#include "auth/totp.h"
#include "core/crypto/encoding.h"

namespace halovarde::auth {
namespace {
namespace json = boost::json;

// Any fixed key does, as long as signing and verifying share it.
const std::string kKey(32, 'k');
// Tests pass this instant to VerifyJwt explicitly, so results do not depend on the day they run.
constexpr std::int64_t kNow = 1'800'000'000;

// Skips `index` dots, then cuts up to the next one. For "a.b.c" and index 1, start is 2 and the
// next dot is at 3, giving "b"; for index 2 find returns npos and substr clamps the huge length,
// giving "c". The token must hold at least `index` dots: a failed find plus one wraps to 0 and
// starts over from the front.
std::string Part(const std::string& token, int index) {
  std::size_t start = 0;
  for (int i = 0; i < index; ++i) start = token.find('.', start) + 1;
  return token.substr(start, token.find('.', start) - start);
}

// Encodes the header and payload but appends the signature untouched, so a case can carry an `alg`
// of its choosing, which SignJwt takes no argument for.
std::string Forge(const std::string& header_json, const std::string& payload_json, const std::string& signature) {
  return crypto::Base64UrlEncode(header_json) + "." + crypto::Base64UrlEncode(payload_json) + "." + signature;
}

// The replacement always differs from the old character and stays in the base64url alphabet, so
// the text still decodes and only the signature comparison can fail. The middle is used because
// the last of the 43 characters of a 32-byte signature also holds unused bits, where a change
// might not alter the decoded bytes. The text must not be empty.
std::string Altered(std::string text) {
  char& c = text[text.size() / 2];
  c = c == 'A' ? 'B' : 'A';
  return text;
}

TEST(Jwt, SignedClaimsComeBack) {
  std::string token = SignJwt({{"sub", "u1"}, {"org", "o1"}, {"exp", kNow + 60}}, kKey);
  auto check = VerifyJwt(token, kKey, kNow);
  ASSERT_TRUE(check.ok());
  EXPECT_EQ(check.claims.at("sub"), "u1");
  EXPECT_EQ(json::parse(*crypto::Base64UrlDecode(Part(token, 0))).at("alg"), "HS256");
}

// Each case spoils one thing and leaves the rest valid, so the expected status points at a single
// check. The unsupported algorithms expect kMalformed, not kBadSignature: the header must be
// refused whatever signature follows it. The cases without a numeric exp are signed with the right
// key, so only the claim can get them refused. "expired" verifies at exactly exp (kNow + 60),
// which pins that a token is no longer valid in that second.
TEST(Jwt, RefusesTamperingOtherKeysAlgorithmsAndExpiry) {
  std::string token = SignJwt({{"sub", "u1"}, {"exp", kNow + 60}}, kKey);
  std::string signature = Part(token, 2);
  // The exp lies beyond kNow, so expiry cannot be what gets this payload refused.
  std::string other_payload = crypto::Base64UrlEncode(R"({"sub":"admin","exp":1900000000})");
  struct Case {
    const char* what;
    std::string token;
    std::int64_t now;
    JwtStatus expected;
  };
  const std::vector<Case> cases = {
      {"payload swapped", Part(token, 0) + "." + other_payload + "." + signature, kNow, JwtStatus::kBadSignature},
      {"signed with another key", SignJwt({{"sub", "u1"}, {"exp", kNow + 60}}, std::string(32, 'x')), kNow,
       JwtStatus::kBadSignature},
      {"signature altered", Part(token, 0) + "." + Part(token, 1) + "." + Altered(signature), kNow,
       JwtStatus::kBadSignature},
      {"alg none", Forge(R"({"alg":"none"})", R"({"sub":"u1","exp":1900000000})", ""), kNow, JwtStatus::kMalformed},
      {"alg HS512", Forge(R"({"alg":"HS512"})", R"({"sub":"u1","exp":1900000000})", signature), kNow,
       JwtStatus::kMalformed},
      {"no exp", SignJwt({{"sub", "u1"}}, kKey), kNow, JwtStatus::kMalformed},
      {"exp as text", SignJwt({{"sub", "u1"}, {"exp", "1900000000"}}, kKey), kNow, JwtStatus::kMalformed},
      {"expired", token, kNow + 60, JwtStatus::kExpired},
      {"four parts", token + ".x", kNow, JwtStatus::kMalformed},
      {"not base64", "@@.@@.@@", kNow, JwtStatus::kMalformed},
      {"empty", "", kNow, JwtStatus::kMalformed},
  };
  for (const auto& c : cases) EXPECT_EQ(VerifyJwt(c.token, kKey, c.now).status, c.expected) << c.what;
}

// RFC 6238, appendix B: 8-digit codes for the three hash functions.
TEST(Totp, MatchesTheRfcTestVectors) {
  // Each key is as long as its hash's output: 20, 32 and 64 bytes. Using the SHA-1 key for the
  // other two would give different codes.
  const std::string sha1 = "12345678901234567890";
  const std::string sha256 = "12345678901234567890123456789012";
  const std::string sha512 = "1234567890123456789012345678901234567890123456789012345678901234";
  struct Case {
    std::int64_t time;
    const char *sha1, *sha256, *sha512;
  };
  // 1111111109 and 1111111111 are two seconds apart but fall in steps 37037036 and 37037037, so
  // their codes differ. "07081804" needs its leading zero kept, and 20000000000 does not fit in 32
  // bits.
  const std::vector<Case> cases = {
      {59, "94287082", "46119246", "90693936"},
      {1111111109, "07081804", "68084774", "25091201"},
      {1111111111, "14050471", "67062674", "99943326"},
      {1234567890, "89005924", "91819424", "93441116"},
      {2000000000, "69279037", "90698825", "38618901"},
      {20000000000, "65353130", "77737706", "47863826"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(TotpAt(sha1, c.time, {OtpHash::kSha1, 8}), c.sha1) << c.time;
    EXPECT_EQ(TotpAt(sha256, c.time, {OtpHash::kSha256, 8}), c.sha256) << c.time;
    EXPECT_EQ(TotpAt(sha512, c.time, {OtpHash::kSha512, 8}), c.sha512) << c.time;
  }
  // The six-digit code an authenticator app shows is the same value's last six digits.
  EXPECT_EQ(TotpAt(sha1, 59), "287082");
}

// `now` is one second into its step, so moving it by 30 seconds lands exactly one step away and by
// 60 seconds two steps away. The returned value is the step that matched, not the current one,
// which is what the replay check compares with later.
TEST(Totp, AcceptsOneStepOfDriftOnceAndNothingElse) {
  const std::string secret = "12345678901234567890";
  const std::int64_t now = 1111111111;  // step 37037037
  const std::int64_t step = now / 30;
  EXPECT_EQ(MatchTotp(secret, TotpAt(secret, now), now, std::nullopt), step);
  EXPECT_EQ(MatchTotp(secret, TotpAt(secret, now - 30), now, std::nullopt), step - 1);
  EXPECT_EQ(MatchTotp(secret, TotpAt(secret, now + 30), now, std::nullopt), step + 1);
  EXPECT_FALSE(MatchTotp(secret, TotpAt(secret, now - 60), now, std::nullopt));
  EXPECT_FALSE(MatchTotp(secret, TotpAt(secret, now + 60), now, std::nullopt));
  // A code already used (or an older one) does not serve again.
  EXPECT_FALSE(MatchTotp(secret, TotpAt(secret, now), now, step));
  // The previous step is within the drift allowance, yet it is older than the last used one and so
  // is refused.
  EXPECT_FALSE(MatchTotp(secret, TotpAt(secret, now - 30), now, step));
  // A newer step still passes, so the next code can be used early.
  EXPECT_EQ(MatchTotp(secret, TotpAt(secret, now + 30), now, step), step + 1);
  // Five digits, then none: a code of the wrong length is refused.
  EXPECT_FALSE(MatchTotp(secret, TotpAt(secret, now).substr(1), now, std::nullopt));
  EXPECT_FALSE(MatchTotp(secret, "", now, std::nullopt));
}

// Encoding gives no padding, while decoding takes lower case and a trailing "=". "MZ1W" fails
// because the digit 1 is not in the base32 alphabet. The secret is random, so it is checked by its
// size and a round trip rather than a fixed value.
TEST(Totp, SecretsTravelAsBase32InTheOtpauthAddress) {
  // RFC 4648 vectors.
  EXPECT_EQ(crypto::Base32Encode("foobar"), "MZXW6YTBOI");
  EXPECT_EQ(crypto::Base32Encode("f"), "MY");
  EXPECT_EQ(*crypto::Base32Decode("mzxw6ytboi"), "foobar");
  EXPECT_EQ(*crypto::Base32Decode("MZXW6YQ="), "foob");
  EXPECT_FALSE(crypto::Base32Decode("MZ1W"));
  std::string secret = NewTotpSecret();
  EXPECT_EQ(secret.size(), 20u);
  EXPECT_EQ(*crypto::Base32Decode(crypto::Base32Encode(secret)), secret);
  std::string uri = OtpauthUri("Halovarde", "jean.dupont@example.fr", secret);
  // rfind with position 0 can match only at the start, which makes this a prefix check; the
  // parameters after the secret are not compared. The "@" of the account must appear as %40.
  EXPECT_EQ(uri.rfind("otpauth://totp/Halovarde:jean.dupont%40example.fr?secret=" + crypto::Base32Encode(secret), 0), 0u) << uri;
}

}  // namespace
}  // namespace halovarde::auth

#include "auth/http_support.h"

namespace halovarde::auth {
namespace {

TEST(ClientAddress, BelievesForwardedAddressesOnlyFromTrustedProxies) {
  struct Case {
    std::string peer, forwarded, expected;
  };
  const std::vector<std::string> proxies = {"10.0.0.1", "10.0.0.2"};
  const std::vector<Case> cases = {
      {"203.0.113.5", "198.51.100.7", "203.0.113.5"},           // not a proxy: its header is ignored
      {"10.0.0.1", "198.51.100.7", "198.51.100.7"},             // the proxy names the client
      {"10.0.0.1", "1.2.3.4, 198.51.100.7", "198.51.100.7"},    // what the client claimed is not believed
      {"10.0.0.1", "198.51.100.7, 10.0.0.2", "198.51.100.7"},   // two proxies in a row
      {"10.0.0.1", "", "10.0.0.1"},
  };
  for (const auto& c : cases) {
    http::Request req;
    req.remote_address = c.peer;
    // An empty value leaves the header out altogether, so the last case covers a proxy that
    // forwards nothing: the peer itself is the answer.
    if (!c.forwarded.empty()) req.headers.set("X-Forwarded-For", c.forwarded);
    EXPECT_EQ(ClientAddress(req, proxies), c.expected) << c.peer << " / " << c.forwarded;
  }
}

}  // namespace
}  // namespace halovarde::auth
