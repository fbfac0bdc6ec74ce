// The nomenclatures: goods codes, dangerous goods and inland ship types.
#include <boost/json.hpp>

#include "reference/handlers.h"
#include "reference/query_params.h"
#include "reference/query_text.h"
#include "reference/store.h"
#include "reference/to_json.h"

namespace halovarde::reference::handlers {
namespace json = boost::json;
using http::Request;
using http::Response;

// A blank "q" skips the database and still answers normally with an empty "results" array. The
// limit is read first, so an out-of-range one, such as 0 or 101, is recorded as an error even when
// there is nothing to search for. Without a limit, 20 rows are asked for.
Response HsCodes(Request& req, Context& ctx) {
  const TextSearch search = ReadTextSearch(req, "q", "limit", 20);
  json::array results;
  if (!search.text.empty())
    for (const store::HsCodeRow& h : store::SearchHsCodes(ctx.db(), search.text, search.limit))
      results.push_back(json::object{{"code", h.code}, {"nst_code", Nullable(h.nst_code)}, {"name_fr", h.name_fr}});
  return Response::Json(json::object{{"results", std::move(results)}});
}

// Follows the same steps as HsCodes with a default of 15 rows. Columns wrapped in Nullable are the
// optional ones, and their keys stay present in every result.
Response Adn(Request& req, Context& ctx) {
  const TextSearch search = ReadTextSearch(req, "q", "limit", 15);
  json::array results;
  if (!search.text.empty())
    for (const store::AdnRow& a : store::SearchAdn(ctx.db(), search.text, search.limit))
      results.push_back(json::object{{"code", a.code},
                                     {"un_number", a.un_number},
                                     {"proper_shipping_name_fr", a.proper_shipping_name_fr},
                                     {"hazard_class", Nullable(a.hazard_class)},
                                     {"packing_group", Nullable(a.packing_group)},
                                     {"hazard_cones", a.hazard_cones},
                                     {"notes", Nullable(a.notes)}});
  return Response::Json(json::object{{"results", std::move(results)}});
}

// A numeric code is answered as a number.
Response ShipTypes(Request&, Context& ctx) {
  json::array results;
  for (const store::ShipTypeRow& t : store::ShipTypes(ctx.db())) {
    // The type of "code" is chosen row by row, so one answer can mix numbers and strings. A code
    // such as "8010" becomes the integer 8010, while one that does not parse keeps its text. The
    // cast to int64 matters because Boost.JSON writes a double in exponent form, as 8.01E3.
    const auto number = ParseDecimal(t.code);
    results.push_back(json::object{{"code", number ? json::value(static_cast<std::int64_t>(*number)) : json::value(t.code)},
                                   {"name_fr", t.name_fr},
                                   {"name_en", Nullable(t.name_en)},
                                   {"name_nl", Nullable(t.name_nl)},
                                   {"name_de", Nullable(t.name_de)}});
  }
  return Response::Json(json::object{{"results", std::move(results)}});
}

}  // namespace halovarde::reference::handlers
