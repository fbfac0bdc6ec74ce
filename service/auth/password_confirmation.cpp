// A signed-in member's password asked again: counted per member before it is checked, blocked
// past the sign-in's account limit, forgotten after a success.
#include "auth/module.h"
#include "auth/throttle.h"
#include "core/crypto/password.h"
#include "org/users.h"

namespace halovarde::auth {

org::PasswordConfirmation::Outcome AuthModule::Confirmation::Confirm(db::Connection& conn, const std::string& user_id,
                                                                     std::string_view password) {
  const std::string bucket = "confirm:user:" + user_id;
  {
    db::Transaction tx(conn, true);
    auto wait = CountAttempt(conn, bucket, options_.account_throttle);
    tx.Commit();
    if (wait > 0) return {.confirmed = false, .retry_after_seconds = wait};
  }
  auto user = org::FindUserById(conn, user_id);
  bool ok = false;
  if (user && !user->password_hash.empty() && !user->deleted) ok = crypto::VerifyPassword(password, user->password_hash);
  else crypto::SpendPasswordCheckTime(password);
  if (ok) {
    db::Transaction tx(conn, true);
    ResetBucket(conn, bucket);
    tx.Commit();
  }
  return {.confirmed = ok};
}

}  // namespace halovarde::auth
