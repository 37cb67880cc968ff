// Edge cases of the maths the game leans on: transforms under non-uniformly
// scaled and rotated parents, Euler read-back at the poles, look rotations
// with a degenerate up, number formatting and rounding at the boundaries.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "engine/core/GameObject.h"
#include "engine/core/Math.h"
#include "engine/core/World.h"

using namespace engine;

namespace {
float Dist(const Vec3& a, const Vec3& b) { return Vec3::Distance(a, b); }
}  // namespace

// A grandchild under a child that is rotated inside a non-uniformly scaled
// parent: the world matrix is sheared, so points must go back through the
// full inverse, not through rotation and lossy scale one by one.
TEST(CoreTransformEdges, PointsRoundTripUnderRotatedAndScaledParents) {
  World w;
  Transform& parent = w.CreateObject("p")->transform();
  parent.SetPosition({3, -1, 2});
  parent.SetRotation(Quat::Euler(10, 30, 0));
  parent.SetLocalScale({2, 1, 0.5f});
  Transform& child = w.CreateObject("c", &parent)->transform();
  child.SetLocalPosition({1, 2, 3});
  child.SetLocalRotation(Quat::Euler(0, 45, 20));
  child.SetLocalScale({1, 3, 1});
  Transform& leaf = w.CreateObject("l", &child)->transform();

  const Vec3 target{5, 6, -7};
  EXPECT_LT(Dist(child.TransformPoint(child.InverseTransformPoint(target)), target), 1e-3f);
  EXPECT_LT(Dist(child.TransformVector(child.InverseTransformVector(target)), target), 1e-3f);
  leaf.SetPosition(target);
  EXPECT_LT(Dist(leaf.Position(), target), 1e-3f);
  leaf.SetPositionAndRotation({-4, 0, 1}, Quat::Identity());
  EXPECT_LT(Dist(leaf.Position(), {-4, 0, 1}), 1e-3f);
  leaf.Translate({1, 0, 0}, Space::World);
  EXPECT_LT(Dist(leaf.Position(), {-3, 0, 1}), 1e-3f);
}

// SetParent(keepWorldPose) under a rotated, scaled parent keeps the world
// position and rotation (and, for an unsheared case, the scale), both ways.
TEST(CoreTransformEdges, SetParentKeepsTheWorldPose) {
  World w;
  Transform& parent = w.CreateObject("p")->transform();
  parent.SetPosition({10, 2, -3});
  parent.SetRotation(Quat::Euler(20, 70, -15));
  parent.SetLocalScale({2, 0.5f, 3});
  Transform& mid = w.CreateObject("m", &parent)->transform();
  mid.SetLocalRotation(Quat::Euler(0, 90, 0));
  mid.SetLocalPosition({1, 1, 1});

  Transform& obj = w.CreateObject("o")->transform();
  obj.SetPosition({1, 2, 3});
  obj.SetRotation(Quat::Euler(5, 10, 15));
  for (Transform* newParent : {&parent, &mid, static_cast<Transform*>(nullptr)}) {
    const Vec3 pos = obj.Position();
    const Quat rot = obj.Rotation();
    obj.SetParent(newParent, true);
    EXPECT_LT(Dist(obj.Position(), pos), 1e-3f);
    EXPECT_LT(Quat::Angle(obj.Rotation(), rot), 0.05f);
  }
  obj.SetLocalScale({1, 2, 1});
  obj.SetRotation(Quat::Identity());
  obj.SetParent(&parent, true);
  obj.SetRotation(parent.Rotation());  // aligned with the parent: scale is unsheared
  obj.SetParent(nullptr, true);
  EXPECT_LT(Dist(obj.LossyScale(), {1, 2, 1}), 1e-3f);
}

// At the poles (x = ±90) Y and Z turn about the same axis; the read-back may
// split the angle differently but must give the same rotation, with x near
// the pole read as itself.
TEST(CoreMathEdges, EulerReadBackNearThePoles) {
  const Vec3 cases[] = {{90, 0, 0},     {90, 30, 0},   {90, 0, 30},    {90, 40, 25},  {-90, 10, 70},
                        {270, 15, 5},   {89.9f, 30, 20}, {-89.9f, 30, 20}, {89.99f, 200, 40}, {89.999f, 0, 90},
                        {-89.97f, 10, -50}, {88, 120, 60}};
  for (const Vec3& in : cases) {
    SCOPED_TRACE(testing::Message() << in.x << "," << in.y << "," << in.z);
    const Quat q = Quat::Euler(in);
    const Vec3 back = q.EulerAngles();
    EXPECT_LT(Quat::Angle(q, Quat::Euler(back)), 0.05f);
    EXPECT_NEAR(std::fabs(DeltaAngle(back.x, in.x)), 0.0f, 0.05f);
    for (int i = 0; i < 3; ++i) {
      EXPECT_GE(back[i], 0.0f);
      EXPECT_LT(back[i], 360.0f);
    }
  }
}

// Up parallel (or opposite) to forward still gives a proper rotation that
// looks along forward.
TEST(CoreMathEdges, LookRotationWithUpParallelToForward) {
  const struct {
    Vec3 forward, up;
  } cases[] = {{{0, 1, 0}, {0, 1, 0}},  {{0, -1, 0}, {0, 1, 0}}, {{0, 0, 1}, {0, 0, 1}},
               {{1, 0, 0}, {-1, 0, 0}}, {{0, 5, 0}, {0, 2, 0}},  {{0.0001f, 1, 0}, {0, 1, 0}},
               {{3, 4, 0}, {3, 4, 0}}};
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << c.forward.x << "," << c.forward.y << "," << c.forward.z);
    const Quat q = Quat::LookRotation(c.forward, c.up);
    EXPECT_NEAR(std::sqrt(Quat::Dot(q, q)), 1.0f, 1e-4f);
    EXPECT_LT(Dist(q * Vec3::Forward(), c.forward.Normalized()), 1e-3f);
    const Vec3 right = q * Vec3::Right(), up = q * Vec3::Up();
    EXPECT_NEAR(Vec3::Dot(right, up), 0.0f, 1e-4f);
    // Left-handed: right x up = forward.
    EXPECT_LT(Dist(Vec3::Cross(right, up), c.forward.Normalized()), 1e-3f);
  }
}

TEST(CoreMathEdges, NumberFormatsAtTheExtremes) {
  const double nan = std::numeric_limits<double>::quiet_NaN();
  const double inf = std::numeric_limits<double>::infinity();
  const struct {
    double value;
    const char* format;
    const char* text;
  } cases[] = {
      {nan, "F2", "NaN"},
      {inf, "N0", "Infinity"},
      {-inf, "F2", "-Infinity"},
      {1e20, "F0", "100000000000000000000"},
      {-1e15, "N2", "-1,000,000,000,000,000.00"},
      {-999.5, "N0", "-1,000"},
      {0.5, "F0", "1"},
      {-0.5, "F0", "-1"},
      {-0.004, "F2", "0.00"},
      {0.045, "F2", "0.04"},  // 0.045 is really 0.04499999…
      {0.375, "F2", "0.38"},  // exact half: away from zero
      {-0.375, "F2", "-0.38"},
      {4.5, "F2", "4.50"},
      {12.3, "F0", "12"},
      {0.1, "F10", "0.1000000000"},
      {5e-324, "F2", "0.00"},
      {1.7976931348623157e308, "F0",
       "179769313486231570814527423731704356798070567525844996598917476803157260780028538760589558632766878171540458953"
       "514382464234321326889464182768467546703537516986049910576551282076245490090389328944075868508455133942304583236"
       "903222948165808559332123348274797826204144723168738177180919299881250404026184124858368"},
      {1234.5, "N", "1,234.50"},  // no digits: two, as .NET does
      {2.345, "F", "2.35"},       // 2.345 is really 2.34500000000000019…
  };
  for (const auto& c : cases) EXPECT_EQ(FormatNumber(c.value, c.format), c.text) << c.value << " " << c.format;
}

TEST(CoreMathEdges, ScalarHelpersWithNegativesAndOutOfRange) {
  EXPECT_FLOAT_EQ(Repeat(-1, 360), 359);
  EXPECT_FLOAT_EQ(Repeat(-720, 360), 0);
  EXPECT_FLOAT_EQ(Repeat(-370, 360), 350);
  EXPECT_FLOAT_EQ(Repeat(-0.5f, 2), 1.5f);
  EXPECT_GE(Repeat(-1e-7f, 360), 0.0f);
  EXPECT_LE(Repeat(-1e-7f, 360), 360.0f);
  EXPECT_FLOAT_EQ(DeltaAngle(-170, 170), -20);
  EXPECT_FLOAT_EQ(DeltaAngle(170, -170), 20);
  EXPECT_FLOAT_EQ(DeltaAngle(-720, 10), 10);
  EXPECT_FLOAT_EQ(DeltaAngle(10, -350), 0);
  EXPECT_FLOAT_EQ(DeltaAngle(0, -180), 180);
  EXPECT_FLOAT_EQ(DeltaAngle(-10, -30), -20);
  EXPECT_FLOAT_EQ(MoveTowardsAngle(-170, 170, 5), -175);
  // Rounding out of int range or of NaN stays defined (UBSan checks).
  EXPECT_EQ(RoundToInt(-4.5f), -4);
  EXPECT_EQ(RoundToInt(-5.5f), -6);
  EXPECT_EQ(RoundToInt(1e10f), std::numeric_limits<int>::max());
  EXPECT_EQ(RoundToInt(-1e10f), std::numeric_limits<int>::min());
  EXPECT_EQ(RoundToInt(std::numeric_limits<float>::quiet_NaN()), 0);
}
