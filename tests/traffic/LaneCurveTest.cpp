// Lane curve formulas, the lane's cached queries and the multi-segment path.
#include <gtest/gtest.h>

#include <string>

#include "engine/core/GameObject.h"
#include "engine/core/Log.h"
#include "engine/core/World.h"
#include "support/LogCapture.h"
#include "traffic/Bezier.h"
#include "traffic/BezierCurve.h"
#include "traffic/LaneBezierHandler.h"

using engine::Quat;
using engine::Vec3;

namespace {

// Compares each axis on its own, so a failure shows which one is off. The reported position is
// inside this helper, which is why the table-driven tests add a SCOPED_TRACE with the current t.
void ExpectNear(const Vec3& a, const Vec3& b, float eps = 1e-4f) {
  EXPECT_NEAR(a.x, b.x, eps);
  EXPECT_NEAR(a.y, b.y, eps);
  EXPECT_NEAR(a.z, b.z, eps);
}

// Matches the whole text exactly. A line logged earlier still counts, so loops that expect a fresh
// message call ClearRecent at the start of each pass.
bool LoggedLine(const std::string& text) {
  for (const auto& e : engine::Log::Recent())
    if (e.text == text) return true;
  return false;
}

class LaneCurve : public ::testing::Test {
 protected:
  // Declared before `world`, so it is destroyed after it and still captures whatever is logged
  // while the world is torn down.
  testing_support::LogCapture log_;

  // A lane object from `start` to `end` with the given control points (children).
  LaneBezierHandler& MakeLane(const Vec3& start, const Vec3& end, std::vector<Vec3> controls = {}) {
    engine::GameObject* obj = world.CreateObject("Lane");
    // The object is placed before it has children. Moving it later would carry the end and control
    // points along and spoil the positions given to them below.
    obj->transform().SetPosition(start);
    auto* lane = obj->AddComponent<LaneBezierHandler>();
    engine::GameObject* endObj = world.CreateObject("End", &obj->transform());
    endObj->transform().SetPosition(end);
    lane->EndPoint = &endObj->transform();
    for (size_t i = 0; i < controls.size(); ++i) {
      engine::GameObject* c = world.CreateObject("Bezier " + std::to_string(i), &obj->transform());
      c->transform().SetPosition(controls[i]);
      lane->BezierPoints.push_back(&c->transform());
    }
    // Must be set before the update: without this flag UpdateCachedPoints leaves the cache as it
    // was. The end and control points also have to be attached by then, since the cache is filled
    // from them.
    lane->IsStartPoint = true;
    lane->UpdateCachedPoints();
    return *lane;
  }

  engine::World world;
};

// A is the origin, so its term vanishes from the weighted sums below. D alone has a height, so the
// cubic checks cover y as well.
const Vec3 A{0, 0, 0}, B{10, 0, 0}, C{10, 0, 10}, D{0, 2, 10};

}  // namespace

TEST(BezierFormulas, PointsMatchTheBernsteinFormsAndClampT) {
  // Quadratic at 0.25: u = 0.75 -> 0.5625 A + 0.375 B + 0.0625 C.
  ExpectNear(Bezier::GetPoint(A, B, C, 0.25f), B * 0.375f + C * 0.0625f);
  // Cubic at 0.5: (A + 3B + 3C + D) / 8.
  ExpectNear(Bezier::GetPoint(A, B, C, D, 0.5f), (A + B * 3 + C * 3 + D) / 8.0f);
  struct Case { float t; Vec3 quad, cubic; };
  // Out-of-range t must give the nearest end: 2.5 acts as 1, which is C for the quadratic and D
  // for the cubic.
  for (const Case& c : {Case{-1.0f, A, A}, Case{0.0f, A, A}, Case{1.0f, C, D}, Case{2.5f, C, D}}) {
    SCOPED_TRACE(c.t);
    ExpectNear(Bezier::GetPoint(A, B, C, c.t), c.quad);
    ExpectNear(Bezier::GetPoint(A, B, C, D, c.t), c.cubic);
  }
}

TEST(BezierFormulas, DerivativesQuadraticUnclampedCubicClamped) {
  ExpectNear(Bezier::GetFirstDerivative(A, B, C, 0.0f), (B - A) * 2.0f);
  ExpectNear(Bezier::GetFirstDerivative(A, B, C, 1.0f), (C - B) * 2.0f);
  // t = 2 is used as given: 2(1-2)(B-A) + 4(C-B).
  ExpectNear(Bezier::GetFirstDerivative(A, B, C, 2.0f), (B - A) * -2.0f + (C - B) * 4.0f);
  // The cubic weights are 3u², 6ut and 3t². At t = 0.5 that makes 0.75, 1.5 and 0.75.
  ExpectNear(Bezier::GetFirstDerivative(A, B, C, D, 0.5f), (B - A) * 0.75f + (C - B) * 1.5f + (D - C) * 0.75f);
  // Clamped to t = 1, only 3(D - C) is left. Unclamped, t = 3 would bring in the other two terms
  // too.
  ExpectNear(Bezier::GetFirstDerivative(A, B, C, D, 3.0f), (D - C) * 3.0f);
  ExpectNear(Bezier::GetFirstDerivative(A, B, C, D, -3.0f), (B - A) * 3.0f);
}

TEST(BezierFormulas, LengthLeavesOutTheLastStretch) {
  // Control points evenly on the chord: samples at 0, 0.1 .. 0.9 of 30 m.
  const Vec3 e{30, 0, 0};
  EXPECT_NEAR(Bezier::GetLength(A, {10, 0, 0}, {20, 0, 0}, e, 10), 27.0f, 1e-3f);
  // The single control has to sit at the midpoint for even spacing: 2ut * 15 + 30t² reduces to
  // 30t, so t = 0.9 lies at 27 m.
  EXPECT_NEAR(Bezier::GetLength(A, {15, 0, 0}, e, 10), 27.0f, 1e-3f);
  // Two samples: only the stretch from t = 0 to t = 0.5.
  EXPECT_NEAR(Bezier::GetLength(A, {10, 0, 0}, {20, 0, 0}, e, 2), 15.0f, 1e-3f);
  // A quarter circle of radius 10 approximated by a cubic is ~15.7 m; 100 samples miss ~1 %.
  const float k = 5.5228f;
  // Near the end the curve runs at 3k, about 16.6 m per unit of t, so the missing last 0.01 is
  // about 0.17 m: 15.71 - 0.17 = 15.54, within the tolerance.
  EXPECT_NEAR(Bezier::GetLength({10, 0, 0}, {10, 0, k}, {k, 0, 10}, {0, 0, 10}, 100), 15.55f, 0.05f);
}

TEST(BezierFormulas, AccuracyBelowTwoIsLoggedAndGivesZero) {
  // A plain TEST has no fixture, so it needs a capture of its own for the errors it provokes.
  testing_support::LogCapture logCapture;
  for (int accuracy : {1, 0, -5}) {
    engine::Log::ClearRecent();
    EXPECT_EQ(Bezier::GetLength(A, B, C, D, accuracy), 0.0f);
    EXPECT_EQ(Bezier::GetLength(A, B, C, accuracy), 0.0f);
    // One error from the cubic overload and one from the quadratic. The clear at the top of the
    // pass keeps the count from growing with each accuracy tried.
    EXPECT_EQ(engine::Log::Count(engine::LogLevel::Error), 2u);
    EXPECT_TRUE(LoggedLine("GetLength accuracy must be higher than 1!"));
  }
}

TEST_F(LaneCurve, EndPointsAreExactAndTheChordIsUnclamped) {
  LaneBezierHandler& lane = MakeLane({0, 0, 0}, {20, 0, 0}, {{5, 0, 8}, {15, 0, -8}});
  // The ends are compared exactly, not within a tolerance, so evaluating the curve there must add
  // no rounding error.
  EXPECT_EQ(lane.GetPosition(0.0f, true), Vec3(0, 0, 0));
  EXPECT_EQ(lane.GetPosition(1.0f, true), Vec3(20, 0, 0));
  ExpectNear(lane.GetPosition(0.5f, false), {10, 0, 0});
  // With the flag false the control points are ignored and t runs on past the end: 1.5 * 20 = 30.
  ExpectNear(lane.GetPosition(1.5f, false), {30, 0, 0});
  ExpectNear(lane.GetPosition(0.25f, true), Bezier::GetPoint({0, 0, 0}, {5, 0, 8}, {15, 0, -8}, {20, 0, 0}, 0.25f));
  // Slots 0 and 3 are the start and end, 1 and 2 the control points. Any index outside that range
  // gives zero instead of reading past the array.
  for (int i = 0; i < 4; ++i) EXPECT_EQ(lane.GetPoint(i), lane.CachedPoints[i]);
  EXPECT_EQ(lane.GetPoint(4), Vec3::Zero());
  EXPECT_EQ(lane.GetPoint(-1), Vec3::Zero());
}

TEST_F(LaneCurve, ControlPointCountPicksTheFormula) {
  // One control point: quadratic of start, control, end; P2 stays zero.
  LaneBezierHandler& quad = MakeLane({0, 0, 0}, {20, 0, 0}, {{10, 0, 10}});
  EXPECT_EQ(quad.CachedPoints[2], Vec3::Zero());
  // Quadratic: half of the control plus a quarter of the end is (10, 0, 5). Feeding the zero P2
  // into the cubic would give (6.25, 0, 3.75) instead.
  ExpectNear(quad.GetPosition(0.5f, true), {10, 0, 5});
  ExpectNear(quad.GetVelocity(0.0f), {20, 0, 20});
  EXPECT_NEAR(quad.GetLength(10), Bezier::GetLength({0, 0, 0}, {10, 0, 10}, {20, 0, 0}, 10), 1e-4f);
  // No control point: the chord, whatever is asked; length is the full distance.
  LaneBezierHandler& line = MakeLane({0, 0, 0}, {0, 0, 40});
  ExpectNear(line.GetPosition(0.25f, true), {0, 0, 10});
  ExpectNear(line.GetVelocity(0.7f), {0, 0, 40});
  // The straight lane does not lose its last tenth as a sampled curve does: 40, not 36.
  EXPECT_FLOAT_EQ(line.GetLength(10), 40.0f);
  // A third control point is ignored.
  LaneBezierHandler& many = MakeLane({0, 0, 0}, {30, 0, 0}, {{10, 0, 0}, {20, 0, 0}, {99, 9, 99}});
  EXPECT_NEAR(many.GetLength(10), 27.0f, 1e-3f);
}

TEST_F(LaneCurve, LengthIsMeasuredOnceAndPreparedLengthWins) {
  LaneBezierHandler& lane = MakeLane({0, 0, 0}, {30, 0, 0}, {{10, 0, 0}, {20, 0, 0}});
  EXPECT_NEAR(lane.GetLength(10), 27.0f, 1e-3f);  // 0.9 x chord
  EXPECT_NEAR(lane.GetLength(2), 27.0f, 1e-3f);   // the first result, not 15
  EXPECT_NEAR(lane.CachedLength, 27.0f, 1e-3f);
  LaneBezierHandler& prepared = MakeLane({0, 0, 0}, {30, 0, 0});
  // A value that measuring this 30 m chord could never produce, so getting it back proves that
  // nothing was measured.
  prepared.CachedLength = 123.0f;
  EXPECT_EQ(prepared.GetLength(10), 123.0f);
}

TEST_F(LaneCurve, DirectionSnapsToSixSamplesWithTiesToEven) {
  LaneBezierHandler& lane = MakeLane({0, 0, 0}, {10, 0, 0});
  // Six different headings, 0 to 50 degrees, so that each result can be traced to a single entry.
  for (int i = 0; i < 6; ++i) lane.CachedDir[i] = Quat::Euler(0, 10.0f * i, 0);
  struct Case { float t; int entry; };
  // The entry is t * 5 rounded, with halves going to the even neighbour: 0.1 gives 0.5 and picks
  // 0, 0.3 gives 1.5 and picks 2, 0.5 gives 2.5 and picks 2. Values outside 0..1 pick the first or
  // last entry.
  for (const Case& c : {Case{0.0f, 0}, Case{0.1f, 0}, Case{0.3f, 2}, Case{0.5f, 2}, Case{0.7f, 4}, Case{0.9f, 4},
                        Case{1.0f, 5}, Case{-2.0f, 0}, Case{7.0f, 5}}) {
    SCOPED_TRACE(c.t);
    EXPECT_EQ(lane.GetDirection(c.t), lane.CachedDir[c.entry]);
  }
}

TEST_F(LaneCurve, CacheOnlyOnStartObjectsWithAnEnd) {
  LaneBezierHandler& lane = MakeLane({1, 2, 3}, {4, 5, 6});
  lane.IsStartPoint = false;
  // The object has to move first; otherwise a refreshed cache would look the same as an untouched
  // one.
  lane.transform().SetPosition({50, 0, 0});
  lane.UpdateCachedPoints();
  EXPECT_EQ(lane.CachedPoints[0], Vec3(1, 2, 3));  // untouched
  engine::GameObject* bare = world.CreateObject("NoEnd");
  auto* noEnd = bare->AddComponent<LaneBezierHandler>();
  noEnd->IsStartPoint = true;
  noEnd->UpdateCachedPoints();
  for (const Vec3& p : noEnd->CachedPoints) EXPECT_EQ(p, Vec3::Zero());
}

TEST_F(LaneCurve, SetPointMovesTheObjectAndRefreshesTheCache) {
  LaneBezierHandler& lane = MakeLane({0, 0, 0}, {10, 0, 0}, {{3, 0, 1}, {6, 0, 1}});
  lane.CachedLength = 5.0f;
  // The start goes first because the other points are children of the lane object. Setting them
  // afterwards fixes their final places, whatever this move did to them.
  lane.SetPoint(0, {-1, 0, 0});
  lane.SetPoint(1, {2, 0, 2});
  lane.SetPoint(2, {7, 0, 2});
  lane.SetPoint(3, {12, 0, 0});
  EXPECT_EQ(lane.GetPoint(0), Vec3(-1, 0, 0));
  EXPECT_EQ(lane.GetPoint(1), Vec3(2, 0, 2));
  EXPECT_EQ(lane.GetPoint(2), Vec3(7, 0, 2));
  EXPECT_EQ(lane.GetPoint(3), Vec3(12, 0, 0));
  EXPECT_EQ(lane.EndPoint->Position(), Vec3(12, 0, 0));
  EXPECT_EQ(lane.CachedLength, 5.0f);  // the cache of points does not touch the length
  // An index with no point behind it is ignored; the end keeps its place.
  lane.SetPoint(9, {100, 100, 100});
  EXPECT_EQ(lane.GetPoint(3), Vec3(12, 0, 0));
}

TEST_F(LaneCurve, PreparedHeadingsFollowTheCurve) {
  // A quarter turn to the right: heading 0 at the start, 90 at the end.
  LaneBezierHandler& lane = MakeLane({0, 0, 0}, {20, 0, 20}, {{0, 0, 11}, {9, 0, 20}});
  lane.PrepareLaneData();
  EXPECT_NEAR(lane.CachedLength, Bezier::GetLength({0, 0, 0}, {0, 0, 11}, {9, 0, 20}, {20, 0, 20}, 10), 1e-4f);
  // Entry i belongs to t = i / 5, the same spacing GetDirection uses to pick an entry.
  for (int i = 0; i < 6; ++i) {
    const Vec3 forward = lane.CachedDir[i] * Vec3::Forward();
    EXPECT_LT(Vec3::Angle(forward, lane.GetVelocity(i / 5.0f)), 0.05f) << i;
  }
  // Forward is +z at heading 0 and +x at heading 90. The tangents agree: the first control lies 11
  // m along z from the start, the second 11 m short of the end along x.
  EXPECT_NEAR((lane.CachedDir[0] * Vec3::Forward()).z, 1.0f, 1e-4f);
  EXPECT_NEAR((lane.CachedDir[5] * Vec3::Forward()).x, 1.0f, 1e-4f);
  // A control point on the end point has no tangent there: the chord stands in.
  LaneBezierHandler& kinked = MakeLane({0, 0, 0}, {10, 0, 0}, {{5, 0, 5}, {10, 0, 0}});
  kinked.PrepareLaneData();
  EXPECT_NEAR((kinked.CachedDir[5] * Vec3::Forward()).x, 1.0f, 1e-4f);
}

TEST_F(LaneCurve, SwapExchangesEndsAndKeepsControlPoints) {
  LaneBezierHandler& lane = MakeLane({0, 0, 0}, {10, 0, 0}, {{3, 0, 4}, {7, 0, 4}});
  lane.SwapStartAndEndPositions();
  EXPECT_EQ(lane.transform().Position(), Vec3(10, 0, 0));
  ExpectNear(lane.EndPoint->Position(), {0, 0, 0});
  // The control points are children of the object that has just moved 10 m, so they stay here only
  // if the swap puts them back.
  ExpectNear(lane.BezierPoints[0]->Position(), {3, 0, 4});
  ExpectNear(lane.BezierPoints[1]->Position(), {7, 0, 4});
  // Positions alone would also hold for points left detached, so the parent links are checked too.
  EXPECT_EQ(lane.EndPoint->Parent(), &lane.transform());
  EXPECT_EQ(lane.BezierPoints[1]->Parent(), &lane.transform());
}

TEST_F(LaneCurve, AddAndRemoveControlPoints) {
  LaneBezierHandler& lane = MakeLane({0, 0, 0}, {30, 0, 0});
  lane.AddBezierPoint();
  ASSERT_EQ(lane.BezierPoints.size(), 1u);
  EXPECT_EQ(lane.BezierPoints[0]->gameObject().Name(), "Bezier 0");
  // The first point goes at t = 0.333 of the straight lane: 30 * 0.333 = 9.99.
  ExpectNear(lane.BezierPoints[0]->Position(), {9.99f, 0, 0}, 1e-3f);
  lane.AddBezierPoint();  // placed on the quadratic lane as it was, at t = 0.666
  ASSERT_EQ(lane.BezierPoints.size(), 2u);
  EXPECT_EQ(lane.BezierPoints[1]->gameObject().Name(), "Bezier 1");
  ExpectNear(lane.BezierPoints[1]->Position(), Bezier::GetPoint({0, 0, 0}, {9.99f, 0, 0}, {30, 0, 0}, 0.666f), 1e-3f);
  // Counted to show that removal destroys the point's object and does not merely drop it from the
  // list.
  const size_t before = world.ObjectCount();
  lane.RemoveBezierPoint(0);
  EXPECT_EQ(world.ObjectCount(), before - 1);
  ASSERT_EQ(lane.BezierPoints.size(), 1u);
  // The remaining point moves to index 0 but keeps its name, so names and indices can differ after
  // a removal.
  EXPECT_EQ(lane.BezierPoints[0]->gameObject().Name(), "Bezier 1");
  lane.RemoveBezierPoint(5);  // nothing there: nothing happens
  EXPECT_EQ(lane.BezierPoints.size(), 1u);
}

TEST_F(LaneCurve, SnapToRoadMovesPointsThatHitAndLogsThoseThatMiss) {
  LaneBezierHandler& lane = MakeLane({0, 5, 0}, {100, 5, 0}, {{20, 5, 0}});
  // Road everywhere below x < 50 at height 1.
  auto probe = [](const Vec3& origin, const Vec3& dir, float length, engine::LayerMask, Vec3& hit) {
    EXPECT_EQ(dir, Vec3::Down());
    EXPECT_EQ(length, 1000.0f);
    // Of the three points only the end, at x = 100, is beyond the road.
    if (origin.x >= 50) return false;
    hit = {origin.x, 1, origin.z};
    return true;
  };
  lane.SnapPointsToRoadSurface(probe);
  EXPECT_EQ(lane.GetPoint(0), Vec3(0, 1, 0));
  EXPECT_EQ(lane.GetPoint(1), Vec3(20, 1, 0));
  // The end missed; it only followed its parent, the start, down by 4 m.
  EXPECT_EQ(lane.GetPoint(3), Vec3(100, 1, 0));
  // The messages carry the object names that MakeLane gives: Lane, Bezier 0 and End.
  EXPECT_TRUE(LoggedLine("Lane snapped to road surface!"));
  EXPECT_TRUE(LoggedLine("Bezier 0 snapped to road surface!"));
  EXPECT_TRUE(LoggedLine("Could not find any valid surfaces below End to snap to!"));
}

TEST_F(LaneCurve, MultiSegmentPath) {
  engine::GameObject* obj = world.CreateObject("Path");
  // The offset tells local results from world ones: the same point 3 is x = 30 locally and x = 130
  // in the world.
  obj->transform().SetPosition({100, 0, 0});
  auto* path = obj->AddComponent<BezierCurve>();
  EXPECT_EQ(path->DisplayMargin, 5);
  EXPECT_EQ(path->DisplayCenter, 5);
  EXPECT_EQ(path->OpacityOfHidden, 0.25f);
  // Segment n uses points 3n to 3n + 3, so seven points make two segments and segment 2 would need
  // ten.
  path->Points = {{0, 0, 0}, {10, 0, 0}, {20, 0, 0}, {30, 0, 0}, {0, 0, 0}, {0, 0, 0}, {30, 0, 60}};
  // Segment 1 shares point 3 and is a teleport (inner points zero).
  ExpectNear(path->GetPoint(0.0f, 1, false), {30, 0, 0});
  ExpectNear(path->GetPoint(1.0f, 0, true), {130, 0, 0});
  EXPECT_NEAR(path->GetLength(0, 10), 27.0f, 1e-3f);
  EXPECT_FALSE(path->IsTeleportPoint(0));
  EXPECT_TRUE(path->IsTeleportPoint(1));
  EXPECT_FALSE(path->IsTeleportPoint(2));  // no such segment
  EXPECT_EQ(path->GetPointPos(6), Vec3(30, 0, 60));
  EXPECT_EQ(path->GetPointPos(7), Vec3::Zero());
  EXPECT_NEAR((path->GetDirection(0.5f, 0) * Vec3::Forward()).x, 1.0f, 1e-4f);
  // Not enough points for segment 2 (or a negative one): logged, zero.
  for (int segment : {2, -1}) {
    engine::Log::ClearRecent();
    EXPECT_EQ(path->GetPoint(0.5f, segment, true), Vec3::Zero());
    EXPECT_EQ(path->GetLength(segment, 10), 0.0f);
    EXPECT_EQ(path->GetVelocity(0.5f, segment), Vec3::Zero());
    EXPECT_EQ(path->GetDirection(0.5f, segment), Quat::Identity());
    // One error for each of the four queries above; the clear at the top of the pass keeps the two
    // segments apart.
    EXPECT_EQ(engine::Log::Count(engine::LogLevel::Error), 4u);
    EXPECT_TRUE(LoggedLine("Invalid wanted point, there isn't enough points available!"));
  }
  // A degenerate segment has no direction.
  path->Points = {{1, 1, 1}, {1, 1, 1}, {1, 1, 1}, {1, 1, 1}};
  // All four points coincide, so the derivative is zero and the result falls back to identity.
  EXPECT_EQ(path->GetDirection(0.5f, 0), Quat::Identity());
}
