/*
 * Owns the objects, systems and routines and drives them through one frame at a time in Tick.
 * Components pass from Awake to registration and OnEnable, then wait for RunPendingStarts before
 * the per-frame passes call them. Those passes walk running_ by index while callbacks switch
 * components on and off, so removal leaves a hole that is closed at the end of the frame. Destroy
 * requests are queued in the same spirit and carried out by FlushDestroys after rendering.
 * Routines live in records sorted by id, which Advance resumes, Arm puts to sleep and RunRoutines
 * wakes.
 */
#include "engine/core/World.h"

#include <algorithm>
#include <chrono>

#include "engine/core/Log.h"
#include "engine/core/Random.h"
#include "engine/core/StateHash.h"

namespace engine {

namespace {
World* g_current = nullptr;

// The function-local static is built on first use, so scenes can be registered from static
// initialisers in other source files whatever their order. The registry is shared by all worlds.
std::map<std::string, SceneBuilder>& SceneRegistry() {
  static std::map<std::string, SceneBuilder> registry;
  return registry;
}

// Makes `world` the current one for the duration of a scope.
struct CurrentScope {
  World* previous;
  explicit CurrentScope(World* w) : previous(g_current) { g_current = w; }
  // Nested scopes unwind to the outer world. When there was none before, the pointer is left as it
  // is.
  ~CurrentScope() { g_current = previous ? previous : g_current; }
};
}  // namespace

// Bookkeeping for one started routine. The handle is cleared as soon as the coroutine frame is
// destroyed, but the record stays in routines_ as finished until RunRoutines sweeps it, so loops
// over the list are not disturbed.
struct World::RoutineRecord {
  uint64_t id = 0;
  Component* owner = nullptr;
  Routine::Handle handle;
  WaitKind kind = WaitKind::None;
  // Measured on the game clock for Seconds and on realtimeSinceStartup for RealSeconds; Arm picks
  // the clock and RunRoutines must compare with the same one.
  double deadline = 0.0;
  long targetFrame = 0;
  // Frame and fixed-step counts at the moment of suspension. RunRoutines asks for a higher count,
  // so a routine cannot be resumed twice in one pass or step.
  long armFrame = 0;
  long armStep = 0;
  std::function<bool()> condition;
  uint64_t waitId = 0;
  uint64_t parentId = 0;  // the routine that awaits this one as its child
  // True while the coroutine is on the call stack. Its frame must not be destroyed then, so
  // stopping it just sets finished and Advance cleans up when resume returns.
  bool running = false;
  bool finished = false;
};

const Time& Now() {
  static const Time none;
  return g_current ? g_current->time() : none;
}

World::World() { g_current = this; }

World::~World() {
  CurrentScope scope(this);
  for (auto& r : routines_) {
    // Destroying a coroutine is only allowed while it is suspended, so one that is still executing
    // is left alone.
    if (r->handle && !r->running) r->handle.destroy();
    r->handle = {};
  }
  routines_.clear();
  // Deliver OnDisable/OnDestroy while the systems still exist, since
  // components unregister from them there.
  std::vector<GameObject*> roots = roots_;
  for (GameObject* root : roots) DeliverDestroy(*root);
  // OnDestroy may have started routines on objects not yet torn down.
  for (auto& r : routines_) {
    if (r->handle && !r->running) r->handle.destroy();
    r->handle = {};
  }
  routines_.clear();
  // DeliverDestroy sent the callbacks but freed nothing; the objects are freed here, still ahead
  // of the systems.
  roots_.clear();
  objects_.clear();
  systemOrder_.clear();
  systemsByType_.clear();
  // Newest first: a system may use those added before it (the renderer the
  // window's context) until it is gone.
  while (!systems_.empty()) systems_.pop_back();
  if (g_current == this) g_current = nullptr;
}

World* World::Current() { return g_current; }

// ---- objects ----------------------------------------------------------------

GameObject* World::CreateObject(std::string name, Transform* parent) {
  auto owned = std::make_unique<GameObject>(*this, std::move(name));
  GameObject* go = owned.get();
  // The object's own slot in objects_. DestroyNow uses it to remove the object without a search
  // and keeps it current when it moves another object into the gap.
  go->worldIndex_ = objects_.size();
  // The tag UnloadScene looks for. It is the name of the scene being built at the moment, if there
  // is one.
  go->scene_ = buildingScene_;
  objects_.push_back(std::move(owned));
  if (parent) {
    go->transform().SetParent(parent, false);
  } else {
    RootAdded(go);
  }
  return go;
}

GameObject* World::Instantiate(const Template& tmpl, Transform* parent) {
  GameObject* root = nullptr;
  // Inside the batch, Awake is held back until the template has finished and the parent is set, so
  // components wake in their final place in the tree.
  Batch([&] {
    root = tmpl(*this);
    if (root && parent) root->transform().SetParent(parent, false);
  });
  return root;
}

GameObject* World::Instantiate(const Template& tmpl, const Vec3& position, const Quat& rotation, Transform* parent) {
  GameObject* root = nullptr;
  Batch([&] {
    root = tmpl(*this);
    if (!root) return;
    if (parent) root->transform().SetParent(parent, false);
    // The parent is attached first because this call takes a world pose and converts it into that
    // parent's space.
    root->transform().SetPositionAndRotation(position, rotation);
  });
  return root;
}

void World::Destroy(GameObject* object) {
  // The flag makes a repeated request harmless. The object itself stays in the tree and keeps
  // being updated until FlushDestroys reaches it at the end of the frame.
  if (!object || object->destroyRequested_) return;
  object->destroyRequested_ = true;
  destroyQueue_.emplace_back(object);
}

void World::Destroy(Component* component) {
  if (!component || component->destroyRequested_) return;
  component->destroyRequested_ = true;
  componentDestroyQueue_.emplace_back(component);
}

void World::DestroyImmediate(GameObject* object) {
  if (object) DestroyNow(object);
}

GameObject* World::Find(std::string_view path) const {
  const size_t slash = path.find('/');
  if (slash != std::string_view::npos) {
    const std::string_view head = path.substr(0, slash);
    // Only roots can match the first part of a path. If the object found below one root is
    // inactive, the search moves on to the next root with that name.
    for (GameObject* root : roots_) {
      if (root->Name() != head || !root->ActiveInHierarchy()) continue;
      if (Transform* t = root->transform().Find(path.substr(slash + 1)))
        if (t->gameObject().ActiveInHierarchy()) return &t->gameObject();
    }
    return nullptr;
  }
  // A plain name matches at any depth. DestroyNow fills gaps with the last object, so with
  // duplicate names the winner is not necessarily the oldest.
  for (const auto& o : objects_)
    if (o->Name() == path && o->ActiveInHierarchy()) return o.get();
  return nullptr;
}

GameObject* World::FindIncludingInactive(std::string_view name) const {
  for (const auto& o : objects_)
    if (o->Name() == name) return o.get();
  return nullptr;
}

void World::RootAdded(GameObject* object) {
  if (object->isRoot_) return;
  object->isRoot_ = true;
  roots_.push_back(object);
}

void World::RootRemoved(GameObject* object) {
  // Every child's creation passes here, so only real roots search; from the
  // back, since the objects spawned and despawned most are the newest.
  if (!object->isRoot_) return;
  object->isRoot_ = false;
  auto it = std::find(roots_.rbegin(), roots_.rend(), object);
  // The base() of a reverse iterator points one element past it, so it is advanced once to make
  // erase hit the object itself.
  if (it != roots_.rend()) roots_.erase(std::next(it).base());
}

void World::Batch(const std::function<void()>& build) {
  ++batchDepth_;
  build();
  // Only the outermost batch goes on to wake components; an inner one leaves its share in
  // pendingAwake_ for it.
  if (--batchDepth_ > 0) return;
  std::vector<Ref<Component>> pending;
  // After the swap, callbacks can run batches of their own without changing the list being walked.
  // The depth is 0 again, so components added by an Awake outside such a batch wake at once.
  pending.swap(pendingAwake_);
  // Every creation step first, so managers have their instances before any
  // component of the batch is enabled or started.
  for (auto& ref : pending) {
    Component* c = ref.Get();
    if (!c || c->awoken_ || c->destroyRequested_ || !c->gameObject().ActiveInHierarchy()) continue;
    c->awoken_ = true;
    c->Awake();
  }
  for (auto& ref : pending) {
    Component* c = ref.Get();
    // All conditions are tested again, because an Awake in the first pass may have disabled,
    // destroyed or already enabled any of these components.
    if (!c || !c->awoken_ || c->registered_ || !c->enabled_ || c->destroyRequested_ ||
        !c->gameObject().ActiveInHierarchy())
      continue;
    EnableComponent(*c);
  }
}

// ---- activation -------------------------------------------------------------

void World::ActivateComponent(Component& c) {
  // Safe to call repeatedly: awoken_ lets Awake run once and registered_ prevents a second
  // OnEnable. A disabled component on an active object still gets Awake, but no OnEnable until it
  // is enabled.
  if (!c.gameObject_->ActiveInHierarchy() || c.destroyRequested_) return;
  if (!c.awoken_) {
    if (batchDepth_ > 0) {
      pendingAwake_.emplace_back(&c);
      return;
    }
    c.awoken_ = true;
    c.Awake();
    // Awake can deactivate or destroy its own object, so the entry test is repeated before
    // enabling.
    if (!c.gameObject_->ActiveInHierarchy() || c.destroyRequested_) return;
  }
  if (c.enabled_ && !c.registered_) EnableComponent(c);
}

void World::EnableComponent(Component& c) {
  // Registered first, so that whatever switches it off again from inside
  // OnEnable (disabling it, deactivating the object) finds it running and
  // sends the matching OnDisable.
  Register(c);
  c.OnEnable();
}

void World::OnObjectActivated(GameObject& object) {
  // Walks by index with a fresh size each time, since Awake or OnEnable may add components. It
  // stops as soon as a callback deactivates the object again.
  for (size_t i = 0; i < object.components_.size(); ++i) {
    ActivateComponent(*object.components_[i]);
    if (!object.ActiveInHierarchy()) return;
  }
}

void World::OnObjectDeactivated(GameObject& object) {
  for (size_t i = 0; i < object.components_.size(); ++i) {
    Component& c = *object.components_[i];
    // Runs even for components that are disabled, as their routines may still be active;
    // DeactivateComponent alone stops no routines.
    StopRoutinesOf(c);
    DeactivateComponent(c);
  }
}

void World::DeactivateComponent(Component& c) {
  if (!c.registered_) return;
  // Unregistered first, so an OnDisable that triggers another deactivation finds registered_ false
  // and is not sent twice.
  Unregister(c);
  c.OnDisable();
}

void World::Register(Component& c) {
  if (c.registered_) return;
  c.registered_ = true;
  // Phases() is asked once per registration and the answer kept, so a changed answer takes effect
  // when the component is next registered.
  c.phases_ = c.Phases();
  c.index_ = static_cast<long>(running_.size());
  running_.push_back(&c);
  // A component switched off and on before its first frame is queued twice; started_ makes
  // RunPendingStarts skip the second entry.
  if (!c.started_) pendingStart_.emplace_back(&c);
}

void World::Unregister(Component& c) {
  if (!c.registered_) return;
  // A hole is left instead of erasing, because a loop may be walking running_ right now and the
  // index_ of later components must stay true.
  running_[static_cast<size_t>(c.index_)] = nullptr;
  ++runningHoles_;
  c.registered_ = false;
  c.index_ = -1;
}

// Closes the holes in place and keeps the order: [A, null, C] becomes [A, C] and C's index_
// changes from 2 to 1. It must not run while a loop is walking running_, so Tick calls it after
// the component passes and the destroys.
void World::CompactRunning() {
  if (runningHoles_ == 0) return;
  size_t out = 0;
  for (Component* c : running_) {
    if (!c) continue;
    c->index_ = static_cast<long>(out);
    running_[out++] = c;
  }
  running_.resize(out);
  runningHoles_ = 0;
}

void World::RunPendingStarts() {
  // Repeats because a Start may enable further components, which then also start before the coming
  // pass. An entry skipped for being switched off is dropped; Register queues it again when it
  // comes back.
  while (!pendingStart_.empty()) {
    std::vector<Ref<Component>> pending;
    pending.swap(pendingStart_);
    for (auto& ref : pending) {
      Component* c = ref.Get();
      // Destroyed before its first frame (created and destroyed at once, or
      // from its own Awake/OnEnable): it never starts.
      if (!c || c->started_ || !c->registered_ || c->destroyRequested_ || c->gameObject_->destroyRequested_)
        continue;
      c->started_ = true;
      c->Start();
    }
  }
}

// ---- destruction ------------------------------------------------------------

void World::DeliverDestroy(GameObject& object) {
  // Sends the callbacks depth first, children before their parent, and frees nothing. A child that
  // was moved elsewhere by an earlier callback fails the parent check and survives.
  object.destroyRequested_ = true;
  // A copy: a child's OnDisable may take itself (or a sibling) out of the tree.
  std::vector<Ref<GameObject>> children;
  children.reserve(object.transform().Children().size());
  for (Transform* child : object.transform().Children()) children.emplace_back(&child->gameObject());
  for (const Ref<GameObject>& child : children)
    if (GameObject* c = child.Get(); c && c->transform().Parent() == &object.transform()) DeliverDestroy(*c);
  DeliverDestroyToComponents(object);
}

void World::DeliverDestroyToComponents(GameObject& object) {
  object.destroyRequested_ = true;
  for (size_t i = 0; i < object.components_.size(); ++i) {
    Component& c = *object.components_[i];
    StopRoutinesOf(c);
    DeactivateComponent(c);
    // A component that never woke gets no OnDestroy. The destroyed_ flag lets DestroyNow pass over
    // the same object twice and still deliver it once.
    if (c.awoken_ && !c.destroyed_) {
      c.destroyed_ = true;
      c.OnDestroy();
    }
  }
}

void World::DestroyNow(GameObject* object) {
  DeliverDestroy(*object);
  // Unhook from the tree, then delete the subtree children first.
  if (Transform* parent = object->transform().Parent()) {
    auto& siblings = parent->children_;
    siblings.erase(std::remove(siblings.begin(), siblings.end(), &object->transform()), siblings.end());
    // Unlinked by hand: SetParent would recompute a pose nobody needs and report a parent change
    // for a dying object.
    object->transform().parent_ = nullptr;
  } else {
    RootRemoved(object);
  }
  // The list holds parents ahead of their descendants, so walking it backwards deletes children
  // first.
  std::vector<GameObject*> subtree;
  std::vector<GameObject*> stack{object};
  while (!stack.empty()) {
    GameObject* o = stack.back();
    stack.pop_back();
    subtree.push_back(o);
    for (Transform* child : o->transform().Children()) stack.push_back(&child->gameObject());
  }
  // Callbacks above may have moved objects into the dying tree; none may be
  // freed while still running or owning routines.
  for (GameObject* o : subtree) DeliverDestroyToComponents(*o);
  for (auto it = subtree.rbegin(); it != subtree.rend(); ++it) {
    GameObject* o = *it;
    const size_t index = o->worldIndex_;
    std::unique_ptr<GameObject> owned = std::move(objects_[index]);
    // Swap with the last to avoid shifting: removing slot 1 of [A, B, C, D] moves D there and sets
    // its worldIndex_ to 1. If the object is itself the last, the swap must be skipped, since its
    // slot is already empty and the index would be written through null.
    if (index + 1 != objects_.size()) {
      objects_[index] = std::move(objects_.back());
      objects_[index]->worldIndex_ = index;
    }
    objects_.pop_back();
    // Freed only after objects_ is consistent again, so whatever runs during destruction sees a
    // list without gaps.
    owned.reset();
  }
}

void World::FlushDestroys() {
  // OnDisable and OnDestroy may queue more destroys, so both queues are drained until nothing is
  // left, all within this frame. Each round swaps a queue out before walking it.
  while (!componentDestroyQueue_.empty() || !destroyQueue_.empty()) {
    std::vector<Ref<Component>> components;
    components.swap(componentDestroyQueue_);
    for (auto& ref : components) {
      Component* c = ref.Get();
      if (!c) continue;
      StopRoutinesOf(*c);
      DeactivateComponent(*c);
      if (c->awoken_ && !c->destroyed_) {
        c->destroyed_ = true;
        c->OnDestroy();
      }
      auto& list = c->gameObject_->components_;
      // Looked up after the callbacks, which may have changed the component list. Erasing the
      // entry frees the component.
      auto it = std::find_if(list.begin(), list.end(), [c](const auto& p) { return p.get() == c; });
      if (it != list.end()) list.erase(it);
    }
    std::vector<Ref<GameObject>> objects;
    objects.swap(destroyQueue_);
    for (auto& ref : objects)
      if (GameObject* o = ref.Get()) DestroyNow(o);
  }
}

// ---- scenes -------------------------------------------------------------------

void World::RegisterScene(const std::string& name, SceneBuilder builder) { SceneRegistry()[name] = std::move(builder); }

bool World::IsSceneRegistered(const std::string& name) { return SceneRegistry().count(name) != 0; }

bool World::BuildScene(const std::string& name) {
  auto it = SceneRegistry().find(name);
  if (it == SceneRegistry().end()) {
    Log::Error("no scene named \"" + name + "\"");
    return false;
  }
  CurrentScope scope(this);
  // Saved and restored so that a builder which builds another scene goes on tagging its own
  // objects correctly afterwards.
  const std::string previous = buildingScene_;
  buildingScene_ = name;
  SceneBuilder builder = it->second;  // a copy: the builder may register scenes
  // The name is still set while the batch wakes components, so objects created in their Awake or
  // OnEnable are tagged with this scene too.
  Batch([&] { builder(*this); });
  buildingScene_ = previous;
  // Building a scene twice adds a second set of objects but no second entry in the list.
  if (!IsSceneLoaded(name)) loadedScenes_.push_back(name);
  return true;
}

std::shared_ptr<SceneLoad> World::LoadSceneAdditive(const std::string& name) {
  auto op = std::make_shared<SceneLoad>();
  op->name = name;
  // An unknown name still returns an operation, already done and marked failed, so a caller
  // polling isDone does not wait forever.
  if (!IsSceneRegistered(name)) {
    Log::Error("cannot load scene \"" + name + "\": no such scene");
    op->isDone = true;
    op->failed = true;
    return op;
  }
  pendingLoads_.push_back(op);
  return op;
}

void World::ProcessSceneLoads() {
  // Loads requested in earlier frames finish now, so a load never completes
  // in the frame that asked for it.
  std::vector<std::shared_ptr<SceneLoad>> ready;
  ready.swap(pendingLoads_);
  for (auto& op : ready) {
    // Each load takes two passes. One requested in Update of frame 10 goes from 0 to 0.9 in frame
    // 11 and is built in frame 12. A request made during BeginFrame has its first pass in that
    // same frame, which is why one pass would not be enough.
    if (op->progress == 0.0f) {
      op->progress = 0.9f;
      pendingLoads_.push_back(op);
      continue;
    }
    BuildScene(op->name);
    op->progress = 1.0f;
    op->isDone = true;
  }
}

bool World::IsSceneLoaded(const std::string& name) const {
  return std::find(loadedScenes_.begin(), loadedScenes_.end(), name) != loadedScenes_.end();
}

void World::UnloadScene(const std::string& name) {
  // Only roots carry the decision: their whole subtree goes with them, while an object of this
  // scene parented under another scene's root stays. The name leaves the list at once, the objects
  // at the end of the frame.
  std::vector<GameObject*> roots = roots_;
  for (GameObject* root : roots)
    if (root->SceneName() == name) Destroy(root);
  loadedScenes_.erase(std::remove(loadedScenes_.begin(), loadedScenes_.end(), name), loadedScenes_.end());
}

// ---- routines -----------------------------------------------------------------

RoutineHandle World::StartRoutine(Component& owner, Routine routine) {
  // Refusal returns an empty handle, and the Routine parameter destroys the coroutine that was
  // never started. Otherwise the routine runs to its first wait before this returns, and an
  // exception thrown up to there reaches the caller.
  if (!routine.Valid()) return {};
  if (!owner.gameObject().ActiveInHierarchy() || owner.destroyRequested_ || owner.destroyed_ ||
      owner.gameObject().destroyRequested_) {
    Log::Warning("routine not started: object \"" + owner.gameObject().Name() + "\" is inactive or destroyed");
    return {};
  }
  auto record = std::make_unique<RoutineRecord>();
  record->id = nextRoutineId_++;
  record->owner = &owner;
  record->handle = routine.Release();
  RoutineRecord* raw = record.get();
  routines_.push_back(std::move(record));
  ++owner.routineCount_;
  // The id is copied before the routine runs, so the return value does not depend on the record
  // afterwards.
  const uint64_t id = raw->id;
  Advance(*raw);
  return RoutineHandle(this, id);
}

void World::Finish(RoutineRecord& r) {
  // Counts the routine out exactly once, whether it ended or was stopped. StopRoutinesOf relies on
  // routineCount_ to return early for owners without routines.
  if (r.finished) return;
  r.finished = true;
  if (r.owner) --r.owner->routineCount_;
}

// Resumes the routine until it really has to wait. If it awaits a child that returns without
// waiting, Arm reports true and the parent is resumed again in the same call.
void World::Advance(RoutineRecord& r) {
  CurrentScope scope(this);
  for (;;) {
    r.running = true;
    r.handle.resume();
    r.running = false;
    auto& promise = r.handle.promise();
    // A child the routine asked for but will never start (it was stopped).
    if (promise.wait.kind == WaitKind::Child && (r.finished || promise.error) && promise.wait.child) {
      promise.wait.child.destroy();
      promise.wait.child = {};
    }
    if (promise.error) {
      // The exception is held inside the coroutine frame, so it is copied out before the frame is
      // destroyed and thrown on once the record is closed.
      std::exception_ptr error = promise.error;
      promise.error = nullptr;
      r.handle.destroy();
      r.handle = {};
      Finish(r);
      std::rethrow_exception(error);
    }
    // The second case is a routine that was stopped from inside its own step; its frame can be
    // destroyed now that it is suspended.
    if (r.handle.done() || r.finished) {
      r.handle.destroy();
      r.handle = {};
      Finish(r);
      return;
    }
    // A child that ended without waiting is part of this step.
    if (!Arm(r)) return;
  }
}

bool World::Arm(RoutineRecord& r) {
  // The request is moved out because a child started below may stop this routine and destroy the
  // frame that holds it. Resetting it keeps an old request from being read again.
  WaitRequest wait = std::move(r.handle.promise().wait);
  r.handle.promise().wait = {};
  r.kind = wait.kind;
  r.armFrame = time_.frameCount;
  r.armStep = time_.fixedStepCount;
  r.condition = std::move(wait.condition);
  switch (wait.kind) {
    case WaitKind::Seconds: r.deadline = time_.time + wait.seconds; break;
    // This clock is not capped by maximumDeltaTime, so a long hitch counts in full towards the
    // wait.
    case WaitKind::RealSeconds: r.deadline = time_.realtimeSinceStartup + wait.seconds; break;
    // At least one frame: WaitFrames(0) and WaitFrames(1) armed in frame 10 both resume in frame
    // 11.
    case WaitKind::Frames: r.targetFrame = time_.frameCount + std::max(1L, wait.frames); break;
    case WaitKind::Routine: r.waitId = wait.routineId; break;
    case WaitKind::Child: {
      // From here on a child is waited for like any other routine, by id. The temporary Routine
      // owns the coroutine until StartChild takes it over, so a refused child is destroyed; the id
      // is then 0 and the parent carries on at once.
      r.kind = WaitKind::Routine;
      Routine child{std::coroutine_handle<Routine::promise_type>::from_address(wait.child.address())};
      r.waitId = StartChild(r, std::move(child));
      // The child may have stopped its parent (then the handle is gone).
      if (!r.finished && r.handle && !IsRoutineRunning(r.waitId)) return true;
      break;
    }
    // The coroutine suspended without filling in a request, for example on std::suspend_always; it
    // is resumed next frame.
    case WaitKind::None: r.kind = WaitKind::NextFrame; break;
    default: break;
  }
  return false;
}

uint64_t World::StartChild(RoutineRecord& parent, Routine child) {
  // Like StartRoutine, but the child is linked to its parent before its
  // first step, so stopping the parent from inside the child stops both.
  Component& owner = *parent.owner;
  if (!child.Valid() || !owner.gameObject().ActiveInHierarchy() || owner.destroyRequested_ ||
      owner.gameObject().destroyRequested_)
    return 0;
  auto record = std::make_unique<RoutineRecord>();
  record->id = nextRoutineId_++;
  record->owner = &owner;
  record->parentId = parent.id;
  record->handle = child.Release();
  RoutineRecord* raw = record.get();
  routines_.push_back(std::move(record));
  ++owner.routineCount_;
  const uint64_t id = raw->id;
  Advance(*raw);
  return id;
}

namespace {
constexpr double kWaitTolerance = 1e-6;
}  // namespace

void World::RunRoutines(bool fixedPhase) {
  // Routines started during this pass lie beyond the count and are left for later; they have
  // already run up to their first wait. Nothing is erased until the end, so the indices stay
  // valid.
  const size_t count = routines_.size();
  for (size_t i = 0; i < count; ++i) {
    RoutineRecord* r = routines_[i].get();
    if (r->finished || r->running || !r->handle) continue;
    bool ready = false;
    if (fixedPhase) {
      // A routine that starts waiting after step 5 resumes after step 6, even when both fall in
      // one frame.
      ready = r->kind == WaitKind::FixedStep && time_.fixedStepCount > r->armStep;
    } else if (r->kind != WaitKind::FixedStep && time_.frameCount > r->armFrame) {
      switch (r->kind) {
        case WaitKind::NextFrame: ready = true; break;
        case WaitKind::Frames: ready = time_.frameCount >= r->targetFrame; break;
        // A microsecond's tolerance: frame times such as 1/60 s do not add up
        // exactly, and a wait of 30 of them must not take 31.
        case WaitKind::Seconds: ready = time_.time + kWaitTolerance >= r->deadline; break;
        case WaitKind::RealSeconds: ready = time_.realtimeSinceStartup + kWaitTolerance >= r->deadline; break;
        case WaitKind::Until: ready = !r->condition || r->condition(); break;
        case WaitKind::While: ready = !r->condition || !r->condition(); break;
        // A child has a higher id than its parent and so comes later in the list: when it ends in
        // this pass, the parent was already checked and resumes next frame. Waiting on an older
        // routine can resume in the same pass.
        case WaitKind::Routine: ready = !IsRoutineRunning(r->waitId); break;
        default: ready = true; break;
      }
    }
    if (ready) Advance(*r);
  }
  // Removal keeps the order of the remaining records, which the binary search in IsRoutineRunning
  // depends on.
  std::erase_if(routines_, [](const std::unique_ptr<RoutineRecord>& r) { return r->finished && !r->running; });
}

void World::StopRoutine(uint64_t id) {
  if (id == 0) return;
  // Works through the chain of awaited children: if 1 awaits 2 and 2 awaits 3, stopping 1 queues
  // 2, which queues 3. A routine awaited through a RoutineHandle has no parentId link and keeps
  // running.
  std::vector<uint64_t> stopping{id};
  while (!stopping.empty()) {
    const uint64_t current = stopping.back();
    stopping.pop_back();
    for (auto& r : routines_) {
      if (r->finished) continue;
      if (r->parentId == current) {
        stopping.push_back(r->id);  // a child it awaits stops with it
        continue;
      }
      if (r->id != current) continue;
      Finish(*r);
      if (!r->running && r->handle) {
        r->handle.destroy();
        r->handle = {};
      }
    }
  }
}

void World::StopRoutinesOf(const Component& owner) {
  if (owner.routineCount_ == 0) return;
  // No search for children is needed, since StartChild gives a child the same owner as its parent.
  for (auto& r : routines_) {
    if (r->owner != &owner || r->finished) continue;
    Finish(*r);
    if (!r->running && r->handle) {
      r->handle.destroy();
      r->handle = {};
    }
  }
}

bool World::IsRoutineRunning(uint64_t id) const {
  // Records are appended with rising ids and erased in place, so the list
  // stays sorted by id: routines waiting on others check in log time.
  auto it = std::lower_bound(routines_.begin(), routines_.end(), id,
                             [](const std::unique_ptr<RoutineRecord>& r, uint64_t v) { return r->id < v; });
  return it != routines_.end() && (*it)->id == id && !(*it)->finished;
}

size_t World::RoutineCount() const {
  size_t n = 0;
  // Finished records that are waiting to be swept are not counted.
  for (const auto& r : routines_) n += r->finished ? 0 : 1;
  return n;
}

// ---- the frame ----------------------------------------------------------------

void World::SortSystems() {
  systemOrder_.clear();
  for (auto& s : systems_) systemOrder_.push_back(s.get());
  // The sort is stable, so systems with an equal Order() run in the order they were added.
  std::stable_sort(systemOrder_.begin(), systemOrder_.end(),
                   [](const EngineSystem* a, const EngineSystem* b) { return a->Order() < b->Order(); });
}

void World::RunFixedUpdates() {
  // The count is fixed before the loop, so components registered by a callback wait for the next
  // pass. Those switched off meanwhile show up as null. The other component passes work the same
  // way.
  const size_t count = running_.size();
  for (size_t i = 0; i < count; ++i) {
    Component* c = running_[i];
    if (c && c->started_ && (c->phases_ & Component::kFixedUpdate)) {
      c->FixedUpdate();
      ++stats_.fixedUpdatesCalled;
    }
  }
}

void World::SendApplicationPause(bool paused) {
  CurrentScope scope(this);
  const size_t count = running_.size();
  for (size_t i = 0; i < count; ++i)
    if (Component* c = running_[i]) c->OnApplicationPause(paused);
}

void World::SendApplicationQuit() {
  CurrentScope scope(this);
  const size_t count = running_.size();
  for (size_t i = 0; i < count; ++i)
    if (Component* c = running_[i]) c->OnApplicationQuit();
}

namespace {
// Reads the clock only for a profiling run (a FrameTiming handed over).
class PhaseClock {
 public:
  explicit PhaseClock(bool on) : on_(on) {
    if (on_) last_ = start_ = std::chrono::steady_clock::now();
  }
  bool on() const { return on_; }
  // Milliseconds since the previous lap (or the start).
  double Lap() {
    // Each call ends one interval and begins the next, so the order of the calls in Tick decides
    // which phase gets the time.
    if (!on_) return 0.0;
    const auto now = std::chrono::steady_clock::now();
    const double ms = std::chrono::duration<double, std::milli>(now - last_).count();
    last_ = now;
    return ms;
  }
  double Total() const {
    return on_ ? std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start_).count() : 0.0;
  }

 private:
  bool on_;
  std::chrono::steady_clock::time_point start_, last_;
};
}  // namespace

void World::Tick(double realSeconds) {
  CurrentScope scope(this);
  FrameTiming* const timing = timing_;
  PhaseClock clock(timing != nullptr);
  if (timing) {
    // The vector is taken out before the reset and put back, so its memory is reused from frame to
    // frame.
    std::vector<FrameTiming::SystemTime> systems = std::move(timing->systems);
    *timing = FrameTiming{};
    systems.resize(systemOrder_.size());
    for (size_t i = 0; i < systems.size(); ++i) systems[i] = {systemOrder_[i]};
    timing->systems = std::move(systems);
  }
  // Runs one phase of every system, timing each one when profiling.
  auto eachSystem = [&](double FrameTiming::SystemTime::*slot, auto&& call) {
    for (size_t i = 0; i < systemOrder_.size(); ++i) {
      call(*systemOrder_[i]);
      if (timing && i < timing->systems.size()) timing->systems[i].*slot += clock.Lap();
    }
  };
  if (realSeconds < 0) realSeconds = 0;
  time_.realtimeSinceStartup += realSeconds;
  // With the default cap of 1/3 s, a 2 s hitch adds 2 to realtimeSinceStartup but about 0.333 to
  // unscaledTime, and at a time scale of 0.5 about 0.167 to game time. The cap also limits how
  // many fixed steps one frame has to catch up on.
  const float unscaled = static_cast<float>(std::min<double>(realSeconds, time_.maximumDeltaTime));
  time_.unscaledDeltaTime = unscaled;
  time_.unscaledTime += unscaled;
  time_.deltaTime = unscaled * std::max(0.0f, time_.timeScale);
  time_.time += time_.deltaTime;
  time_.timeSinceLevelLoad += time_.deltaTime;
  ++time_.frameCount;

  // 1. input, and scene loads that are due
  eachSystem(&FrameTiming::SystemTime::beginFrame, [&](EngineSystem& s) { s.BeginFrame(*this); });
  ProcessSceneLoads();
  if (timing) timing->beginFrame = clock.Lap();

  // 2. fixed steps
  fixedAccumulator_ += time_.deltaTime;
  const float frameDelta = time_.deltaTime;
  // The tolerance absorbs float rounding when the frame time equals the step;
  // relative for tiny steps (slow motion scales the step), or the loop would
  // run ahead of game time.
  while (time_.fixedDeltaTime > 0.0f &&
         fixedAccumulator_ + std::min(1e-6, 1e-3 * time_.fixedDeltaTime) >= time_.fixedDeltaTime) {
    // Kept in a local because a callback may change fixedDeltaTime during the step. With steps of
    // 0.02, a frame of 0.05 takes two and carries 0.01 over to the next frame.
    const float step = time_.fixedDeltaTime;
    fixedAccumulator_ -= step;
    time_.fixedTime += step;
    ++time_.fixedStepCount;
    time_.inFixedTimeStep = true;
    time_.deltaTime = step;
    // Placed inside the step so that a component gets its Start before its first FixedUpdate.
    RunPendingStarts();
    RunFixedUpdates();
    if (timing) {
      timing->fixedComponents += clock.Lap();
      ++timing->fixedSteps;
    }
    eachSystem(&FrameTiming::SystemTime::fixedStep, [&](EngineSystem& s) { s.FixedStep(*this, step); });
    RunRoutines(true);
    if (timing) timing->fixedRoutines += clock.Lap();
    time_.inFixedTimeStep = false;
    // Update and everything after it must see the frame's delta again, not the step's.
    time_.deltaTime = frameDelta;
  }
  // A step taken thanks to the tolerance can leave a tiny negative rest, which is dropped here.
  if (fixedAccumulator_ < 0.0) fixedAccumulator_ = 0.0;

  // 3. Update
  RunPendingStarts();
  {
    const size_t count = running_.size();
    for (size_t i = 0; i < count; ++i) {
      Component* c = running_[i];
      if (c && c->started_ && (c->phases_ & Component::kUpdate)) {
        c->Update();
        ++stats_.updatesCalled;
      }
    }
  }
  if (timing) timing->update = clock.Lap();

  // 4. routines
  RunRoutines(false);
  if (timing) timing->routines = clock.Lap();

  // 5. animation and IK
  eachSystem(&FrameTiming::SystemTime::animate, [&](EngineSystem& s) { s.Animate(*this); });
  {
    const size_t count = running_.size();
    for (size_t i = 0; i < count; ++i) {
      Component* c = running_[i];
      if (c && c->started_ && (c->phases_ & Component::kAnimatorIK)) c->OnAnimatorIK(0);
    }
  }
  if (timing) timing->animation = clock.Lap();

  // 6. LateUpdate
  {
    const size_t count = running_.size();
    for (size_t i = 0; i < count; ++i) {
      Component* c = running_[i];
      if (c && c->started_ && (c->phases_ & Component::kLateUpdate)) c->LateUpdate();
    }
  }
  if (timing) timing->lateUpdate = clock.Lap();

  // 7. render
  eachSystem(&FrameTiming::SystemTime::render, [&](EngineSystem& s) { s.Render(*this); });

  // 8. end of frame
  FlushDestroys();
  CompactRunning();
  // Read before the EndFrame calls, because eachSystem laps the same clock for each system.
  const double destroys = clock.Lap();
  eachSystem(&FrameTiming::SystemTime::endFrame, [&](EngineSystem& s) { s.EndFrame(*this); });
  if (timing) {
    double endFrame = destroys;
    for (const auto& t : timing->systems) {
      // The phase totals above missed the time spent inside systems, since eachSystem had already
      // lapped it; it is added back here.
      timing->render += t.render;
      timing->fixedSystems += t.fixedStep;
      timing->animation += t.animate;
      timing->beginFrame += t.beginFrame;
      endFrame += t.endFrame;
    }
    timing->endOfFrame = endFrame;
    timing->total = clock.Total();
  }
}

// ---- determinism ------------------------------------------------------------

namespace {
void HashObject(const GameObject& object, StateHasher& h) {
  h.Add(std::string_view(object.Name()));
  h.Add(object.ActiveSelf());
  const Transform& t = object.transform();
  h.Add(t.LocalPosition());
  h.Add(t.LocalRotation());
  h.Add(t.LocalScale());
  // The child count keeps different trees apart: A with child B beside a root C, and A with
  // children B and C, would otherwise feed the same run of names.
  h.Add(static_cast<uint64_t>(t.Children().size()));
  for (const Transform* child : t.Children()) HashObject(child->gameObject(), h);
}
}  // namespace

uint64_t World::StateHash() const {
  StateHasher h;
  h.Add(static_cast<int64_t>(time_.frameCount));
  h.Add(static_cast<int64_t>(time_.fixedStepCount));
  h.Add(time_.time);
  h.Add(static_cast<uint64_t>(roots_.size()));
  // The order of roots and siblings is part of the result, so equal objects created in another
  // order hash differently.
  for (const GameObject* root : roots_) HashObject(*root, h);
  const Random& random = Random::Shared();
  // Reads the generator's state without drawing a number, so taking a hash does not change the
  // rest of the run.
  for (int i = 0; i < Random::kStateWords; ++i) h.Add(random.State()[i]);
  for (const EngineSystem* s : systemOrder_) s->HashState(*this, h);
  return h.Value();
}

}  // namespace engine
