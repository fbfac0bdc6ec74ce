// Commercial partners (shippers, receivers, commissioners) of an organisation.
#pragma once
#include <memory>

#include "core/http/router.h"
#include "core/resource/resource.h"

namespace halovarde::commercial {

std::shared_ptr<const resource::Resource> PartnerResource();
void RegisterPartnerRoutes(http::Router& router);

}  // namespace halovarde::commercial
