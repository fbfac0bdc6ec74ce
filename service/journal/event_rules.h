// The journal's rules without HTTP or SQL: the event types and which have their own calls, the
// choice lists, exact decimals, the journal's order and the checks between fields.
#pragma once
#include <boost/json/value.hpp>

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace halovarde::journal {

// The French name of an event type ("lock_in" → "Entrée écluse"); the type itself when unknown.
std::string EventTypeLabel(std::string_view type);

// The 27 event types, in the order of the screen's list.
const std::vector<std::string_view>& EventTypes();
bool IsEventType(std::string_view type);
// Types written by their own calls (start, end, crew relay, barge movements), never by the
// event call.
bool HasOwnCall(std::string_view type);
bool IsLockEvent(std::string_view type);  // lock_in, lock_out, lock_passage
bool IsIncidentParty(std::string_view party);
bool IsMooringReason(std::string_view reason);

// A non-negative decimal as typed (JSON number, or text with "." or ","), as its canonical text:
// no leading zeros, no trailing fractional zeros, at most 6 decimals ("12,3450" → "12.345",
// 7 → "7"). Nothing for anything else (negative, exponent, letters, too many decimals, ≥ 10^9).
std::optional<std::string> ExactDecimal(const boost::json::value& v);

// At equal instants the start comes first and the end last.
int OrderRank(std::string_view type);

struct OrderKey {
  std::string event_at;  // ISO-8601 with milliseconds
  std::string type;
  std::string created_at;
  long long creation_seq = 0;
};
// The journal's order: ascending time, start first and end last at equal times, then creation.
bool JournalBefore(const OrderKey& a, const OrderKey& b);

// The dangerous boxes refusal ("" when fine): no more dangerous boxes than boxes.
std::string DangerousBoxesRefusal(std::optional<long long> boxes, std::optional<long long> dangerous);

}  // namespace halovarde::journal
