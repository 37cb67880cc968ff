/*
 * Turns lane curves into one coloured mesh: each lane that has a curve is sampled into a ribbon,
 * and a cone is added at its end. Build asks ColourOf for the colour, which depends only on the
 * road's junction id, the lane's wait flags and its road id, so the same data gives the same
 * colours.
 */
#include "content/map_viewer/LaneLines.h"

#include <cmath>
#include <vector>

#include "engine/render/MeshBuilder.h"
#include "traffic/LaneBezierHandler.h"

namespace content {

using engine::Color;
using engine::Vec3;

// Waiting for a clear junction is tested first, so a lane with both flags set is red. For ordinary
// roads, steps of 0.618034 round the colour wheel keep neighbouring ids apart: RoadID 1 gives h =
// 3.708, sector 3 and x = 0.292, a light blue of about (0.45, 0.61, 1).
engine::Color LaneLines::ColourOf(const TrafficLaneManager::Road& road, const TrafficLaneManager::Lane& lane) {
  if (road.IntersectionID >= 0) {
    if (lane.WaitForClearIntersection) return Color::FromRgb(0xff3030);
    if (lane.DontWaitForThisLane) return Color::FromRgb(0x30e040);
    return Color::FromRgb(0xffe030);
  }
  // A hue per road, kept light so junction colours stand out.
  const float h = std::fmod(lane.RoadID * 0.618034f, 1.0f) * 6.0f;
  const float x = 1.0f - std::fabs(std::fmod(h, 2.0f) - 1.0f);
  const float r[6] = {1, x, 0, 0, x, 1}, g[6] = {x, 1, 1, x, 0, 0}, b[6] = {0, 0, x, 1, 1, x};
  const int i = static_cast<int>(h) % 6;
  return Color(0.45f + 0.55f * r[i], 0.45f + 0.55f * g[i], 0.45f + 0.55f * b[i], 1.0f);
}

engine::Mesh LaneLines::Build(const TrafficLaneManager::MapTrafficData& data, float height, float width) {
  engine::Mesh mesh("LaneLines");
  for (const auto& road : data.RoadData)
    for (const auto& lane : road.Lanes) {
      if (!lane.Bezier) continue;
      const Color colour = ColourOf(road, lane);
      std::vector<Vec3> points;
      // A curve with control points gets 17 points; one without needs just its two ends.
      const int samples = lane.Bezier->ControlPointCount() > 0 ? 16 : 1;
      for (int i = 0; i <= samples; ++i) points.push_back(lane.Bezier->GetPosition(static_cast<float>(i) / samples, true) + Vec3(0, height, 0));
      mesh.Append(engine::MeshBuilder::Ribbon(points, width, colour));
      const Vec3 end = points.back();
      const Vec3 dir = (lane.Bezier->GetDirection(1.0f) * Vec3::Forward());
      // Arrow head: a flat cone lying along the lane, pointing forwards.
      const engine::Mat4 m = engine::Mat4::Translate(end - dir * 1.2f) *
                             engine::Mat4::Rotate(engine::Quat::LookRotation(dir) * engine::Quat::Euler(90, 0, 0));
      // The 90 degree turn lays the cone's axis along z before LookRotation aims it down the lane.
      // Moving it back 1.2, half its length, brings the tip to the lane's end.
      mesh.Append(engine::MeshBuilder::Cone(0.9f, 0.0f, 2.4f, 6, colour), m);
    }
  mesh.MarkChanged();
  return mesh;
}

}  // namespace content
