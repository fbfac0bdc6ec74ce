// What the journal's handlers share.
#pragma once
#include <string>

#include "core/context.h"
#include "core/db/database.h"

namespace halovarde::journal {

// The voyage `id` of the caller's organisation; throws NOT_FOUND for any other id, so another
// organisation's voyage is indistinguishable from none.
db::Row CallersVoyage(Context& ctx, const std::string& id);

}  // namespace halovarde::journal
