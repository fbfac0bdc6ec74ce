// The voyage's status machine and the rules of its start and end, as pure functions: the
// handlers read the facts (status, the boat's running voyage, the journal), ask here, and
// answer the refusal as a 409 with its code, message and details.
#pragma once
#include <boost/json/value.hpp>

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "core/clock.h"

namespace halovarde::voyages {

enum class Status { kPlanned, kInProgress, kCompleted, kCancelled };
enum class Action { kStart, kEnd, kCancel };

// "planned", "in_progress", "completed", "cancelled"; nothing for any other text.
std::optional<Status> ParseStatus(std::string_view text);
std::string_view StatusName(Status status);
bool IsClosed(Status status);  // completed or cancelled

// Why an action is refused: the error code, the French message and the details answered.
struct Refusal {
  std::string code;
  std::string message;
  boost::json::value details = nullptr;  // null when there is nothing more to say
};

// The status after `action`, or the refusal. Start and cancel take a planned voyage, end a
// running one; anything else is refused with VOYAGE_INVALID_STATUS.
struct Transition {
  std::optional<Status> next;
  std::optional<Refusal> refusal;  // set exactly when `next` is not
};
Transition Next(Status status, Action action);

// A boat runs one voyage at a time: VOYAGE_ALREADY_IN_PROGRESS when another of its voyages
// (`running_reference`) is in progress.
std::optional<Refusal> StartRefusal(const std::optional<std::string>& running_reference);

// The journal's event types in time order leave the boat in a lock, loading, unloading or
// paused: VOYAGE_END_BLOCKED with the step to record first. Nothing when the voyage may end.
std::optional<Refusal> EndRefusal(const std::vector<std::string>& event_types);

// An arrival may not precede the departure: the message for `actualAt`, or nothing.
std::optional<std::string> ArrivalBeforeDeparture(SystemTime arrival, std::optional<SystemTime> departure);

}  // namespace halovarde::voyages
