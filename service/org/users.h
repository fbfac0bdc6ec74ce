// People of an organisation, their base role, their roles and what those roles allow.
#pragma once
#include <boost/json/object.hpp>

#include <optional>
#include <set>
#include <string>
#include <vector>

#include "core/db/database.h"

namespace halovarde::org {

// Trimmed and lower-cased: the form addresses are stored and compared in.
std::string NormalizeEmail(std::string_view email);
// A plain deliverable address: printable ASCII without spaces, quotes, angle brackets, commas
// or semicolons; one "@" with text on both sides and a dot inside the domain; at most 254
// characters.
bool LooksLikeEmail(std::string_view email);
bool IsCivility(std::string_view civility);  // "M", "Mme", "Mx"

struct UserRecord {
  std::string id, organization_id, email, civility, first_name, last_name, role, status;
  bool can_login = false;
  bool deleted = false;
  std::string password_hash;
  std::string totp_secret;  // sealed
  bool totp_enabled = false;
  std::optional<std::int64_t> totp_last_step;
  std::string organization_name;
  bool organization_suspended = false;

  // Active, allowed to sign in, and not deleted (the organisation is checked apart).
  bool MaySignIn() const { return status == "active" && can_login && !deleted; }
};

std::optional<UserRecord> FindUserByEmail(db::Connection& conn, std::string_view email);
std::optional<UserRecord> FindUserById(db::Connection& conn, const std::string& id);

struct NewUser {
  std::string organization_id;
  std::optional<std::string> email;
  std::optional<std::string> civility;
  std::string first_name, last_name;
  std::string role;  // base role code
  bool can_login = true;
  std::string status = "active";          // or "invited"
  std::optional<std::string> password_hash;
  // Roles to assign; empty: the system role of the base role.
  std::vector<std::string> role_ids;
  std::string id;  // empty: a new UUID
};

// Creates the user with its role assignments and returns the id. Throws ApiError 409
// EMAIL_TAKEN when the address is already used, 422 for invalid fields.
std::string CreateUser(db::Connection& conn, const NewUser& user);

// Ends a member's open sessions. The session subsystem implements it and the App hands it to
// org, which owns the members but not their sessions.
class SessionRevocation {
 public:
  virtual ~SessionRevocation() = default;
  // In the caller's transaction; `reason` is recorded on each ended session.
  virtual void RevokeUserSessions(db::Connection& conn, const std::string& user_id, const std::string& reason) = 0;
};

// Checks a member's own password again before an act that must be attested (signing a logbook
// day), attempts limited as sign-in limits them. The session subsystem implements it; the App
// hands it to the subsystems that ask for a confirmation.
class PasswordConfirmation {
 public:
  virtual ~PasswordConfirmation() = default;
  struct Outcome {
    bool confirmed = false;
    std::int64_t retry_after_seconds = 0;  // above 0: too many attempts, nothing was checked
  };
  // Counts the attempt in its own committed transaction before checking: call it outside any
  // transaction. The password is neither stored nor logged.
  virtual Outcome Confirm(db::Connection& conn, const std::string& user_id, std::string_view password) = 0;
};

// Stores a new password hash, activates an invited account and ends every open session of the
// user through `sessions`. Call in a write transaction; hash outside it (hashing is slow on
// purpose). The caller queues live::SessionsChanged for the user, so their live sockets close.
void SetPasswordHash(db::Connection& conn, const std::string& user_id, const std::string& hash,
                     SessionRevocation& sessions);

// The member's authenticator (second factor). `totp_last_step` is the time step of the last code
// accepted, so that a code serves once.
// Stores a new sealed secret, inactive until EnableTotp.
void StartTotpEnrolment(db::Connection& conn, const std::string& user_id, const std::string& sealed_secret);
// Activates the stored secret; `step` is that of the code that confirmed it.
void EnableTotp(db::Connection& conn, const std::string& user_id, std::int64_t step);
// Removes the secret and turns the second factor off.
void DisableTotp(db::Connection& conn, const std::string& user_id);
// Records `step` as used; false when it is not after the last used one (another request took
// that code first). Call in a write transaction.
bool ClaimTotpStep(db::Connection& conn, const std::string& user_id, std::int64_t step);

struct RoleRef {
  std::string id, name, slug, description, system_code;
  bool is_system = false;
};

// The roles of the user, system roles first, by name.
std::vector<RoleRef> UserRoles(db::Connection& conn, const std::string& user_id);
// A member of an organisation as the members list and the crew screens show them.
struct MemberView {
  std::string id, civility, first_name, last_name, email, phone, mobile, grade, service_book_number, role, status;
  bool is_active = false, can_login = false;
  std::optional<std::string> last_login_at;
  std::vector<RoleRef> roles;  // system roles first, by name
  // First and last name, else the e-mail, else "".
  std::string DisplayName() const;
};
// The organisation's members who are not deleted, by last then first name.
std::vector<MemberView> OrganizationMembers(db::Connection& conn, const std::string& org_id);
// One member of the organisation (not deleted), or nothing (another organisation's too).
std::optional<MemberView> FindMember(db::Connection& conn, const std::string& org_id, const std::string& user_id);
// The member as GET /api/users answers it.
boost::json::object MemberJson(const MemberView& member);

// The union of the permissions of the user's roles (stored ones and the locked base ones).
std::set<std::string> EffectivePermissions(db::Connection& conn, const std::string& user_id);
// The permissions a set of roles of the organisation would give; throws ApiError 422 when one
// of the ids is not a role of that organisation.
std::set<std::string> RolesPermissions(db::Connection& conn, const std::string& org_id,
                                       const std::vector<std::string>& role_ids);
// The id of the organisation's system role for a base role, or empty.
std::string SystemRoleId(db::Connection& conn, const std::string& org_id, const std::string& base_role);

}  // namespace halovarde::org
