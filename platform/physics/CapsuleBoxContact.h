#pragma once
// Solid contacts between a capsule and a box (a ragdoll's limbs on the road,
// on a gate's pieces), worked out exactly rather than by the library's
// general closest-point search. The capsule is its core segment with its
// radius around it and the box its core (shrunk by its margin) rounded off
// by the margin, as that search sees them. Each step gives the segment's
// point closest to the box and each end of the segment within reach, so a
// limb lying along a face rests on both ends at once.

class btCollisionDispatcher;

namespace platform {

// Has `dispatcher` use these contacts for capsule-box pairs (either order).
void RegisterCapsuleBoxContacts(btCollisionDispatcher& dispatcher);

}  // namespace platform
