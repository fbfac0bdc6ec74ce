// The positions of the demo: the track of the finished voyage, with its stops, and the relay
// recording `make run` plays for the running voyage (written beside the data as
// <data>/demo/relay-recording.nmea), with the ingest key the relay posts with.
#pragma once
#include "core/config.h"
#include "core/module.h"

namespace halovarde::positions {

void SeedDemoPositions(DemoSeed& seed, const Settings& settings);

}  // namespace halovarde::positions
