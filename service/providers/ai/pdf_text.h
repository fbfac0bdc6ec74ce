// Reading PDFs for the AI features (Poppler): the text layer when the document has one, and a
// page rendered as PNG for scans, to send as an image.
#pragma once
#include <optional>
#include <string>
#include <string_view>

namespace halovarde::providers {

struct PdfText {
  int pages = 0;
  std::string text;  // UTF-8, pages separated by form feeds
  // False for a scan: too little text to read, send an image of a page instead.
  bool has_text_layer = false;
};

// Nothing when the bytes are not a readable PDF (damaged or encrypted). Reads at most `max_pages`.
std::optional<PdfText> ExtractPdfText(std::string_view pdf, int max_pages = 50);

// Page `index` (from 0) as PNG bytes at `dpi`, or nothing.
std::optional<std::string> RenderPdfPagePng(std::string_view pdf, int index = 0, double dpi = 150);

}  // namespace halovarde::providers
