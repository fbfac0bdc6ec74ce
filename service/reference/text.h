// Text helpers for the reference data: search folding, delimited tables, stable identifiers.
#pragma once
#include <string>
#include <string_view>
#include <vector>

namespace halovarde::reference {

// Lower-cases and strips the accents of Latin letters (UTF-8), so "Écluse d'Évry" and
// "ecluse d'evry" compare equal; other characters are kept as they are.
std::string FoldForSearch(std::string_view text);

// One table of a delimited file: the header's column names and the rows, cells unquoted.
// Lines starting with '#' and blank lines are skipped. Quotes follow RFC 4180.
struct DelimitedTable {
  std::vector<std::string> columns;
  std::vector<std::vector<std::string>> rows;
  // Index of a column, or -1.
  int Column(std::string_view name) const;
};
// Throws std::runtime_error with the line number on an unterminated quote.
DelimitedTable ParseDelimited(std::string_view text, char delimiter);

// A name-based UUID (version 5, SHA-1) in the reference namespace: the same key always gives
// the same identifier, so re-imports keep the ids that voyages point to.
std::string StableUuid(std::string_view key);

// True for the canonical 8-4-4-4-12 hexadecimal form.
bool LooksLikeUuid(std::string_view text);

}  // namespace halovarde::reference
