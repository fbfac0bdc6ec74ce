// File types recognised by their content signature (never by the client's name or label), and
// the base64 decoding of photos sent as JSON.
#pragma once
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace halovarde::storage {

enum class FileType { kJpeg, kPng, kWebp, kHeic, kGif, kTiff, kPdf };

// The type whose signature starts `head` (the first 64 bytes or more), or nothing.
std::optional<FileType> SniffFileType(std::string_view head);
std::string MimeOf(FileType type);       // "image/jpeg"
std::string ExtensionOf(FileType type);  // ".jpg"
std::string LabelOf(FileType type);      // "JPEG", "PDF" (for messages)

// Common accepted-type lists.
const std::vector<FileType>& PhotoTypes();     // JPEG, PNG, WebP, HEIC
const std::vector<FileType>& ImageTypes();     // photos + GIF, TIFF
const std::vector<FileType>& DocumentTypes();  // PDF + photos (scans)
const std::vector<FileType>& PdfOnly();

enum class DecodeError { kNone, kInvalid, kTooLarge };

// Decodes base64 (standard or URL-safe alphabet, padding optional, whitespace ignored), with an
// optional "data:<type>;base64," prefix. Stops with kTooLarge as soon as the decoded size would
// pass `max_bytes`.
DecodeError DecodeBase64(std::string_view text, std::size_t max_bytes, std::string& out);

}  // namespace halovarde::storage
