// A streaming multipart/form-data parser: fed the body in chunks, it keeps form fields in memory
// (bounded) and writes each file part straight to its own temporary file.
#pragma once
#include <cstdio>
#include <filesystem>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "core/http/request.h"

namespace halovarde::http {

struct MultipartLimits {
  std::size_t max_field_bytes = 64 * 1024;
  std::size_t max_header_bytes = 8 * 1024;
  std::size_t max_parts = 64;
};

// The boundary parameter of a multipart/form-data content type (quoted or not), or nothing.
std::optional<std::string> MultipartBoundary(std::string_view content_type);

class MultipartParser {
 public:
  MultipartParser(std::string boundary, std::filesystem::path temp_dir, MultipartLimits limits = {});
  MultipartParser(const MultipartParser&) = delete;
  MultipartParser& operator=(const MultipartParser&) = delete;
  ~MultipartParser();

  // Throws ApiError 400 MALFORMED_MULTIPART (or 413) on bad input; parts parsed so far stay
  // owned by the parser and their files are removed when it is destroyed.
  void Feed(std::string_view chunk);
  // Throws when the closing boundary was never seen.
  void Finish();
  // Hands the results over (the caller becomes responsible for the files).
  std::map<std::string, std::string> TakeFields() { return std::move(fields_); }
  std::vector<UploadedFile> TakeFiles() { return std::move(files_); }

 private:
  enum class State { kPreamble, kAfterBoundary, kHeaders, kBody, kDone };
  bool Step();
  void StartPart(std::string_view headers);
  void WriteBody(std::string_view data);
  void EndPart();
  [[noreturn]] void Fail(const char* why);

  std::string delimiter_;  // "\r\n--" + boundary
  std::filesystem::path temp_dir_;
  MultipartLimits limits_;
  State state_ = State::kPreamble;
  std::string buffer_;
  std::size_t parts_ = 0;
  // Current part.
  std::string name_;
  std::optional<std::string> filename_;
  std::string content_type_;
  std::string field_value_;
  std::FILE* file_ = nullptr;
  std::filesystem::path file_path_;
  std::uint64_t file_size_ = 0;

  std::map<std::string, std::string> fields_;
  std::vector<UploadedFile> files_;
};

}  // namespace halovarde::http
