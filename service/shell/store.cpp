/*
 * Looks up an organisation's accountant-firm link by its owner side. No row gives nullopt, which
 * keeps a missing link apart from a stored text.
 */
#include "shell/store.h"

namespace halovarde::shell::store {
namespace {

constexpr const char* kFirmLinkOptions = "SELECT options FROM accountant_firm_links WHERE owner_organization_id = ?";

}  // namespace

std::optional<std::string> FirmLinkOptions(db::Connection& conn, const std::string& owner_organization_id) {
  auto r = conn.Query(kFirmLinkOptions, {owner_organization_id});
  if (r.empty()) return std::nullopt;
  return r.rows[0]["options"].AsString();
}

}  // namespace halovarde::shell::store
