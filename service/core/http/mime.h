// Content types by file extension, for the built client and stored files.
#pragma once
#include <string>
#include <string_view>

namespace halovarde::http {

// "application/octet-stream" for an unknown extension.
std::string MimeTypeForPath(std::string_view path);

}  // namespace halovarde::http
