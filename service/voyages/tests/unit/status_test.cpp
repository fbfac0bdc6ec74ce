// The voyage's status machine and the rules of its start and end, as tables.
#include <gtest/gtest.h>

#include <boost/json.hpp>

#include "voyages/status.h"

namespace halovarde::voyages {
namespace {
namespace json = boost::json;

// Checks the decisions taken before a voyage changes state, as plain function calls without
// storage or HTTP. Next maps a status and an action to the following status or to a refusal,
// StartRefusal looks at the boat's other running voyage, EndRefusal reads the journal's event
// types in order, and ArrivalBeforeDeparture compares two instants. A refusal carries a code, a
// French message and details, and the tests compare these exactly because they reach the user and
// the client as they stand. An empty optional means that nothing stands in the way.
TEST(VoyageStatus, EveryStatusAndActionGivesTheNextStatusOrTheRefusalText) {
  struct Case {
    Status from;
    Action action;
    std::optional<Status> next;
    std::string message;  // when refused
  };
  // Four statuses times three actions make these twelve rows; a new status or action needs its own
  // rows here, since nothing checks that the table is complete.
  const std::vector<Case> cases = {
      {Status::kPlanned, Action::kStart, Status::kInProgress, ""},
      {Status::kPlanned, Action::kCancel, Status::kCancelled, ""},
      {Status::kPlanned, Action::kEnd, std::nullopt, "Ce voyage est planifié : il ne peut pas être terminé."},
      {Status::kInProgress, Action::kEnd, Status::kCompleted, ""},
      {Status::kInProgress, Action::kStart, std::nullopt, "Ce voyage est en cours : il ne peut pas être démarré."},
      {Status::kInProgress, Action::kCancel, std::nullopt, "Ce voyage est en cours : il ne peut pas être annulé."},
      {Status::kCompleted, Action::kStart, std::nullopt, "Ce voyage est terminé : il ne peut pas être démarré."},
      {Status::kCompleted, Action::kEnd, std::nullopt, "Ce voyage est terminé : il ne peut pas être terminé."},
      {Status::kCompleted, Action::kCancel, std::nullopt, "Ce voyage est terminé : il ne peut pas être annulé."},
      {Status::kCancelled, Action::kStart, std::nullopt, "Ce voyage est annulé : il ne peut pas être démarré."},
      {Status::kCancelled, Action::kEnd, std::nullopt, "Ce voyage est annulé : il ne peut pas être terminé."},
      {Status::kCancelled, Action::kCancel, std::nullopt, "Ce voyage est annulé : il ne peut pas être annulé."},
  };
  for (const auto& k : cases) {
    auto t = Next(k.from, k.action);
    std::string label = std::string(StatusName(k.from)) + " / " + std::to_string(static_cast<int>(k.action));
    EXPECT_EQ(t.next, k.next) << label;
    // A transition has either a next status or a refusal, not both and not neither. ASSERT stops
    // here on a mismatch, before the message of a missing refusal is compared.
    ASSERT_EQ(t.refusal.has_value(), !k.next.has_value()) << label;
    if (!t.refusal) continue;
    EXPECT_EQ(t.refusal->code, "VOYAGE_INVALID_STATUS") << label;
    EXPECT_EQ(t.refusal->message, k.message) << label;
    EXPECT_EQ(t.refusal->details, (json::object{{"status", StatusName(k.from)}})) << label;
  }
}

TEST(VoyageStatus, NamesReadBackAndOnlyCompletedOrCancelledAreClosed) {
  for (auto s : {Status::kPlanned, Status::kInProgress, Status::kCompleted, Status::kCancelled})
    EXPECT_EQ(ParseStatus(StatusName(s)), s);
  // Names match exactly: a capital letter or a space in place of the underscore is already
  // unknown.
  for (const char* unknown : {"", "Planned", "started", "in progress"}) EXPECT_FALSE(ParseStatus(unknown)) << unknown;
  EXPECT_FALSE(IsClosed(Status::kPlanned));
  EXPECT_FALSE(IsClosed(Status::kInProgress));
  EXPECT_TRUE(IsClosed(Status::kCompleted));
  EXPECT_TRUE(IsClosed(Status::kCancelled));
}

TEST(VoyageStart, AnotherRunningVoyageOfTheBoatRefusesTheStart) {
  EXPECT_FALSE(StartRefusal(std::nullopt));
  // The argument is the reference of the voyage already running on the boat, and it comes back
  // both in the message and, for the client, in details.
  auto refusal = StartRefusal(std::string("V-26-0007"));
  ASSERT_TRUE(refusal);
  EXPECT_EQ(refusal->code, "VOYAGE_ALREADY_IN_PROGRESS");
  EXPECT_EQ(refusal->message,
            "Le voyage V-26-0007 est déjà en cours sur ce bateau. Terminez-le avant d'en démarrer un autre.");
  EXPECT_EQ(refusal->details, (json::object{{"reference", "V-26-0007"}}));
}

TEST(VoyageEnd, AnOpenLockLoadingUnloadingOrPauseBlocksTheEndAndTheLockComesFirst) {
  struct Case {
    std::vector<std::string> events;
    std::string message;  // "" when the voyage may end
  };
  const std::string lock = "Vous êtes dans une écluse. Saisissez « Sortie écluse » avant.";
  const std::string loading = "Chargement en cours. Saisissez « Fin chargement » avant.";
  const std::string unloading = "Déchargement en cours. Saisissez « Fin déchargement » avant.";
  const std::string paused = "Voyage en pause. Saisissez « Reprise » avant.";
  // The order of precedence is lock, loading or unloading, then pause, whatever was opened last:
  // pause_start followed by loading_start reports the loading, and adding lock_in reports the
  // lock. A closing event cancels its opening, and a later opening counts again, so lock_in,
  // lock_out, lock_in still blocks.
  const std::vector<Case> cases = {
      {{}, ""},
      {{"voyage_start"}, ""},
      {{"voyage_start", "lock_in"}, lock},
      {{"lock_in", "lock_out"}, ""},
      {{"lock_in", "lock_out", "lock_in"}, lock},
      {{"loading_start"}, loading},
      {{"loading_start", "loading_end"}, ""},
      {{"unloading_start"}, unloading},
      {{"unloading_start", "unloading_end"}, ""},
      {{"pause_start"}, paused},
      {{"pause_start", "pause_end"}, ""},
      {{"pause_start", "mooring_end"}, ""},  // leaving the mooring resumes
      {{"pause_start", "loading_start", "lock_in"}, lock},
      {{"pause_start", "loading_start"}, loading},
      {{"pause_start", "unloading_start"}, unloading},
      {{"lock_out", "loading_end", "pause_end"}, ""},  // closings without openings change nothing
      {{"remark", "position"}, ""},
  };
  for (const auto& k : cases) {
    auto refusal = EndRefusal(k.events);
    std::string label = json::serialize(json::value_from(k.events));
    if (k.message.empty()) {
      EXPECT_FALSE(refusal) << label;
      continue;
    }
    ASSERT_TRUE(refusal) << label;
    EXPECT_EQ(refusal->code, "VOYAGE_END_BLOCKED") << label;
    EXPECT_EQ(refusal->message, k.message) << label;
    // Unlike the refusals of Next and StartRefusal, this one has no details; the message says it
    // all.
    EXPECT_TRUE(refusal->details.is_null()) << label;
  }
}

TEST(VoyageEnd, TheArrivalMayNotPrecedeTheDeparture) {
  auto at = [](const char* iso) { return *ParseIso(iso); };
  EXPECT_FALSE(ArrivalBeforeDeparture(at("2026-05-01T10:00:00Z"), std::nullopt));
  // Equal instants are allowed, so a voyage may end at the moment it started; one millisecond
  // earlier, 09:59:59.999 against 10:00:00, is refused below. Without a departure there is nothing
  // to compare.
  EXPECT_FALSE(ArrivalBeforeDeparture(at("2026-05-01T10:00:00Z"), at("2026-05-01T10:00:00Z")));
  EXPECT_FALSE(ArrivalBeforeDeparture(at("2026-05-02T08:00:00Z"), at("2026-05-01T10:00:00Z")));
  EXPECT_EQ(ArrivalBeforeDeparture(at("2026-05-01T09:59:59.999Z"), at("2026-05-01T10:00:00Z")),
            "L'heure d'arrivée ne peut pas précéder l'heure de départ.");
}

}  // namespace
}  // namespace halovarde::voyages
