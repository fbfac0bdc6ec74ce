/*
 * Reads typed query parameters and gathers their errors, so that one request can report several at
 * once. A reader that fails records a message and returns a harmless substitute instead of
 * stopping. Callers must therefore call Check before relying on the values, as ReadTextSearch
 * does.
 */
#include "reference/query_params.h"

#include <cstdio>

#include "reference/query_text.h"

namespace halovarde::reference {
namespace {

std::string Shown(double v) {
  char buf[32];
  std::snprintf(buf, sizeof buf, "%g", v);
  return buf;
}

}  // namespace

// Bounds are inclusive. An absent or empty optional parameter gives nullopt without an error.
std::optional<double> QueryParams::Number(const char* name, double lo, double hi, bool required) {
  auto raw = req_.QueryParam(name);
  if (!raw || raw->empty()) {
    if (required) errors_.Add(name, "Valeur obligatoire");
    return std::nullopt;
  }
  auto v = ParseDecimal(*raw);
  if (!v || *v < lo || *v > hi) {
    errors_.Add(name, "Nombre attendu entre " + Shown(lo) + " et " + Shown(hi));
    return std::nullopt;
  }
  return v;
}

int QueryParams::Limit(const char* name, int fallback, int max) {
  auto v = Number(name, 1, max, false);
  // The fraction is dropped, so 7.9 gives 7.
  return v ? static_cast<int>(*v) : fallback;
}

std::string QueryParams::Text(const char* name) const {
  std::string s = req_.QueryParam(name).value_or("");
  const auto b = s.find_first_not_of(" \t\r\n"), e = s.find_last_not_of(" \t\r\n");
  return b == std::string::npos ? std::string() : s.substr(b, e - b + 1);
}

LonLat QueryParams::Position() {
  // Both are read before returning, so two bad coordinates give two errors.
  auto lat = Number("lat", -90, 90, true), lng = Number("lng", -180, 180, true);
  return {lng.value_or(0), lat.value_or(0)};
}

BBox QueryParams::Box() {
  auto box = ParseBBox(Text("bbox"));
  if (!box) errors_.Add("bbox", "Boîte attendue : ouest,sud,est,nord en degrés");
  return box.value_or(BBox{});
}

TextSearch ReadTextSearch(const http::Request& req, const char* text_param, const char* limit_param,
                          int default_limit) {
  QueryParams q(req);
  TextSearch search{q.Text(text_param), q.Limit(limit_param, default_limit, 100)};
  q.Check();
  return search;
}

}  // namespace halovarde::reference
