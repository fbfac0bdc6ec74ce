// A small document model that features fill in and render to PDF (Cairo + Pango): headings,
// paragraphs, key-value blocks, tables that break across pages with their header repeated,
// images, signature blocks, a header and footer on every page and page numbers. Text is laid
// out as plain text (never markup), in the interface typeface with French typography.
//
//   documents::Document doc{.title = "Lettre de voiture LV-12"};
//   doc.Add(documents::Heading{"Lettre de voiture"})
//      .Add(documents::KeyValues{.items = {{"Chargeur", name}, {"Date", date}}})
//      .Add(documents::Table{.columns = {{"Marchandise", 3}, {"Tonnage", 1, Align::kRight}}, .rows = rows});
//   std::string pdf = documents::RenderPdf(doc);
#pragma once
#include <cstdint>
#include <string>
#include <string_view>
#include <utility>
#include <variant>
#include <vector>

namespace halovarde::documents {

enum class Align { kLeft, kCenter, kRight };

struct Heading {
  std::string text;
  int level = 1;  // 1 to 3
};

struct Paragraph {
  std::string text;  // line breaks are kept
  bool bold = false;
  bool muted = false;  // smaller, grey (notes, legal mentions)
  Align align = Align::kLeft;
};

struct KeyValues {
  std::string title;
  std::vector<std::pair<std::string, std::string>> items;  // label, value
  int columns = 2;
};

struct Column {
  std::string title;
  double width = 1;  // relative
  Align align = Align::kLeft;
};

struct Table {
  std::vector<Column> columns;
  std::vector<std::vector<std::string>> rows;
  std::vector<std::string> total_row;  // optional, bold, after the rows
  bool zebra = true;
};

struct Image {
  std::string data;  // PNG or JPEG bytes
  double width_mm = 60;
  std::string caption;
};

struct Signature {
  std::string label;   // "Le transporteur"
  std::string name;
  std::string detail;  // "Fait à Rouen, le 3 mai 2026"
  std::string image;   // optional PNG or JPEG of the signature
};

struct Signatures {
  std::vector<Signature> items;
};

struct Spacer {
  double mm = 4;
};

struct PageBreak {};

using Block = std::variant<Heading, Paragraph, KeyValues, Table, Image, Signatures, Spacer, PageBreak>;

struct Document {
  std::string title;  // PDF metadata
  std::string author = "Halovarde";
  std::string header_left, header_right;  // every page
  std::string footer;                     // every page, left of the page number
  bool page_numbers = true;               // "Page 2 / 5"
  bool landscape = false;
  std::string language = "fr";  // "fr": French spacing before ; : ! ? and inside « »
  std::vector<Block> blocks;

  template <typename B>
  Document& Add(B block) {
    blocks.emplace_back(std::move(block));
    return *this;
  }
};

// The PDF bytes. Throws std::runtime_error when rendering fails.
std::string RenderPdf(const Document& document);

// Replaces the ordinary space before ";", "!", "?" (narrow no-break space), ":" and "»" and after
// "«" (no-break space), so punctuation never starts a line.
std::string FrenchTypography(std::string_view text);

// "1 234,56 €" (narrow no-break spaces between thousands, no-break space before the sign).
std::string FormatEuros(std::int64_t cents);

}  // namespace halovarde::documents
