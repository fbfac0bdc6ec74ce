/*
 * Looks a voyage up within the caller's organisation and throws when there is none, so handlers
 * continue only with a row.
 */
#include "journal/handler_support.h"

#include "core/http/api_error.h"
#include "voyages/voyages.h"

namespace halovarde::journal {

db::Row CallersVoyage(Context& ctx, const std::string& id) {
  auto voyage = voyages::FindVoyageRow(ctx.db(), ctx.OrgId(), id);
  if (!voyage) throw http::ApiError::NotFound();
  return std::move(*voyage);
}

}  // namespace halovarde::journal
