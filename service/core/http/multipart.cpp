/*
 * Parses a form body incrementally with a small state machine. Feed appends each chunk to buffer_
 * and runs Step until it needs more bytes; Step consumes boundaries, headers and body from the
 * front of that buffer, so a token may be split across chunks. StartPart, WriteBody and EndPart
 * then carry one part at a time into either a field or a temporary file. Finish must come after
 * the last Feed, as only it detects a truncated form.
 */
#include "core/http/multipart.h"

#include <algorithm>
#include <cctype>

#include "core/http/api_error.h"
#include "core/ids.h"

namespace halovarde::http {
namespace {

// The unsigned char parameter matters: std::tolower is undefined for negative values, which bytes
// above 127 would be as plain char.
std::string Lower(std::string_view s) {
  std::string out(s);
  std::transform(out.begin(), out.end(), out.begin(), [](unsigned char c) { return std::tolower(c); });
  return out;
}

std::string_view Trim(std::string_view s) {
  while (!s.empty() && (s.front() == ' ' || s.front() == '\t')) s.remove_prefix(1);
  while (!s.empty() && (s.back() == ' ' || s.back() == '\t' || s.back() == '\r')) s.remove_suffix(1);
  return s;
}

// The value of `param` in a header such as `form-data; name="file"; filename="a.pdf"`.
std::optional<std::string> HeaderParam(std::string_view header, std::string_view param) {
  std::size_t pos = 0;
  // Starting at the first semicolon skips the leading token, such as form-data.
  while ((pos = header.find(';', pos)) != std::string_view::npos) {
    ++pos;
    std::string_view rest = Trim(header.substr(pos));
    auto eq = rest.find('=');
    if (eq == std::string_view::npos) continue;
    // Only the header's side is lowered, so callers must pass param in lower case.
    if (Lower(Trim(rest.substr(0, eq))) != param) continue;
    std::string_view value = rest.substr(eq + 1);
    if (!value.empty() && value.front() == '"') {
      std::string out;
      for (std::size_t i = 1; i < value.size(); ++i) {
        // A backslash keeps the next character literally: "a\"b" yields a"b instead of ending at
        // the inner quote.
        if (value[i] == '\\' && i + 1 < value.size()) out.push_back(value[++i]);
        else if (value[i] == '"') return out;
        else out.push_back(value[i]);
      }
      return std::nullopt;  // unterminated quote
    }
    return std::string(Trim(value.substr(0, value.find(';'))));
  }
  return std::nullopt;
}

}  // namespace

std::optional<std::string> MultipartBoundary(std::string_view content_type) {
  if (Lower(Trim(content_type.substr(0, content_type.find(';')))) != "multipart/form-data") return std::nullopt;
  auto b = HeaderParam(content_type, "boundary");
  // 70 characters is the longest boundary RFC 2046 permits.
  if (!b || b->empty() || b->size() > 70) return std::nullopt;
  return b;
}

MultipartParser::MultipartParser(std::string boundary, std::filesystem::path temp_dir, MultipartLimits limits)
    : delimiter_("\r\n--" + boundary), temp_dir_(std::move(temp_dir)), limits_(limits) {
  // The first boundary may start the body without the leading CRLF.
  buffer_ = "\r\n";
}

// Removes the unfinished part's file and those still in files_. TakeFiles moves that vector out
// and leaves it empty, so files handed over survive. The error_code overload keeps a failed
// removal from throwing out of the destructor.
MultipartParser::~MultipartParser() {
  if (file_) std::fclose(file_);
  std::error_code ec;
  if (!file_path_.empty()) std::filesystem::remove(file_path_, ec);
  for (const auto& f : files_) std::filesystem::remove(f.path, ec);
}

void MultipartParser::Fail(const char* why) {
  throw ApiError::BadRequest(std::string("Envoi de formulaire invalide : ") + why + ".", "MALFORMED_MULTIPART");
}

void MultipartParser::Feed(std::string_view chunk) {
  if (state_ == State::kDone) return;  // epilogue is ignored
  buffer_.append(chunk);
  // True from Step means the state advanced and the buffer may hold more to parse; false means it
  // needs another chunk or is done.
  while (state_ != State::kDone && Step()) {
  }
}

void MultipartParser::Finish() {
  if (state_ != State::kDone) Fail("fin du formulaire manquante");
}

bool MultipartParser::Step() {
  switch (state_) {
    case State::kPreamble: {
      auto at = buffer_.find(delimiter_);
      if (at == std::string::npos) {
        // Keep only what could still be the start of a delimiter.
        if (buffer_.size() > delimiter_.size()) buffer_.erase(0, buffer_.size() - delimiter_.size());
        return false;
      }
      buffer_.erase(0, at + delimiter_.size());
      state_ = State::kAfterBoundary;
      return true;
    }
    case State::kAfterBoundary: {
      // Two bytes are needed to tell the closing "--" from the line end that opens another part.
      if (buffer_.size() < 2) return false;
      if (buffer_.compare(0, 2, "--") == 0) {
        state_ = State::kDone;
        buffer_.clear();
        return false;
      }
      // Transport padding (spaces/tabs) may follow the boundary before its CRLF.
      auto crlf = buffer_.find("\r\n");
      if (crlf == std::string::npos) {
        // Bounds the buffer while no line end arrives.
        if (buffer_.size() > 256) Fail("délimiteur invalide");
        return false;
      }
      if (std::string_view(buffer_).substr(0, crlf).find_first_not_of(" \t") != std::string_view::npos)
        Fail("délimiteur invalide");
      buffer_.erase(0, crlf + 2);
      state_ = State::kHeaders;
      return true;
    }
    case State::kHeaders: {
      auto end = buffer_.find("\r\n\r\n");
      if (end == std::string::npos) {
        if (buffer_.size() > limits_.max_header_bytes) Fail("en-têtes de partie trop longs");
        return false;
      }
      // Needed besides the check above: a large chunk can bring oversized headers together with
      // their terminator.
      if (end > limits_.max_header_bytes) Fail("en-têtes de partie trop longs");
      // The view keeps the last header's CRLF and points into buffer_, so StartPart must copy what
      // it needs before the erase below.
      StartPart(std::string_view(buffer_).substr(0, end + 2));
      buffer_.erase(0, end + 4);
      state_ = State::kBody;
      return true;
    }
    case State::kBody: {
      auto at = buffer_.find(delimiter_);
      if (at == std::string::npos) {
        // Everything except a possible partial delimiter at the end is body.
        if (buffer_.size() >= delimiter_.size()) {
          // With a 5-byte delimiter and 12 buffered bytes, 8 are written and 4 kept, since at most
          // 4 bytes can be an incomplete delimiter.
          std::size_t safe = buffer_.size() - (delimiter_.size() - 1);
          WriteBody(std::string_view(buffer_).substr(0, safe));
          buffer_.erase(0, safe);
        }
        return false;
      }
      // Flush the rest before erasing, as the view points into buffer_, and before EndPart, which
      // closes the destination.
      WriteBody(std::string_view(buffer_).substr(0, at));
      buffer_.erase(0, at + delimiter_.size());
      EndPart();
      state_ = State::kAfterBoundary;
      return true;
    }
    case State::kDone: return false;
  }
  return false;
}

void MultipartParser::StartPart(std::string_view headers) {
  // Fields and files count together; with the default limit the 65th part is refused.
  if (++parts_ > limits_.max_parts) Fail("trop de parties");
  name_.clear();
  filename_.reset();
  content_type_ = "application/octet-stream";
  field_value_.clear();
  bool has_disposition = false;
  std::size_t pos = 0;
  while (pos < headers.size()) {
    auto eol = headers.find("\r\n", pos);
    if (eol == std::string_view::npos) eol = headers.size();
    std::string_view line = headers.substr(pos, eol - pos);
    pos = eol + 2;
    auto colon = line.find(':');
    if (colon == std::string_view::npos) continue;
    std::string key = Lower(Trim(line.substr(0, colon)));
    std::string_view value = Trim(line.substr(colon + 1));
    if (key == "content-disposition") {
      if (Lower(Trim(value.substr(0, value.find(';')))) != "form-data") Fail("partie sans form-data");
      auto name = HeaderParam(value, "name");
      if (!name) Fail("partie sans nom");
      name_ = *name;
      // The presence of filename, even an empty one, makes the part a file; without it the part is
      // a field.
      filename_ = HeaderParam(value, "filename");
      has_disposition = true;
    } else if (key == "content-type") {
      content_type_ = std::string(value);
    }
  }
  if (!has_disposition) Fail("partie sans Content-Disposition");
  if (filename_) {
    // The path uses a fresh UUID; the client's filename is only carried along as data.
    file_path_ = temp_dir_ / ("upload-" + NewUuid());
    file_ = std::fopen(file_path_.c_str(), "wb");
    if (!file_) throw std::runtime_error("cannot create upload file in " + temp_dir_.string());
    file_size_ = 0;
  }
}

void MultipartParser::WriteBody(std::string_view data) {
  if (data.empty()) return;
  if (file_) {
    if (std::fwrite(data.data(), 1, data.size(), file_) != data.size())
      throw std::runtime_error("cannot write upload file");
    file_size_ += data.size();
  } else {
    // Checked before appending, so the stored value never exceeds the limit; a value of exactly
    // the limit passes.
    if (field_value_.size() + data.size() > limits_.max_field_bytes)
      throw ApiError::TooLarge("PAYLOAD_TOO_LARGE", "Un champ du formulaire est trop long.");
    field_value_.append(data);
  }
}

void MultipartParser::EndPart() {
  if (file_) {
    // fclose flushes stdio's buffer, so a full disk may show only here. file_ is cleared before
    // the throw so that the destructor does not close it again, while file_path_ stays set so that
    // it still removes the file.
    bool ok = std::fclose(file_) == 0;
    file_ = nullptr;
    if (!ok) throw std::runtime_error("cannot write upload file");
    files_.push_back({name_, *filename_, content_type_, file_path_, file_size_});
    // files_ now owns the path. Left set, it would make the destructor delete a file already
    // handed to the caller.
    file_path_.clear();
  } else {
    // A repeated field name keeps the last value, whereas repeated file parts are all kept.
    fields_[name_] = std::move(field_value_);
    field_value_.clear();
  }
}

}  // namespace halovarde::http
