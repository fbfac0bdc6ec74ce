// A write transaction for handlers that manage their own (routes declared non-transactional
// because they call slow outside services): its own when none is open, else a part of the one
// already open on the connection.
#pragma once
#include <optional>

#include "core/db/database.h"

namespace halovarde::fleet {

class WriteScope {
 public:
  explicit WriteScope(db::Connection& conn) {
    if (!conn.InTransaction()) tx_.emplace(conn, true);
  }
  // Commits its own transaction; inside the caller's, the caller commits.
  void Commit() {
    if (tx_) tx_->Commit();
  }

 private:
  std::optional<db::Transaction> tx_;
};

}  // namespace halovarde::fleet
