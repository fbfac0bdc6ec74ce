/*
 * Reads and writes an organisation's people: account row, roles, password hash, second factor and
 * the member views. Addresses pass through NormalizeEmail before they are stored or searched, so
 * both sides compare in one form. Permissions come from the roles assigned in user_roles, whose
 * stored codes UnionOf merges with the locked base sets; the base role on the user row grants
 * nothing by itself here. No function begins a transaction, so the caller decides what is
 * committed together.
 */
#include "org/users.h"

#include <boost/json.hpp>

#include <algorithm>

#include "core/clock.h"
#include "core/db/statements.h"
#include "core/http/api_error.h"
#include "core/ids.h"
#include "org/organizations.h"
#include "org/permissions.h"

namespace halovarde::org {
namespace {

// FindUser reads these by name, so a field added to UserRecord has to be selected here too; the u
// and o prefixes match the aliases of its join.
constexpr const char* kUserColumns =
    "u.id, u.organization_id, u.email, u.civility, u.first_name, u.last_name, u.role, u.status, u.can_login, "
    "u.deleted_at, u.password_hash, u.totp_secret, u.totp_enabled, u.totp_last_step, o.name AS organization_name, "
    "o.suspended AS organization_suspended";

// The `where` text goes into the SQL as it stands and must hold exactly one placeholder, which
// `key` fills. Deleted users and suspended organisations are returned too, flagged for the caller
// to decide.
std::optional<UserRecord> FindUser(db::Connection& conn, const std::string& where, const db::Value& key) {
  auto rows = conn.Query(std::string("SELECT ") + kUserColumns +
                             " FROM users u JOIN organizations o ON o.id = u.organization_id WHERE " + where,
                         {key})
                  .rows;
  if (rows.empty()) return std::nullopt;
  const auto& r = rows[0];
  UserRecord u;
  u.id = r["id"].AsString();
  u.organization_id = r["organization_id"].AsString();
  u.email = r["email"].AsString();
  u.civility = r["civility"].AsString();
  u.first_name = r["first_name"].AsString();
  u.last_name = r["last_name"].AsString();
  u.role = r["role"].AsString();
  u.status = r["status"].AsString();
  u.can_login = r["can_login"].AsBool();
  u.deleted = !r["deleted_at"].IsNull();
  u.password_hash = r["password_hash"].AsString();
  u.totp_secret = r["totp_secret"].AsString();
  u.totp_enabled = r["totp_enabled"].AsBool();
  if (!r["totp_last_step"].IsNull()) u.totp_last_step = r["totp_last_step"].AsInt();
  u.organization_name = r["organization_name"].AsString();
  u.organization_suspended = r["organization_suspended"].AsBool();
  return u;
}

// Collects the errors without throwing, so that the caller can report all the fields at once.
// Expects an address already normalised, with a blank one reset to nothing.
void ValidateNewUser(const NewUser& u, http::FieldErrors& errors) {
  auto blank = [](const std::string& s) { return s.find_first_not_of(" \t") == std::string::npos; };
  if (u.email && !LooksLikeEmail(*u.email)) errors.Add("email", http::field_message::BadEmail());
  if (!u.email && u.can_login) errors.Add("email", "Email obligatoire pour un utilisateur qui se connecte");
  if (u.civility && !IsCivility(*u.civility)) errors.Add("civility", http::field_message::NotAllowed());
  if (blank(u.first_name) && blank(u.last_name)) errors.Add("last_name", http::field_message::Required());
  if (u.first_name.size() > 100) errors.Add("first_name", "100 caractères au maximum.");
  if (u.last_name.size() > 100) errors.Add("last_name", "100 caractères au maximum.");
  if (!FindBaseRole(u.role)) errors.Add("role", http::field_message::NotAllowed());
}

}  // namespace

std::string NormalizeEmail(std::string_view email) {
  auto start = email.find_first_not_of(" \t\r\n");
  if (start == std::string_view::npos) return {};
  auto end = email.find_last_not_of(" \t\r\n");
  std::string out(email.substr(start, end - start + 1));
  // The unsigned char parameter matters: std::tolower is undefined for most of the negative values
  // a plain char can hold.
  std::transform(out.begin(), out.end(), out.begin(), [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
  return out;
}

bool LooksLikeEmail(std::string_view email) {
  if (email.empty() || email.size() > 254) return false;
  for (unsigned char c : email)
    if (c <= 0x20 || c >= 0x7f || std::string_view("<>,;\"()[]\\").find(static_cast<char>(c)) != std::string_view::npos)
      return false;
  auto at = email.find('@');
  if (at == 0 || at == std::string_view::npos || email.find('@', at + 1) != std::string_view::npos) return false;
  auto domain = email.substr(at + 1);
  auto dot = domain.find('.');
  // The first dot of the domain needs text before it and something after it. For "example.fr" dot
  // is 7 and 8 < 10 passes; for "example." 8 < 8 fails.
  return dot != std::string_view::npos && dot > 0 && dot + 1 < domain.size();
}

bool IsCivility(std::string_view c) { return c == "M" || c == "Mme" || c == "Mx"; }

std::optional<UserRecord> FindUserByEmail(db::Connection& conn, std::string_view email) {
  std::string normal = NormalizeEmail(email);
  if (normal.empty()) return std::nullopt;
  return FindUser(conn, "u.email = ?", normal);
}

std::optional<UserRecord> FindUserById(db::Connection& conn, const std::string& id) {
  return FindUser(conn, "u.id = ?", id);
}

std::string CreateUser(db::Connection& conn, const NewUser& input) {
  NewUser u = input;
  if (u.email) u.email = NormalizeEmail(*u.email);
  // A blank address becomes no address at all, so validation refuses it for a user who can sign in
  // and accepts it for one who can't.
  if (u.email && u.email->empty()) u.email.reset();
  http::FieldErrors errors;
  ValidateNewUser(u, errors);
  errors.ThrowIfAny();
  std::vector<std::string> role_ids = u.role_ids;
  // With no roles given, the system role of the base role is used. If the organisation lacks it,
  // its system roles are created and the lookup is made again.
  if (role_ids.empty()) {
    std::string system_role = SystemRoleId(conn, u.organization_id, u.role);
    if (system_role.empty()) {
      EnsureSystemRoles(conn, u.organization_id);
      system_role = SystemRoleId(conn, u.organization_id, u.role);
    }
    role_ids.push_back(system_role);
  }
  // Called for its check alone, and before the insert, so that a wrong id throws while no user row
  // has been written.
  RolesPermissions(conn, u.organization_id, role_ids);  // every id must be a role of the organisation

  std::string id = u.id.empty() ? NewUuid() : u.id, now = NowIso();
  try {
    conn.Query("INSERT INTO users (id, organization_id, email, civility, first_name, last_name, role, can_login, status, "
               "password_hash, password_changed_at, created_at, updated_at) VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?)",
               {id, u.organization_id, u.email, u.civility, u.first_name, u.last_name, u.role, u.can_login, u.status,
                u.password_hash, u.password_hash ? db::Value(now) : db::Value(nullptr), now, now});
  } catch (const db::DbError& e) {
    // A unique violation becomes a 409 and other database errors go on unchanged. There is no
    // lookup beforehand: the insert itself settles two requests creating the same address.
    if (!e.unique_violation()) throw;
    throw http::ApiError::Conflict("EMAIL_TAKEN", "Cette adresse e-mail est déjà utilisée.");
  }
  // ON CONFLICT DO NOTHING lets the same role id appear twice in the list without an error.
  for (const auto& role_id : role_ids)
    conn.Query("INSERT INTO user_roles (user_id, role_id, created_at) VALUES (?, ?, ?) ON CONFLICT DO NOTHING",
               {id, role_id, now});
  return id;
}

void SetPasswordHash(db::Connection& conn, const std::string& user_id, const std::string& hash,
                     SessionRevocation& sessions) {
  std::string now = NowIso();
  // Only 'invited' turns into 'active'; another status is kept, so a new password does not
  // reactivate an account.
  conn.Query("UPDATE users SET password_hash = ?, password_changed_at = ?, updated_at = ?, "
             "status = CASE WHEN status = 'invited' THEN 'active' ELSE status END WHERE id = ?",
             {hash, now, now, user_id});
  // Passes the same connection, so that the ended sessions and the new hash are committed or
  // rolled back together in the caller's transaction.
  sessions.RevokeUserSessions(conn, user_id, "password_changed");
}

void StartTotpEnrolment(db::Connection& conn, const std::string& user_id, const std::string& sealed_secret) {
  db::Update("users")
      .Set("totp_secret", sealed_secret)
      .Set("totp_enabled", false)
      .Set("totp_last_step", nullptr)
      .Set("updated_at", NowIso())
      .Where("id = ?", {user_id})
      .Run(conn);
}

// Storing the confirming step at once keeps that same code from serving again: after step 100,
// ClaimTotpStep refuses 100 and accepts 101.
void EnableTotp(db::Connection& conn, const std::string& user_id, std::int64_t step) {
  db::Update("users")
      .Set("totp_enabled", true)
      .Set("totp_last_step", step)
      .Set("updated_at", NowIso())
      .Where("id = ?", {user_id})
      .Run(conn);
}

void DisableTotp(db::Connection& conn, const std::string& user_id) {
  db::Update("users")
      .Set("totp_secret", nullptr)
      .Set("totp_enabled", false)
      .Set("totp_last_step", nullptr)
      .Set("updated_at", NowIso())
      .Where("id = ?", {user_id})
      .Run(conn);
}

// The comparison and the write are one UPDATE, so two requests with the same code can't both
// succeed. A null last step accepts any step; earlier steps are refused like the same one, and an
// unknown user gives false.
bool ClaimTotpStep(db::Connection& conn, const std::string& user_id, std::int64_t step) {
  return db::Update("users")
             .Set("totp_last_step", step)
             .Where("id = ?", {user_id})
             .Where("(totp_last_step IS NULL OR totp_last_step < ?)", {step})
             .Run(conn)
             .affected == 1;
}

std::vector<RoleRef> UserRoles(db::Connection& conn, const std::string& user_id) {
  std::vector<RoleRef> out;
  for (const auto& r : conn.Query("SELECT r.id, r.name, r.slug, r.description, r.is_system, r.system_code FROM user_roles ur "
                                  "JOIN roles r ON r.id = ur.role_id WHERE ur.user_id = ? "
                                  "ORDER BY r.is_system DESC, r.name",
                                  {user_id})
                           .rows)
    out.push_back({r["id"].AsString(), r["name"].AsString(), r["slug"].AsString(), r["description"].AsString(),
                   r["system_code"].AsString(), r["is_system"].AsBool()});
  return out;
}

namespace {
// Rows of (system_code, permission): a role's stored permissions plus, for a system role, its
// locked base set.
std::set<std::string> UnionOf(const std::vector<db::Row>& rows) {
  std::set<std::string> out;
  // A role comes back once per stored permission, so its code is gathered in a set and each base
  // set is merged once.
  std::set<std::string> system_codes;
  for (const auto& r : rows) {
    if (!r["permission"].IsNull()) out.insert(r["permission"].AsString());
    if (!r["system_code"].IsNull()) system_codes.insert(r["system_code"].AsString());
  }
  for (const auto& code : system_codes)
    if (const auto* base = FindBaseRole(code)) out.insert(base->permissions.begin(), base->permissions.end());
  return out;
}
}  // namespace

std::set<std::string> EffectivePermissions(db::Connection& conn, const std::string& user_id) {
  return UnionOf(conn.Query("SELECT r.system_code, rp.permission FROM user_roles ur JOIN roles r ON r.id = ur.role_id "
                            "LEFT JOIN role_permissions rp ON rp.role_id = r.id WHERE ur.user_id = ?",
                            {user_id})
                     .rows);
}

std::set<std::string> RolesPermissions(db::Connection& conn, const std::string& org_id,
                                       const std::vector<std::string>& role_ids) {
  std::vector<db::Row> rows;
  for (const auto& id : role_ids) {
    auto found = conn.Query("SELECT r.system_code, rp.permission FROM roles r LEFT JOIN role_permissions rp "
                            "ON rp.role_id = r.id WHERE r.id = ? AND r.organization_id = ?",
                            {id, org_id})
                     .rows;
    // The left join gives at least one row for an existing role, even without stored permissions,
    // so no rows means the id is unknown or belongs to another organisation.
    if (found.empty()) {
      http::FieldErrors errors;
      errors.Add("role_ids", "Rôle inconnu.");
      errors.ThrowIfAny();
    }
    rows.insert(rows.end(), found.begin(), found.end());
  }
  return UnionOf(rows);
}

std::string SystemRoleId(db::Connection& conn, const std::string& org_id, const std::string& base_role) {
  auto rows = conn.Query("SELECT id FROM roles WHERE organization_id = ? AND system_code = ?", {org_id, base_role}).rows;
  return rows.empty() ? std::string() : rows[0][0].AsString();
}

}  // namespace halovarde::org

namespace halovarde::org {
namespace {

// Ends inside the WHERE clause so that callers can append an AND condition or an ORDER BY; the
// organisation's id is the first parameter.
constexpr const char* kMemberColumns =
    "SELECT id, civility, first_name, last_name, email, phone, mobile, grade, service_book_number, role, status, "
    "can_login, last_login_at FROM users WHERE organization_id = ? AND deleted_at IS NULL";

// Runs one more query for the member's roles, so a list of 50 members takes 51 queries.
MemberView ToMember(db::Connection& conn, const db::Row& r) {
  MemberView m{.id = r["id"].AsString(),
               .civility = r["civility"].AsString(),
               .first_name = r["first_name"].AsString(),
               .last_name = r["last_name"].AsString(),
               .email = r["email"].AsString(),
               .phone = r["phone"].AsString(),
               .mobile = r["mobile"].AsString(),
               .grade = r["grade"].AsString(),
               .service_book_number = r["service_book_number"].AsString(),
               .role = r["role"].AsString(),
               .status = r["status"].AsString()};
  m.is_active = m.status == "active";
  m.can_login = r["can_login"].AsBool();
  m.last_login_at = r["last_login_at"].AsOptString();
  m.roles = UserRoles(conn, m.id);
  return m;
}

// Empty text goes out as JSON null. MemberJson does not pass first_name and last_name through it,
// so they stay strings even when empty.
boost::json::value OrNull(const std::string& s) { return s.empty() ? boost::json::value(nullptr) : boost::json::value(s); }

}  // namespace

std::string MemberView::DisplayName() const {
  std::string name = first_name;
  // The space is added only between two names: "Jean" and "Dupont" give "Jean Dupont", while an
  // empty first name gives "Dupont" alone.
  if (!last_name.empty()) name += (name.empty() ? "" : " ") + last_name;
  return name.empty() ? email : name;
}

std::vector<MemberView> OrganizationMembers(db::Connection& conn, const std::string& org_id) {
  std::vector<MemberView> out;
  // The id settles ties between namesakes, so their order is the same from one call to the next.
  for (const auto& r : conn.Query(std::string(kMemberColumns) + " ORDER BY last_name, first_name, id", {org_id}).rows)
    out.push_back(ToMember(conn, r));
  return out;
}

std::optional<MemberView> FindMember(db::Connection& conn, const std::string& org_id, const std::string& user_id) {
  auto res = conn.Query(std::string(kMemberColumns) + " AND id = ?", {org_id, user_id});
  if (res.rows.empty()) return std::nullopt;
  return ToMember(conn, res.rows.front());
}

// Carries is_active but not the raw status or the base role, and gives only the id, name and slug
// of each assigned role.
boost::json::object MemberJson(const MemberView& m) {
  boost::json::array roles;
  for (const auto& r : m.roles) roles.push_back({{"id", r.id}, {"name", r.name}, {"slug", r.slug}});
  return {{"id", m.id},
          {"civility", OrNull(m.civility)},
          {"first_name", m.first_name},
          {"last_name", m.last_name},
          {"email", OrNull(m.email)},
          {"phone", OrNull(m.phone)},
          {"mobile", OrNull(m.mobile)},
          {"grade", OrNull(m.grade)},
          {"service_book_number", OrNull(m.service_book_number)},
          {"is_active", m.is_active},
          {"can_login", m.can_login},
          {"last_login_at", m.last_login_at ? boost::json::value(*m.last_login_at) : boost::json::value(nullptr)},
          {"roles", std::move(roles)}};
}

}  // namespace halovarde::org
