/*
 * Decides whether a voyage may change status, start or end, without reading or writing anything
 * itself. Two constant tables hold the status names and the permitted transitions, and the
 * functions look their answers up there or work them out from the facts passed in. Refusals are
 * returned as values, with texts built from the same tables where a status or action is named.
 */
#include "voyages/status.h"

#include <boost/json.hpp>

#include <array>

namespace halovarde::voyages {
namespace {

struct StatusEntry {
  Status status;
  std::string_view name, french;
};
constexpr std::array<StatusEntry, 4> kStatuses = {{{Status::kPlanned, "planned", "planifié"},
                                                   {Status::kInProgress, "in_progress", "en cours"},
                                                   {Status::kCompleted, "completed", "terminé"},
                                                   {Status::kCancelled, "cancelled", "annulé"}}};

// The fallback to the first row serves only a value outside the enum, as each Status has a row.
const StatusEntry& EntryOf(Status status) {
  for (const auto& e : kStatuses)
    if (e.status == status) return e;
  return kStatuses[0];
}

struct ActionEntry {
  Action action;
  Status from, to;
  std::string_view past;  // "démarré"
};
// Next relies on one row per action: the first match decides, so a second row for the same action
// would never be reached. An action without a row would yield neither a status nor a refusal.
constexpr std::array<ActionEntry, 3> kActions = {{{Action::kStart, Status::kPlanned, Status::kInProgress, "démarré"},
                                                  {Action::kEnd, Status::kInProgress, Status::kCompleted, "terminé"},
                                                  {Action::kCancel, Status::kPlanned, Status::kCancelled, "annulé"}}};

}  // namespace

// Matches the English name exactly; the French wording and other letter cases give nothing.
std::optional<Status> ParseStatus(std::string_view text) {
  for (const auto& e : kStatuses)
    if (e.name == text) return e.status;
  return std::nullopt;
}

std::string_view StatusName(Status status) { return EntryOf(status).name; }

bool IsClosed(Status status) { return status == Status::kCompleted || status == Status::kCancelled; }

Transition Next(Status status, Action action) {
  for (const auto& a : kActions) {
    if (a.action != action) continue;
    if (a.from == status) return {a.to, std::nullopt};
    // Ending a planned voyage, for example, gives "Ce voyage est planifié : il ne peut pas être
    // terminé." with the details {"status": "planned"}.
    const auto& from = EntryOf(status);
    return {std::nullopt, Refusal{"VOYAGE_INVALID_STATUS",
                                  "Ce voyage est " + std::string(from.french) + " : il ne peut pas être " +
                                      std::string(a.past) + ".",
                                  boost::json::object{{"status", from.name}}}};
  }
  return {};
}

std::optional<Refusal> StartRefusal(const std::optional<std::string>& running_reference) {
  if (!running_reference) return std::nullopt;
  return Refusal{"VOYAGE_ALREADY_IN_PROGRESS",
                 "Le voyage " + *running_reference +
                     " est déjà en cours sur ce bateau. Terminez-le avant d'en démarrer un autre.",
                 boost::json::object{{"reference", *running_reference}}};
}

// Replays the events so that each flag holds the state left by the latest one that touches it; the
// result depends on their order. After lock_in, lock_out, loading_start only `loading` is still
// set, and the loading message is returned. Other event types change nothing.
std::optional<Refusal> EndRefusal(const std::vector<std::string>& event_types) {
  bool in_lock = false, loading = false, unloading = false, paused = false;
  for (const auto& t : event_types) {
    if (t == "lock_in") in_lock = true;
    else if (t == "lock_out") in_lock = false;
    else if (t == "loading_start") loading = true;
    else if (t == "loading_end") loading = false;
    else if (t == "unloading_start") unloading = true;
    else if (t == "unloading_end") unloading = false;
    else if (t == "pause_start") paused = true;
    else if (t == "pause_end" || t == "mooring_end") paused = false;
  }
  // Only one step is named even when several are open, in the order lock, loading, unloading,
  // pause.
  const char* message = in_lock     ? "Vous êtes dans une écluse. Saisissez « Sortie écluse » avant."
                        : loading   ? "Chargement en cours. Saisissez « Fin chargement » avant."
                        : unloading ? "Déchargement en cours. Saisissez « Fin déchargement » avant."
                        : paused    ? "Voyage en pause. Saisissez « Reprise » avant."
                                    : nullptr;
  if (!message) return std::nullopt;
  return Refusal{"VOYAGE_END_BLOCKED", message};
}

// Equal instants are accepted, and without a known departure there is nothing to compare.
std::optional<std::string> ArrivalBeforeDeparture(SystemTime arrival, std::optional<SystemTime> departure) {
  if (departure && arrival < *departure) return "L'heure d'arrivée ne peut pas précéder l'heure de départ.";
  return std::nullopt;
}

}  // namespace halovarde::voyages
