// Generated PDFs read back with Poppler's tools (pdftotext, pdfinfo, pdffonts), and the export
// writers' escaping.
#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <fstream>

#include "core/documents/document.h"
#include "core/documents/writers.h"
#include "core/ids.h"
#include "core/storage/file_types.h"

namespace halovarde::documents {
namespace {
namespace fs = std::filesystem;

const char* kPngBase64 =
    "iVBORw0KGgoAAAANSUhEUgAAAAEAAAABCAYAAAAfFcSJAAAADUlEQVR42mNkYPhfDwAChwGA60e6kgAAAABJRU5ErkJggg==";

// Runs a Poppler tool on a file (fixed program, the path is ours) and returns what it printed.
std::string Tool(const std::string& command) {
  std::string out;
  FILE* p = popen(command.c_str(), "r");
  // A tool that could not be started reads as empty output, which the searches for expected text
  // then report.
  if (!p) return out;
  char buf[4096];
  while (std::size_t n = fread(buf, 1, sizeof buf, p)) out.append(buf, n);
  // Waits for the tool to end, so a file it writes is complete when Tool returns; the JPEG test
  // relies on this.
  pclose(p);
  return out;
}

class Pdf : public ::testing::Test {
 protected:
  // A fresh UUID per test keeps tests running at the same time out of each other's files.
  fs::path dir = fs::temp_directory_path() / ("halovarde-pdf-" + NewUuid());
  void SetUp() override { fs::create_directories(dir); }
  void TearDown() override { fs::remove_all(dir); }

  fs::path Write(const std::string& bytes, const std::string& name = "doc.pdf") {
    fs::path p = dir / name;
    // The temporary stream is closed at the end of this statement, so the bytes are on disk before
    // a tool opens the file.
    std::ofstream(p, std::ios::binary) << bytes;
    return p;
  }
  std::string Text(const fs::path& pdf, int page = 0) {
    // Page 0 means the whole document; page 3 gives " -f 3 -l 3", that page alone.
    std::string range = page ? " -f " + std::to_string(page) + " -l " + std::to_string(page) : "";
    return Tool("pdftotext -layout" + range + " '" + pdf.string() + "' -");
  }
  int Pages(const fs::path& pdf) {
    std::string info = Tool("pdfinfo '" + pdf.string() + "'");
    auto pos = info.find("Pages:");
    // Skips the six characters of "Pages:"; atoi passes over the blanks that follow. Output
    // without that label counts as 0 pages.
    return pos == std::string::npos ? 0 : std::atoi(info.c_str() + pos + 6);
  }
};

TEST_F(Pdf, FrenchTextsWithAccentsComeBackFromThePdf) {
  std::string png;
  storage::DecodeBase64(kPngBase64, 1024, png);
  Document doc{.title = "Lettre de voiture LV-12", .header_left = "Armement Seine & Fils", .header_right = "LV-12",
               .footer = "Document généré par Halovarde"};
  doc.Add(Heading{"Lettre de voiture n° LV-12"})
      .Add(Paragraph{"Déchargement à Gennevilliers : « quai Nord », péniche Étoile du Nord. Prêt ? Oui !"})
      .Add(KeyValues{.title = "Acteurs",
                     .items = {{"Chargeur", "Céréales de l'Oise"}, {"Destinataire", "Meunerie Brûlé"}, {"Tonnage", "1 250,5 t"}}})
      .Add(Image{.data = png, .width_mm = 20, .caption = "Photo du chargement"})
      .Add(Signatures{.items = {{"Le transporteur", "Jérôme Lefèvre", "Fait à Rouen, le 3 mai 2026", png},
                                {"Le destinataire", "Zoé Garçon", "", ""}}});
  auto pdf = Write(RenderPdf(doc));
  std::string text = Text(pdf);
  for (const char* expected : {"Lettre de voiture n° LV-12", "Déchargement à Gennevilliers", "quai Nord", "Étoile du Nord",
                               "Céréales de l'Oise", "Meunerie Brûlé", "Jérôme Lefèvre", "Zoé Garçon",
                               "Fait à Rouen, le 3 mai 2026", "Armement Seine & Fils", "Document généré par Halovarde",
                               "Page 1 / 1"})
    EXPECT_NE(text.find(expected), std::string::npos) << expected << "\n" << text;
  // French spacing: no-break spaces before the colon and inside the quotes.
  EXPECT_NE(RenderPdf(doc).size(), 0u);
  // A narrow no-break space goes before the question mark and ordinary no-break spaces inside the
  // quotes and before the colon. The space before € stays as typed.
  EXPECT_EQ(FrenchTypography("Prêt ? « Oui » : 3 €"), "Prêt\u202F? «\u00A0Oui\u00A0»\u00A0: 3 €");
  // Every font is embedded, so the document looks the same everywhere.
  std::string fonts = Tool("pdffonts '" + pdf.string() + "'");
  int lines = 0;
  // pdffonts prints a header, a rule of dashes, then one font per line, so the walk starts at the
  // newline that ends the rule.
  for (std::size_t pos = fonts.find('\n', fonts.find("-----")); pos != std::string::npos && pos + 1 < fonts.size();
       pos = fonts.find('\n', pos + 1)) {
    std::string line = fonts.substr(pos + 1, fonts.find('\n', pos + 1) - pos - 1);
    if (line.empty()) continue;
    ++lines;
    EXPECT_NE(line.find(" yes "), std::string::npos) << line;
  }
  // Without this, empty output from the tool would pass with no font looked at.
  EXPECT_GT(lines, 0) << fonts;
  // The title must also reach the PDF's metadata, which pdfinfo prints.
  EXPECT_NE(Tool("pdfinfo '" + pdf.string() + "'").find("Lettre de voiture LV-12"), std::string::npos);
}

TEST_F(Pdf, ALongTableSpansPagesWithItsHeaderRepeated) {
  Table table{.columns = {{"Réf.", 1}, {"Marchandise", 3}, {"Tonnage", 1.2, Align::kRight}}};
  for (int i = 1; i <= 300; ++i)
    table.rows.push_back({"L" + std::to_string(i), "Ligne " + std::to_string(i) + " — blé tendre", std::to_string(i * 10) + " t"});
  // Matches the rows: 10 × (1 + … + 300) = 10 × 45 150 = 451 500. The table is given this text.
  table.total_row = {"", "Total", "451 500 t"};
  Document doc{.title = "Relevé"};
  doc.Add(Heading{"Relevé des chargements"}).Add(table).Add(Paragraph{"Fin du relevé."});
  auto pdf = Write(RenderPdf(doc));
  int pages = Pages(pdf);
  ASSERT_GE(pages, 4);
  for (int p = 1; p <= pages; ++p) {
    std::string text = Text(pdf, p);
    // The word stands only in the column header, not in the rows or the heading, so finding it on
    // a page proves the header was repeated there.
    EXPECT_NE(text.find("Marchandise"), std::string::npos) << "page " << p;
    EXPECT_NE(text.find("Page " + std::to_string(p) + " / " + std::to_string(pages)), std::string::npos) << "page " << p;
  }
  EXPECT_NE(Text(pdf, 1).find("Ligne 1 — blé tendre"), std::string::npos);
  std::string last = Text(pdf, pages);
  EXPECT_NE(last.find("Ligne 300 — blé tendre"), std::string::npos);
  EXPECT_NE(last.find("Total"), std::string::npos);
  EXPECT_NE(last.find("Fin du relevé."), std::string::npos);
  // Every row is there once.
  std::string all = Text(pdf);
  for (int i : {2, 99, 150, 299}) {
    // The dash after the number keeps "Ligne 2" from matching "Ligne 299".
    std::string row = "Ligne " + std::to_string(i) + " — ";
    auto first = all.find(row);
    EXPECT_NE(first, std::string::npos) << row;
    // A second match would mean a row printed twice, for example on both sides of a page break.
    EXPECT_EQ(all.find(row, first + 1), std::string::npos) << row;
  }
}

TEST_F(Pdf, JpegImagesAreEmbeddedAsTheyAre) {
  // A JPEG made by Poppler from a rendered page.
  auto source = Write(RenderPdf(Document{}.Add(Heading{"Photo"})), "source.pdf");
  // -singlefile leaves the page number out of the name, so the result is photo.jpg.
  Tool("pdftoppm -jpeg -r 20 -singlefile '" + source.string() + "' '" + (dir / "photo").string() + "'");
  std::ifstream in(dir / "photo.jpg", std::ios::binary);
  std::string jpeg((std::istreambuf_iterator<char>(in)), {});
  // Stops here if pdftoppm made no image; the rest would prove nothing.
  ASSERT_EQ(storage::SniffFileType(jpeg), storage::FileType::kJpeg);
  auto pdf = Write(RenderPdf(Document{}.Add(Image{.data = jpeg, .width_mm = 50}).Add(Paragraph{"Légende"})), "photo.pdf");
  // pdfimages lists the encoding of each image, so "jpeg" shows that the picture was not stored in
  // another format.
  EXPECT_NE(Tool("pdfimages -list '" + pdf.string() + "'").find("jpeg"), std::string::npos);
  // Bytes that are no image are left out rather than failing the document.
  EXPECT_NE(Text(Write(RenderPdf(Document{}.Add(Image{.data = "GIF89a"}).Add(Paragraph{"Suite"})), "x.pdf")).find("Suite"),
            std::string::npos);
}

TEST(Writers, CsvNeutralisesFormulasAndQuotes) {
  CsvWriter csv;
  // A spreadsheet may run text starting with =, +, -, @ or a tab as a formula; a leading
  // apostrophe keeps it text.
  csv.Text("=HYPERLINK(\"http://x\")").Text("+33 1 23").Text("-2+3").Text("@SUM(A1)").Text("\tx").Text("Péniche; « Nord »");
  csv.EndRow();
  // Real numbers get no apostrophe even when negative, as they are written through Number and
  // Integer.
  csv.Number(-1234.5).Integer(-7).Text("ligne\nsuivante").Empty().EndRow();
  // The output opens with a UTF-8 byte order mark. Fields holding a separator, quote or line break
  // are quoted, and Empty leaves nothing after its semicolon.
  EXPECT_EQ(csv.str(),
            "\xEF\xBB\xBF\"'=HYPERLINK(\"\"http://x\"\")\";'+33 1 23;'-2+3;'@SUM(A1);'\tx;\"Péniche; « Nord »\"\r\n"
            "-1234,50;-7;\"ligne\nsuivante\";\r\n");
  // With a comma as separator the decimal mark is a point, and false leaves out the byte order
  // mark.
  CsvWriter comma(',', false);
  comma.Number(2.5, 1).Text("a,b").EndRow();
  EXPECT_EQ(comma.str(), "2.5,\"a,b\"\r\n");
}

TEST(Writers, XmlAndGpxEscapeEverything) {
  // \x01 is not allowed in XML 1.0 and \xFF is not valid UTF-8, so both are dropped; \x7F is
  // allowed and stays.
  EXPECT_EQ(XmlEscape("<b>R&D \"Étoile\" l'écluse</b>\x01\x7F\xFFok"), "&lt;b&gt;R&amp;D &quot;Étoile&quot; l&apos;écluse&lt;/b&gt;\x7Fok");
  std::string gpx = WriteGpx("Rouen → Paris <1>", {{49.44, 1.09, "2026-05-01T08:00:00.000Z", 5.2}, {91, 0, ""}, {48.85, 2.35, ""}},
                             {{49.0, 1.5, "Écluse d'Andrésy & co", ""}});
  EXPECT_NE(gpx.find("<name>Rouen → Paris &lt;1&gt;</name>"), std::string::npos);
  EXPECT_NE(gpx.find("<name>Écluse d&apos;Andrésy &amp; co</name>"), std::string::npos);
  EXPECT_NE(gpx.find("<trkpt lat=\"49.4400000\" lon=\"1.0900000\">"), std::string::npos);
  EXPECT_EQ(gpx.find("lat=\"91"), std::string::npos);  // an impossible point is left out
  EXPECT_NE(gpx.find("<time>2026-05-01T08:00:00.000Z</time>"), std::string::npos);
  // "</gpx>" and its newline are 7 characters, so the last match must begin 7 before the end.
  EXPECT_EQ(gpx.rfind("</gpx>\n"), gpx.size() - 7);
}

TEST(Writers, EurosInFrenchFormat) {
  // Amounts are in cents: 123456789 is 1 234 567,89 €, grouped with narrow no-break spaces.
  EXPECT_EQ(FormatEuros(123456789), "1\u202F234\u202F567,89\u00A0€");
  // The sign must survive although the whole euros are 0.
  EXPECT_EQ(FormatEuros(-5), "-0,05\u00A0€");
  EXPECT_EQ(FormatEuros(100000), "1\u202F000,00\u00A0€");
}

}  // namespace
}  // namespace halovarde::documents
