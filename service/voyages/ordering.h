// Reordering of a voyage's stops or planned locks from a client's list of ids: the list must be
// exactly the voyage's own set (no foreign id, none missing, none twice), else VALIDATION_ERROR
// on `field`; then positions are renumbered from 1 in the list's order.
#pragma once
#include <boost/json/object.hpp>

#include <string>

#include "core/context.h"
#include "voyages/store.h"

namespace halovarde::voyages {

using store::OrderedTable;

void ApplyOrder(Context& ctx, OrderedTable table, const std::string& voyage_id, const boost::json::object& body,
                const char* field);

}  // namespace halovarde::voyages
