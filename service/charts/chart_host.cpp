/*
 * Answers a request for a chart archive by checking its name, reading the file's size and
 * modification time, and choosing between a 304, a 416, a part or the whole file. The tag built
 * from size and time drives both the 304 and the If-Range decision. File contents are never read
 * here: the response only carries the path.
 */
#include "charts/chart_host.h"

#include <boost/json.hpp>

#include <chrono>
#include <cstdio>

#include "core/http/api_error.h"
#include "core/http/byte_ranges.h"
#include "reference/chart_countries.h"

namespace halovarde::charts {
namespace {

namespace fs = std::filesystem;
constexpr std::string_view kSuffix = ".pmtiles";

// The quotes are part of an ETag's syntax. Two 16-digit hex numbers, the dash and the quotes fit
// well within 64 bytes.
std::string StrongTag(std::uintmax_t size, fs::file_time_type modified) {
  const auto ns = std::chrono::duration_cast<std::chrono::nanoseconds>(modified.time_since_epoch()).count();
  char buf[64];
  std::snprintf(buf, sizeof buf, "\"%jx-%llx\"", size, static_cast<unsigned long long>(ns));
  return buf;
}

void SetCommonHeaders(http::Response& res, const std::string& etag) {
  res.SetHeader("Accept-Ranges", "bytes");
  res.SetHeader("ETag", etag);
  res.SetHeader("Cache-Control", "no-cache");
  res.SetHeader("Access-Control-Allow-Origin", "*");
  res.SetHeader("Access-Control-Expose-Headers", "Content-Range, Content-Length, Accept-Ranges, ETag");
}

}  // namespace

// Only a ten-character name can pass: two for the code and eight for the suffix. The length test
// comes first, so compare never starts past the end.
std::string ChartCountryOf(const std::string& name) {
  if (name.size() != 2 + kSuffix.size() || name.compare(2, kSuffix.size(), kSuffix) != 0) return "";
  const std::string code = name.substr(0, 2);
  return reference::IsChartCountry(code) ? code : "";
}

http::Response ServeChartArchive(const fs::path& folder, const std::string& name, const http::Request& req) {
  const std::string country = ChartCountryOf(name);
  if (country.empty() || folder.empty()) throw http::ApiError::NotFound();
  // Built from the checked country code, never from the requested name, so a name cannot lead out
  // of the folder.
  const fs::path file = folder / (country + std::string(kSuffix));
  std::error_code ec;
  const auto size = fs::file_size(file, ec);
  // Skipped when file_size failed, because a successful call would clear `ec` and hide that first
  // error.
  const auto modified = ec ? fs::file_time_type() : fs::last_write_time(file, ec);
  if (ec || !fs::is_regular_file(file)) throw http::ApiError::NotFound();
  const std::string etag = StrongTag(size, modified);

  http::Response res;
  res.content_type = "application/octet-stream";
  SetCommonHeaders(res, etag);
  const std::string range = req.Header("Range");
  // A request with a Range goes on to the range decision even if its tag matches.
  if (range.empty() && req.Header("If-None-Match") == etag) {
    res.status = 304;
    res.content_type.clear();
    return res;
  }
  const auto answer = http::DecideByteRange(range, req.Header("If-Range"), size, etag, "");
  switch (answer.kind) {
    case http::ByteRangeAnswer::Kind::kUnsatisfiable: {
      // This is a new response with a JSON body, so the headers already set on `res` have to be
      // set again.
      http::Response refused =
          http::Response::Json(http::ApiError(416, "RANGE_NOT_SATISFIABLE", "Plage hors du fichier.").ToJson(), 416);
      SetCommonHeaders(refused, etag);
      refused.SetHeader("Content-Range", http::ContentRange(answer, size));
      return refused;
    }
    case http::ByteRangeAnswer::Kind::kPartial:
      res.status = 206;
      res.SetHeader("Content-Range", http::ContentRange(answer, size));
      break;
    case http::ByteRangeAnswer::Kind::kWhole:
      break;
  }
  res.file = file;
  return res;
}

}  // namespace halovarde::charts
