// A partner's e-mail set by another subsystem (partner_contacts.h).
#include "commercial/partner_contacts.h"

#include <algorithm>
#include <cctype>

#include "core/clock.h"

namespace halovarde::commercial {
namespace {

// Fetches every live name of the organisation, because the comparison is made in C++ with Folded()
// and not in SQL.
constexpr const char* kLivePartnerNames =
    "SELECT id, name FROM partners WHERE organization_id = ? AND deleted_at IS NULL AND is_active = ?";
// The organisation is matched as well as the id, so the write stays within the caller's own
// partners.
constexpr const char* kSetPartnerEmail = "UPDATE partners SET email = ?, updated_at = ? WHERE id = ? AND organization_id = ?";

// Trims, then lowers the case: "  Port de Rouen " becomes "port de rouen". The lambdas take
// `unsigned char` because `isspace` and `tolower` are undefined for negative values, which the
// bytes of accented letters can be.
std::string Folded(std::string s) {
  auto blank = [](unsigned char c) { return std::isspace(c) != 0; };
  s.erase(s.begin(), std::find_if_not(s.begin(), s.end(), blank));
  // `base()` gives the position just after the last non-blank character, so only the trailing
  // blanks are erased.
  s.erase(std::find_if_not(s.rbegin(), s.rend(), blank).base(), s.end());
  std::transform(s.begin(), s.end(), s.begin(), [](unsigned char c) { return std::tolower(c); });
  return s;
}

}  // namespace

std::optional<PartnerContact> SetPartnerEmailByName(Context& ctx, const std::string& name, const std::string& email) {
  const std::string wanted = Folded(name);
  // A blank name would otherwise match a partner whose stored name is blank too.
  if (wanted.empty()) return std::nullopt;
  std::optional<PartnerContact> found;
  // Goes on after the first match, since only a full pass shows that the name is unique.
  for (const auto& row : ctx.db().Query(kLivePartnerNames, {ctx.OrgId(), true}).rows) {
    if (Folded(row["name"].AsString()) != wanted) continue;
    if (found) return std::nullopt;  // two partners of that name: neither is chosen
    found = PartnerContact{row["id"].AsString(), row["name"].AsString()};
  }
  if (!found) return std::nullopt;
  ctx.db().Query(kSetPartnerEmail, {email, NowIso(), found->id, ctx.OrgId()});
  // Same event type as the resource's `live_event`, so a change made here is announced like one
  // made through the partners API.
  ctx.Publish({ctx.OrgId(), std::nullopt, {{"type", "partner_changed"}, {"id", found->id}, {"action", "updated"}}, "partner:view"});
  return found;
}

}  // namespace halovarde::commercial
