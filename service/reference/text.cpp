/*
 * Turns raw text into forms the reference data can be matched and addressed by: search keys,
 * tables of cells and identifiers. The functions share no state and can be called in any order.
 * Folding walks UTF-8 bytes and passes two-byte characters to a lookup, where 0 means the
 * character is copied unchanged. Parsing makes a single pass in which the first record becomes the
 * header, and cells are then found through the header's column index. The identifiers written here
 * have the shape that the UUID check accepts.
 */
#include "reference/text.h"

#include <openssl/sha.h>

#include <array>
#include <string_view>
#include <cctype>
#include <stdexcept>

namespace halovarde::reference {
namespace {

// Base letter of the Latin-1 Supplement and Latin Extended-A code points used in the covered
// countries' names; 0 when the code point is not a letter we fold.
char FoldCodePoint(unsigned cp) {
  // Upper and lower case ranges give the same lower-case letter, so no separate case step is
  // needed for accented letters.
  if (cp >= 0xC0 && cp <= 0xC5) return 'a';
  if (cp >= 0xE0 && cp <= 0xE5) return 'a';
  if (cp == 0xC7 || cp == 0xE7) return 'c';
  if ((cp >= 0xC8 && cp <= 0xCB) || (cp >= 0xE8 && cp <= 0xEB)) return 'e';
  if ((cp >= 0xCC && cp <= 0xCF) || (cp >= 0xEC && cp <= 0xEF)) return 'i';
  if (cp == 0xD1 || cp == 0xF1) return 'n';
  // The ranges stop around 0xD7 and 0xF7, the multiplication and division signs, which are not
  // letters.
  if ((cp >= 0xD2 && cp <= 0xD6) || cp == 0xD8 || (cp >= 0xF2 && cp <= 0xF6) || cp == 0xF8)
    return 'o';
  if ((cp >= 0xD9 && cp <= 0xDC) || (cp >= 0xF9 && cp <= 0xFC)) return 'u';
  if (cp == 0xDD || cp == 0xFD || cp == 0xFF) return 'y';
  if (cp == 0x152 || cp == 0x153) return 'o';  // Œ œ (the 'e' is appended by the caller)
  if (cp >= 0x100 && cp <= 0x17F) {
    // Base letters of U+0100..U+017F, in code point order.
    static constexpr std::string_view kExtA =
        "aaaaaaccccccccddddeeeeeeeeeegggggggghhhhiiiiiiiiiiiijjkkklllllll"
        "lllnnnnnnnnnoooooooorrrrrrssssssssttttttuuuuuuuuuuuuwwyyyzzzzzzs";
    // The two literals hold 64 letters each, one per code point, so the index stays in range:
    // U+0160 (Š) gives 96, which is an 's'. Adding or dropping a letter would shift all that
    // follow.
    return kExtA[cp - 0x100];
  }
  return 0;
}

}  // namespace

std::string FoldForSearch(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  for (std::size_t i = 0; i < text.size();) {
    // Without the cast, bytes from 0x80 up could be negative where char is signed and would pass
    // the ASCII test.
    const unsigned char c = static_cast<unsigned char>(text[i]);
    if (c < 0x80) {
      out.push_back(static_cast<char>(std::tolower(c)));
      ++i;
      continue;
    }
    unsigned cp = 0;
    std::size_t len = 1;
    // É is C3 89: (0x03 << 6) | 0x09 = 0xC9, which folds to 'e'. If the text ends before the
    // second byte, len stays 1 and the lone byte is copied.
    if ((c & 0xE0) == 0xC0 && i + 1 < text.size()) {
      cp = ((c & 0x1F) << 6) | (static_cast<unsigned char>(text[i + 1]) & 0x3F);
      len = 2;
    } else if ((c & 0xF0) == 0xE0 && i + 2 < text.size()) {
      // Three- and four-byte characters are not decoded; the length alone is needed to copy them
      // whole.
      len = 3;
    } else if ((c & 0xF8) == 0xF0 && i + 3 < text.size()) {
      len = 4;
    }
    const char folded = len == 2 ? FoldCodePoint(cp) : 0;
    if (folded) {
      out.push_back(folded);
      if (cp == 0x152 || cp == 0x153) out.push_back('e');
      if (cp == 0xDF) out.append("ss");
    } else if (len == 2 && cp == 0xDF) {
      // ß has no single base letter, so the lookup returns 0 and it is spelled out here: "straße"
      // becomes "strasse".
      out.append("ss");
    } else {
      out.append(text.substr(i, len));
    }
    i += len;
  }
  return out;
}

int DelimitedTable::Column(std::string_view name) const {
  // The match is exact, including case, and the first of two equal names wins.
  for (std::size_t i = 0; i < columns.size(); ++i)
    if (columns[i] == name) return static_cast<int>(i);
  return -1;
}

DelimitedTable ParseDelimited(std::string_view text, char delimiter) {
  DelimitedTable table;
  std::size_t pos = 0, line_no = 0;
  if (text.substr(0, 3) == "\xEF\xBB\xBF") pos = 3;  // byte-order mark
  while (pos < text.size()) {
    ++line_no;
    // Tested only at the start of a record, so a '#' later in a line or inside quotes is ordinary
    // data.
    if (text[pos] == '#' || text[pos] == '\n' || text[pos] == '\r') {
      const auto end = text.find('\n', pos);
      pos = end == std::string_view::npos ? text.size() : end + 1;
      continue;
    }
    std::vector<std::string> cells(1);
    bool quoted = false;
    // Quoted cells may span lines and advance line_no; an unclosed quote is reported at the line
    // where its record began.
    const std::size_t start_line = line_no;
    for (; pos < text.size(); ++pos) {
      const char c = text[pos];
      if (quoted) {
        // A doubled quote inside quotes stands for one: "a""b" yields a"b. This test must precede
        // the closing-quote test.
        if (c == '"' && pos + 1 < text.size() && text[pos + 1] == '"') {
          cells.back().push_back('"');
          ++pos;
        } else if (c == '"') {
          quoted = false;
        } else {
          if (c == '\n') ++line_no;
          cells.back().push_back(c);
        }
      } else if (c == '"' && cells.back().empty()) {
        quoted = true;
      } else if (c == delimiter) {
        cells.emplace_back();
      } else if (c == '\n') {
        // The break skips the loop's own increment, so the newline is stepped over here.
        ++pos;
        break;
      } else if (c != '\r') {
        cells.back().push_back(c);
      }
    }
    if (quoted)
      throw std::runtime_error("guillemet non fermé à la ligne " + std::to_string(start_line));
    // A record has at least one cell, so columns is no longer empty once the header is stored.
    if (table.columns.empty())
      table.columns = std::move(cells);
    else
      table.rows.push_back(std::move(cells));
  }
  // Short rows are padded with empty cells and long ones cut, so an index from Column() fits any
  // row.
  for (auto& row : table.rows) row.resize(table.columns.size());
  return table;
}

std::string StableUuid(std::string_view key) {
  // Namespace chosen once for Halovarde reference records.
  static constexpr std::array<unsigned char, 16> kNamespace = {
      0x6b, 0x1e, 0x2c, 0x7a, 0x93, 0x4f, 0x4d, 0x21, 0xa8, 0x5e, 0x0c, 0x3d, 0x9f, 0x71, 0x44, 0xb2};
  // The namespace bytes go before the key in the hash input; changing them would change the
  // identifier of each key.
  std::string input(reinterpret_cast<const char*>(kNamespace.data()), kNamespace.size());
  input.append(key);
  unsigned char digest[SHA_DIGEST_LENGTH];
  SHA1(reinterpret_cast<const unsigned char*>(input.data()), input.size(), digest);
  // The high half of byte 6 becomes the version, 5: 0xC3 turns into 0x53.
  digest[6] = static_cast<unsigned char>((digest[6] & 0x0F) | 0x50);
  // The top two bits become binary 10, the UUID variant: 0xE7 turns into 0xA7.
  digest[8] = static_cast<unsigned char>((digest[8] & 0x3F) | 0x80);
  static const char kHex[] = "0123456789abcdef";
  std::string out;
  // SHA-1 gives 20 bytes, of which the first 16 are used. Dashes before bytes 4, 6, 8 and 10 land
  // at text positions 8, 13, 18 and 23.
  for (int i = 0; i < 16; ++i) {
    if (i == 4 || i == 6 || i == 8 || i == 10) out.push_back('-');
    out.push_back(kHex[digest[i] >> 4]);
    out.push_back(kHex[digest[i] & 0x0F]);
  }
  return out;
}

bool LooksLikeUuid(std::string_view s) {
  if (s.size() != 36) return false;
  for (std::size_t i = 0; i < s.size(); ++i) {
    const bool dash = i == 8 || i == 13 || i == 18 || i == 23;
    // Both letter cases pass, and the version and variant digits are not examined.
    if (dash ? s[i] != '-' : !std::isxdigit(static_cast<unsigned char>(s[i]))) return false;
  }
  return true;
}

}  // namespace halovarde::reference
