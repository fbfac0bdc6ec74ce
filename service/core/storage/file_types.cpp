/*
 * Recognises a file's type from its first bytes, turns that type into a MIME type, extension or
 * label, and decodes base64 text into bytes. SniffFileType compares fixed signatures in turn and
 * returns nothing when none fits, so a caller has to handle an unknown type. The accepted-type
 * lists are built on first use and then shared by reference. DecodeBase64 is independent of the
 * sniffing: it yields raw bytes and does not look at what they are.
 */
#include "core/storage/file_types.h"

#include <array>

namespace halovarde::storage {
namespace {

bool StartsWith(std::string_view s, std::string_view prefix) { return s.substr(0, prefix.size()) == prefix; }

// ISO base media files (HEIC/HEIF): "ftyp" at offset 4 and an image brand.
bool IsHeif(std::string_view head) {
  // Twelve bytes cover the box type at 4 to 7 and the brand at 8 to 11; testing the length first
  // also keeps substr from throwing on a short head.
  if (head.size() < 12 || head.substr(4, 4) != "ftyp") return false;
  static constexpr std::array<std::string_view, 8> kBrands = {"heic", "heix", "hevc", "hevx", "heim", "heis", "mif1", "msf1"};
  std::string_view brand = head.substr(8, 4);
  for (auto b : kBrands)
    if (brand == b) return true;
  return false;
}

// Gives the 6-bit value of a base64 character, or -1 for anything else. Both alphabets share one
// mapping, so '+' and '-' are both 62.
int Sextet(unsigned char c) {
  if (c >= 'A' && c <= 'Z') return c - 'A';
  if (c >= 'a' && c <= 'z') return c - 'a' + 26;
  if (c >= '0' && c <= '9') return c - '0' + 52;
  if (c == '+' || c == '-') return 62;
  if (c == '/' || c == '_') return 63;
  return -1;
}

}  // namespace

std::optional<FileType> SniffFileType(std::string_view h) {
  if (StartsWith(h, "\xFF\xD8\xFF")) return FileType::kJpeg;
  if (StartsWith(h, "\x89PNG\r\n\x1A\n")) return FileType::kPng;
  // RIFF is a container that other formats such as WAV use too, so the form name at offset 8
  // decides.
  if (h.size() >= 12 && StartsWith(h, "RIFF") && h.substr(8, 4) == "WEBP") return FileType::kWebp;
  if (IsHeif(h)) return FileType::kHeic;
  if (StartsWith(h, "GIF87a") || StartsWith(h, "GIF89a")) return FileType::kGif;
  // The explicit length 4 is needed because these signatures contain a zero byte, where a plain
  // literal would be cut short.
  if (StartsWith(h, std::string_view("II*\0", 4)) || StartsWith(h, std::string_view("MM\0*", 4))) return FileType::kTiff;
  if (StartsWith(h, "%PDF-")) return FileType::kPdf;
  return std::nullopt;
}

std::string MimeOf(FileType t) {
  switch (t) {
    case FileType::kJpeg: return "image/jpeg";
    case FileType::kPng: return "image/png";
    case FileType::kWebp: return "image/webp";
    case FileType::kHeic: return "image/heic";
    case FileType::kGif: return "image/gif";
    case FileType::kTiff: return "image/tiff";
    case FileType::kPdf: return "application/pdf";
  }
  return "application/octet-stream";
}

std::string ExtensionOf(FileType t) {
  switch (t) {
    case FileType::kJpeg: return ".jpg";
    case FileType::kPng: return ".png";
    case FileType::kWebp: return ".webp";
    case FileType::kHeic: return ".heic";
    case FileType::kGif: return ".gif";
    case FileType::kTiff: return ".tif";
    case FileType::kPdf: return ".pdf";
  }
  return "";
}

std::string LabelOf(FileType t) {
  switch (t) {
    case FileType::kJpeg: return "JPEG";
    case FileType::kPng: return "PNG";
    case FileType::kWebp: return "WebP";
    case FileType::kHeic: return "HEIC";
    case FileType::kGif: return "GIF";
    case FileType::kTiff: return "TIFF";
    case FileType::kPdf: return "PDF";
  }
  return "";
}

const std::vector<FileType>& PhotoTypes() {
  static const std::vector<FileType> k = {FileType::kJpeg, FileType::kPng, FileType::kWebp, FileType::kHeic};
  return k;
}
const std::vector<FileType>& ImageTypes() {
  static const std::vector<FileType> k = {FileType::kJpeg, FileType::kPng, FileType::kWebp,
                                          FileType::kHeic, FileType::kGif, FileType::kTiff};
  return k;
}
const std::vector<FileType>& DocumentTypes() {
  static const std::vector<FileType> k = {FileType::kPdf, FileType::kJpeg, FileType::kPng, FileType::kWebp, FileType::kHeic};
  return k;
}
const std::vector<FileType>& PdfOnly() {
  static const std::vector<FileType> k = {FileType::kPdf};
  return k;
}

DecodeError DecodeBase64(std::string_view text, std::size_t max_bytes, std::string& out) {
  out.clear();
  if (StartsWith(text, "data:")) {
    auto comma = text.find(',');
    if (comma == std::string_view::npos || text.substr(0, comma).find(";base64") == std::string_view::npos)
      return DecodeError::kInvalid;
    text.remove_prefix(comma + 1);
  }
  out.reserve(std::min(max_bytes, text.size() / 4 * 3 + 3));
  std::uint32_t acc = 0;
  int bits = 0;
  bool padding = false;
  for (unsigned char c : text) {
    if (c == ' ' || c == '\n' || c == '\r' || c == '\t') continue;
    if (c == '=') {
      padding = true;
      continue;
    }
    int v = Sextet(c);
    if (v < 0 || padding) return DecodeError::kInvalid;  // a character, or data after padding
    // Old bits simply shift out at the top; only the low `bits` bits still count. For "TWE=", 19
    // and 22 make 12 bits: 77 ('M') comes out and 4 bits stay. Adding 4 gives 10 bits: 97 ('a')
    // comes out and 2 zero bits stay.
    acc = (acc << 6) | static_cast<std::uint32_t>(v);
    bits += 6;
    if (bits >= 8) {
      bits -= 8;
      // Checked before the push, so `out` never grows past `max_bytes`; on an error it keeps the
      // bytes decoded so far.
      if (out.size() >= max_bytes) return DecodeError::kTooLarge;
      out.push_back(static_cast<char>((acc >> bits) & 0xFF));
    }
  }
  // A lone sextet cannot end a valid text; leftover bits must be zero.
  if (bits >= 6 || (acc & ((1u << bits) - 1)) != 0) return DecodeError::kInvalid;
  return DecodeError::kNone;
}

}  // namespace halovarde::storage
