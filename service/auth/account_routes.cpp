/*
 * Handles the account links sent by mail: inviting a member, showing and accepting an invitation,
 * and asking for and completing a password reset. Invite and RequestReset issue a token and hand
 * the mailer a message with its link; the token later comes back in the path of a public route.
 * OpenLink checks it there together with the state of the account, and AcceptLink does the common
 * work of both acceptances. Refusals leave as ApiError or field errors, except in RequestReset,
 * which hides whether a mail was sent.
 */
#include "auth/account_routes.h"

#include <spdlog/spdlog.h>

#include <boost/json.hpp>

#include <algorithm>

#include "auth/module.h"
#include "auth/http_support.h"
#include "core/crypto/password.h"
#include "auth/sessions.h"
#include "core/clock.h"
#include "core/context.h"
#include "core/http/api_error.h"
#include "core/ids.h"
#include "core/resource/resource.h"
#include "org/organizations.h"
#include "org/permissions.h"
#include "org/user_tokens.h"
#include "org/users.h"

namespace halovarde::auth {
namespace json = boost::json;
// Account links are about the organisation's members.
using namespace org;
using http::ApiError;
using http::Request;
using http::Response;

namespace {

std::string DisplayName(const UserRecord& u) {
  // The space is added only when both names are present, so a lone first name has no trailing
  // blank. With neither, the e-mail address stands in.
  std::string name = u.first_name + (u.first_name.empty() || u.last_name.empty() ? "" : " ") + u.last_name;
  return name.empty() ? u.email : name;
}

OutgoingMail InvitationMail(AuthModule& auth, const UserRecord& user, const std::string& token) {
  std::string link = auth.PublicLink("/activate/" + token);
  // The "7 jours" in the text is fixed, whereas the link's real lifetime is the invitation_ttl
  // option used in Invite. Change the two together.
  return {"user_invitation", user.id, user.organization_id, user.email, DisplayName(user), "Activez votre compte Halovarde",
          "Bonjour " + DisplayName(user) + ",\n\n" + "Vous êtes invité à rejoindre " + user.organization_name +
              " sur Halovarde.\nPour activer votre compte et choisir votre mot de passe, ouvrez ce lien "
              "(valable 7 jours) :\n" +
              link + "\n\nSi vous n'attendiez pas cette invitation, ignorez ce message.\n"};
}

OutgoingMail ResetMail(AuthModule& auth, const UserRecord& user, const std::string& token) {
  std::string link = auth.PublicLink("/reset-password/" + token);
  // Here too the stated hour is plain text; the lifetime comes from the reset_ttl option in
  // RequestReset.
  return {"password_reset", user.id, "", user.email, DisplayName(user), "Réinitialisation de votre mot de passe Halovarde",
          "Bonjour " + DisplayName(user) + ",\n\n" +
              "Une réinitialisation du mot de passe de votre compte Halovarde a été demandée.\n"
              "Pour choisir un nouveau mot de passe, ouvrez ce lien (valable 1 heure) :\n" +
              link +
              "\n\nSi vous n'êtes pas à l'origine de cette demande, ignorez ce message : votre mot de passe "
              "reste inchangé.\n"};
}

// The texts of an invitation: each a text within its limit when sent.
const resource::Field kInvitationTexts[] = {{.name = "email", .max_length = 254},
                                            {.name = "civility", .max_length = 20},
                                            {.name = "first_name", .max_length = 100},
                                            {.name = "last_name", .max_length = 100},
                                            {.name = "role", .max_length = 40}};

std::optional<std::string> OptionalText(const json::object& body, const char* name) {
  std::string text = TextField(body, name);
  if (text.empty()) return std::nullopt;
  return text;
}

// Absent and null both give an empty list, which Invite replaces by the default role. One entry
// that is not a string refuses the whole list: ["a", 5] throws and does not return "a" alone.
std::vector<std::string> RoleIds(const json::object& body) {
  std::vector<std::string> out;
  const auto* ids = body.if_contains("role_ids");
  if (!ids || ids->is_null()) return out;
  http::FieldErrors errors;
  if (!ids->is_array()) errors.Add("role_ids", "Liste d'identifiants attendue.");
  else
    for (const auto& id : ids->as_array()) {
      if (id.is_string()) out.emplace_back(id.as_string());
      else errors.Add("role_ids", "Liste d'identifiants attendue.");
    }
  errors.ThrowIfAny();
  return out;
}

// Nobody hands out more than they hold: the invited roles' permissions must all be the caller's,
// and only an owner makes another owner.
void CheckGrantable(db::Connection& conn, const Principal& caller, const std::string& base_role,
                    const std::vector<std::string>& role_ids) {
  auto granted = RolesPermissions(conn, caller.organization_id, role_ids);
  // std::includes needs both permission ranges sorted in the same order. A caller holding {a, b,
  // c} may grant {a, c} but not {a, d}; roles without permissions pass.
  bool within = std::includes(caller.permissions.begin(), caller.permissions.end(), granted.begin(), granted.end());
  // Checked apart from the permissions, because the base role is a separate field that the
  // permission comparison does not see.
  bool owner_ok = base_role != "org_owner" || caller.role == "org_owner";
  if (!within || !owner_ok)
    throw ApiError(403, "ROLE_NOT_GRANTABLE", "Vous ne pouvez pas attribuer un rôle qui donne plus de droits que les vôtres.");
}

// Builds the record to be created and validates the body in two rounds. Type and length errors are
// thrown first, so a malformed field is reported as such before the required and allowed-value
// checks run.
NewUser InvitedUser(const json::object& body, const std::string& org_id) {
  NewUser u;
  u.organization_id = org_id;
  u.email = NormalizeEmail(TextField(body, "email"));
  u.civility = OptionalText(body, "civility");
  u.first_name = TextField(body, "first_name");
  u.last_name = TextField(body, "last_name");
  u.role = TextField(body, "role");
  u.status = "invited";
  http::FieldErrors errors;
  // ConvertField is called only for the errors it collects; its result is dropped, since the
  // values were already taken above. Absent and null fields are skipped.
  for (const auto& f : kInvitationTexts)
    if (const auto* v = body.if_contains(f.name); v && !v->is_null()) resource::ConvertField(f, *v, errors);
  errors.ThrowIfAny();
  if (u.email->empty()) errors.Add("email", http::field_message::Required());
  if (u.role.empty()) errors.Add("role", http::field_message::Required());
  else if (!FindBaseRole(u.role)) errors.Add("role", http::field_message::NotAllowed());
  errors.ThrowIfAny();
  return u;
}

Response Invite(AuthModule& auth, Request& req, Context& ctx) {
  const auto& body = req.Json();
  const auto& caller = ctx.user();
  auto& conn = ctx.db();
  NewUser u = InvitedUser(body, caller.organization_id);
  u.role_ids = RoleIds(body);
  // Without explicit roles, the member gets the system role that matches the base role.
  // EnsureSystemRoles runs first so that the lookup has a role to find.
  if (u.role_ids.empty()) {
    EnsureSystemRoles(conn, caller.organization_id);
    u.role_ids.push_back(SystemRoleId(conn, caller.organization_id, u.role));
  }
  // Must come after the default role is filled in, so that this role is checked as well, and
  // before anything is written or mailed.
  CheckGrantable(conn, caller, u.role, u.role_ids);

  std::string user_id;
  // An address counts as taken if it belongs to another organisation or to a member who is no
  // longer pending; both cases get the same conflict answer.
  if (auto existing = FindUserByEmail(conn, *u.email)) {
    // Inviting a pending member again sends a fresh link (the earlier one stops working).
    if (existing->organization_id != caller.organization_id || existing->status != "invited")
      throw ApiError::Conflict("EMAIL_TAKEN", "Cette adresse e-mail est déjà utilisée.");
    user_id = existing->id;
  } else {
    user_id = CreateUser(conn, u);
  }
  // Read back in both branches, because the mail needs stored details such as the organisation's
  // name, which NewUser is not given here.
  auto user = FindUserById(conn, user_id);
  auto link = IssueUserToken(conn, kInvitation, user_id, caller.organization_id, caller.user_id, auth.options().invitation_ttl);
  auth.mailer()->Send(conn, InvitationMail(auth, *user, link.token));
  return Response::Json(json::object{{"user_id", user_id}, {"email", user->email}, {"expires_at", link.expires_at}}, 201);
}

// The two refusals of one kind of link. Within each pair the text is the same and only the status
// and code differ: 404 for an invalid link, 410 for an expired one.
struct LinkErrors {
  ApiError invalid, expired;
};
const LinkErrors kInvitationErrors{
    {404, "USER_INVITATION_INVALID", "Lien invalide ou expiré. Demandez à votre administrateur de vous renvoyer une invitation."},
    {410, "USER_INVITATION_EXPIRED", "Lien invalide ou expiré. Demandez à votre administrateur de vous renvoyer une invitation."}};
const LinkErrors kResetErrors{
    {404, "AUTH_TOKEN_INVALID", "Ce lien a expiré ou a déjà été utilisé. Demandez une nouvelle réinitialisation."},
    {410, "AUTH_TOKEN_EXPIRED", "Ce lien a expiré ou a déjà été utilisé. Demandez une nouvelle réinitialisation."}};

// The link's token and its account, or the link's refusal. `status` is what the account must be in.
std::pair<LinkLookup, UserRecord> OpenLink(db::Connection& conn, const std::string& purpose, const std::string& token,
                                           const LinkErrors& errors) {
  auto found = LookUpUserToken(conn, purpose, token);
  // Expiry is singled out first; every other state except valid is answered as invalid.
  if (found.state == LinkLookup::State::kExpired) throw errors.expired;
  if (found.state != LinkLookup::State::kValid) throw errors.invalid;
  auto user = FindUserById(conn, found.user_id);
  // The account may have changed since the link was sent, so a valid token is not enough. An
  // invitation opens only while the account is "invited", a reset only while it is "active"; an
  // invitation link therefore stops opening once the account has become active.
  bool usable = user && !user->deleted && user->can_login &&
                (purpose == kInvitation ? user->status == "invited" : user->status == "active");
  // An unusable account gets the same answer as an unknown token, so the reply does not reveal
  // which it was.
  if (!usable) throw errors.invalid;
  return {found, *user};
}

// Turns a broken password rule into an error on the "password" field. That branch always throws,
// as an error has just been added, so only an accepted password reaches the hashing.
std::string NewPasswordHash(const json::object& body) {
  std::string password = TextField(body, "password");
  if (auto violation = crypto::PasswordRuleViolation(password)) {
    http::FieldErrors errors;
    errors.Add("password", *violation);
    errors.ThrowIfAny();
  }
  return crypto::HashPassword(password);
}

Response ShowInvitation(AuthModule&, Request& req, Context& ctx) {
  // Looks the link up without consuming it, so the page can be shown again before the invitation
  // is accepted.
  auto [link, user] = OpenLink(ctx.db(), kInvitation, req.Param("token"), kInvitationErrors);
  // An empty civility is sent as null; the names are sent as they are, even when empty.
  auto opt = [](const std::string& s) { return s.empty() ? json::value(nullptr) : json::value(s); };
  return Response::Json(json::object{{"email", user.email},
                                     {"civility", opt(user.civility)},
                                     {"first_name", user.first_name},
                                     {"last_name", user.last_name},
                                     {"organization_name", user.organization_name},
                                     {"expires_at", link.expires_at}});
}

// Sets the password through a link: checks the link, hashes outside the transaction, then uses
// the link and stores the hash together (a second use loses the race and is refused).
Response AcceptLink(AuthModule& auth, Request& req, Context& ctx, const char* purpose, const LinkErrors& errors) {
  auto& conn = ctx.db();
  auto [link, user] = OpenLink(conn, purpose, req.Param("token"), errors);
  std::string hash = NewPasswordHash(req.Json());
  // From here to Commit the changes stand or fall together: if a step throws, the link is not used
  // up and the old password remains.
  WriteTransaction tx(conn);
  // OpenLink ran before the hashing, so another request may have used the link meanwhile. This
  // result decides which of the two wins.
  if (!ConsumeUserToken(conn, link)) throw errors.invalid;
  SetPasswordHash(conn, user.id, hash, auth.session_revocation());  // ends every open session of the account
  // Runs for invitations too, and withdraws the account's other reset links, so an older mail
  // cannot change the password just chosen.
  WithdrawUserTokens(conn, kPasswordReset, user.id);
  // Clears the sign-in attempts counted against this account, so earlier failures do not hold back
  // the new password. The key has to be built exactly as the sign-in code builds it.
  ResetBucket(conn, "login:account:" + Sha256Hex(user.email));
  tx.Commit();
  // Published only after the commit, so whoever reacts to it finds the new state in the database.
  ctx.Publish(live::SessionsChanged(user.organization_id, user.id));
  return Response::Json(json::object{{"email", user.email}});
}

Response AcceptInvitation(AuthModule& auth, Request& req, Context& ctx) {
  return AcceptLink(auth, req, ctx, kInvitation, kInvitationErrors);
}

Response AcceptReset(AuthModule& auth, Request& req, Context& ctx) {
  return AcceptLink(auth, req, ctx, kPasswordReset, kResetErrors);
}

// The same answer whatever the address: known or not, throttled or not.
Response RequestReset(AuthModule& auth, Request& req, Context& ctx) {
  std::string email = NormalizeEmail(TextField(req.Json(), "email"));
  // A missing address is the one case answered differently; it says nothing about any account.
  if (email.empty()) {
    http::FieldErrors errors;
    errors.Add("email", http::field_message::Required());
    errors.ThrowIfAny();
  }
  auto& conn = ctx.db();
  std::string account = "reset:account:" + Sha256Hex(email), address = "reset:ip:" + auth.ClientAddress(req);
  const auto& opts = auth.options();
  // Covers the counters, the token and the mail handed over on this connection, so they are
  // committed together.
  WriteTransaction tx(conn);
  // Counted into a variable first so that both counters advance on each request. Placed after &&
  // in the condition below, it would be skipped whenever the client address is already throttled.
  // A result of 0 means the attempt is allowed.
  bool account_free = CountAttempt(conn, account, opts.reset_mail_throttle) == 0;
  if (CountAttempt(conn, address, opts.address_throttle) == 0 && account_free) {
    auto user = FindUserByEmail(conn, email);
    // An unknown address, an account that may not sign in and a suspended organisation all pass
    // silently to the common answer.
    if (user && user->MaySignIn() && !user->organization_suspended) {
      auto link = IssueUserToken(conn, kPasswordReset, user->id, user->organization_id, "", opts.reset_ttl);
      auth.mailer()->Send(conn, ResetMail(auth, *user, link.token));
    }
  }
  // Also reached when no mail was sent, because the counted attempts must be kept for the throttle
  // to work.
  tx.Commit();
  return Response::Json(json::object{{"status", "accepted"}}, 202);
}

}  // namespace

// Declares one route for members and four public ones. The public callers have no session: three
// of these routes depend on the {token} in the path, which OpenLink checks, and the reset request
// depends on its throttles.
void RegisterAccountRoutes(http::Router& router, AuthModule& auth) {
  using http::Auth;
  using Type = http::BodyField::Type;
  // Requires the user:create permission; CheckGrantable then limits which roles the caller may
  // give. Invite opens no transaction of its own, unlike the handlers registered with false below,
  // which each use a WriteTransaction.
  router.Add({"POST", "/api/user-invitations", Auth::kMember, "user:create", Bind(auth, Invite), true,
              {.fields = {{.name = "email", .required = true, .max_length = 254, .example = "nouveau.membre@armement.test"},
                          {.name = "role", .required = true, .choices = {"matelot", "viewer"}, .example = "matelot"},
                          {.name = "first_name", .max_length = 100},
                          {.name = "last_name", .required = true, .max_length = 100},
                          {.name = "role_ids", .type = Type::kArray}},
               .open = true}});
  router.Add({"GET", "/api/public/user-invitations/{token}", Auth::kPublic, "", Bind(auth, ShowInvitation)});
  router.Add({"POST", "/api/public/user-invitations/{token}/accept", Auth::kPublic, "", Bind(auth, AcceptInvitation), false});
  router.Add({"POST", "/api/public/password-reset-requests", Auth::kPublic, "", Bind(auth, RequestReset), false});
  router.Add({"POST", "/api/public/user-password-resets/{token}/accept", Auth::kPublic, "", Bind(auth, AcceptReset), false});
}

}  // namespace halovarde::auth
