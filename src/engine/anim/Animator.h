// Animator: poses a jointed figure (a tree of bone objects) procedurally.
// Float and bool parameters, set by game code each frame, decide how much of
// each authored pose applies; the weights follow their targets over a blend
// time, so the figure moves smoothly from sitting to leaning to standing on
// the pegs. A pose is a set of rotation offsets from the bind pose (plus an
// optional shift of one bone, the hips rising off the seat), optionally
// swinging back and forth (a wave). After the poses, the IK pass: every
// listener's OnAnimatorIK sets hand and foot goals with weights and elbow or
// knee hints, then each goal's two-bone limb is solved.
//
// The AnimationSystem evaluates every enabled animator once per frame in the
// world's animation step (after the physics has placed the drawn bodies, so
// goals on a moving vehicle are where it is drawn). Listeners are called by
// the animator; they do not ask the world for the kAnimatorIK phase as well,
// or they would be called twice.
#pragma once

#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "engine/core/Component.h"
#include "engine/core/Math.h"
#include "engine/core/Object.h"

namespace engine {

class Transform;
class AnimationSystem;

enum class IKGoal { LeftHand = 0, RightHand = 1, LeftFoot = 2, RightFoot = 3 };
inline constexpr int kIKGoalCount = 4;

struct BoneOffset {
  std::string bone;  // name of a bone below the animator's object
  Vec3 euler;        // local rotation offset from the bind pose, degrees
  Vec3 swing;        // amplitude of a swing about `euler` (poses with a cycle)
};

struct AnimPose {
  std::string name;
  std::vector<BoneOffset> bones;
  std::string shiftBone;  // optional: this bone's local position moves by `shift`
  Vec3 shift;
  float cycleSeconds = 0.0f;  // > 0: the swings run with this period
};

class Animator : public Component {
 public:
  // How much a pose should apply, from the parameters (clamped to 0..1).
  using WeightRule = std::function<float(const Animator&)>;

  Animator() = default;
  ~Animator() override;

  // ---- parameters (unknown names read as 0 / false) ----
  void SetFloat(std::string_view name, float value);
  float GetFloat(std::string_view name) const;
  void SetBool(std::string_view name, bool value);
  bool GetBool(std::string_view name) const;

  // ---- poses ----
  // Adds a pose; its weight moves towards the rule's value by at most
  // dt / blendSeconds per frame. Returns its index.
  int AddPose(AnimPose pose, WeightRule rule, float blendSeconds = 0.2f);
  int PoseCount() const { return static_cast<int>(poses_.size()); }
  int FindPose(std::string_view name) const;  // -1 when absent
  float PoseWeight(int index) const;
  // Puts every weight at its target at once (a figure that appears already posed).
  void SnapWeights();

  // ---- inverse kinematics ----
  void SetIKChain(IKGoal goal, Transform* upper, Transform* middle, Transform* end);
  void SetIKPosition(IKGoal goal, const Vec3& world);
  void SetIKRotation(IKGoal goal, const Quat& world);
  void SetIKPositionWeight(IKGoal goal, float weight);
  void SetIKRotationWeight(IKGoal goal, float weight);
  // Where the elbow or knee should point (world); weight 0 keeps the posed bend.
  void SetIKHintPosition(IKGoal goal, const Vec3& world);
  void SetIKHintPositionWeight(IKGoal goal, float weight);
  float GetIKPositionWeight(IKGoal goal) const { return Goal(goal).positionWeight; }
  float GetIKRotationWeight(IKGoal goal) const { return Goal(goal).rotationWeight; }
  Vec3 GetIKPosition(IKGoal goal) const { return Goal(goal).position; }
  // Components whose OnAnimatorIK(0) runs in this animator's IK pass.
  void AddIKListener(Component& listener);
  void RemoveIKListener(const Component& listener);

  // ---- evaluation ----
  // Poses the bones for a frame of `dt` seconds, then runs the IK pass.
  void Evaluate(float dt);
  // Puts every bone below the animator back at its bind pose (position and
  // rotation): after a ragdoll has thrown the bones about.
  void ResetToBindPose();
  // Takes the bones' current local poses as the bind pose.
  void Rebind();
  float speed = 1.0f;  // scales the blend and the swing time

  unsigned Phases() const override { return 0; }
  void Awake() override;
  void OnEnable() override;
  void OnDisable() override;

 private:
  struct Parameter {
    std::string name;
    float value = 0.0f;
  };
  struct Bind {
    Transform* transform = nullptr;
    Vec3 position;
    Quat rotation;
  };
  struct PoseSlot {
    AnimPose pose;
    WeightRule rule;
    float blendSeconds = 0.2f;
    float weight = 0.0f;
    std::vector<int> binds;  // per bone offset: index into binds_, -1 when missing
    int shiftBind = -1;
  };
  struct GoalState {
    Transform* upper = nullptr;
    Transform* middle = nullptr;
    Transform* end = nullptr;
    int upperBind = -1, middleBind = -1, endBind = -1;
    Vec3 position;
    Quat rotation;
    Vec3 hint;
    float positionWeight = 0, rotationWeight = 0, hintWeight = 0;
  };
  const GoalState& Goal(IKGoal g) const { return goals_[static_cast<int>(g)]; }
  GoalState& Goal(IKGoal g) { return goals_[static_cast<int>(g)]; }
  Parameter* FindParameter(std::string_view name);
  const Parameter* FindParameter(std::string_view name) const;
  int BindOf(Transform* t);
  int BindOf(std::string_view boneName);
  void EnsureBound();
  void ResolvePose(PoseSlot& slot);

  std::vector<Parameter> params_;
  std::vector<PoseSlot> poses_;
  std::vector<Bind> binds_;
  bool bound_ = false;
  GoalState goals_[kIKGoalCount];
  std::vector<Ref<Component>> listeners_;
  float cycleTime_ = 0.0f;
  // scratch, kept to avoid allocating per frame
  std::vector<Quat> rotations_;
  std::vector<Vec3> shifts_;
  std::vector<char> drivenScratch_;
  AnimationSystem* system_ = nullptr;
};

}  // namespace engine
