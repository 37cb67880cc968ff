// RenderLists: what one render system draws — mesh renderers, cameras,
// lights, particle systems and screen tints — joined by the components
// themselves as they are enabled and left as they are disabled or destroyed,
// so a frame never has to search the scene. The lists belong to the world's
// render system and go with it (and so with the world). Internal to the
// render module.
#pragma once

#include <unordered_map>

#include "engine/core/Membership.h"
#include "engine/core/Object.h"

namespace engine {

class World;
class GameObject;
class MeshRenderer;
class Camera;
class Light;
class ParticleSystem;
class ScreenTint;

struct RenderLists {
  MemberList<MeshRenderer> renderers;
  MemberList<Camera> cameras;
  MemberList<Light> lights;
  MemberList<ParticleSystem> particles;
  MemberList<ScreenTint> tints;

  // For each object with a seen renderer on it or below it: how many.
  struct Seen {
    Ref<GameObject> object;
    int renderers = 0;
  };
  std::unordered_map<const GameObject*, Seen> seenBelow;
};

// The render lists of the component's world, or null when it has no render
// system (nothing is drawn there).
RenderLists* RenderListsOf(World& world);

// From a component's OnEnable: joins the list of its kind in its world's
// render system (none without one; the system lists what is already enabled
// when it is installed).
template <class T>
void JoinRenderList(T& member, ListMembership<T>& place, MemberList<T> RenderLists::*list) {
  RenderLists* lists = RenderListsOf(member.world());
  place.Join(lists ? &(lists->*list) : nullptr, member);
}

}  // namespace engine
