// A parsed HTTP request as handlers see it: decoded path, query pairs, headers, body and, for
// multipart posts, the form fields and the uploaded files already streamed to disk.
#pragma once
#include <boost/beast/http/fields.hpp>
#include <boost/json/object.hpp>

#include <cstdint>
#include <filesystem>
#include <map>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace halovarde::http {

struct UploadedFile {
  std::string field;
  std::string filename;  // as the client named it: metadata only, never a path
  std::string content_type;
  std::filesystem::path path;  // temporary file, removed after the request
  std::uint64_t size = 0;
};

class Request {
 public:
  std::string method;  // upper case
  std::string target;  // as received, with the query
  std::string path;    // percent-decoded, without the query
  std::vector<std::string> raw_segments;  // path segments before decoding
  std::vector<std::pair<std::string, std::string>> query;
  boost::beast::http::fields headers;
  std::string body;
  std::map<std::string, std::string> form;
  std::vector<UploadedFile> files;
  std::map<std::string, std::string> params;  // from the route pattern
  std::string remote_address;

  ~Request();

  bool IsWrite() const { return method == "POST" || method == "PUT" || method == "PATCH" || method == "DELETE"; }
  std::string Header(std::string_view name) const;
  std::optional<std::string> QueryParam(std::string_view name) const;
  const std::string& Param(const std::string& name) const;
  // The body as a JSON object; an empty body counts as {}. Throws ApiError 400 INVALID_JSON.
  const boost::json::object& Json();
  // The bearer token of the Authorization header, or empty.
  std::string BearerToken() const;

  // Splits `target` into path, segments and query. Returns false for a malformed target.
  bool ParseTarget(std::string target);

 private:
  std::optional<boost::json::object> json_;
};

// Percent-decoding; '+' stays '+' in paths and becomes ' ' in query values.
std::optional<std::string> PercentDecode(std::string_view text, bool plus_is_space);

}  // namespace halovarde::http
