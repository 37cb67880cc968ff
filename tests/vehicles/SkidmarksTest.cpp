// Skid marks: sections become quads as trails are laid, interleaved trails
// keep to themselves, the ring and the quad slots are reused, links to old
// sections fade, and a sliding wheel leaves a trail under its contact points
// that ends when the slide does.
#include <gtest/gtest.h>

#include <cmath>

#include "engine/core/Transform.h"
#include "engine/physics/BoxCollider.h"
#include "engine/physics/PhysicsSystem.h"
#include "engine/physics/RigidBody.h"
#include "engine/physics/WheelCollider.h"
#include "support/SceneFixture.h"
#include "vehicles/Skidmarks.h"
#include "vehicles/WheelSkidmarks.h"

namespace {

using engine::Vec3;

class SkidmarksTest : public testing_support::SceneFixture {
 protected:
  Skidmarks& Make(int maxMarks = 1024) {
    Skidmarks* made = nullptr;
    Build([&](engine::World& w) {
      made = w.CreateObject("Skidmarks")->AddComponent<Skidmarks>();
      made->MaxMarks = maxMarks;
    });
    return *made;
  }
  // Quad slot q's four corners.
  static Vec3 Corner(const Skidmarks& s, int q, int k) { return s.CachedVertices[static_cast<size_t>(q * 4 + k)]; }
  static float Alpha(const Skidmarks& s, int q, int k) { return s.CachedColors[static_cast<size_t>(q * 4 + k)].a; }
};

TEST_F(SkidmarksTest, ATrailStartsWithoutAQuadAndEachNextSectionAddsOne) {
  Skidmarks& s = Make();
  const Vec3 up = Vec3::Up();
  EXPECT_EQ(s.AddSkidMark({0, 0, 0}, up, -0.1f, -1), -1);  // negative: nothing recorded
  EXPECT_EQ(s.LastSkidmarkUID, 0);
  const int a = s.AddSkidMark({0, 0, 0}, up, 3.0f, -1);
  EXPECT_EQ(a, 0);
  EXPECT_FLOAT_EQ(s.Section(a)->intensity, 1.0f);  // clamped
  EXPECT_NEAR(s.Section(a)->pos.y, 0.02f, 1e-6f);  // lifted by GroundOffset
  s.UpdateMesh();
  EXPECT_EQ(s.LastUpdatedSkidID, 1);  // the start used up a slot but drew nothing
  EXPECT_EQ(Corner(s, 0, 0), Vec3::Zero());
  const int b = s.AddSkidMark({0, 0, 1}, up, 0.5f, a);
  s.UpdateMesh();
  // Quad slot 1: the first edge is the start's, laid across the direction of travel.
  EXPECT_NEAR(Corner(s, 1, 0).x, -0.1375f, 1e-5f);  // left = cross(forward, up)
  EXPECT_NEAR(Corner(s, 1, 1).x, 0.1375f, 1e-5f);
  EXPECT_NEAR(Corner(s, 1, 0).z, 0.0f, 1e-5f);
  EXPECT_NEAR(Corner(s, 1, 2).z, 1.0f, 1e-5f);
  EXPECT_NEAR(Alpha(s, 1, 0), 1.0f, 1e-6f);
  EXPECT_NEAR(Alpha(s, 1, 2), 0.5f, 1e-6f);
  EXPECT_EQ(s.Section(b)->lastIndex, a);
  EXPECT_EQ(s.TrailMesh()->TriangleCount(), static_cast<size_t>(s.MaxMarks + 1) * 2);
}

TEST_F(SkidmarksTest, ASlideThroughTheMapSeamStartsANewTrailOnTheOtherSide) {
  Skidmarks& s = Make();
  const Vec3 up = Vec3::Up();
  const int a = s.AddSkidMark({2246.0f, 0, 5}, up, 0.8f, -1);
  const int b = s.AddSkidMark({2247.0f, 0, 5}, up, 0.8f, a);
  const int c = s.AddSkidMark({-2248.0f, 0, 5}, up, 0.8f, b);  // shifted by the map's size
  const int d = s.AddSkidMark({-2247.0f, 0, 5}, up, 0.8f, c);
  EXPECT_EQ(s.Section(b)->lastIndex, a);
  EXPECT_EQ(s.Section(c)->lastIndex, -1) << "no quad across the city";
  EXPECT_EQ(s.Section(d)->lastIndex, c);
  s.UpdateMesh();
  for (int q = 0; q < 4; ++q)
    for (int k = 0; k < 4; ++k) EXPECT_LT(std::fabs(Corner(s, q, k).x - Corner(s, q, 0).x), 2.0f) << q << "/" << k;
}

TEST_F(SkidmarksTest, TwoTrailsLaidInTurnEachJoinTheirOwnLastSection) {
  Skidmarks& s = Make();
  int left = -1, right = -1;
  for (int i = 0; i < 6; ++i) {
    left = s.AddSkidMark({-2, 0, static_cast<float>(i)}, Vec3::Up(), 0.5f, left);
    right = s.AddSkidMark({2, 0, static_cast<float>(i)}, Vec3::Up(), 0.5f, right);
  }
  s.UpdateMesh();
  // Every quad lies on one side: none bridges the four metres between the trails.
  int quads = 0;
  for (int q = 0; q < 12; ++q) {
    if (Corner(s, q, 0) == Vec3::Zero()) continue;
    ++quads;
    const float x0 = Corner(s, q, 0).x, x2 = Corner(s, q, 2).x;
    EXPECT_LT(std::fabs(x0 - x2), 0.01f) << "quad " << q;
    EXPECT_NEAR(Vec3::Distance(Corner(s, q, 0), Corner(s, q, 2)), 1.0f, 1e-4f) << "quad " << q;
  }
  EXPECT_EQ(quads, 10);  // five per trail
}

TEST_F(SkidmarksTest, SlotsCycleAtMaxMarksTheRingKeepsWhatIsLinkedAndOldLinksFade) {
  Skidmarks& s = Make(8);
  int last = -1;
  for (int i = 0; i < 8; ++i) {
    last = s.AddSkidMark({0, 0, static_cast<float>(i)}, Vec3::Up(), 0.5f, last);
    s.UpdateMesh();
  }
  EXPECT_EQ(s.LastUpdatedSkidID, 0);
  // The ninth section writes slot 0 again.
  last = s.AddSkidMark({0, 0, 8}, Vec3::Up(), 0.5f, last);
  s.UpdateMesh();
  EXPECT_NEAR(Corner(s, 0, 2).z, 8.0f, 1e-5f);
  EXPECT_NEAR(Alpha(s, 0, 2), 0.5f, 1e-6f);  // a fresh link: no fade
  // The ring holds a bounded number of sections whatever the trail length.
  for (int i = 9; i < 200; ++i) {
    last = s.AddSkidMark({0, 0, static_cast<float>(i)}, Vec3::Up(), 0.5f, last);
    s.UpdateMesh();
  }
  EXPECT_EQ(s.RingSize(), 16);
  EXPECT_EQ(s.Section(0), nullptr);
  ASSERT_NE(s.Section(last), nullptr);
  // A wheel that lands after other trails laid six sections links back six
  // ids: between half and all of the slots old, so it is drawn fading.
  const int before = last;
  int other = -1;
  for (int i = 0; i < 5; ++i) other = s.AddSkidMark({5, 0, static_cast<float>(i)}, Vec3::Up(), 0.5f, other);
  last = s.AddSkidMark({0, 0, 201}, Vec3::Up(), 1.0f, before);
  s.UpdateMesh();
  const int slot = (s.LastUpdatedSkidID + 7) % 8;
  EXPECT_NEAR(Corner(s, slot, 2).z, 201.0f, 1e-4f);
  EXPECT_NEAR(Alpha(s, slot, 2), 0.5f, 1e-4f);  // (before - (id - 8)) / 4 = 2 / 4
  // A link older than all the slots draws nothing.
  for (int i = 0; i < 9; ++i) other = s.AddSkidMark({5, 0, static_cast<float>(10 + i)}, Vec3::Up(), 0.5f, other);
  s.UpdateMesh();
  const int quadsBefore = s.LastUpdatedSkidID;
  s.AddSkidMark({0, 0, 202}, Vec3::Up(), 1.0f, last);
  s.UpdateMesh();
  const int stale = quadsBefore;
  EXPECT_NE(Corner(s, stale, 2).z, 202.0f);
}

// A box body on one wheel with a Skidmarks in the scene: pushed sideways it
// slides and leaves a trail under its contact point; rolling straight, the
// trail ends.
TEST_F(SkidmarksTest, ASlidingWheelLeavesATrailUnderItsContactThatEndsWithTheSlide) {
  engine::PhysicsSystem::Install(world());
  world().time().fixedDeltaTime = 0.02f;
  SetFrameTime(0.02);
  Skidmarks& s = Make();
  WheelSkidmarks* marks = nullptr;
  engine::RigidBody* body = nullptr;
  Build([&](engine::World& w) {
    engine::GameObject* ground = w.CreateObject("Street");
    ground->transform().SetPosition({0, -0.5f, 0});
    ground->AddComponent<engine::BoxCollider>(Vec3{400, 1, 400});
    engine::GameObject* bike = w.CreateObject("Bike");
    bike->transform().SetPosition({0, 0.5f, 0});
    bike->AddComponent<engine::BoxCollider>(Vec3{0.4f, 0.3f, 1.6f});
    body = bike->AddComponent<engine::RigidBody>();
    body->SetMass(200);
    body->SetConstraints(engine::kFreezeRotation);
    for (float z : {-0.7f, 0.7f}) {
      engine::GameObject* wheel = w.CreateObject(z < 0 ? "Back" : "Front", &bike->transform());
      wheel->transform().SetLocalPosition({0, -0.1f, z});
      auto* wc = wheel->AddComponent<engine::WheelCollider>();
      wc->SetRadius(0.3f);
      wc->SetSuspensionDistance(0.2f);
      wc->SetSpring(35000);
      wc->SetDamper(4000);
      if (z < 0) marks = wheel->AddComponent<WheelSkidmarks>();
    }
  });
  StepSeconds(1.0);
  EXPECT_EQ(s.LastSkidmarkUID, 0);  // standing: no marks
  // Sliding sideways.
  body->SetVelocity({8, 0, 4});
  float furthestOff = 0;
  int recorded = 0;
  for (int i = 0; i < 15; ++i) {
    Step(1);
    const int id = s.LastSkidmarkUID - 1;
    if (id < 0 || marks->lastSkidmark != id) continue;
    ++recorded;
    engine::WheelHit hit;
    ASSERT_TRUE(marks->wheel_col->GetGroundHit(hit));
    // On the ground under the wheel, ahead by five steps of travel.
    const Vec3 expected = hit.point + body->Velocity() * 0.1f;
    furthestOff = std::max(furthestOff, Vec3::Distance(s.Section(id)->pos, expected + Vec3(0, 0.02f, 0)));
    EXPECT_NEAR(s.Section(id)->pos.y, 0.02f, 0.01f);
  }
  EXPECT_GT(recorded, 5);
  EXPECT_LT(furthestOff, 0.6f);
  const int sectionsInSlide = s.LastSkidmarkUID;
  // Rolling straight: the trail ends and no more sections come.
  body->SetVelocity({0, 0, 4});
  StepSeconds(1.0);
  EXPECT_EQ(marks->lastSkidmark, -1);
  EXPECT_LE(s.LastSkidmarkUID, sectionsInSlide + 3);
}

}  // namespace
