// Lays the document out page by page on a Cairo PDF surface with Pango text. The layout runs
// twice: once to count the pages (for "Page n / N"), once to draw.
#include <cairo-pdf.h>
#include <cairo.h>
#include <pango/pangocairo.h>

#include <algorithm>
#include <cstring>
#include <memory>
#include <numeric>
#include <optional>
#include <stdexcept>

#include "core/documents/document.h"
#include "core/documents/fonts.h"

namespace halovarde::documents {
namespace {

constexpr double kMm = 72.0 / 25.4;
constexpr double kMargin = 16 * kMm;
constexpr double kHeaderBand = 10 * kMm;  // header text inside the top margin
constexpr double kBodySize = 9.5;
constexpr double kCellPad = 3.0;

struct Rgb {
  double r, g, b;
};
constexpr Rgb kText{0.09, 0.11, 0.15};
constexpr Rgb kMuted{0.42, 0.45, 0.50};
constexpr Rgb kRule{0.80, 0.82, 0.85};
constexpr Rgb kHeaderFill{0.91, 0.93, 0.96};
constexpr Rgb kZebra{0.97, 0.975, 0.98};

struct Style {
  double size = kBodySize;
  bool bold = false;
  Rgb color = kText;
  Align align = Align::kLeft;
};

// Turns a C destroy function into a deleter type without state, so the unique_ptr stays the size
// of a plain pointer.
template <typename T, void (*F)(T*)>
struct Deleter {
  void operator()(T* p) const { F(p); }
};
using SurfacePtr = std::unique_ptr<cairo_surface_t, Deleter<cairo_surface_t, cairo_surface_destroy>>;
using CairoPtr = std::unique_ptr<cairo_t, Deleter<cairo_t, cairo_destroy>>;
struct GUnref {
  void operator()(void* p) const { g_object_unref(p); }
};

// Cairo hands over the PDF in successive chunks. A null closure drops them, which is how the
// counting pass runs without keeping output.
cairo_status_t Append(void* closure, const unsigned char* data, unsigned int length) {
  if (closure) static_cast<std::string*>(closure)->append(reinterpret_cast<const char*>(data), length);
  return CAIRO_STATUS_SUCCESS;
}

struct PngReader {
  std::string_view data;
  std::size_t offset = 0;
};
cairo_status_t ReadPng(void* closure, unsigned char* out, unsigned int length) {
  auto* r = static_cast<PngReader*>(closure);
  // Cairo needs exactly the length it asked for, so a truncated PNG ends in a read error and not
  // in a partial copy.
  if (r->offset + length > r->data.size()) return CAIRO_STATUS_READ_ERROR;
  std::memcpy(out, r->data.data() + r->offset, length);
  r->offset += length;
  return CAIRO_STATUS_SUCCESS;
}

// Width and height from a JPEG's start-of-frame marker.
bool JpegSize(std::string_view d, int& w, int& h) {
  // Skips the two-byte start-of-image marker; from there the file is a chain of segments.
  std::size_t i = 2;
  // Leaves the bytes up to i + 8, the last one read below, inside the data.
  while (i + 9 < d.size()) {
    if (static_cast<unsigned char>(d[i]) != 0xFF) return false;
    unsigned char marker = static_cast<unsigned char>(d[i + 1]);
    std::size_t len = (static_cast<unsigned char>(d[i + 2]) << 8) | static_cast<unsigned char>(d[i + 3]);
    // C4, C8 and CC lie in the same range but do not start a frame, so they are stepped over like
    // other segments.
    bool sof = marker >= 0xC0 && marker <= 0xCF && marker != 0xC4 && marker != 0xC8 && marker != 0xCC;
    if (sof) {
      // Height comes before width, both with the high byte first: 04 38 is 1080. The byte at i + 4
      // is the sample precision.
      h = (static_cast<unsigned char>(d[i + 5]) << 8) | static_cast<unsigned char>(d[i + 6]);
      w = (static_cast<unsigned char>(d[i + 7]) << 8) | static_cast<unsigned char>(d[i + 8]);
      return w > 0 && h > 0;
    }
    // The length counts its own two bytes but not the marker's two: a length of 16 at i = 2 leads
    // to i = 20.
    i += 2 + len;
  }
  return false;
}

// A PNG decoded by Cairo, or a JPEG embedded as is (the PDF carries the JPEG stream).
SurfacePtr LoadImage(const std::string& data) {
  if (data.size() > 8 && data.compare(0, 8, "\x89PNG\r\n\x1A\n") == 0) {
    PngReader r{data};
    SurfacePtr s(cairo_image_surface_create_from_png_stream(ReadPng, &r));
    if (cairo_surface_status(s.get()) == CAIRO_STATUS_SUCCESS) return s;
    return nullptr;
  }
  int w = 0, h = 0;
  // The order matters: JpegSize assumes the leading marker was checked, and the size limits read
  // the w and h it fills in.
  if (data.size() > 3 && data.compare(0, 3, "\xFF\xD8\xFF") == 0 && JpegSize(data, w, h) && w < 20000 && h < 20000) {
    // The pixels stay blank and only give the surface its size; the PDF backend writes the
    // attached JPEG bytes in their place.
    SurfacePtr s(cairo_image_surface_create(CAIRO_FORMAT_RGB24, w, h));
    // Cairo keeps the pointer without copying, so the surface gets its own buffer, which it
    // releases through g_free. The caller's string may go away first.
    auto* copy = static_cast<unsigned char*>(g_malloc(data.size()));
    std::memcpy(copy, data.data(), data.size());
    cairo_surface_set_mime_data(s.get(), CAIRO_MIME_TYPE_JPEG, copy, data.size(), g_free, copy);
    return s;
  }
  return nullptr;
}

// Performs one pass over the document. y_ is the cursor, in points from the top of the page: each
// Draw overload starts there and moves it down, after asking for a new page where its content does
// not fit. The total page count appears only in the footer and never moves y_, so the counting and
// drawing passes break pages at the same places. An instance serves one Run, which finishes its
// surface.
class Renderer {
 public:
  Renderer(const Document& doc, std::string* out, int total_pages)
      : doc_(doc), total_pages_(total_pages) {
    // A4 in points, with the sides swapped for landscape.
    width_ = doc.landscape ? 841.89 : 595.28;
    height_ = doc.landscape ? 595.28 : 841.89;
    surface_.reset(cairo_pdf_surface_create_for_stream(Append, out, width_, height_));
    cr_.reset(cairo_create(surface_.get()));
    if (!doc.title.empty()) cairo_pdf_surface_set_metadata(surface_.get(), CAIRO_PDF_METADATA_TITLE, doc.title.c_str());
    if (!doc.author.empty()) cairo_pdf_surface_set_metadata(surface_.get(), CAIRO_PDF_METADATA_AUTHOR, doc.author.c_str());
    cairo_pdf_surface_set_metadata(surface_.get(), CAIRO_PDF_METADATA_CREATOR, "Halovarde");
    pango_.reset(pango_cairo_create_context(cr_.get()));
    // At 72 dpi a Pango point equals one surface unit, so text and page coordinates share a scale.
    pango_cairo_context_set_resolution(pango_.get(), 72);
    PangoLanguage* lang = pango_language_from_string(doc.language.c_str());
    pango_context_set_language(pango_.get(), lang);
  }

  int Run() {
    StartPage();
    // Overload resolution picks the Draw for the block's type; a new Block alternative does not
    // compile until it has one.
    for (const auto& block : doc_.blocks) std::visit([this](const auto& b) { Draw(b); }, block);
    FinishPage();
    // Finishing flushes the remaining bytes to Append, so the status is read only afterwards.
    // Cairo keeps the first error, so this one check also covers earlier drawing on the surface.
    cairo_surface_finish(surface_.get());
    if (cairo_surface_status(surface_.get()) != CAIRO_STATUS_SUCCESS)
      throw std::runtime_error(std::string("PDF rendering failed: ") + cairo_status_to_string(cairo_surface_status(surface_.get())));
    return page_;
  }

 private:
  using LayoutPtr = std::unique_ptr<PangoLayout, GUnref>;

  double left() const { return kMargin; }
  double right() const { return width_ - kMargin; }
  double content_width() const { return right() - left(); }
  double bottom() const { return height_ - kMargin; }

  std::string Prepare(std::string_view text) const {
    return doc_.language == "fr" ? FrenchTypography(text) : std::string(text);
  }

  // Measuring and drawing both build their layout here, so a height computed beforehand matches
  // what is drawn for the same text, style and width.
  LayoutPtr Layout(std::string_view text, const Style& s, double width) {
    LayoutPtr layout(pango_layout_new(pango_.get()));
    std::string font = FontFamilies() + (s.bold ? " Bold " : " ") + std::to_string(s.size);
    PangoFontDescription* desc = pango_font_description_from_string(font.c_str());
    // Overrides the size parsed from the string. Pango units are 1024 to the point, so 9.5 becomes
    // 9728.
    pango_font_description_set_absolute_size(desc, s.size * PANGO_SCALE);
    pango_layout_set_font_description(layout.get(), desc);
    pango_font_description_free(desc);
    pango_layout_set_width(layout.get(), static_cast<int>(width * PANGO_SCALE));
    // Breaks between words, and inside a word only when it is too wide for a line, so a long
    // reference stays within its column.
    pango_layout_set_wrap(layout.get(), PANGO_WRAP_WORD_CHAR);
    pango_layout_set_alignment(layout.get(), s.align == Align::kRight    ? PANGO_ALIGN_RIGHT
                                             : s.align == Align::kCenter ? PANGO_ALIGN_CENTER
                                                                         : PANGO_ALIGN_LEFT);
    std::string prepared = Prepare(text);
    pango_layout_set_text(layout.get(), prepared.c_str(), static_cast<int>(prepared.size()));
    return layout;
  }

  static double HeightOf(PangoLayout* layout) {
    int w = 0, h = 0;
    pango_layout_get_size(layout, &w, &h);
    return static_cast<double>(h) / PANGO_SCALE;
  }

  double TextHeight(std::string_view text, const Style& s, double width) { return HeightOf(Layout(text, s, width).get()); }

  // Here y is the top of the text, not its baseline. The cursor is left alone; callers add the
  // returned height themselves.
  double DrawText(std::string_view text, const Style& s, double x, double y, double width) {
    auto layout = Layout(text, s, width);
    cairo_set_source_rgb(cr_.get(), s.color.r, s.color.g, s.color.b);
    cairo_move_to(cr_.get(), x, y);
    pango_cairo_show_layout(cr_.get(), layout.get());
    return HeightOf(layout.get());
  }

  void Fill(Rgb c, double x, double y, double w, double h) {
    cairo_set_source_rgb(cr_.get(), c.r, c.g, c.b);
    cairo_rectangle(cr_.get(), x, y, w, h);
    cairo_fill(cr_.get());
  }

  void Rule(double x1, double x2, double y, Rgb c = kRule, double width = 0.6) {
    cairo_set_source_rgb(cr_.get(), c.r, c.g, c.b);
    cairo_set_line_width(cr_.get(), width);
    cairo_move_to(cr_.get(), x1, y);
    cairo_line_to(cr_.get(), x2, y);
    cairo_stroke(cr_.get());
  }

  // The header sits inside the top margin, so the body starts at kMargin with or without one.
  void StartPage() {
    ++page_;
    y_ = kMargin;
    Style small{.size = 7.5, .color = kMuted};
    if (!doc_.header_left.empty()) DrawText(doc_.header_left, small, left(), kMargin - kHeaderBand, content_width() * 0.6);
    if (!doc_.header_right.empty()) {
      Style r = small;
      r.align = Align::kRight;
      // Starts at 40 % of the width and spans 60 %, which puts the right edge of the text on the
      // margin.
      DrawText(doc_.header_right, r, left() + content_width() * 0.4, kMargin - kHeaderBand, content_width() * 0.6);
    }
    if (!doc_.header_left.empty() || !doc_.header_right.empty()) Rule(left(), right(), kMargin - 3);
  }

  void FinishPage() {
    Style small{.size = 7.5, .color = kMuted};
    double y = bottom() + 4 * kMm;
    if (!doc_.footer.empty()) DrawText(doc_.footer, small, left(), y, content_width() * 0.75);
    if (doc_.page_numbers) {
      Style r = small;
      r.align = Align::kRight;
      // The counting pass has a total of 0 and prints just "Page 2"; the final pass prints "Page 2
      // / 5".
      std::string text = "Page " + std::to_string(page_) + (total_pages_ > 0 ? " / " + std::to_string(total_pages_) : "");
      DrawText(text, r, right() - 40 * kMm, y, 40 * kMm);
    }
    // Emits the page and clears it for the next, so everything belonging to a page, footer
    // included, is drawn before this call.
    cairo_show_page(cr_.get());
  }

  void NewPage() {
    FinishPage();
    StartPage();
  }

  // Starts a new page unless `h` still fits (a block taller than a page starts at the top).
  void Ensure(double h) {
    // On A4 portrait the body ends near 796.5: at y_ = 780 a block of 20 moves to a new page. The
    // second test stops a block that is too tall from leaving an empty page behind; the 1 point
    // absorbs rounding.
    if (y_ + h > bottom() && y_ > kMargin + 1) NewPage();
  }

  void Draw(const Heading& h) {
    // Out-of-range levels are brought to the nearest valid one: 0 becomes 1 and 7 becomes 3.
    int level = std::clamp(h.level, 1, 3);
    Style s{.size = level == 1 ? 16.0 : level == 2 ? 12.5 : 10.5, .bold = true};
    double before = y_ > kMargin + 1 ? (level == 1 ? 6 * kMm : 4 * kMm) : 0;
    double height = TextHeight(h.text, s, content_width());
    Ensure(before + height + 14 * kMm);  // keep the heading with what follows
    // Tested again because Ensure may have turned the page, and a heading at the top of a page
    // takes no space before it.
    if (y_ > kMargin + 1) y_ += before;
    y_ += DrawText(h.text, s, left(), y_, content_width());
    if (level == 1) {
      y_ += 1.5 * kMm;
      Rule(left(), right(), y_, kText, 0.8);
    }
    y_ += 2.5 * kMm;
  }

  void Draw(const Paragraph& p) {
    Style s{.size = p.muted ? 8.0 : kBodySize, .bold = p.bold, .color = p.muted ? kMuted : kText, .align = p.align};
    auto layout = Layout(p.text, s, content_width());
    // Long paragraphs break between lines.
    PangoLayoutIter* it = pango_layout_get_iter(layout.get());
    do {
      PangoLayoutLine* line = pango_layout_iter_get_line_readonly(it);
      PangoRectangle logical;
      pango_layout_iter_get_line_extents(it, nullptr, &logical);
      double lh = static_cast<double>(logical.height) / PANGO_SCALE;
      Ensure(lh);
      int baseline = pango_layout_iter_get_baseline(it);
      // Both figures count from the top of the whole layout, so their difference is the baseline's
      // depth within this line, valid on whichever page the line lands.
      double baseline_offset = static_cast<double>(baseline - logical.y) / PANGO_SCALE;
      // Set for each line, because a page break draws a footer and header that leave another
      // colour behind.
      cairo_set_source_rgb(cr_.get(), s.color.r, s.color.g, s.color.b);
      // Drawing a single line ignores the layout's alignment; logical.x carries the offset for
      // centred and right-aligned text.
      cairo_move_to(cr_.get(), left() + static_cast<double>(logical.x) / PANGO_SCALE, y_ + baseline_offset);
      pango_cairo_show_layout_line(cr_.get(), line);
      y_ += lh;
    } while (pango_layout_iter_next_line(it));
    pango_layout_iter_free(it);
    y_ += 2.5 * kMm;
  }

  void Draw(const KeyValues& kv) {
    if (!kv.title.empty()) Draw(Heading{kv.title, 3});
    // At least one column, since cols is both a divisor and the loop's step.
    int cols = std::max(1, kv.columns);
    double gap = 5 * kMm;
    // With two columns on A4 portrait: (504.6 - 14.2) / 2, about 245 points each.
    double col_w = (content_width() - gap * (cols - 1)) / cols;
    Style label{.size = 7.5, .color = kMuted};
    Style value{.size = kBodySize};
    for (std::size_t i = 0; i < kv.items.size(); i += cols) {
      // The row is measured before anything is drawn, so all its cells move to the next page
      // together. Five items in two columns make rows of 2, 2 and 1.
      double row_h = 0;
      for (int c = 0; c < cols && i + c < kv.items.size(); ++c) {
        const auto& [k, v] = kv.items[i + c];
        row_h = std::max(row_h, TextHeight(k, label, col_w) + TextHeight(v.empty() ? "—" : v, value, col_w));
      }
      Ensure(row_h + 2 * kMm);
      for (int c = 0; c < cols && i + c < kv.items.size(); ++c) {
        const auto& [k, v] = kv.items[i + c];
        double x = left() + c * (col_w + gap);
        double lh = DrawText(k, label, x, y_, col_w);
        // The dash for an empty value must match the one measured above, or the row height would
        // be wrong.
        DrawText(v.empty() ? "—" : v, value, x, y_ + lh, col_w);
      }
      y_ += row_h + 2 * kMm;
    }
    y_ += 1.5 * kMm;
  }

  std::vector<double> ColumnWidths(const Table& t) const {
    double total = 0;
    // The floor keeps a zero or negative width from hiding a column or making the total zero.
    // Widths 3 and 1 share the page as three quarters and one quarter.
    for (const auto& c : t.columns) total += std::max(0.05, c.width);
    std::vector<double> w;
    for (const auto& c : t.columns) w.push_back(content_width() * std::max(0.05, c.width) / total);
    return w;
  }

  // The tallest wrapped cell sets the height. The weight matters because bold text is wider and
  // may wrap onto more lines.
  double RowHeight(const std::vector<std::string>& cells, const Table& t, const std::vector<double>& w, bool bold) {
    double h = 0;
    for (std::size_t c = 0; c < t.columns.size(); ++c) {
      // A short row is filled with empty cells, and cells beyond the last column are ignored.
      const std::string& text = c < cells.size() ? cells[c] : std::string();
      h = std::max(h, TextHeight(text, Style{.bold = bold}, w[c] - 2 * kCellPad));
    }
    return h + 2 * kCellPad;
  }

  void DrawRow(const std::vector<std::string>& cells, const Table& t, const std::vector<double>& w, double h,
               bool bold, std::optional<Rgb> fill) {
    // The background goes first, since later drawing covers earlier. The height h must come from
    // RowHeight with the same cells, widths and weight.
    if (fill) Fill(*fill, left(), y_, content_width(), h);
    double x = left();
    for (std::size_t c = 0; c < t.columns.size(); ++c) {
      const std::string& text = c < cells.size() ? cells[c] : std::string();
      DrawText(text, Style{.bold = bold, .align = t.columns[c].align}, x + kCellPad, y_ + kCellPad, w[c] - 2 * kCellPad);
      x += w[c];
    }
    Rule(left(), right(), y_ + h);
    y_ += h;
  }

  void DrawTableHeader(const Table& t, const std::vector<double>& w, double h) {
    std::vector<std::string> titles;
    for (const auto& c : t.columns) titles.push_back(c.title);
    DrawRow(titles, t, w, h, true, kHeaderFill);
  }

  void Draw(const Table& t) {
    if (t.columns.empty()) return;
    auto w = ColumnWidths(t);
    std::vector<std::string> titles;
    for (const auto& c : t.columns) titles.push_back(c.title);
    double header_h = RowHeight(titles, t, w, true);
    double first_h = t.rows.empty() ? 0 : RowHeight(t.rows[0], t, w, false);
    // Reserves room for the header and the first row together, so a header is not left alone at
    // the foot of a page.
    Ensure(header_h + first_h);
    DrawTableHeader(t, w, header_h);
    for (std::size_t i = 0; i < t.rows.size(); ++i) {
      double h = RowHeight(t.rows[i], t, w, false);
      if (y_ + h > bottom()) {
        NewPage();
        DrawTableHeader(t, w, header_h);  // the header again on every page the table reaches
      }
      // Shading follows the row's index in the table, not its place on the page, so the
      // alternation carries on across a break.
      DrawRow(t.rows[i], t, w, h, false, t.zebra && i % 2 == 1 ? std::optional<Rgb>(kZebra) : std::nullopt);
    }
    if (!t.total_row.empty()) {
      double h = RowHeight(t.total_row, t, w, true);
      if (y_ + h > bottom()) {
        NewPage();
        DrawTableHeader(t, w, header_h);
      }
      DrawRow(t.total_row, t, w, h, true, kHeaderFill);
    }
    y_ += 4 * kMm;
  }

  // Draws `image` scaled to `w` wide (at most `max_h` high) at x; returns the height used.
  double DrawImage(cairo_surface_t* image, double x, double w, double max_h) {
    double iw = cairo_image_surface_get_width(image), ih = cairo_image_surface_get_height(image);
    // The smaller ratio keeps the proportions within both limits: 800 by 400 into 200 by 80 gives
    // min(0.25, 0.2), so 160 by 80.
    double scale = std::min(w / iw, max_h / ih);
    // Without the save and restore, the translation and scale would apply to everything drawn
    // afterwards.
    cairo_save(cr_.get());
    cairo_translate(cr_.get(), x, y_);
    cairo_scale(cr_.get(), scale, scale);
    cairo_set_source_surface(cr_.get(), image, 0, 0);
    cairo_paint(cr_.get());
    cairo_restore(cr_.get());
    return ih * scale;
  }

  void Draw(const Image& img) {
    auto surface = LoadImage(img.data);
    if (!surface) return;  // not a PNG or JPEG: left out rather than failing the document
    double w = std::min(content_width(), img.width_mm * kMm);
    double iw = cairo_image_surface_get_width(surface.get()), ih = cairo_image_surface_get_height(surface.get());
    // Capped at the height of a page body; DrawImage then narrows the picture to keep its
    // proportions.
    double h = std::min(ih * w / iw, bottom() - kMargin);
    Style caption{.size = 7.5, .color = kMuted};
    // Image and caption are measured together so that a page break does not separate them.
    Ensure(h + (img.caption.empty() ? 0 : TextHeight(img.caption, caption, w) + 1 * kMm));
    y_ += DrawImage(surface.get(), left(), w, h);
    if (!img.caption.empty()) y_ += 1 * kMm + DrawText(img.caption, caption, left(), y_ + 1 * kMm, w);
    y_ += 3 * kMm;
  }

  void Draw(const Signatures& sigs) {
    if (sigs.items.empty()) return;
    int n = static_cast<int>(sigs.items.size());
    double gap = 6 * kMm;
    // The boxes share one line: two signatures on A4 portrait get (504.6 - 17) / 2, about 244
    // points each.
    double w = (content_width() - gap * (n - 1)) / n;
    double box_h = 42 * kMm;
    Ensure(box_h);
    double top = y_;
    for (int i = 0; i < n; ++i) {
      const auto& s = sigs.items[i];
      double x = left() + i * (w + gap);
      // Every box starts from the same top, so y_ serves as a separate cursor for each one.
      y_ = top;
      y_ += DrawText(s.label, Style{.bold = true}, x, y_, w) + 1.5 * kMm;
      double image_area = 18 * kMm;
      if (auto img = s.image.empty() ? nullptr : LoadImage(s.image)) DrawImage(img.get(), x, w, image_area);
      // The full area is passed over even when no image was drawn, leaving blank space for a
      // signature above the rule.
      y_ += image_area;
      Rule(x, x + w, y_, kMuted);
      y_ += 1.5 * kMm;
      if (!s.name.empty()) y_ += DrawText(s.name, Style{}, x, y_, w);
      if (!s.detail.empty()) DrawText(s.detail, Style{.size = 7.5, .color = kMuted}, x, y_, w);
    }
    // Set from the shared top, so what follows does not depend on how much text the last box held.
    y_ = top + box_h;
  }

  // May run past the bottom; the next block that checks its room then turns the page.
  void Draw(const Spacer& s) { y_ += s.mm * kMm; }
  void Draw(const PageBreak&) { NewPage(); }

  // Held by reference, so the document must outlive the renderer.
  const Document& doc_;
  int total_pages_;
  double width_ = 0, height_ = 0;
  SurfacePtr surface_;
  CairoPtr cr_;
  std::unique_ptr<PangoContext, GUnref> pango_;
  int page_ = 0;
  double y_ = 0;
};

void AppendUtf8(std::string& out, std::string_view s) { out.append(s); }

}  // namespace

std::string RenderPdf(const Document& document) {
  int pages = 0;
  // Skipped when no page numbers are printed, since the total is used nowhere else.
  if (document.page_numbers) pages = Renderer(document, nullptr, 0).Run();  // counting pass
  std::string pdf;
  Renderer(document, &pdf, pages).Run();
  return pdf;
}

std::string FrenchTypography(std::string_view text) {
  static constexpr std::string_view kNarrow = "\u202F", kNoBreak = "\u00A0";
  std::string out;
  out.reserve(text.size() + 8);
  // Going byte by byte suits UTF-8, because a space byte never occurs inside a multi-byte
  // character. Only existing spaces are replaced: "Oui !" changes, "Oui!" does not.
  for (std::size_t i = 0; i < text.size(); ++i) {
    char c = text[i];
    if (c == ' ' && i + 1 < text.size()) {
      char next = text[i + 1];
      if (next == ';' || next == '!' || next == '?') {
        AppendUtf8(out, kNarrow);
        continue;
      }
      if (next == ':') {
        AppendUtf8(out, kNoBreak);
        continue;
      }
      if (text.substr(i + 1, 2) == "\u00BB") {  // " »"
        AppendUtf8(out, kNoBreak);
        continue;
      }
    }
    // Looks back two bytes because the opening guillemet takes two in UTF-8.
    if (c == ' ' && i >= 2 && text.substr(i - 2, 2) == "\u00AB") {  // "« "
      AppendUtf8(out, kNoBreak);
      continue;
    }
    out.push_back(c);
  }
  return out;
}

std::string FormatEuros(std::int64_t cents) {
  bool negative = cents < 0;
  // Adding 1 before negating keeps the smallest 64-bit value from overflowing: -150 becomes 149,
  // then 150.
  std::uint64_t v = negative ? static_cast<std::uint64_t>(-(cents + 1)) + 1 : static_cast<std::uint64_t>(cents);
  std::string units = std::to_string(v / 100), grouped;
  for (std::size_t i = 0; i < units.size(); ++i) {
    // A separator goes in wherever the digits left are a multiple of three: 1234567 is split
    // before the 2 and before the 5.
    if (i > 0 && (units.size() - i) % 3 == 0) grouped += "\u202F";
    grouped.push_back(units[i]);
  }
  // Room for two digits and the terminator; the padding turns 5 cents into "05".
  char frac[4];
  std::snprintf(frac, sizeof frac, "%02u", static_cast<unsigned>(v % 100));
  return (negative ? "-" : "") + grouped + "," + frac + "\u00A0€";
}

}  // namespace halovarde::documents
