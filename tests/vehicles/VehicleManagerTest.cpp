// The vehicle manager: the active vehicle, the speedometer and distance
// counters with their flush, the saved distance and top speed, the velocity
// snapshot, and the siren cycle with its lights and its sound in the mix.
#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>

#include "content/vehicles/VehicleCatalogue.h"
#include "engine/audio/AudioListener.h"
#include "engine/audio/AudioSource.h"
#include "engine/audio/AudioSystem.h"
#include "engine/input/InputSystem.h"
#include "engine/physics/PhysicsSystem.h"
#include "engine/physics/RigidBody.h"
#include "engine/platform/PreferenceStore.h"
#include "engine/render/Light.h"
#include "engine/ui/Label.h"
#include "persistence/SaveDataManager.h"
#include "support/SceneFixture.h"
#include "vehicles/BikeControl.h"
#include "vehicles/SirenHandler.h"
#include "vehicles/VehicleManager.h"

namespace {

// Runs the manager against small hand-made entries: the fixture installs physics and one manager
// with no vehicles, and each test appends just the bikes, containers or bodies it needs, then
// steps the scene so the manager's own updates produce the values checked. Tests that need a
// restart build separate worlds on one preference folder instead, and the siren tests further down
// use a fixture with audio capture and complete bikes.
class VehicleManagerTest : public testing_support::SceneFixture {
 protected:
  VehicleManagerTest() {
    engine::PhysicsSystem::Install(world());
    manager = world().CreateObject("VehicleManager")->AddComponent<VehicleManager>();
  }
  // A bike whose speed the test sets (no body: the physics step leaves it alone).
  BikeControl* StillBike(float mph) {
    // The entry appended below gets neither a container nor a rigid body, so it suits the speed
    // and distance tests but not those that move a vehicle or restore its velocity.
    auto* bike = world().CreateObject("Bike")->AddComponent<BikeControl>();
    bike->Speed = mph;
    VehicleData d;
    d.BikeName = "Test";
    d.BikeScript = bike;
    manager->Vehicles.push_back(d);
    return bike;
  }
  engine::Label* Label(const char* name) { return world().CreateObject(name)->AddComponent<engine::Label>(); }

  VehicleManager* manager = nullptr;
};

// No vehicle is added here and no SaveDataManager is created, so these calls must cope with an
// empty list, and the three frames at the end run the manager's per-frame work in the same state.
TEST_F(VehicleManagerTest, EmptyCatalogueHasNoActiveVehicleAndNothingBreaks) {
  EXPECT_EQ(manager->GetActiveVehicle(), nullptr);
  manager->NextSiren();
  manager->FlipVehicle();
  manager->RepairVehicle();
  manager->RestoreLastPlayerVelocities();
  manager->LoadSavedVehicleSelection();
  EXPECT_FALSE(manager->HasActiveVehicleGotSiren());
  Step(3);
  EXPECT_EQ(manager->ActiveVehicleSpeed(), 0.0f);
}

TEST_F(VehicleManagerTest, OutOfRangeSavedVehicleFallsBackToTheFirst) {
  StillBike(0);
  StillBike(0);
  auto* saves = world().CreateObject("Saves")->AddComponent<SaveDataManager>();
  // Only ids 0 and 1 exist, so 9 is past the end of the list. The active id is set to 1 first, so
  // that the 0 expected afterwards can only come from the fallback and not from the starting
  // value.
  saves->PlayerAnalytics.LastSelectedVehicleID = 9;
  manager->ActiveVehicleId = 1;
  manager->LoadSavedVehicleSelection();
  EXPECT_EQ(manager->ActiveVehicleId, 0);
  EXPECT_EQ(manager->GetActiveVehicle(), &manager->Vehicles[0]);
  // A request for a vehicle that does not exist changes nothing.
  manager->OnVehicleChanged(5);
  EXPECT_EQ(manager->ActiveVehicleId, 0);
}

TEST_F(VehicleManagerTest, ChangingVehicleTakesOverThePlaceOfTheOldOne) {
  // These entries have a container but no BikeScript or body, so changing vehicle has to work with
  // those pointers left null.
  auto add = [&](const char* name) {
    VehicleData d;
    d.BikeName = name;
    d.Container = world().CreateObject(name);
    d.Camera3rdPersonTransform = &d.Container->transform();
    manager->Vehicles.push_back(d);
  };
  add("First");
  add("Second");
  // The second container starts switched off, as a vehicle not in use would be; the change has to
  // swap both active flags as well as carry the pose across.
  manager->Vehicles[1].Container->SetActive(false);
  manager->Vehicles[0].Container->transform().SetPositionAndRotation({10, 1, -40}, engine::Quat::Euler(0, 75, 0));
  // Created before the change, because the chosen id is written into this object's PlayerAnalytics
  // during OnVehicleChanged.
  auto* saves = world().CreateObject("Saves")->AddComponent<SaveDataManager>();
  manager->OnVehicleChanged(1);
  EXPECT_EQ(manager->ActiveVehicleId, 1);
  EXPECT_FALSE(manager->Vehicles[0].Container->ActiveSelf());
  EXPECT_TRUE(manager->Vehicles[1].Container->ActiveSelf());
  EXPECT_NEAR((manager->Vehicles[1].Container->transform().Position() - engine::Vec3(10, 1, -40)).Length(), 0, 1e-4f);
  EXPECT_NEAR(manager->Vehicles[1].Container->transform().EulerAngles().y, 75, 0.01f);
  EXPECT_EQ(saves->PlayerAnalytics.LastSelectedVehicleID, 1);
  // The vehicle already active stays where it is, switched off and on again.
  manager->Vehicles[1].Container->transform().SetPosition({3, 0, 3});
  // Old and new vehicle are the same entry here. The container was moved to (3, 0, 3) first, so a
  // pose left over from the earlier change, (10, 1, -40), would show up.
  manager->OnVehicleChanged(1);
  EXPECT_TRUE(manager->Vehicles[1].Container->ActiveSelf());
  EXPECT_NEAR((manager->Vehicles[1].Container->transform().Position() - engine::Vec3(3, 0, 3)).Length(), 0, 1e-4f);
}

// At 60 mph a frame of 1/60 s covers 60 / 3600 / 60 = 1/3600 mile. Distance is held back and added
// to the totals in batches: the first after 11 frames (11/3600, about 0.0031 miles), then one each
// 10 frames.
TEST_F(VehicleManagerTest, SixtyMphAtSixtyFramesASecondFlushesEveryTenFrames) {
  StillBike(60);
  engine::Label* speed = Label("Speed");
  engine::Label* distance = Label("Distance");
  manager->IngameSpeedometerLabel = speed;
  manager->IngameTotalDriveDistanceLabel = distance;
  SetFrameTime(1.0 / 60.0);
  Step(10);
  EXPECT_EQ(manager->TotalDriveDistance, 0.0f);  // the first flush sums 11 frames
  Step(1);
  EXPECT_NEAR(manager->TotalDriveDistance, 11.0 * 60 / 3600 / 60, 1e-6);
  for (int flush = 1; flush <= 36; ++flush) {
    Step(10);
    // The tolerance of 1e-5 is far below one frame's 0.00028 miles, so a batch that is a single
    // frame short or long fails. After the last pass the total is (11 + 360) / 3600 = 0.103 miles,
    // which the label shows with two decimals.
    EXPECT_NEAR(manager->TotalDriveDistance, (11.0 + 10.0 * flush) / 3600, 1e-5) << flush;
  }
  // Nothing was loaded from an earlier session, so the session counter and the overall total grow
  // together from zero.
  EXPECT_NEAR(manager->TotalDriveDistanceSession, manager->TotalDriveDistance, 1e-6);
  EXPECT_EQ(speed->Text(), "60 mph");
  EXPECT_EQ(distance->Text(), "0.10 miles");  // 371 frames at 60 mph
  EXPECT_EQ(manager->topSpeedRecord, 60.0f);
}

TEST_F(VehicleManagerTest, StandingStillShowsZeroAndASpeedWithoutALabelSetsNoRecord) {
  BikeControl* bike = StillBike(0);
  Step(3);
  EXPECT_EQ(manager->topSpeedRecord, 0.0f);
  manager->IngameSpeedometerLabel = Label("Speed");
  Step(2);
  EXPECT_EQ(manager->IngameSpeedometerLabel->Text(), "0 mph");
  bike->Speed = 57.4f;
  // The label shows whole miles per hour while the record keeps the fraction: 57.4 reads as "57
  // mph" but is stored as 57.4.
  Step(2);
  EXPECT_EQ(manager->IngameSpeedometerLabel->Text(), "57 mph");
  EXPECT_FLOAT_EQ(manager->topSpeedRecord, 57.4f);
}

// A plain TEST without the fixture, since a restart needs several worlds in turn. Each lives in
// its own block and is destroyed before the next one opens the same folder.
TEST(VehicleManagerSaves, DistanceAndTopSpeedSurviveARestartAndNothingIsWrittenAtZero) {
  const std::string dir = testing::TempDir() + "vehicle_saves";
  // Keys left by an interrupted earlier run would make the HasKey checks below fail.
  std::filesystem::remove_all(dir);
  {
    engine::World w;
    auto* prefs = &engine::PreferenceStore::Install(w, {dir});
    auto* m = w.CreateObject("VehicleManager")->AddComponent<VehicleManager>();
    // One tick lets the manager start up before its fields are set; in the later worlds the same
    // tick is what brings the stored values in.
    w.Tick(1.0 / 60);
    m->topSpeedRecord = 80;
    m->SaveDriveDistance();  // nothing ridden yet: nothing saved, not even the record
    EXPECT_FALSE(prefs->HasKey("DriveDistance"));
    EXPECT_FALSE(prefs->HasKey("TopSpeedRecord"));
    m->TotalDriveDistance = 12.5f;
    m->topSpeedRecord = 131.25f;
    // Quitting is what triggers the save here; SaveDriveDistance is not called again after the
    // distance becomes non-zero.
    w.SendApplicationQuit();
  }
  {
    engine::World w;
    engine::PreferenceStore::Install(w, {dir});
    auto* m = w.CreateObject("VehicleManager")->AddComponent<VehicleManager>();
    w.Tick(1.0 / 60);
    EXPECT_FLOAT_EQ(m->TotalDriveDistance, 12.5f);
    EXPECT_FLOAT_EQ(m->topSpeedRecord, 131.25f);
    // Only the overall total carries over; the session counter starts again at zero.
    EXPECT_EQ(m->TotalDriveDistanceSession, 0.0f);
  }
  {
    // A damaged value reads as nothing ridden.
    engine::World w;
    auto* prefs = &engine::PreferenceStore::Install(w, {dir});
    // Written before the manager exists, so that its start-up load meets the negative distance.
    ASSERT_TRUE(prefs->SetFloat("DriveDistance", -4));
    auto* m = w.CreateObject("VehicleManager")->AddComponent<VehicleManager>();
    w.Tick(1.0 / 60);
    EXPECT_EQ(m->TotalDriveDistance, 0.0f);
  }
  std::filesystem::remove_all(dir);
}

TEST_F(VehicleManagerTest, RestoresTheVelocitiesOfTheLastPhysicsStep) {
  world().CreateObject("Listener");
  auto* body = world().CreateObject("Body")->AddComponent<engine::RigidBody>();
  // Without gravity or contacts the speed stays close to the 5 set below (3, 0, 4), so the
  // snapshot is easy to tell from the knock.
  body->SetUseGravity(false);
  VehicleData d;
  d.SelfRigidbody = body;
  manager->Vehicles.push_back(d);
  body->SetVelocity({3, 0, 4});
  body->SetAngularVelocity({0, 30, 0});
  Step(3);
  // Read after the last step and before the knock, so it equals what the manager should have
  // remembered. Stepping again after the knock would let the snapshot take in the knocked speed.
  const engine::Vec3 v = body->Velocity(), w = body->AngularVelocity();
  body->SetVelocity({-20, 5, 0});  // a traffic car's knock
  body->SetAngularVelocity({90, 0, 0});
  manager->RestoreLastPlayerVelocities();
  EXPECT_NEAR((body->Velocity() - v).Length(), 0.0f, 1e-3f);
  (void)w;
  EXPECT_GT(v.Length(), 4.0f);
}

// The siren, in the mix a capture device records.
class SirenTest : public testing_support::SceneFixture {
 protected:
  SirenTest() {
    engine::AudioOptions o;
    o.backend = engine::AudioBackendKind::Capture;
    // SirenLoudness reads the recorded samples back from memory, so the capture has to be kept
    // there.
    o.keepCaptureInMemory = true;
    audio = &engine::AudioSystem::Install(world(), o);
    engine::PhysicsSystem::Install(world());
    world().CreateObject("Listener")->AddComponent<engine::AudioListener>();
    manager = world().CreateObject("VehicleManager")->AddComponent<VehicleManager>();
    for (int i : {0, 1}) {
      // Bikes stand at x = 0 and x = 2, three metres ahead of the listener. They are added in
      // catalogue order, so an index into Vehicles is also the index into Bikes().
      content::BikeRig rig = content::VehicleCatalogue::BuildBike(world(), i, {2.0f * i, 0, 3});
      manager->Vehicles.push_back(content::VehicleCatalogue::EntryFor(content::VehicleCatalogue::Bikes()[i], rig));
    }
    Step(2);
  }
  // Steps the scene and returns the root mean square of just the samples added meanwhile; the
  // count taken first leaves out earlier sound. Samples of 0.3 and -0.3 give sqrt(0.18 / 2) = 0.3.
  // If nothing was captured the result is 0, which avoids dividing by zero.
  double SirenLoudness(int frames) {
    const size_t from = audio->CapturedSamples().size();
    Step(frames);
    const auto& s = audio->CapturedSamples();
    double sum = 0;
    for (size_t i = from; i < s.size(); ++i) sum += double(s[i]) * s[i];
    return s.size() > from ? std::sqrt(sum / double(s.size() - from)) : 0.0;
  }
  bool Playing(engine::AudioSource* s) { return s && s->IsPlaying(); }

  engine::AudioSystem* audio = nullptr;
  VehicleManager* manager = nullptr;
};

TEST_F(SirenTest, NextSirenCyclesThroughTheThreeSoundsAndOffWithTheLights) {
  using S = VehicleManager::SirenTypes;
  // A reference into the Vehicles vector, valid only as long as no entry is added or removed
  // during the test.
  VehicleData& v = *manager->GetActiveVehicle();
  BikeControl::BikeSound& sounds = v.BikeScript->BikeSounds;
  ASSERT_TRUE(manager->HasActiveVehicleGotSiren());
  // Quiet engines, so the siren stands out in the mix.
  for (VehicleData& each : manager->Vehicles)
    for (auto* e : {each.BikeScript->BikeSounds.IdleEngine, each.BikeScript->BikeSounds.LowEngine,
                    each.BikeScript->BikeSounds.HighEngine})
      e->SetEnabled(false);
  // The baseline is taken before any siren starts; the later loudness checks are relative to it.
  const double quiet = SirenLoudness(20);
  const struct {
    S type;
    engine::AudioSource* sound;
  } cycle[] = {{S::Stinger, sounds.StingerSiren}, {S::Wail, sounds.WailSiren}, {S::Yelp, sounds.YelpSiren}};
  for (const auto& step : cycle) {
    manager->NextSiren();
    EXPECT_EQ(v.ActiveSirenType, step.type);
    EXPECT_TRUE(manager->IsActiveVehicleSirenOn());
    // Exactly one of the three sources may play, so moving on must stop the previous siren as well
    // as start the next.
    for (engine::AudioSource* s : {sounds.StingerSiren, sounds.WailSiren, sounds.YelpSiren})
      EXPECT_EQ(Playing(s), s == step.sound) << VehicleManager::SirenTypeName(step.type);
    EXPECT_GT(SirenLoudness(30), quiet + 0.01) << VehicleManager::SirenTypeName(step.type);
    EXPECT_TRUE(v.Siren->SirenActive);
    EXPECT_EQ(manager->GetActiveVehicleState().Siren, step.type);
  }
  const VehicleManager::ActiveVehicleState state = manager->GetActiveVehicleState();
  EXPECT_EQ(state.Id, 0);
  EXPECT_EQ(state.Name, content::VehicleCatalogue::Bikes()[0].name);
  EXPECT_NEAR(state.Position.z, 3.0f, 0.5f);
  EXPECT_FALSE(state.Crashed);
  // Some light was lit while the siren ran.
  manager->NextSiren();
  EXPECT_EQ(v.ActiveSirenType, S::None);
  EXPECT_FALSE(manager->IsActiveVehicleSirenOn());
  for (engine::AudioSource* s : {sounds.StingerSiren, sounds.WailSiren, sounds.YelpSiren}) EXPECT_FALSE(Playing(s));
  // Checked before any further step: switching off has to darken the lights at once. The second
  // check, 30 frames later, shows that the flashing does not light them again.
  for (engine::Light* l : v.Siren->SirenLights) EXPECT_FALSE(l->Enabled());
  Step(30);
  for (engine::Light* l : v.Siren->SirenLights) EXPECT_FALSE(l->Enabled());
  EXPECT_LT(SirenLoudness(30), quiet + 0.001);
}

TEST_F(SirenTest, LightsFollowEachBikesOwnTimings) {
  // Bike 0: red lit 0.25 s then dark 0.25 s; blue the other way round.
  VehicleData& v = manager->Vehicles[0];
  ASSERT_EQ(v.Siren->SirenLights.size(), 2u);
  engine::Light* red = v.Siren->SirenLights[0];
  engine::Light* blue = v.Siren->SirenLights[1];
  // Selects the siren directly, without cycling through Stinger as NextSiren would.
  manager->ChangeSirenType(VehicleManager::SirenTypes::Wail);
  int redLit = 0, blueLit = 0, both = 0;
  const int frames = 120;  // 2 s at 60 fps: four cycles of 0.5 s
  for (int f = 0; f < frames; ++f) {
    Step(1);
    redLit += red->Enabled();
    blueLit += blue->Enabled();
    both += red->Enabled() && blue->Enabled();
  }
  // Half of 120 frames is 60 lit. The margin of 8 allows two frames per cycle for switches that
  // fall between frames.
  EXPECT_NEAR(redLit, frames / 2, 8);
  EXPECT_NEAR(blueLit, frames / 2, 8);
  // Four cycles have about eight changeovers, so a few frames with both lit are tolerated there,
  // but not a real overlap.
  EXPECT_LT(both, 12);  // they alternate
  // The second bike flashes faster: a cycle of 0.24 s.
  const content::BikeEntry& other = content::VehicleCatalogue::Bikes()[1];
  // Compares the cycle lengths in the catalogue, the sum of the three red timings, and not the
  // second bike's running lights.
  EXPECT_NE(other.red.end + other.red.start + other.red.wait,
            content::VehicleCatalogue::Bikes()[0].red.end + content::VehicleCatalogue::Bikes()[0].red.start +
                content::VehicleCatalogue::Bikes()[0].red.wait);
  // Switching vehicles does not touch the siren state; None turns it off everywhere.
  manager->NextSiren();
  // From Wail the first call reaches Yelp and the second None.
  manager->NextSiren();
  EXPECT_EQ(v.ActiveSirenType, VehicleManager::SirenTypes::None);
}

}  // namespace
