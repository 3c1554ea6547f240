#pragma once
namespace game {
// Registers the checks of levels laid out by a TrackBuilder: every placement
// on the road (a known kind, within the track, on the road, gates apart) and
// a finish. Faults name the level file and the JSON path of the value.
void RegisterTrackChecks();
}  // namespace game
