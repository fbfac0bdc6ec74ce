// Command-line account set-up: `halovarde-service create-org`.
#pragma once
#include <iosfwd>
#include <string>
#include <vector>

#include "core/db/database.h"

namespace halovarde::org {

// create-org --name NAME --type TYPE --owner-email EMAIL [--owner-first-name F]
//            [--owner-last-name L] [--locale fr] [--password-stdin]
// Creates the organisation, its system roles and its owner. The owner's password is read from
// `in` with --password-stdin (one line), else generated and printed once on `out`. Returns an
// exit code; errors go to `err`.
int CreateOrgCommand(db::Database& database, const std::vector<std::string>& args, std::istream& in,
                     std::ostream& out, std::ostream& err);

// Reads one line of `in` as a password (without its line end) and checks the password rules.
// Throws std::runtime_error with the rule's message.
std::string ReadPasswordLine(std::istream& in);

}  // namespace halovarde::org
