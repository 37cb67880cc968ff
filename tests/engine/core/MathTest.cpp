/*
 * Pins the numeric conventions of the vector, quaternion, matrix, colour, rounding and formatting
 * code, and the repeatability of the seeded generator. The tests share no state, so they can run
 * in any order. Several walk a table of inputs and expected results, attaching the input to a
 * failure so that the bad row can be found. Float results are compared within a tolerance, while
 * exact equality is kept for results that must hit a value precisely, such as a clamped end or a
 * zero fallback.
 */
#include <gtest/gtest.h>

#include "engine/core/Math.h"
#include "engine/core/Random.h"

using namespace engine;

namespace {
void ExpectVecNear(const Vec3& a, const Vec3& b, float eps = 1e-4f) {
  EXPECT_NEAR(a.x, b.x, eps);
  EXPECT_NEAR(a.y, b.y, eps);
  EXPECT_NEAR(a.z, b.z, eps);
}
}  // namespace

// Each X here is within 90 degrees of level, so the angles themselves can be compared after
// wrapping: -89 must read back as 271, and -170 as 190.
TEST(Math, EulerRoundTripsAndReadsBackInZeroTo360) {
  struct Case {
    Vec3 in, expected;
  } cases[] = {
      {{0, 0, 0}, {0, 0, 0}},        {{10, 20, 30}, {10, 20, 30}},     {{-10, -20, -30}, {350, 340, 330}},
      {{0, 370, 0}, {0, 10, 0}},     {{45, 0, 0}, {45, 0, 0}},         {{0, 0, 359.5f}, {0, 0, 359.5f}},
      {{80, 190, 5}, {80, 190, 5}},  {{-89, 45, 0}, {271, 45, 0}},     {{30, -170, 120}, {30, 190, 120}},
  };
  for (const Case& c : cases) {
    const Vec3 back = Quat::Euler(c.in).EulerAngles();
    SCOPED_TRACE(testing::Message() << c.in.x << "," << c.in.y << "," << c.in.z);
    ExpectVecNear(back, c.expected, 2e-3f);
    for (int i = 0; i < 3; ++i) {
      EXPECT_GE(back[i], 0.0f);
      EXPECT_LT(back[i], 360.0f);
    }
  }
  // An angle of more than 90 about X reads back as an equivalent rotation.
  const Quat q = Quat::Euler(120, 30, 10);
  // Compares rotations rather than angles, because (120, 30, 10) is the same rotation as (60, 210,
  // 190).
  EXPECT_LT(Quat::Angle(q, Quat::Euler(q.EulerAngles())), 0.01f);
}

TEST(Math, EulerOrderIsZThenXThenY) {
  // Yaw 90 turns forward to +X (right) in our left-handed frame.
  ExpectVecNear(Quat::Euler(0, 90, 0) * Vec3::Forward(), Vec3::Right());
  // Pitch 90 turns forward to down.
  ExpectVecNear(Quat::Euler(90, 0, 0) * Vec3::Forward(), Vec3::Down());
  // Z is applied first: roll then pitch then yaw.
  const Quat combined = Quat::Euler(30, 60, 45);
  // In a quaternion product the rightmost factor acts on the vector first, so this is roll 45,
  // pitch 30, then yaw 60.
  const Quat manual =
      Quat::AngleAxis(60, Vec3::Up()) * Quat::AngleAxis(30, Vec3::Right()) * Quat::AngleAxis(45, Vec3::Forward());
  EXPECT_LT(Quat::Angle(combined, manual), 1e-3f);
}

TEST(Math, RotationHelpers) {
  const Quat look = Quat::LookRotation({1, 0, 1});
  EXPECT_NEAR(look.EulerAngles().y, 45.0f, 1e-3f);
  ExpectVecNear(Quat::FromToRotation(Vec3::Forward(), Vec3::Up()) * Vec3::Forward(), Vec3::Up());
  // Opposite directions have a zero cross product and so no unique turning axis; only where
  // forward ends up is checked.
  ExpectVecNear(Quat::FromToRotation(Vec3::Forward(), Vec3::Back()) * Vec3::Forward(), Vec3::Back());
  EXPECT_NEAR(Quat::Angle(Quat::Identity(), Quat::Euler(0, 90, 0)), 90.0f, 1e-3f);
  const Quat half = Quat::Slerp(Quat::Identity(), Quat::Euler(0, 90, 0), 0.5f);
  EXPECT_NEAR(half.EulerAngles().y, 45.0f, 1e-3f);
  const Quat step = Quat::RotateTowards(Quat::Identity(), Quat::Euler(0, 90, 0), 30.0f);
  EXPECT_NEAR(step.EulerAngles().y, 30.0f, 1e-3f);
  // The 30 degree step is larger than the 20 that remain, so it must stop at the target and not
  // overshoot.
  EXPECT_LT(Quat::Angle(Quat::RotateTowards(Quat::Identity(), Quat::Euler(0, 20, 0), 30.0f), Quat::Euler(0, 20, 0)), 1e-3f);
  const Quat q = Quat::Euler(10, 20, 30);
  ExpectVecNear(Quat::Inverse(q) * (q * Vec3{1, 2, 3}), {1, 2, 3});
  // A zero direction gives no heading, so the result must be exactly the identity.
  EXPECT_EQ(Quat::LookRotation(Vec3::Zero()), Quat::Identity());
}

TEST(Math, VectorHelpers) {
  // Vectors too short to normalise reliably must become exactly zero, not a unit vector made from
  // rounding noise.
  EXPECT_EQ(Vec3(0, 0, 1e-6f).Normalized(), Vec3::Zero());
  EXPECT_EQ(Vec3(0, 0, 1e-5f).Normalized(), Vec3::Zero());  // at exactly the threshold
  ExpectVecNear(Vec3(0, 3, 4).Normalized(), {0, 0.6f, 0.8f});
  EXPECT_EQ(Vec3::Cross(Vec3::Right(), Vec3::Up()), Vec3::Forward());
  EXPECT_FLOAT_EQ(Vec3::Distance({1, 2, 3}, {4, 6, 3}), 5.0f);
  EXPECT_EQ(Vec3::MoveTowards({0, 0, 0}, {10, 0, 0}, 3), Vec3(3, 0, 0));
  EXPECT_EQ(Vec3::MoveTowards({0, 0, 0}, {1, 0, 0}, 3), Vec3(1, 0, 0));
  EXPECT_NEAR(Vec3::Angle(Vec3::Forward(), Vec3::Right()), 90.0f, 1e-4f);
  // A zero vector has no direction; the angle is defined as 0 so that no NaN comes out.
  EXPECT_EQ(Vec3::Angle(Vec3::Zero(), Vec3::Right()), 0.0f);
  // The factor 2 is clamped to 1, so the result stops at the end point.
  EXPECT_EQ(Vec3::Lerp({0, 0, 0}, {10, 0, 0}, 2.0f), Vec3(10, 0, 0));
}

TEST(Math, ScalarHelpers) {
  // The result is the shortest signed turn from the first angle to the second: 10 - 350 = -340,
  // which wraps to 20. A half turn is +180 whichever way it is given.
  EXPECT_FLOAT_EQ(DeltaAngle(350, 10), 20);
  EXPECT_FLOAT_EQ(DeltaAngle(10, 350), -20);
  EXPECT_FLOAT_EQ(DeltaAngle(0, 180), 180);
  EXPECT_FLOAT_EQ(DeltaAngle(0, -180), 180);
  // The result is not wrapped: 350 plus half of the 20 degree turn is 360, not 0.
  EXPECT_FLOAT_EQ(LerpAngle(350, 10, 0.5f), 360);
  EXPECT_FLOAT_EQ(Repeat(-1, 360), 359);
  EXPECT_FLOAT_EQ(Repeat(725, 360), 5);
  EXPECT_FLOAT_EQ(MoveTowards(0, 10, 4), 4);
  EXPECT_FLOAT_EQ(MoveTowards(9, 10, 4), 10);
  EXPECT_FLOAT_EQ(Clamp01(1.5f), 1);
  EXPECT_FLOAT_EQ(Lerp(0, 10, -1), 0);
}

// Differs from FormatNumber, which takes exact halves away from zero: 12.5 becomes "13" there,
// while 2.5 becomes 2 here.
TEST(Math, RoundToIntHalvesGoToEven) {
  const struct {
    float in;
    int out;
  } cases[] = {{0.5f, 0}, {1.5f, 2}, {2.5f, 2}, {3.5f, 4}, {-0.5f, 0}, {-1.5f, -2}, {-2.5f, -2},
               {2.4999f, 2}, {2.5001f, 3}, {-2.6f, -3}, {7.0f, 7}};
  for (const auto& c : cases) EXPECT_EQ(RoundToInt(c.in), c.out) << c.in;
}

TEST(Math, ApproximatelyZero) {
  EXPECT_TRUE(IsApproximatelyZero(0.0f));
  EXPECT_TRUE(IsApproximatelyZero(-0.0f));
  // The rows at 7 and 9 times kFloatEpsilon bracket the cut-off, which must also stay below 1e-30.
  EXPECT_TRUE(IsApproximatelyZero(kFloatEpsilon * 7));
  EXPECT_FALSE(IsApproximatelyZero(kFloatEpsilon * 9));
  EXPECT_FALSE(IsApproximatelyZero(1e-30f));
  EXPECT_TRUE(Approximately(1.0f, 1.0f + 5e-7f));
  EXPECT_FALSE(Approximately(1.0f, 1.0001f));
}

TEST(Math, FourByteColoursKeepEightBitColoursExactlyAndClampTheRest) {
  // Every colour made from 8-bit values survives the round trip unchanged.
  for (uint32_t rgb : {0x000000u, 0xffffffu, 0x3b3b3eu, 0xe8c547u, 0x2c6a93u, 0x010203u})
    EXPECT_EQ(Color(Color32(Color::FromRgb(rgb))), Color::FromRgb(rgb)) << std::hex << rgb;
  EXPECT_EQ(Color(Color32(Color::Clear())), Color::Clear());
  // Other values go to the nearest 1/255, out-of-range ones to the ends.
  const Color32 c(Color(0.5f, -3.0f, 7.0f, 0.1f));
  // 0.5 * 255 = 127.5 goes to 128 and 0.1 * 255 = 25.5 goes to 26; -3 and 7 clamp to 0 and 255.
  EXPECT_EQ(c, Color32(128, 0, 255, 26));
  EXPECT_EQ(Color32(Color::Red()), Color::Red());
  EXPECT_FALSE(Color32(Color(0.5f, 0, 0)) == Color(0.6f, 0, 0));
  EXPECT_EQ(sizeof(Color32), 4u);
}

// Rounding follows the stored double: 0.125 is an exact half and gives 0.13, but 2.675 is stored
// slightly low and gives 2.67. A negative that rounds to zero loses its sign, and grouping follows
// rounding, so 999.5 gains a comma.
TEST(Math, NumberFormats) {
  const struct {
    double value;
    const char* format;
    const char* text;
  } cases[] = {
      {0, "F0", "0"},           {12.5, "F0", "13"},         {13.5, "F0", "14"},         {-12.5, "F0", "-13"},
      {-0.4, "F0", "0"},        {88.49, "F0", "88"},        {3.14159, "F2", "3.14"},    {0.125, "F2", "0.13"},
      {2.675, "F2", "2.67"},    {1.005, "F2", "1.00"},      {9.999, "F2", "10.00"},     {1234567.891, "N0", "1,234,568"},
      {999.5, "N0", "1,000"},   {1234.5678, "N2", "1,234.57"}, {-1234.5, "N2", "-1,234.50"}, {12, "N2", "12.00"},
      {100000, "N0", "100,000"}, {0.001, "F2", "0.00"},     {123456789, "F0", "123456789"},
  };
  for (const auto& c : cases) EXPECT_EQ(FormatNumber(c.value, c.format), c.text) << c.value << " " << c.format;
}

TEST(Math, MatricesMatchTransforms) {
  const Mat4 m = Mat4::TRS({1, 2, 3}, Quat::Euler(0, 90, 0), {2, 2, 2});
  // Scale, then rotation, then translation: (0, 0, 1) becomes (0, 0, 2), yaw 90 turns it to (2, 0,
  // 0), and adding (1, 2, 3) gives (3, 2, 3).
  ExpectVecNear(m.MultiplyPoint3x4({0, 0, 1}), {3, 2, 3});
  ExpectVecNear(m.Inverse().MultiplyPoint3x4({3, 2, 3}), {0, 0, 1});
  // A camera looking along +Z sees a point ahead at negative eye-space Z.
  const Mat4 view = Mat4::View({0, 0, -5}, Quat::Identity());
  EXPECT_NEAR(view.MultiplyPoint3x4({0, 0, 0}).z, -5.0f, 1e-5f);
  // The origin is 5 units ahead of the camera, between the near plane at 1 and the far plane at
  // 100, so its depth must fall strictly inside -1 to 1.
  const Vec3 clip = (Mat4::Perspective(60, 1, 1, 100) * view).MultiplyPoint({0, 0, 0});
  EXPECT_GT(clip.z, -1.0f);
  EXPECT_LT(clip.z, 1.0f);
}

// The integer range excludes its upper bound, while the float range and Value may return theirs.
TEST(Random, SeededSequencesRepeatAndRespectRanges) {
  Random a(42), b(42), c(43);
  bool differs = false;
  for (int i = 0; i < 1000; ++i) {
    const int x = a.Range(3, 7);
    EXPECT_EQ(x, b.Range(3, 7));
    EXPECT_GE(x, 3);
    EXPECT_LT(x, 7);
    const float f = a.Range(-2.0f, 2.0f);
    // The result is dropped, but the draw keeps b in step with a; without it the next integer
    // comparison would use different points of the sequence.
    b.Range(-2.0f, 2.0f);
    EXPECT_GE(f, -2.0f);
    EXPECT_LE(f, 2.0f);
    const float v = a.Value();
    b.Value();
    EXPECT_GE(v, 0.0f);
    EXPECT_LE(v, 1.0f);
    differs |= c.Range(0, 1000000) != x;
  }
  EXPECT_TRUE(differs);
  // An empty integer range returns its lower bound.
  EXPECT_EQ(a.Range(5, 5), 5);
}
