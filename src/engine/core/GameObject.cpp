/*
 * Keeps an object's cached active state in step with its own flag and its parent's, and tells the
 * World when it flips. SetActive and OnParentChanged both end in RefreshActiveInHierarchy, which
 * recurses through RefreshChildren. Attach hands a new component to the World. The Component
 * methods forward to the World through the owning object, so most of them may be called only once
 * that owner is set.
 */
#include "engine/core/GameObject.h"

#include "engine/core/World.h"

namespace engine {

GameObject::GameObject(World& world, std::string name) : world_(&world), name_(std::move(name)), transform_(*this) {}

GameObject::~GameObject() = default;

void GameObject::SetLayerRecursively(int layer) {
  layer_ = layer;
  for (Transform* child : transform_.Children()) child->gameObject().SetLayerRecursively(layer);
}

void GameObject::SetActive(bool active) {
  if (activeSelf_ == active) return;
  activeSelf_ = active;
  RefreshActiveInHierarchy();
}

void GameObject::RefreshActiveInHierarchy() {
  const Transform* parent = transform_.Parent();
  const bool now = activeSelf_ && (!parent || parent->gameObject().activeInHierarchy_);
  // An unchanged result ends the walk: switching on a child under an inactive parent notifies
  // nobody.
  if (now == activeInHierarchy_) return;
  activeInHierarchy_ = now;
  // Parents before children on the way up, children before parents on the
  // way down, as scripts expect (a parent's OnDisable still sees its children).
  if (now) {
    world_->OnObjectActivated(*this);
    RefreshChildren();
  } else {
    RefreshChildren();
    world_->OnObjectDeactivated(*this);
  }
}

void GameObject::RefreshChildren() {
  // Weak copies: a callback may reparent or even destroy one of them, and a
  // child that left is no longer ours to switch.
  std::vector<Ref<GameObject>> children;
  children.reserve(transform_.Children().size());
  for (Transform* child : transform_.Children()) children.emplace_back(&child->gameObject());
  for (const Ref<GameObject>& child : children)
    if (GameObject* c = child.Get(); c && c->transform_.Parent() == &transform_) c->RefreshActiveInHierarchy();
}

void GameObject::OnParentChanged() {
  const Transform* parent = transform_.Parent();
  if (parent) {
    world_->RootRemoved(this);
    // Only an object without a scene name takes its parent's; a name once set survives
    // reparenting.
    if (scene_.empty()) scene_ = parent->gameObject().scene_;
  } else {
    world_->RootAdded(this);
  }
  RefreshActiveInHierarchy();
}

void GameObject::Attach(std::unique_ptr<Component> component) {
  Component* c = component.get();
  // The owner must be set before activation, because world() and transform() dereference it and
  // callbacks may use them.
  c->gameObject_ = this;
  components_.push_back(std::move(component));
  world_->ActivateComponent(*c);
}

// ---- Component ----

Transform& Component::transform() const { return gameObject_->transform(); }
World& Component::world() const { return gameObject_->world(); }
const Time& Component::time() const { return gameObject_->world().time(); }

bool Component::IsActiveAndEnabled() const { return enabled_ && gameObject_ && gameObject_->ActiveInHierarchy(); }

void Component::SetEnabled(bool enabled) {
  if (enabled_ == enabled) return;
  enabled_ = enabled;
  // With no owner, an inactive object, no Awake yet or a destroy requested, only the flag changes
  // and no callback runs.
  if (!gameObject_ || !gameObject_->ActiveInHierarchy() || !awoken_ || destroyRequested_) return;
  if (enabled) {
    world().EnableComponent(*this);
  } else if (registered_) {  // OnDisable only after an OnEnable
    world().Unregister(*this);
    OnDisable();
  }
}

RoutineHandle Component::StartRoutine(Routine routine) { return world().StartRoutine(*this, std::move(routine)); }
void Component::StopRoutine(const RoutineHandle& handle) { world().StopRoutine(handle.Id()); }
void Component::StopAllRoutines() { world().StopRoutinesOf(*this); }

bool RoutineHandle::IsRunning() const { return world_ && world_->IsRoutineRunning(id_); }

}  // namespace engine
