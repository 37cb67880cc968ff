// World: owns every scene object, the clock, the routines, the loaded scenes
// and the engine systems, and runs the frame.
//
// Each Tick() is one frame, in this order:
//   1. systems read device input; finished scene loads take effect
//   2. fixed steps, as many as the accumulated game time asks for (the frame
//      time is capped by maximumDeltaTime): every FixedUpdate, the systems'
//      fixed step (physics and its callbacks), then routines waiting for it
//   3. every Update (pending Starts run first)
//   4. routines waiting for the next frame, N frames, seconds, a condition or
//      another routine
//   5. systems' animation step and every OnAnimatorIK
//   6. every LateUpdate
//   7. systems render
//   8. deferred destroys, then systems' end of frame
// Scene builds and instantiations run every Awake of the new tree before any
// Start. Inactive objects get no callbacks.
#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <typeindex>
#include <vector>

#include "engine/core/EngineSystem.h"
#include "engine/core/GameObject.h"
#include "engine/core/Math.h"
#include "engine/core/Routine.h"
#include "engine/core/Time.h"

namespace engine {

// A template ("prefab"): a function that builds an object tree and returns its root.
using Template = std::function<GameObject*(World&)>;
// Builds a scene's objects. Called once, inside a build batch.
using SceneBuilder = std::function<void(World&)>;

// An additive scene load in progress; finishes over frames.
struct SceneLoad {
  std::string name;
  bool isDone = false;
  bool failed = false;  // no scene of that name is registered
  float progress = 0.0f;
};

class World {
 public:
  World();
  ~World();
  World(const World&) = delete;
  World& operator=(const World&) = delete;

  // The world whose frame runs now (the most recently created one otherwise).
  static World* Current();

  // ---- objects ----
  GameObject* CreateObject(std::string name, Transform* parent = nullptr);
  GameObject* Instantiate(const Template& tmpl, Transform* parent = nullptr);
  GameObject* Instantiate(const Template& tmpl, const Vec3& position, const Quat& rotation,
                          Transform* parent = nullptr);
  // Takes effect at the end of the frame (the object and everything below it).
  void Destroy(GameObject* object);
  void Destroy(Component* component);
  // Destroys at once, for shutdown and tests.
  void DestroyImmediate(GameObject* object);

  // The first active object with this name, or a path "Root/Child/Leaf".
  GameObject* Find(std::string_view nameOrPath) const;
  // Any object (active or not) with this name.
  GameObject* FindIncludingInactive(std::string_view name) const;
  template <class T>
  T* FindObjectOfType(bool includeInactive = false) const {
    for (GameObject* root : roots_)
      if (T* t = root->GetComponentInChildren<T>(includeInactive)) return t;
    return nullptr;
  }
  template <class T>
  std::vector<T*> FindObjectsOfType(bool includeInactive = false) const {
    std::vector<T*> out;
    for (GameObject* root : roots_) root->CollectInChildren<T>(out, includeInactive);
    return out;
  }
  const std::vector<GameObject*>& Roots() const { return roots_; }
  size_t ObjectCount() const { return objects_.size(); }

  // Runs `build` as one batch: the Awake of everything it creates waits until
  // it returns. Nested batches join the outer one.
  void Batch(const std::function<void()>& build);

  // ---- scenes ----
  static void RegisterScene(const std::string& name, SceneBuilder builder);
  static bool IsSceneRegistered(const std::string& name);
  // Builds a scene now (the main scene at start-up).
  bool BuildScene(const std::string& name);
  // Starts an additive load; it completes at the start of a later frame.
  std::shared_ptr<SceneLoad> LoadSceneAdditive(const std::string& name);
  bool IsSceneLoaded(const std::string& name) const;
  void UnloadScene(const std::string& name);

  // ---- frame ----
  // Runs one frame with this much real time elapsed since the last.
  void Tick(double realSeconds);
  Time& time() { return time_; }
  const Time& time() const { return time_; }
  void ResetLevelTime() { time_.timeSinceLevelLoad = 0.0; }
  // Asks the program to end after this frame.
  void RequestQuit() { quitRequested_ = true; }
  bool QuitRequested() const { return quitRequested_; }
  void SendApplicationPause(bool paused);
  // Tells every running component that the program ends (before teardown).
  void SendApplicationQuit();

  // ---- routines ----
  RoutineHandle StartRoutine(Component& owner, Routine routine);
  void StopRoutine(uint64_t id);
  void StopRoutinesOf(const Component& owner);
  bool IsRoutineRunning(uint64_t id) const;
  size_t RoutineCount() const;

  // ---- systems ----
  // Every system joins a world through its own static `T::Install(world,
  // options)` and is found with GetSystem<T>() (null when not installed).
  // Install builds on InstallSystem: the system of that type already there,
  // or the one `make` returns, added. Installing twice keeps the first (two
  // renderers would draw every frame twice).
  template <class T, class Make>
  T& InstallSystem(Make&& make) {
    if (T* existing = GetSystem<T>()) return *existing;
    return *AddSystem<T>(make());
  }
  // Adds a system as it is (systems that own a resource made beforehand, such
  // as the window, and tests' stand-ins).
  template <class T>
  T* AddSystem(std::unique_ptr<T> system) {
    T* raw = system.get();
    systemsByType_[std::type_index(typeid(T))] = raw;
    systems_.push_back(std::move(system));
    SortSystems();
    return raw;
  }
  template <class T>
  T* GetSystem() const {
    auto it = systemsByType_.find(std::type_index(typeid(T)));
    return it == systemsByType_.end() ? nullptr : static_cast<T*>(it->second);
  }
  // Registers an existing system under a second type (an interface it implements).
  template <class Interface>
  void AliasSystem(Interface* system) {
    systemsByType_[std::type_index(typeid(Interface))] = system;
  }

  // ---- determinism ----
  // A hash of the world's state: every object (in hierarchy order) with its
  // name, activity and pose, the frame and fixed-step counts and game time,
  // Random::Shared()'s state, and each system's HashState. Two seeded
  // headless runs of the same frames give the same value.
  uint64_t StateHash() const;

  // Counters for benchmarks and tests.
  struct Stats {
    long updatesCalled = 0;
    long fixedUpdatesCalled = 0;
  };
  const Stats& stats() const { return stats_; }

  // Where a frame's time went, for profiling runs. Filled by every Tick while
  // a FrameTiming is handed over with SetFrameTiming (milliseconds of the last
  // frame, wall clock); with none (the default) Tick reads no clock at all.
  struct FrameTiming {
    // Time per engine system and phase, in the systems' order.
    struct SystemTime {
      const EngineSystem* system = nullptr;
      double beginFrame = 0, fixedStep = 0, animate = 0, render = 0, endFrame = 0;
    };
    double beginFrame = 0;        // systems' BeginFrame (input) and due scene loads
    double fixedComponents = 0;   // every FixedUpdate, pending Starts in the steps
    double fixedSystems = 0;      // systems' fixed step (physics and its callbacks)
    double fixedRoutines = 0;     // routines waiting for the fixed step
    double update = 0;            // pending Starts and every Update
    double routines = 0;
    double animation = 0;         // systems' Animate and every OnAnimatorIK
    double lateUpdate = 0;
    double render = 0;            // systems' Render (UI, renderer, audio, window)
    double endOfFrame = 0;        // deferred destroys and systems' EndFrame
    double total = 0;
    int fixedSteps = 0;
    std::vector<SystemTime> systems;
  };
  void SetFrameTiming(FrameTiming* timing) { timing_ = timing; }

 private:
  friend class GameObject;
  friend class Component;
  struct RoutineRecord;

  void OnObjectActivated(GameObject& object);
  void OnObjectDeactivated(GameObject& object);
  void ActivateComponent(Component& c);
  void EnableComponent(Component& c);
  void DeactivateComponent(Component& c);
  void Register(Component& c);
  void Unregister(Component& c);
  void RunPendingStarts();
  void CompactRunning();
  void RunFixedUpdates();
  void RunRoutines(bool fixedPhase);
  void Advance(RoutineRecord& record);
  bool Arm(RoutineRecord& record);
  void Finish(RoutineRecord& record);
  uint64_t StartChild(RoutineRecord& parent, Routine child);
  void FlushDestroys();
  void DestroyNow(GameObject* object);
  void DeliverDestroy(GameObject& object);
  void DeliverDestroyToComponents(GameObject& object);
  void RootAdded(GameObject* object);
  void RootRemoved(GameObject* object);
  void SortSystems();
  void ProcessSceneLoads();

  std::vector<std::unique_ptr<GameObject>> objects_;
  std::vector<GameObject*> roots_;
  std::vector<Component*> running_;  // active and enabled, awoken; null = removed
  size_t runningHoles_ = 0;
  std::vector<Ref<Component>> pendingStart_;
  std::vector<Ref<Component>> pendingAwake_;  // created during a batch
  int batchDepth_ = 0;
  std::vector<Ref<GameObject>> destroyQueue_;
  std::vector<Ref<Component>> componentDestroyQueue_;
  std::vector<std::unique_ptr<RoutineRecord>> routines_;
  uint64_t nextRoutineId_ = 1;
  std::vector<std::unique_ptr<EngineSystem>> systems_;
  std::vector<EngineSystem*> systemOrder_;
  std::map<std::type_index, void*> systemsByType_;
  std::vector<std::shared_ptr<SceneLoad>> pendingLoads_;
  std::vector<std::string> loadedScenes_;
  std::string buildingScene_;
  Time time_;
  double fixedAccumulator_ = 0.0;
  bool quitRequested_ = false;
  Stats stats_;
  FrameTiming* timing_ = nullptr;
};

// The clock of the current world, for game code that is not a component.
const Time& Now();

}  // namespace engine
