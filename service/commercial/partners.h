// Commercial partners (shippers, receivers, commissioners) of an organisation.
#pragma once
#include <memory>
#include <string>

#include "core/db/database.h"
#include "core/http/router.h"
#include "core/resource/resource.h"

namespace halovarde::commercial {

// The partners resource: list, get, create, patch, soft delete under /api/partners, with the
// partner:* permissions and a `partner_changed` live event.
std::shared_ptr<const resource::Resource> PartnerResource();
void RegisterPartnerRoutes(http::Router& router);

// The shipowner's demo partners (demo/ids.h).
void SeedDemoPartners(db::Connection& c, const std::string& now);

}  // namespace halovarde::commercial
