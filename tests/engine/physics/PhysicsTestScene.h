// Shared set-up for the physics tests: a fixture with a physics system, a
// ground slab, boxes, an event recorder and a four-wheel test car.
#pragma once

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "engine/core/GameObject.h"
#include "engine/core/World.h"
#include "engine/physics/BoxCollider.h"
#include "engine/physics/Collision.h"
#include "engine/physics/MeshCollider.h"
#include "engine/physics/PhysicsSystem.h"
#include "engine/physics/RigidBody.h"
#include "engine/physics/SphereCollider.h"
#include "engine/physics/WheelCollider.h"
#include "support/SceneFixture.h"

namespace physics_test {

using namespace engine;

// Counts the events a component receives.
class Recorder : public Component {
 public:
  int triggerEnters = 0, triggerExits = 0, collisionEnters = 0, collisionExits = 0;
  std::vector<Collision> enters;
  std::vector<std::string> triggerOthers;
  void OnTriggerEnter(Collider& other) override {
    ++triggerEnters;
    triggerOthers.push_back(other.gameObject().Name());
  }
  void OnTriggerExit(Collider&) override { ++triggerExits; }
  void OnCollisionEnter(const Collision& c) override {
    ++collisionEnters;
    enters.push_back(c);
  }
  void OnCollisionExit(const Collision&) override { ++collisionExits; }
};

// A two-wheeler: one body, roll frozen, a wheel ahead and one behind on the
// centre line. The tests' bikes differ only in these numbers.
struct TwoWheelerSpec {
  const char* name;
  float mass;
  Vec3 box;  // the collider, centred at boxCenter
  Vec3 boxCenter;
  Vec3 centerOfMass;
  float wheelZ;  // the front wheel at +wheelZ, the back one at -wheelZ
  const char* frontName;
  const char* backName;
  float radius, spring, damper, wheelMass;
  // Replaces the wheels' default friction curves when set.
  std::function<void(WheelCollider&)> tyres;
};

struct TwoWheeler {
  GameObject* root = nullptr;
  RigidBody* body = nullptr;
  WheelCollider* front = nullptr;
  WheelCollider* back = nullptr;
};

inline TwoWheeler MakeTwoWheeler(World& w, const Vec3& pos, const TwoWheelerSpec& spec) {
  TwoWheeler b;
  b.root = w.CreateObject(spec.name);
  b.root->transform().SetPosition(pos);
  b.root->AddComponent<BoxCollider>(spec.box)->SetCenter(spec.boxCenter);
  b.body = b.root->AddComponent<RigidBody>();
  b.body->SetMass(spec.mass);
  b.body->SetConstraints(kFreezeRotationZ);
  b.body->SetCenterOfMass(spec.centerOfMass);
  b.body->SetAngularDrag(10);
  auto wheel = [&](const char* name, float z) {
    GameObject* o = w.CreateObject(name, &b.root->transform());
    o->transform().SetLocalPosition({0, 0, z});
    auto* wc = o->AddComponent<WheelCollider>();
    wc->SetRadius(spec.radius);
    wc->SetSuspensionDistance(0.2f);
    wc->SetSpring(spec.spring);
    wc->SetDamper(spec.damper);
    wc->SetMass(spec.wheelMass);
    if (spec.tyres) spec.tyres(*wc);
    return wc;
  };
  b.front = wheel(spec.frontName, spec.wheelZ);
  b.back = wheel(spec.backName, -spec.wheelZ);
  return b;
}

class PhysicsFixture : public testing_support::SceneFixture {
 protected:
  PhysicsFixture() {
    physics = &PhysicsSystem::Install(world());
    world().time().fixedDeltaTime = 0.02f;
    SetFrameTime(0.02);
  }

  GameObject* Ground(float size = 400.0f) {
    GameObject* g = world().CreateObject("Ground");
    g->transform().SetPosition({0, -0.5f, 0});
    g->AddComponent<BoxCollider>(Vec3{size, 1, size});
    return g;
  }

  // The same ground as triangles, as the city's roads are.
  GameObject* MeshGround(float size = 400.0f) {
    GameObject* g = world().CreateObject("Ground");
    const float h = size / 2;
    g->AddComponent<MeshCollider>(std::vector<Vec3>{{-h, 0, -h}, {h, 0, -h}, {h, 0, h}, {-h, 0, h}},
                                  std::vector<int>{0, 2, 1, 0, 3, 2});
    return g;
  }

  GameObject* Box(const std::string& name, const Vec3& pos, const Vec3& size = {1, 1, 1}, float mass = 1.0f,
                  int layer = 0) {
    GameObject* o = world().CreateObject(name);
    o->SetLayer(layer);
    o->transform().SetPosition(pos);
    o->AddComponent<BoxCollider>(size);
    auto* rb = o->AddComponent<RigidBody>();
    rb->SetMass(mass);
    return o;
  }

  struct Car {
    GameObject* root = nullptr;
    RigidBody* body = nullptr;
    std::vector<WheelCollider*> wheels;  // front left, front right, rear left, rear right
  };

  // A 1200 kg car standing on the ground, nose along +Z.
  Car MakeCar(const Vec3& pos) {
    Car car;
    car.root = world().CreateObject("Car");
    car.root->transform().SetPosition(pos);
    auto* shape = car.root->AddComponent<BoxCollider>(Vec3{1.8f, 0.6f, 4.0f});
    shape->SetCenter({0, 0.3f, 0});
    car.body = car.root->AddComponent<RigidBody>();
    car.body->SetMass(1200);
    car.body->SetCenterOfMass({0, 0.1f, 0});
    const Vec3 offsets[4] = {{-0.8f, 0, 1.4f}, {0.8f, 0, 1.4f}, {-0.8f, 0, -1.4f}, {0.8f, 0, -1.4f}};
    for (int i = 0; i < 4; ++i) {
      GameObject* w = world().CreateObject("Wheel" + std::to_string(i), &car.root->transform());
      w->transform().SetLocalPosition(offsets[i]);
      auto* wc = w->AddComponent<WheelCollider>();
      wc->SetRadius(0.35f);
      wc->SetSuspensionDistance(0.25f);
      wc->SetSpring(35000);
      wc->SetDamper(4500);
      wc->SetMass(20);
      car.wheels.push_back(wc);
    }
    return car;
  }

  static float Flat(const Vec3& v) { return std::sqrt(v.x * v.x + v.z * v.z); }

  PhysicsSystem* physics = nullptr;
};

}  // namespace physics_test
