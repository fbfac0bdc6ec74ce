/*
 * Turns a PDF held in memory into text or into a PNG of one page. Both functions open the bytes
 * through Load and return nothing if that fails. The text reader also judges whether the document
 * has enough text to be useful, which tells a caller when to render a page instead.
 */
#include "providers/ai/pdf_text.h"

#include <poppler-document.h>
#include <poppler-image.h>
#include <poppler-page-renderer.h>
#include <poppler-page.h>

#include <filesystem>
#include <fstream>
#include <memory>
#include <vector>

#include "core/ids.h"

namespace halovarde::providers {
namespace {

// Poppler reads from the raw buffer without copying it, so `storage` must stay alive and unchanged
// as long as the document. Callers declare it before the document, which is therefore destroyed
// first.
std::unique_ptr<poppler::document> Load(std::string_view pdf, std::vector<char>& storage) {
  storage.assign(pdf.begin(), pdf.end());
  std::unique_ptr<poppler::document> doc(
      poppler::document::load_from_raw_data(storage.data(), static_cast<int>(storage.size())));
  if (!doc || doc->is_locked()) return nullptr;
  return doc;
}

}  // namespace

std::optional<PdfText> ExtractPdfText(std::string_view pdf, int max_pages) {
  std::vector<char> storage;
  auto doc = Load(pdf, storage);
  if (!doc) return std::nullopt;
  PdfText out;
  out.pages = doc->pages();
  std::size_t visible = 0;
  // `pages` keeps the document's full count even when `max_pages` cuts the reading short.
  for (int i = 0; i < std::min(out.pages, max_pages); ++i) {
    std::unique_ptr<poppler::page> page(doc->create_page(i));
    if (!page) continue;
    auto utf8 = page->text().to_utf8();
    std::string text(utf8.begin(), utf8.end());
    // Spaces and line breaks do not count, so a page of blank layout is not taken for text.
    for (unsigned char c : text)
      if (!std::isspace(c)) ++visible;
    if (i > 0) out.text += '\f';
    out.text += text;
  }
  // A scan has no text layer, or only a few stray characters (page numbers, stamps).
  out.has_text_layer = visible >= 40;
  return out;
}

std::optional<std::string> RenderPdfPagePng(std::string_view pdf, int index, double dpi) {
  std::vector<char> storage;
  auto doc = Load(pdf, storage);
  if (!doc || index < 0 || index >= doc->pages()) return std::nullopt;
  std::unique_ptr<poppler::page> page(doc->create_page(index));
  if (!page) return std::nullopt;
  poppler::page_renderer renderer;
  renderer.set_render_hint(poppler::page_renderer::antialiasing, true);
  renderer.set_render_hint(poppler::page_renderer::text_antialiasing, true);
  poppler::image image = renderer.render_page(page.get(), dpi, dpi);
  if (!image.is_valid()) return std::nullopt;
  // Poppler writes images to files only.
  auto path = std::filesystem::temp_directory_path() / ("halovarde-page-" + NewUuid() + ".png");
  bool saved = image.save(path.string(), "png");
  std::optional<std::string> out;
  if (saved) {
    std::ifstream in(path, std::ios::binary);
    out = std::string((std::istreambuf_iterator<char>(in)), {});
  }
  // Removed even if saving failed, as a partial file may exist; the error_code form keeps a failed
  // removal from throwing.
  std::error_code ec;
  std::filesystem::remove(path, ec);
  return out;
}

}  // namespace halovarde::providers
