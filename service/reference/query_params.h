// The query-string reader of the reference endpoints: numbers in a range, limits, trimmed
// texts, positions and map boxes. Every bad parameter is collected; Check throws one
// VALIDATION_ERROR (422) naming them all.
#pragma once
#include <optional>
#include <string>

#include "core/http/api_error.h"
#include "core/http/request.h"
#include "reference/geo.h"

namespace halovarde::reference {

class QueryParams {
 public:
  explicit QueryParams(const http::Request& req) : req_(req) {}

  // The parameter as a number within [lo, hi]; nothing when absent (an error when `required`)
  // or out of range.
  std::optional<double> Number(const char* name, double lo, double hi, bool required);
  // A whole count in [1, max], `fallback` when absent or bad.
  int Limit(const char* name, int fallback, int max);
  // The parameter without surrounding white space; empty when absent.
  std::string Text(const char* name) const;
  // `lat` and `lng`, both required.
  LonLat Position();
  // `bbox` as "west,south,east,north", required.
  BBox Box();
  void Check() const { errors_.ThrowIfAny(); }

 private:
  const http::Request& req_;
  http::FieldErrors errors_;
};

// The text and limit of a text search (`text_param`, `limit_param` up to 100); checked.
struct TextSearch {
  std::string text;
  int limit = 0;
};
TextSearch ReadTextSearch(const http::Request& req, const char* text_param, const char* limit_param,
                          int default_limit);

}  // namespace halovarde::reference
