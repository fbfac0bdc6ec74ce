// The reference dataset as table rows, both ways: rows to insert (the demo migration's SQL,
// the loader command) and rows read back at service start to rebuild the network. The tables
// are created by the migrations 0100 and 0520; `ReferenceTables()` gives their columns in order.
#pragma once
#include "reference/model.h"

#include <cstdint>
#include <string>
#include <variant>
#include <vector>

namespace halovarde::reference {

using Cell = std::variant<std::monostate, std::int64_t, double, std::string, bool>;

struct TableRows {
  std::string table;
  std::vector<std::string> columns;
  std::vector<std::vector<Cell>> rows;
};

// The lock gates' table: its rows follow the locks' (DatasetFromTables reads it after them).
// Created by a later migration than the others, so the demo's gates have a migration of their own.
inline constexpr const char* kLockGatesTable = "ref_lock_gates";

// Every reference table with its columns (rows empty), in insertion order.
std::vector<TableRows> ReferenceTables();

// The dataset as rows of every reference table (same order as ReferenceTables()).
std::vector<TableRows> DatasetToTables(const Dataset& ds);

// Rebuilds a dataset from rows (columns named as in ReferenceTables(), any order; rows in the
// order of their `seq` column). Unknown tables are ignored.
Dataset DatasetFromTables(const std::vector<TableRows>& tables);

// The tables named in `names` (keep) or all the others (!keep), in their order.
std::vector<TableRows> SelectTables(std::vector<TableRows> tables, const std::vector<std::string>& names, bool keep);

// SQL that replaces the reference tables' content with these rows: DELETE then INSERTs with
// literal values, in the subset SQLite and PostgreSQL share.
std::string TablesToSql(const std::vector<TableRows>& tables);

}  // namespace halovarde::reference
