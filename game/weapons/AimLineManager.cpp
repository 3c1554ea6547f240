/*
 * Samples a quadratic curve between two scene points, gives the samples to the line renderer and
 * puts sphere markers on the first of them. The markers are copied once at start, hidden, and then
 * reused: SetLine shows and moves them, HideLine hides them and empties the line.
 */
#include "game/weapons/AimLineManager.h"

#include "platform/physics/Rigidbody.h"
#include "platform/render/LineRenderer.h"

namespace game {

void AimLineManager::Fields(FieldVisitor& v) {
    v("startPoint", startPoint);
    v("peakPoint", peakPoint);
    v("endPoint", endPoint);
    v("target", target);
    v("_lineRenderer", _lineRenderer);
    v("vertexCount", vertexCount, FieldRange::NonNegative(1000));
    v("point2YPosition", point2YPosition);
    v("pointList", pointList);
    v("sphereTemplate", sphereTemplate);
    v("sphereList", sphereList);
    v("gravity", gravity);
    v("flightTime", flightTime);
    v("height", height);
    v("initialVelocity", initialVelocity);
    v("_rigidBody", _rigidBody);
}

void AimLineManager::OnCreate() { RegisterInstance(*this, instance); }

void AimLineManager::OnStart() {
    if (!sphereTemplate) return;
    // The count is a float and is compared as one, so 2.5 makes three markers (j = 0, 1, 2).
    for (int j = 0; static_cast<float>(j) < vertexCount; ++j) {
        SceneObject* marker = Copy(*sphereTemplate);
        if (!marker) break;
        marker->SetActive(false);
        sphereList.push_back(marker);
    }
}

void AimLineManager::SetLine() {
    if (!startPoint || !peakPoint || !endPoint) return;
    pointList.clear();
    Vec3 s = startPoint->transform.Position();
    Vec3 e = endPoint->transform.Position();
    // The peak sits halfway between the ends on the ground plane, at a fixed height. The curve
    // bends towards it without touching it: with both ends at height 0 and the peak at 4, the
    // middle of the curve is at 2.
    peakPoint->transform.SetPosition({(s.x + e.x) * 0.5f, point2YPosition, (s.z + e.z) * 0.5f});
    Vec3 p = peakPoint->transform.Position();
    // A step count of 0 or less would never reach the end: the line is then
    // its start point alone.
    float step = vertexCount > 0 ? 1.0f / vertexCount : 2.0f;
    // A vertexCount of 4 gives steps of 0.25 and five points, from t = 0 to t = 1, so the end
    // point has no marker.
    for (float t = 0; t <= 1; t += step) {
        float c = Clamp(t, 0, 1);
        Vec3 a = s + (p - s) * c;
        Vec3 b = p + (e - p) * c;
        pointList.push_back(a + (b - a) * c);
    }
    if (_lineRenderer) _lineRenderer->SetPositions(pointList);
    for (size_t j = 0; static_cast<float>(j) < vertexCount && j < sphereList.size() && j < pointList.size(); ++j) {
        if (SceneObject* marker = sphereList[j].Get()) {
            marker->SetActive(true);
            marker->transform.SetPosition(pointList[j]);
        }
    }
}

void AimLineManager::HideLine() {
    for (auto& marker : sphereList)
        if (marker) marker->SetActive(false);
    if (_lineRenderer) _lineRenderer->SetPositionCount(0);
}

}  // namespace game
