/*
 * Checks a client's ordered id list against the ids stored for the voyage, and writes positions
 * only once the whole list has passed.
 */
#include "voyages/ordering.h"

#include <boost/json.hpp>

#include <set>

#include "core/http/api_error.h"

namespace halovarde::voyages {

void ApplyOrder(Context& ctx, OrderedTable table, const std::string& voyage_id, const boost::json::object& body,
                const char* field) {
  std::set<std::string> own = store::OrderedIds(ctx.db(), table, ctx.OrgId(), voyage_id);

  http::FieldErrors errors;
  std::vector<std::string> ids;
  auto it = body.find(field);
  if (it == body.end() || !it->value().is_array()) {
    errors.Add(field, "La liste complète des identifiants est attendue.");
    // Always throws, the error having just been added, so `it` is valid below.
    errors.ThrowIfAny();
  }
  std::set<std::string> seen;
  for (const auto& v : it->value().as_array()) {
    if (!v.is_string() || !own.count(std::string(v.as_string()))) {
      errors.Add(field, "Identifiant étranger à ce voyage.");
      break;
    }
    if (!seen.insert(std::string(v.as_string())).second) {
      errors.Add(field, "Identifiant en double.");
      break;
    }
    ids.emplace_back(v.as_string());
  }
  // The ids seen are distinct and all the voyage's own, so equal sizes prove equal sets: [a, b]
  // against {a, b, c} gives 2 against 3 and is refused.
  if (errors.empty() && seen.size() != own.size()) errors.Add(field, "La liste doit contenir tous les éléments du voyage.");
  errors.ThrowIfAny();
  store::SetPositions(ctx.db(), table, ids);
}

}  // namespace halovarde::voyages
