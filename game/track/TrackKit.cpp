/*
 * Answers lookups in the kit's list of kinds by plain linear search. Find picks the entry to copy,
 * while Knows and Sizes can tell an unknown kind from a known one that lacks the wanted size.
 */
#include "game/track/TrackKit.h"

namespace game {

void TrackKit::Fields(FieldVisitor& v) {
    v("segmentTemplate", segmentTemplate);
    v("edgeTemplate", edgeTemplate);
    v("segmentLength", segmentLength, FieldRange{0.5, 100});
    v("segmentOverlap", segmentOverlap);
    v("roadThickness", roadThickness);
    v("layerStep", layerStep);
    v("walkMargin", walkMargin);
    v("roadPastEnd", roadPastEnd, FieldRange::NonNegative(1000));
    v("finishPastEnd", finishPastEnd, FieldRange::NonNegative(1000));
    v("kinds", kinds);
}

// The first match wins, and an entry of size 0 matches whatever size is asked for. With group
// entries of 3 and 6, size 6 finds the second and size 5 gives nullptr. The pointer leads into
// kinds, so changing that list can invalidate it.
const TrackKind* TrackKit::Find(const std::string& kind, int size) const {
    for (const TrackKind& k : kinds)
        if (k.kind == kind && (k.size == 0 || k.size == size)) return &k;
    return nullptr;
}

bool TrackKit::Knows(const std::string& kind) const {
    for (const TrackKind& k : kinds)
        if (k.kind == kind) return true;
    return false;
}

// Keeps list order and returns an empty string both for an unknown kind and for one without sizes.
std::string TrackKit::Sizes(const std::string& kind) const {
    std::string out;
    for (const TrackKind& k : kinds) {
        if (k.kind != kind || k.size == 0) continue;
        if (!out.empty()) out += ", ";
        out += std::to_string(k.size);
    }
    return out;
}

}  // namespace game
