// The public AIS feed ("aisstream"): a job asks it every minute about the boats with an MMSI and
// records what it answers as that source's fixes. Without a feed plugged in at start-up, no
// schedule is kept.
#pragma once
#include "core/context.h"
#include "core/jobs/job_runner.h"
#include "positions/tracker.h"

namespace halovarde::positions {

inline constexpr const char* kFeedJob = "positions.feed";

void RegisterFeedJob(jobs::JobRunner& runner, Tracker& tracker, Services& services);

// One run of the job: returns how many fixes were stored.
std::int64_t PollFeed(Tracker& tracker, Services& services);

}  // namespace halovarde::positions
