/*
 * Creates an organisation and its owner from command-line options. Options are parsed and checked
 * first, then the password is generated or read and hashed, and only then is a database connection
 * taken, so a refusal up to that point writes nothing. The organisation, its roles and the owner
 * share one transaction, and the result is printed after the commit. Failures are thrown as
 * exceptions and become one line on `err` with exit code 1.
 */
#include "org/cli.h"

#include <algorithm>
#include <istream>
#include <map>
#include <ostream>
#include <stdexcept>

#include "core/crypto/password.h"
#include "core/http/api_error.h"
#include "org/organizations.h"
#include "org/permissions.h"
#include "org/users.h"

namespace halovarde::org {
namespace {

struct Options {
  // Keyed by the option as typed, dashes included, such as "--name". An optional option that was
  // not given has no entry, which CreateOrgCommand relies on when it picks defaults.
  std::map<std::string, std::string> values;
  bool password_stdin = false;
};

Options ParseOptions(const std::vector<std::string>& args) {
  static const std::vector<std::string> kValued = {"--name", "--type", "--owner-email", "--owner-first-name",
                                                   "--owner-last-name", "--locale"};
  Options o;
  for (std::size_t i = 0; i < args.size(); ++i) {
    if (args[i] == "--password-stdin") {
      o.password_stdin = true;
    } else if (std::find(kValued.begin(), kValued.end(), args[i]) != kValued.end() && i + 1 < args.size()) {
      // The next argument is taken as the value whatever it looks like, and a repeated option
      // keeps its last value. An option in last place has no value to take and is refused below as
      // unexpected.
      o.values[args[i]] = args[i + 1];
      ++i;
    } else {
      throw std::runtime_error("unexpected argument: " + args[i]);
    }
  }
  // A missing option and an empty value are refused alike, since operator[] yields an empty string
  // for an absent key.
  for (const char* required : {"--name", "--type", "--owner-email"})
    if (o.values[required].empty()) throw std::runtime_error(std::string(required) + " is required");
  if (!IsOrganizationType(o.values["--type"]))
    throw std::runtime_error("--type must be shipowner, cabinet_comptable or affreteur");
  if (!LooksLikeEmail(NormalizeEmail(o.values["--owner-email"])))
    throw std::runtime_error("--owner-email is not an e-mail address");
  return o;
}

// The field messages of a validation refusal, on one line.
std::string Describe(const http::ApiError& e) {
  // Expects `details` to map each field to an array of strings. A name that is too long adds "
  // name: 200 caractères au maximum." after the general message.
  std::string text = e.message();
  if (e.details().is_object())
    for (const auto& [field, messages] : e.details().as_object())
      for (const auto& m : messages.as_array()) text += " " + std::string(field) + ": " + std::string(m.as_string());
  return text;
}

}  // namespace

std::string ReadPasswordLine(std::istream& in) {
  std::string password;
  // Fails only when there is nothing at all to read. An empty line gets through to the password
  // rules, and a last line without a newline is accepted.
  if (!std::getline(in, password)) throw std::runtime_error("no password on standard input");
  // Input with CRLF line ends leaves a carriage return here, which would otherwise become part of
  // the hashed password.
  if (!password.empty() && password.back() == '\r') password.pop_back();
  if (auto violation = crypto::PasswordRuleViolation(password)) throw std::runtime_error(*violation);
  return password;
}

int CreateOrgCommand(db::Database& database, const std::vector<std::string>& args, std::istream& in,
                     std::ostream& out, std::ostream& err) {
  try {
    Options o = ParseOptions(args);
    bool generated = !o.password_stdin;
    std::string password = generated ? crypto::GeneratePassword() : ReadPasswordLine(in);
    std::string email = NormalizeEmail(o.values["--owner-email"]);
    NewUser owner;
    owner.email = email;
    owner.first_name = o.values.count("--owner-first-name") ? o.values["--owner-first-name"] : "Propriétaire";
    owner.last_name = o.values["--owner-last-name"];
    owner.role = "org_owner";
    owner.password_hash = crypto::HashPassword(password);

    auto conn = database.Acquire();
    db::Transaction tx(*conn, true);
    NewOrganization org;
    org.name = o.values["--name"];
    org.type = o.values["--type"];
    if (o.values.count("--locale")) org.default_locale = o.values["--locale"];
    // Must come before CreateUser: the owner needs the new id, and this call also creates the
    // system roles, among them org_owner.
    owner.organization_id = CreateOrganization(*conn, org);
    CreateUser(*conn, owner);
    tx.Commit();

    out << "Organisation created: " << org.name << " (" << org.type << ")\n"
        << "  id:       " << owner.organization_id << "\n"
        << "  owner:    " << email << "\n";
    if (generated) out << "  password: " << password << "   (shown once: keep it now)\n";
    return 0;
  } catch (const http::ApiError& e) {
    // Caught ahead of std::exception so that the messages for each field are printed too.
    err << "create-org: " << Describe(e) << "\n";
  } catch (const std::exception& e) {
    err << "create-org: " << e.what() << "\n";
  }
  return 1;
}

}  // namespace halovarde::org
