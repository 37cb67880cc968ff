// Component: the base of every behaviour attached to a GameObject.
//
// Override the callbacks you need. The engine delivers them in the frame order
// of World (see World.h): Awake once when the object is first active, OnEnable
// and OnDisable as the component or its object switches on and off, Start once
// before the first FixedUpdate/Update, then FixedUpdate per fixed step, Update
// and LateUpdate per frame, OnDestroy last. Inactive objects and disabled
// components get no per-frame callbacks. The order between components within
// a step is not fixed.
#pragma once

#include <string>
#include <vector>

#include "engine/core/Object.h"
#include "engine/core/Routine.h"

namespace engine {

class GameObject;
class Transform;
class World;
struct Time;
// Defined by the physics module; core only passes them along.
class Collider;
struct Collision;

class Component : public Object {
 public:
  Component() = default;
  ~Component() override = default;

  GameObject& gameObject() const { return *gameObject_; }
  Transform& transform() const;
  World& world() const;
  const Time& time() const;

  bool Enabled() const { return enabled_; }
  void SetEnabled(bool enabled);
  // Enabled and on an object that is active in the hierarchy.
  bool IsActiveAndEnabled() const;

  // Routines started here stop when this object is deactivated or destroyed.
  RoutineHandle StartRoutine(Routine routine);
  void StopRoutine(const RoutineHandle& handle);
  void StopAllRoutines();

  // Shorthands for the object's lookups.
  template <class T> T* GetComponent() const;

  // ---- callbacks ----
  virtual void Awake() {}
  virtual void OnEnable() {}
  virtual void Start() {}
  virtual void FixedUpdate() {}
  virtual void Update() {}
  virtual void LateUpdate() {}
  virtual void OnDisable() {}
  virtual void OnDestroy() {}
  virtual void OnTriggerEnter(Collider& other) {}
  virtual void OnTriggerExit(Collider& other) {}
  virtual void OnCollisionEnter(const Collision& collision) {}
  virtual void OnCollisionExit(const Collision& collision) {}
  virtual void OnBecameVisible() {}
  virtual void OnBecameInvisible() {}
  virtual void OnApplicationPause(bool paused) {}
  virtual void OnApplicationQuit() {}
  // The animator's inverse-kinematics pass (after the animation step).
  virtual void OnAnimatorIK(int layerIndex) {}

  // Which per-frame callbacks this component wants; the world skips the others.
  // Defaults to all; a component that only needs, say, LateUpdate can say so.
  // A new phase goes before kPhaseEnd, so "all" takes it in by construction.
  enum Phase : unsigned {
    kFixedUpdate = 1u << 0,
    kUpdate = 1u << 1,
    kLateUpdate = 1u << 2,
    kAnimatorIK = 1u << 3,
    kPhaseEnd,  // one past the last phase bit
    kAllPhases = ((kPhaseEnd - 1) << 1) - 1,
  };
  virtual unsigned Phases() const { return kAllPhases; }

 private:
  friend class GameObject;
  friend class World;
  GameObject* gameObject_ = nullptr;
  bool enabled_ = true;
  bool awoken_ = false;
  bool started_ = false;
  bool registered_ = false;  // in the world's list of running components
  bool destroyed_ = false;   // OnDestroy delivered
  long index_ = -1;          // slot in the world's list
  unsigned phases_ = 0;      // Phases(), read once when registered
  int routineCount_ = 0;     // unfinished routines it owns
};

}  // namespace engine
