// Relief tiles for the map's terrain, from the configured elevation source. Public: the map
// renderer fetches tiles without the member's token, and they hold nothing of an organisation.
#include <charconv>

#include "core/http/api_error.h"
#include "positions/routes.h"

namespace halovarde::positions {
using http::ApiError;
using http::Request;
using http::Response;

namespace {

constexpr int kMaxZoom = 14;

std::optional<int> Index(std::string_view s) {
  if (s.empty() || s.size() > 5) return std::nullopt;
  int v = 0;
  auto [p, ec] = std::from_chars(s.data(), s.data() + s.size(), v);
  if (ec != std::errc() || p != s.data() + s.size() || v < 0) return std::nullopt;
  return v;
}

Response ReliefTile(Request& req, Context&, const PositionDeps& deps) {
  std::string_view last = req.Param("y");
  constexpr std::string_view kPng = ".png";
  if (last.size() <= kPng.size() || last.substr(last.size() - kPng.size()) != kPng) throw ApiError::NotFound();
  auto z = Index(req.Param("z")), x = Index(req.Param("x")), y = Index(last.substr(0, last.size() - kPng.size()));
  if (!z || !x || !y || *z > kMaxZoom || *x >= (1 << *z) || *y >= (1 << *z)) throw ApiError::NotFound();
  auto source = deps.tracker->providers().relief;
  if (!source) throw ApiError::NotFound();
  auto tile = source->Tile(*z, *x, *y);
  if (!tile) throw ApiError::NotFound();
  Response r;
  r.content_type = "image/png";
  r.body = std::move(*tile);
  r.SetHeader("Cache-Control", "public, max-age=86400");
  return r;
}

}  // namespace

void RegisterTileHandlers(http::Router& router, const PositionDeps& deps) {
  router.Add({"GET", "/tiles/relief/{z}/{x}/{y}", http::Auth::kPublic, {}, Bind(deps, ReliefTile)});
}

}  // namespace halovarde::positions
