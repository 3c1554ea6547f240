#include "platform/path/SplinePath.h"

#include <algorithm>
#include <cmath>

#include "platform/core/SceneObject.h"

namespace platform {
namespace {

// Samples of the distance table: one every kSampleSpacing world units of
// chord, so the sampled length is within a few parts per million of the true
// arc length on the tightest turns a track has.
constexpr float kSampleSpacing = 0.1f;
constexpr int kMinSamplesPerSegment = 8;
constexpr int kMaxSamplesPerSegment = 4096;
// Points closer than this are one point (the curve would divide by zero).
constexpr float kSamePoint = 1e-5f;
// Curve parameter step for the tangent's central difference.
constexpr float kTangentStep = 1e-3f;

Vec3 Mix(Vec3 a, Vec3 b, float ta, float tb, float u) {
    return (tb - u) / (tb - ta) * a + (u - ta) / (tb - ta) * b;
}

}  // namespace

float SplinePath::Length() const {
    Refresh();
    return samples_.empty() ? 0.0f : samples_.back().distance;
}

Vec3 SplinePath::PointAt(float distance) const {
    Refresh();
    const Transform& transform = Owner().transform;
    if (samples_.empty()) return knots_.empty() ? transform.Position() : transform.TransformPoint(knots_[0]);
    int segment;
    float t;
    Locate(distance, segment, t);
    return Vec3(builtMatrix_ * Vec4(LocalPoint(segment, t), 1));
}

Vec3 SplinePath::TangentAt(float distance) const {
    Refresh();
    if (samples_.empty()) return Owner().transform.Forward();
    int segment;
    float t;
    Locate(distance, segment, t);
    float t0 = std::max(0.0f, t - kTangentStep), t1 = std::min(1.0f, t + kTangentStep);
    Vec3 local = LocalPoint(segment, t1) - LocalPoint(segment, t0);
    Vec3 world = glm::mat3(builtMatrix_) * local;
    float length = glm::length(world);
    return length > 0 ? world / length : Owner().transform.Forward();
}

float SplinePath::ClosestDistance(Vec3 worldPoint) const {
    Refresh();
    float best = 0, bestSquared = -1;
    for (size_t i = 1; i < samples_.size(); ++i) {
        const Sample& a = samples_[i - 1];
        const Sample& b = samples_[i];
        Vec3 chord = b.world - a.world;
        float chordSquared = glm::dot(chord, chord);
        float f = chordSquared > 0 ? Clamp(glm::dot(worldPoint - a.world, chord) / chordSquared, 0, 1) : 0;
        Vec3 d = a.world + chord * f - worldPoint;
        float squared = glm::dot(d, d);
        if (bestSquared < 0 || squared < bestSquared) {
            bestSquared = squared;
            best = Lerp(a.distance, b.distance, f);
        }
    }
    return best;
}

// ---------------------------------------------------------------- the table

void SplinePath::Refresh() const {
    Mat4 matrix = Owner().transform.WorldMatrix();
    if (built_ && matrix == builtMatrix_ && points == builtPoints_) return;
    builtPoints_ = points;
    builtMatrix_ = matrix;
    built_ = true;
    Build();
}

void SplinePath::Build() const {
    knots_.clear();
    knotTimes_.clear();
    samples_.clear();
    for (const Vec3& p : points)
        if (knots_.empty() || Distance(knots_.back(), p) > kSamePoint) knots_.push_back(p);
    if (knots_.size() < 2) return;

    // Mirror the end points so the first and last segments have neighbours.
    size_t n = knots_.size();
    knots_.insert(knots_.begin(), 2.0f * knots_[0] - knots_[1]);
    knots_.push_back(2.0f * knots_[n] - knots_[n - 1]);
    // Centripetal parametrisation: knot intervals grow with the square root
    // of the distance between points.
    knotTimes_.push_back(0);
    for (size_t i = 1; i < knots_.size(); ++i)
        knotTimes_.push_back(knotTimes_.back() + std::sqrt(Distance(knots_[i - 1], knots_[i])));

    auto toWorld = [this](Vec3 local) { return Vec3(builtMatrix_ * Vec4(local, 1)); };
    int segments = static_cast<int>(n) - 1;
    samples_.push_back({0, 0, 0, toWorld(LocalPoint(0, 0))});
    for (int s = 0; s < segments; ++s) {
        float chord = Distance(toWorld(knots_[s + 1]), toWorld(knots_[s + 2]));
        // Clamped before the cast: a far-flung point from content must not
        // overflow the count.
        float wanted = std::ceil(chord / kSampleSpacing);
        int count = !(wanted < kMaxSamplesPerSegment) ? kMaxSamplesPerSegment
                                                    : std::max(kMinSamplesPerSegment, static_cast<int>(wanted));
        for (int k = 1; k <= count; ++k) {
            float t = static_cast<float>(k) / static_cast<float>(count);
            Vec3 world = toWorld(LocalPoint(s, t));
            float distance = samples_.back().distance + Distance(samples_.back().world, world);
            samples_.push_back({distance, s, t, world});
        }
    }
}

void SplinePath::Locate(float distance, int& segment, float& t) const {
    float d = Clamp(distance, 0, samples_.back().distance);
    auto after = std::lower_bound(samples_.begin(), samples_.end(), d,
                                  [](const Sample& s, float value) { return s.distance < value; });
    if (after == samples_.begin()) {
        segment = 0;
        t = 0;
        return;
    }
    const Sample& b = *after;
    const Sample& a = *(after - 1);
    // The sample before a segment's first one ends the previous segment,
    // which is where this one begins.
    float ta = a.segment == b.segment ? a.t : 0.0f;
    float span = b.distance - a.distance;
    float f = span > 0 ? (d - a.distance) / span : 0;
    segment = b.segment;
    t = ta + (b.t - ta) * f;
}

// Barry and Goldman's pyramid for the Catmull-Rom segment between knots
// s+1 and s+2.
Vec3 SplinePath::LocalPoint(int s, float t) const {
    const Vec3* p = &knots_[s];
    const float* k = &knotTimes_[s];
    float u = Lerp(k[1], k[2], t);
    Vec3 a1 = Mix(p[0], p[1], k[0], k[1], u);
    Vec3 a2 = Mix(p[1], p[2], k[1], k[2], u);
    Vec3 a3 = Mix(p[2], p[3], k[2], k[3], u);
    Vec3 b1 = Mix(a1, a2, k[0], k[2], u);
    Vec3 b2 = Mix(a2, a3, k[1], k[3], u);
    return Mix(b1, b2, k[1], k[2], u);
}

}  // namespace platform
