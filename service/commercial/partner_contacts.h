// What other subsystems may change of the organisation's partners: the e-mail of a partner they
// know by name (the charterer a voyage names). They never write the partners table themselves.
#pragma once
#include <optional>
#include <string>

#include "core/context.h"

namespace halovarde::commercial {

struct PartnerContact {
  std::string id, name;
};

// Sets the e-mail of the caller's organisation's live partner named `name` (letter case and
// surrounding spaces ignored) and queues its `partner_changed` event. Nothing is written, and
// nothing returned, when no partner or more than one has that name.
std::optional<PartnerContact> SetPartnerEmailByName(Context& ctx, const std::string& name, const std::string& email);

}  // namespace halovarde::commercial
