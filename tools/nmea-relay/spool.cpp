/*
 * Holds received NMEA lines in a file until they are sent, and builds the stamps and request
 * bodies they travel in. Append writes at the end, Next reads from the committed offset without
 * moving it, and Commit advances that offset and saves it. The generation and the offset together
 * name a batch, so both are kept on disk and read back by the constructor. The line functions
 * further down are independent of the spool's state.
 */
#include "tools/nmea-relay/spool.h"

#include <charconv>
#include <cstdio>
#include <fstream>
#include <random>
#include <stdexcept>

namespace halovarde::relay {

namespace fs = std::filesystem;

namespace {

// Two 32-bit random values as 16 hex digits; the 17th byte is the terminator.
std::string NewGeneration() {
  std::random_device rd;
  char buf[17];
  std::snprintf(buf, sizeof buf, "%08x%08x", rd(), rd());
  return buf;
}

std::string ReadAll(const fs::path& p) {
  std::ifstream in(p, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), {}};
}

// The rename replaces the old file in one step, so a relay stopped midway leaves the old text or
// the new, not a part. The inner block closes the stream before the rename.
void WriteAtomically(const fs::path& p, const std::string& text) {
  auto tmp = p;
  tmp += ".tmp";
  {
    std::ofstream out(tmp, std::ios::binary | std::ios::trunc);
    out << text;
    out.flush();
    if (!out) throw std::runtime_error("cannot write " + tmp.string());
  }
  fs::rename(tmp, p);
}

std::uint8_t Xor(std::string_view s) {
  std::uint8_t x = 0;
  for (char c : s) x ^= static_cast<std::uint8_t>(c);
  return x;
}

// The checksum covers the text between the first backslash and the asterisk. Milliseconds are cut
// off: 1700000000999 gives c:1700000000 with checksum 5F.
std::string TagBlock(std::int64_t unix_ms) {
  std::string tag = "c:" + std::to_string(unix_ms / 1000);
  char cs[4];
  std::snprintf(cs, sizeof cs, "%02X", Xor(tag));
  return "\\" + tag + "*" + cs + "\\";
}

}  // namespace

Spool::Spool(fs::path dir)
    : dir_(std::move(dir)),
      data_(dir_ / "spool.nmea"),
      offset_file_(dir_ / "spool.offset"),
      id_file_(dir_ / "spool.id") {
  fs::create_directories(dir_);
  generation_ = ReadAll(id_file_);
  if (generation_.empty()) {
    generation_ = NewGeneration();
    WriteAtomically(id_file_, generation_);
  }
  auto text = ReadAll(offset_file_);
  // An absent or unreadable number leaves offset_ at 0, so sending starts from the beginning of
  // the file.
  std::from_chars(text.data(), text.data() + text.size(), offset_);
  std::error_code ec;
  auto size = fs::file_size(data_, ec);
  // An offset beyond the end, as after the data file was shortened, is pulled back to the end;
  // without a data file it is 0.
  if (ec || offset_ > size) offset_ = ec ? 0 : size;
}

void Spool::Append(const std::vector<std::string>& lines) {
  if (lines.empty()) return;
  std::ofstream out(data_, std::ios::binary | std::ios::app);
  for (const auto& l : lines) out << l << '\n';
  out.flush();
  if (!out) throw std::runtime_error("cannot append to " + data_.string());
}

std::optional<Batch> Spool::Next(std::size_t max_lines) const {
  std::ifstream in(data_, std::ios::binary);
  if (!in) return std::nullopt;
  in.seekg(static_cast<std::streamoff>(offset_));
  Batch b;
  b.id = generation_ + "-" + std::to_string(offset_);
  b.end = offset_;
  std::string line;
  while (b.lines.size() < max_lines && std::getline(in, line)) {
    if (in.eof()) break;  // a line still being written (no line end yet)
    // Counts the bytes in the file, before any \r is removed: "abc\r\n" moves the end by 5. Blank
    // lines move it too, though they are not added to the batch.
    b.end += line.size() + 1;
    if (!line.empty() && line.back() == '\r') line.pop_back();
    if (!line.empty()) b.lines.push_back(line);
  }
  if (b.end == offset_) return std::nullopt;
  return b;
}

void Spool::Commit(const Batch& batch) {
  offset_ = batch.end;
  std::error_code ec;
  // Relies on the caller's lock: a line appended between this check and the truncation would be
  // lost.
  if (fs::file_size(data_, ec) == offset_ && !ec) {
    // Everything sent: start over under a new generation.
    fs::resize_file(data_, 0);
    offset_ = 0;
    generation_ = NewGeneration();
    WriteAtomically(id_file_, generation_);
  }
  WriteOffset();
}

std::uint64_t Spool::pending_bytes() const {
  std::error_code ec;
  auto size = fs::file_size(data_, ec);
  return ec ? 0 : size - offset_;
}

void Spool::WriteOffset() const { WriteAtomically(offset_file_, std::to_string(offset_)); }

std::string Stamp(const std::string& line, std::int64_t unix_ms) {
  if (!line.empty() && line.front() == '\\') return line;
  return TagBlock(unix_ms) + line;
}

std::optional<std::int64_t> StampOf(const std::string& line) {
  if (line.size() < 4 || line[0] != '\\') return std::nullopt;
  auto close = line.find('\\', 1);
  auto c = line.find("c:", 1);
  // A "c:" after the closing backslash belongs to the sentence, not to the TAG block.
  if (close == std::string::npos || c == std::string::npos || c > close) return std::nullopt;
  std::int64_t v = 0;
  auto [p, ec] = std::from_chars(line.data() + c + 2, line.data() + close, v);
  if (ec != std::errc()) return std::nullopt;
  // Larger values are taken as milliseconds already, smaller ones as seconds: 1700000000 becomes
  // 1700000000000.
  return v > 100'000'000'000 ? v : v * 1000;
}

std::string Restamp(const std::string& line, std::int64_t shift_ms) {
  auto at = StampOf(line);
  if (!at) return line;
  // Replaces the whole old block, so any other fields it had are dropped.
  return TagBlock(*at + shift_ms) + line.substr(line.find('\\', 1) + 1);
}

std::string BatchBody(const std::vector<std::string>& lines) {
  std::string out = "{\"lines\":[";
  for (std::size_t i = 0; i < lines.size(); ++i) {
    if (i) out += ',';
    out += '"';
    for (unsigned char ch : lines[i]) {
      if (ch == '"' || ch == '\\') {
        out += '\\';
        out += static_cast<char>(ch);
      } else if (ch >= 0x80) {
        out += '?';  // NMEA is ASCII: a stray byte must not make the batch invalid JSON
      } else if (ch < 0x20) {
        char esc[8];
        std::snprintf(esc, sizeof esc, "\\u%04x", ch);
        out += esc;
      } else {
        out += static_cast<char>(ch);
      }
    }
    out += '"';
  }
  return out + "]}";
}

}  // namespace halovarde::relay
