/*
 * Rebind records the local pose of the whole transform tree, and Evaluate rebuilds the driven
 * bones from that record each frame: pose weights move towards their rules' values, offsets are
 * gathered per bone and written, then listeners set goals and the limbs are solved. Poses and
 * goals refer to bones by index into binds_, so a rebuilt list needs them resolved again. Binding
 * happens on Awake or on the first call that needs it, and after that only through Rebind.
 * OnEnable and OnDisable decide whether the animation system calls Evaluate.
 */
#include "engine/anim/Animator.h"

#include <algorithm>
#include <cmath>

#include "engine/anim/AnimationSystem.h"
#include "engine/anim/TwoBoneIK.h"
#include "engine/core/GameObject.h"
#include "engine/core/Log.h"
#include "engine/core/Transform.h"
#include "engine/core/World.h"

namespace engine {

namespace {
// Depth first with the parent ahead of its children, so the animator's own object is entry 0 of
// the bind list.
void CollectTransforms(Transform& t, std::vector<Transform*>& out) {
  out.push_back(&t);
  for (int i = 0; i < t.ChildCount(); ++i) CollectTransforms(*t.GetChild(i), out);
}
}  // namespace

Animator::~Animator() {
  // The system holds a plain pointer to this animator, which must not outlive it.
  if (system_) system_->Unregister(*this);
}

// ---- parameters ----

Animator::Parameter* Animator::FindParameter(std::string_view name) {
  for (Parameter& p : params_)
    if (p.name == name) return &p;
  return nullptr;
}
const Animator::Parameter* Animator::FindParameter(std::string_view name) const {
  for (const Parameter& p : params_)
    if (p.name == name) return &p;
  return nullptr;
}
void Animator::SetFloat(std::string_view name, float value) {
  // A NaN or infinity is stored as 0, so the weight rules read finite numbers only.
  if (!std::isfinite(value)) value = 0.0f;
  if (Parameter* p = FindParameter(name)) p->value = value;
  else params_.push_back({std::string(name), value});
}
float Animator::GetFloat(std::string_view name) const {
  const Parameter* p = FindParameter(name);
  return p ? p->value : 0.0f;
}
void Animator::SetBool(std::string_view name, bool value) { SetFloat(name, value ? 1.0f : 0.0f); }
bool Animator::GetBool(std::string_view name) const { return GetFloat(name) != 0.0f; }

// ---- binding ----

void Animator::Rebind() {
  std::vector<Transform*> all;
  CollectTransforms(transform(), all);
  binds_.clear();
  binds_.reserve(all.size());
  for (Transform* t : all) binds_.push_back({t, t->LocalPosition(), t->LocalRotation()});
  bound_ = true;
  // The stored indices belong to the old list, so each pose and goal is looked up again.
  for (PoseSlot& slot : poses_) ResolvePose(slot);
  for (GoalState& g : goals_) {
    g.upperBind = BindOf(g.upper);
    g.middleBind = BindOf(g.middle);
    g.endBind = BindOf(g.end);
  }
}

void Animator::EnsureBound() {
  if (!bound_) Rebind();
}

int Animator::BindOf(Transform* t) {
  if (!t) return -1;
  for (size_t i = 0; i < binds_.size(); ++i)
    if (binds_[i].transform == t) return static_cast<int>(i);
  return -1;
}

int Animator::BindOf(std::string_view boneName) {
  // With duplicate bone names the first in depth-first order wins.
  for (size_t i = 0; i < binds_.size(); ++i)
    if (binds_[i].transform->gameObject().Name() == boneName) return static_cast<int>(i);
  return -1;
}

void Animator::ResolvePose(PoseSlot& slot) {
  slot.binds.clear();
  for (const BoneOffset& b : slot.pose.bones) {
    const int i = BindOf(b.bone);
    if (i < 0) Log::Warning("Animator: pose \"" + slot.pose.name + "\" names no bone \"" + b.bone + "\"");
    // A missing bone still gets its -1, because Evaluate uses one index k for both slot.binds and
    // pose.bones.
    slot.binds.push_back(i);
  }
  slot.shiftBind = slot.pose.shiftBone.empty() ? -1 : BindOf(slot.pose.shiftBone);
}

void Animator::ResetToBindPose() {
  EnsureBound();
  for (const Bind& b : binds_) b.transform->SetLocalPositionAndRotation(b.position, b.rotation);
}

// ---- poses ----

int Animator::AddPose(AnimPose pose, WeightRule rule, float blendSeconds) {
  PoseSlot slot;
  slot.pose = std::move(pose);
  slot.rule = std::move(rule);
  slot.blendSeconds = std::max(0.0f, blendSeconds);
  // Before binding there is nothing to look up; Rebind resolves the poses added so far.
  if (bound_) ResolvePose(slot);
  poses_.push_back(std::move(slot));
  return static_cast<int>(poses_.size()) - 1;
}

int Animator::FindPose(std::string_view name) const {
  for (size_t i = 0; i < poses_.size(); ++i)
    if (poses_[i].pose.name == name) return static_cast<int>(i);
  return -1;
}

float Animator::PoseWeight(int index) const {
  return index >= 0 && index < PoseCount() ? poses_[static_cast<size_t>(index)].weight : 0.0f;
}

void Animator::SnapWeights() {
  for (PoseSlot& slot : poses_) slot.weight = slot.rule ? Clamp01(slot.rule(*this)) : 0.0f;
}

// ---- IK ----

void Animator::SetIKChain(IKGoal goal, Transform* upper, Transform* middle, Transform* end) {
  GoalState& g = Goal(goal);
  g.upper = upper;
  g.middle = middle;
  g.end = end;
  // A joint outside the bound tree gets -1: Evaluate still solves its limb but does not put that
  // joint back at a bind pose first.
  if (bound_) {
    g.upperBind = BindOf(upper);
    g.middleBind = BindOf(middle);
    g.endBind = BindOf(end);
  }
}
// Goals and weights keep their values from frame to frame until they are set again; Evaluate does
// not clear them.
void Animator::SetIKPosition(IKGoal goal, const Vec3& world) { Goal(goal).position = world; }
void Animator::SetIKRotation(IKGoal goal, const Quat& world) { Goal(goal).rotation = world; }
void Animator::SetIKPositionWeight(IKGoal goal, float w) { Goal(goal).positionWeight = Clamp01(w); }
void Animator::SetIKRotationWeight(IKGoal goal, float w) { Goal(goal).rotationWeight = Clamp01(w); }
void Animator::SetIKHintPosition(IKGoal goal, const Vec3& world) { Goal(goal).hint = world; }
void Animator::SetIKHintPositionWeight(IKGoal goal, float w) { Goal(goal).hintWeight = Clamp01(w); }

void Animator::AddIKListener(Component& listener) {
  for (const Ref<Component>& l : listeners_)
    if (l == &listener) return;
  listeners_.emplace_back(&listener);
}
void Animator::RemoveIKListener(const Component& listener) {
  // References whose component is gone are dropped in the same sweep.
  std::erase_if(listeners_, [&](const Ref<Component>& l) { return !l || l.Get() == &listener; });
}

// ---- evaluation ----

void Animator::Evaluate(float dt) {
  EnsureBound();
  // A negative dt counts as 0, so time does not run backwards at a positive speed.
  const float t = std::max(0.0f, dt) * speed;
  cycleTime_ += t;
  // The driven bones start from their bind pose every frame, so neither the
  // poses nor the IK of the last frame build up.
  rotations_.assign(binds_.size(), Quat::Identity());
  shifts_.assign(binds_.size(), Vec3::Zero());
  std::vector<char>& driven = drivenScratch_;
  driven.assign(binds_.size(), 0);
  for (PoseSlot& slot : poses_) {
    const float target = slot.rule ? Clamp01(slot.rule(*this)) : 0.0f;
    // With blendSeconds 0.2 and t 0.05 the weight moves by at most 0.25, so going from 0 to 1
    // takes four frames. A blend time of 0 jumps to the target and avoids the division.
    slot.weight = slot.blendSeconds <= 0 ? target : MoveTowards(slot.weight, target, t / slot.blendSeconds);
    // The phase runs from -1 to 1. With a cycle of 2 seconds it is 1 at 0.5 seconds, so an euler
    // angle of 10 with a swing of 30 reaches 40 degrees.
    const float phase = slot.pose.cycleSeconds > 0 ? std::sin(cycleTime_ / slot.pose.cycleSeconds * 2 * kPi) : 0.0f;
    for (size_t k = 0; k < slot.binds.size(); ++k) {
      const int i = slot.binds[k];
      if (i < 0) continue;
      // Marked even at weight 0, so that a bone whose pose has faded out is written back to its
      // bind pose instead of keeping its last rotation.
      driven[static_cast<size_t>(i)] = 1;
      if (slot.weight <= 0) continue;
      const BoneOffset& off = slot.pose.bones[k];
      const Quat q = Quat::Euler(off.euler + off.swing * phase);
      Quat& r = rotations_[static_cast<size_t>(i)];
      // Slerp from identity scales the offset: a turn of 40 degrees at weight 0.5 becomes 20.
      // Offsets on the same bone multiply in the order the poses were added, so that order can
      // change the result.
      r = r * Quat::Slerp(Quat::Identity(), q, slot.weight);
    }
    if (slot.shiftBind >= 0) {
      driven[static_cast<size_t>(slot.shiftBind)] = 1;
      shifts_[static_cast<size_t>(slot.shiftBind)] += slot.pose.shift * slot.weight;
    }
  }
  // Limb bones are reset even if no pose names them, since the last frame's solve left them
  // turned.
  for (const GoalState& g : goals_)
    for (int i : {g.upperBind, g.middleBind, g.endBind})
      if (i >= 0) driven[static_cast<size_t>(i)] = 1;
  for (size_t i = 0; i < binds_.size(); ++i) {
    // Bones that no pose or limb uses are left as they are, free for other code to move.
    if (!driven[i]) continue;
    const Bind& b = binds_[i];
    // The rotation offset applies in the bone's own bind frame, while the shift is added to its
    // local position, in the parent's space.
    b.transform->SetLocalPositionAndRotation(b.position + shifts_[i], Quat::Normalize(b.rotation * rotations_[i]));
  }

  // The IK pass: listeners set the goals, then each limb reaches.
  std::erase_if(listeners_, [](const Ref<Component>& l) { return !l; });
  // Walked by index with the size read each time, so a listener added from inside a callback does
  // not invalidate the loop and is called in the same pass.
  for (size_t i = 0; i < listeners_.size(); ++i) {
    Component* l = listeners_[i].Get();
    if (l && l->IsActiveAndEnabled()) l->OnAnimatorIK(0);
  }
  for (GoalState& g : goals_) {
    if (!g.upper || !g.middle || !g.end) continue;
    if (g.positionWeight > 0) {
      const Vec3 posed = g.end->Position();
      // The weight moves the target, not the joints: with the posed end at x = 0, the goal at x =
      // 2 and weight 0.25, the limb reaches for x = 0.5.
      const Vec3 target = Vec3::Lerp(posed, g.position, g.positionWeight);
      // With no hint the limb keeps the bend the pose gave it.
      const Vec3 bendNow = g.middle->Position();
      const Vec3 hint = g.hintWeight > 0 ? Vec3::Lerp(bendNow, g.hint, g.hintWeight) : bendNow;
      TwoBoneIK::Solve(*g.upper, *g.middle, *g.end, target, hint);
    }
    // Done after the reach, because turning the bones above also turns the end; setting its world
    // rotation last makes it hold.
    if (g.rotationWeight > 0) g.end->SetRotation(Quat::Slerp(g.end->Rotation(), g.rotation, g.rotationWeight));
  }
}

// ---- lifecycle ----

void Animator::Awake() { EnsureBound(); }

void Animator::OnEnable() {
  // The system is looked up once and kept. If none was found, the next enable tries again.
  if (!system_) {
    system_ = world().GetSystem<AnimationSystem>();
    if (!system_) {
      Log::Warning("Animator on \"" + gameObject().Name() + "\": no animation system in this world; it will not animate");
      return;
    }
  }
  system_->Register(*this);
}

void Animator::OnDisable() {
  if (system_) system_->Unregister(*this);
}

}  // namespace engine
