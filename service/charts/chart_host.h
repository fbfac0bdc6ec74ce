// The chart host: one archive file of a folder, by country code, answered to a GET or HEAD.
// - an empty folder serves nothing; the name must be "<CC>.pmtiles" with CC one of the thirteen chart countries (nothing of the
//   request reaches the disk path otherwise); another name, or a missing file: 404;
// - a strong ETag from the file's size and modification time; If-None-Match with it: 304;
// - one byte range (core/http/byte_ranges.h): 206 with Content-Range, 416 past the end, and the
//   whole file when If-Range names another version;
// - Accept-Ranges, "Cache-Control: no-cache" (a replaced archive is seen at once), and CORS for
//   any page (the archives are public), exposing the range headers and the tag.
// The file is sent from disk by the server, never read whole here.
#pragma once
#include <filesystem>
#include <string>

#include "core/http/request.h"
#include "core/http/response.h"

namespace halovarde::charts {

http::Response ServeChartArchive(const std::filesystem::path& folder, const std::string& name, const http::Request& req);

// The country of an archive name ("FR.pmtiles" → "FR"), or "" when it names no chart country.
std::string ChartCountryOf(const std::string& name);

}  // namespace halovarde::charts
