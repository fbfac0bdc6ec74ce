// The one table the navigation reads: the accountant-firm link of an organisation.
#pragma once
#include <optional>
#include <string>

#include "core/db/database.h"

namespace halovarde::shell::store {

// The stored options text of the organisation's accountant-firm link, or nothing without a link.
std::optional<std::string> FirmLinkOptions(db::Connection& conn, const std::string& owner_organization_id);

}  // namespace halovarde::shell::store
