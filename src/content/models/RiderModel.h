// RiderModel: the police rider as a jointed figure — hips, spine, chest,
// neck and a helmeted head, shoulders, upper and lower arms and gloved hands,
// thighs, shins and booted feet — each joint an object so the rider animation
// can bend it, and ReachTarget, a two-joint reach that bends a limb so its
// hand or foot lands on a target (the handlebar grips, the foot pegs).
// The figure stands at the origin facing +Z; joint names end in "L" or "R".
//
// Rig() makes the figure a rider: an Animator whose poses the parameters
// "speed" (mph, negative reversing), "right" (steer -1..1), "grounded" and
// "wheelie" (0..1) blend — seated, leaning and turning into a steer, standing
// on the pegs in a wheelie, the left foot down near a stop, looking about at
// rest — with hand and foot IK chains; a Ragdoll of nine jointed bodies
// (pelvis, chest, head, arms, thighs, shins) that stay kinematic with their
// colliders off until a crash; and two sound sources,
// "CrashSound" and "PainAudio", with the pain cries in PainClips().
#pragma once

#include <vector>

#include "engine/audio/AudioClip.h"

#include "engine/core/Math.h"
#include "engine/core/World.h"

namespace engine {
class Transform;
}
class BikeAnimation;
class BikeControl;

namespace content {

class RiderModel {
 public:
  static engine::GameObject* Build(engine::World& world);
  // Adds the animator, the ragdoll and the sound sources to a built figure.
  static void Rig(engine::GameObject& rider);
  // The figure, rigged.
  static engine::GameObject* BuildRigged(engine::World& world);
  // The local position that puts the figure's hips on a seat marker.
  static engine::Vec3 SeatOffset();
  // The rider's pain cries, for BikeAnimation.PainSources.
  static std::vector<engine::AudioClipPtr> PainClips();
  // Seats a rigged rider on a bike built with the police bike rig (a
  // "MainBody", the "RiderSeat", "HandleLeft/Right" and "FootLeft/Right"
  // markers, a "CrashTrigger"): the rider animation on the bike with its IK
  // points, sounds and ragdoll, the crash trigger's and the water's
  // handlers, a pain cry on every ragdoll bone; the bike's "CameraRider"
  // mount moves into the helmet. Returns the animation.
  static BikeAnimation* MountOn(engine::GameObject& bike, BikeControl& control);

  // Turns `upper` and `middle` so `end` reaches `target` (or points at it
  // when out of reach), bending towards `hint` (a world point: the elbow or
  // knee goes that way). Only rotations change.
  static void ReachTarget(engine::Transform& upper, engine::Transform& middle, engine::Transform& end,
                          const engine::Vec3& target, const engine::Vec3& hint);
};

}  // namespace content
