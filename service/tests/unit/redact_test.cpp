/*
 * Feeds request targets through the masking function and compares the whole result, so it also
 * proves that the harmless parts stay as they were. Secrets are found in two places: by parameter
 * name in the query, and by position in certain paths.
 */
#include "core/http/redact.h"

#include <gtest/gtest.h>

namespace halovarde::http {
namespace {

TEST(Redact, HidesCredentialValuesInQueries) {
  struct Case {
    std::string in, out;
  };
  // A parameter name is compared decoded but printed as received: %74oken is "token". The word as
  // a value, as in search=token, is left alone, and so is a path such as password-reset-requests
  // with no segment after it.
  const std::vector<Case> cases = {
      {"/ws/messaging?token=eyJabc.def", "/ws/messaging?token=***"},
      {"/api/x?access_token=a&page=2", "/api/x?access_token=***&page=2"},
      {"/api/x?page=2&refreshToken=zz", "/api/x?page=2&refreshToken=***"},
      {"/api/x?%74oken=zz", "/api/x?%74oken=***"},
      {"/api/keys?api_key=k&password=p", "/api/keys?api_key=***&password=***"},
      {"/api/public/user-invitations/abc", "/api/public/user-invitations/***"},
      {"/api/public/user-invitations/abc/accept", "/api/public/user-invitations/***/accept"},
      {"/api/public/user-password-resets/abc/accept?x=1", "/api/public/user-password-resets/***/accept?x=1"},
      {"/api/public/password-reset-requests", "/api/public/password-reset-requests"},
      {"/reset-password/abc", "/reset-password/***"},
      {"/suivi/tok123", "/suivi/***"},
      {"/api/public/tracking/tok/positions", "/api/public/tracking/***/positions"},
      {"/api/partners/42", "/api/partners/42"},
      {"/api/partners?search=token", "/api/partners?search=token"},
      {"/plain", "/plain"},
  };
  for (const auto& c : cases) EXPECT_EQ(RedactTarget(c.in), c.out) << c.in;
}

}  // namespace
}  // namespace halovarde::http
