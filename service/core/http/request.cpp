/*
 * Turns the raw request target and body into what handlers read. ParseTarget has to run first,
 * since it fills path, raw_segments and query, with PercentDecode doing the decoding; Json parses
 * the body on its first call and keeps the result. Header, Param and BearerToken report something
 * missing as an empty string, QueryParam as nullopt.
 */
#include "core/http/request.h"

#include <boost/json.hpp>

#include "core/http/api_error.h"

namespace halovarde::http {

// Uploads live only as long as the request: a handler that wants to keep one must move or copy it
// elsewhere first. The error code keeps a failed removal from throwing in the destructor.
Request::~Request() {
  std::error_code ec;
  for (const auto& f : files) std::filesystem::remove(f.path, ec);
}

std::string Request::Header(std::string_view name) const {
  auto it = headers.find(boost::beast::string_view(name.data(), name.size()));
  return it == headers.end() ? std::string() : std::string(it->value());
}

std::optional<std::string> Request::QueryParam(std::string_view name) const {
  for (const auto& [k, v] : query)
    if (k == name) return v;
  return std::nullopt;
}

const std::string& Request::Param(const std::string& name) const {
  static const std::string kEmpty;
  auto it = params.find(name);
  return it == params.end() ? kEmpty : it->second;
}

// The returned reference points into json_, so it lives as long as the request; later changes to
// body are not seen.
const boost::json::object& Request::Json() {
  if (json_) return *json_;
  if (body.find_first_not_of(" \t\r\n") == std::string::npos) return json_.emplace();
  boost::system::error_code ec;
  auto value = boost::json::parse(body, ec);
  if (ec || !value.is_object())
    throw ApiError::BadRequest("Le corps de la requête doit être un objet JSON valide.", "INVALID_JSON");
  return json_.emplace(std::move(value.as_object()));
}

std::string Request::BearerToken() const {
  std::string auth = Header("Authorization");
  constexpr std::string_view kPrefix = "Bearer ";
  if (auth.size() <= kPrefix.size() || auth.compare(0, kPrefix.size(), kPrefix) != 0) return {};
  return auth.substr(kPrefix.size());
}

std::optional<std::string> PercentDecode(std::string_view text, bool plus_is_space) {
  std::string out;
  out.reserve(text.size());
  for (std::size_t i = 0; i < text.size(); ++i) {
    char c = text[i];
    if (c == '%') {
      if (i + 2 >= text.size() || !std::isxdigit(static_cast<unsigned char>(text[i + 1])) ||
          !std::isxdigit(static_cast<unsigned char>(text[i + 2])))
        return std::nullopt;
      // Both digits were checked above, so stoi cannot throw; "%41" gives 65, 'A'.
      out.push_back(static_cast<char>(std::stoi(std::string(text.substr(i + 1, 2)), nullptr, 16)));
      i += 2;
    } else if (c == '+' && plus_is_space) {
      out.push_back(' ');
    } else {
      out.push_back(c);
    }
  }
  return out;
}

bool Request::ParseTarget(std::string t) {
  // The views below point into the member, so it is set before they are taken.
  target = std::move(t);
  if (target.empty() || target[0] != '/') return false;
  auto qpos = target.find('?');
  std::string_view raw_path = std::string_view(target).substr(0, qpos);
  auto decoded = PercentDecode(raw_path, false);
  if (!decoded || decoded->find('\0') != std::string::npos) return false;
  path = *decoded;
  raw_segments.clear();
  std::size_t start = 1;
  // Split before decoding, so an encoded slash stays inside its segment. "/a/" gives "a" and "",
  // and "/" gives a single "".
  while (start <= raw_path.size()) {
    auto end = raw_path.find('/', start);
    if (end == std::string_view::npos) end = raw_path.size();
    raw_segments.emplace_back(raw_path.substr(start, end - start));
    start = end + 1;
  }
  query.clear();
  if (qpos == std::string::npos) return true;
  std::string_view qs = std::string_view(target).substr(qpos + 1);
  while (!qs.empty()) {
    auto amp = qs.find('&');
    std::string_view pair = qs.substr(0, amp);
    qs = amp == std::string_view::npos ? std::string_view() : qs.substr(amp + 1);
    if (pair.empty()) continue;
    auto eq = pair.find('=');
    auto key = PercentDecode(pair.substr(0, eq), true);
    auto value = PercentDecode(eq == std::string_view::npos ? "" : pair.substr(eq + 1), true);
    if (!key || !value) return false;
    query.emplace_back(std::move(*key), std::move(*value));
  }
  return true;
}

}  // namespace halovarde::http
