// Events: contact and trigger pairs found after each step, and the enter and
// exit calls to the components on both sides.
#include <algorithm>

#include "engine/core/GameObject.h"
#include "engine/physics/Collider.h"
#include "engine/physics/Collision.h"
#include "engine/physics/RigidBody.h"
#include "engine/physics/bullet/BulletHelpers.h"
#include "engine/physics/bullet/BulletWorld.h"

namespace engine::physics_detail {
namespace {

// Contacts closer than this count as touching for events.
constexpr float kTouchDistance = 0.01f;

}  // namespace

// An object tagged with a collider answers at once. One tagged with a body stands for all its
// children, so childIndex picks which: with three children, index 2 gives the third. An index
// outside the list, such as -1 or 3, falls back to the first child. Null comes back for an
// untagged object or a body with no children, so callers must check.
ColliderState* BulletWorld::ColliderOf(const btCollisionObject* obj, int childIndex) {
  const ObjectTag* t = TagOf(obj);
  if (!t) return nullptr;
  if (t->collider) return t->collider;
  if (!t->body || t->body->children.empty()) return nullptr;
  if (childIndex < 0 || childIndex >= static_cast<int>(t->body->children.size())) return t->body->children[0];
  return t->body->children[static_cast<size_t>(childIndex)];
}

namespace {

// The enabled components of an object. With `evenInactive`, also those of an
// object being switched off right now: they heard the pair begin, so they
// hear it end (their counters stay balanced across the deactivation).
template <class F>
void ForEnabled(GameObject& o, bool evenInactive, F&& f) {
  if (o.IsDestroyed()) return;
  // Only an inactive object with evenInactive set goes on to the loop below; the other cases use
  // the object's own walk over enabled components.
  if (o.ActiveInHierarchy() || !evenInactive) {
    o.ForEachEnabledComponent(f);
    return;
  }
  // The references are gathered before the first call because a handler may destroy components or
  // the object. Each one is resolved and checked again just before its turn.
  std::vector<Ref<Component>> listeners;
  for (Component* c : o.GetComponents<Component>()) listeners.emplace_back(c);
  for (const Ref<Component>& r : listeners)
    if (Component* c = r.Get(); c && c->Enabled() && !c->IsDestroyed() && !o.IsDestroyed()) f(*c);
}

// The components on the collider's object and, if different, on its body's.
template <class F>
void ForSides(Collider& self, F&& f, bool evenInactive = false) {
  GameObject& own = self.gameObject();
  RigidBody* rb = self.AttachedRigidBody();
  GameObject* bo = rb ? &rb->gameObject() : nullptr;
  ForEnabled(own, evenInactive, f);
  // When the body sits on the collider's own object, the second pass is skipped so that its
  // components hear the event once.
  if (bo && bo != &own) ForEnabled(*bo, evenInactive, f);
}

Collision MakeCollision(Collider& other, const Vec3& relVel) {
  Collision c;
  c.collider = &other;
  c.rigidBody = other.AttachedRigidBody();
  c.gameObject = &other.gameObject();
  c.relativeVelocity = relVel;
  return c;
}

}  // namespace

// Pairs are collected and erased before any handler runs, so user code that comes back into the
// world can't disturb the walk over pairs_, and the ended pairs are already gone from it.
void BulletWorld::DropPairsOf(ColliderState* c) {
  struct Notice {
    uint64_t serial;
    Ref<Collider> other;
    bool trigger;
  };
  std::vector<Notice> notify;
  for (auto it = pairs_.begin(); it != pairs_.end();) {
    if (it->first.first == c || it->first.second == c) {
      const bool first = it->first.first == c;
      // Member a belongs to the key's first collider and b to its second, so the partner of c is b
      // when c is first, otherwise a.
      notify.push_back({first ? it->first.second->serial : it->first.first->serial,
                        first ? it->second.b : it->second.a, it->second.trigger});
      it = pairs_.erase(it);
    } else {
      ++it;
    }
  }
  std::sort(notify.begin(), notify.end(), [](const Notice& a, const Notice& b) { return a.serial < b.serial; });
  // Both sides hear each pair end: the partner, then the collider that goes
  // (its own components and its body's keep counts too).
  const Ref<Collider> goneRef(c->owner);
  for (const Notice& n : notify) {
    // Both sides are resolved anew for each notice, as an earlier handler may have destroyed
    // either.
    Collider* other = n.other.Get();
    Collider* gone = goneRef.Get();
    if (!other || !gone) continue;
    if (n.trigger) {
      ForSides(*other, [&](Component& comp) { comp.OnTriggerExit(*gone); }, true);
      // The lambdas capture these pointers by reference, so the re-resolved values are the ones
      // the second call uses.
      if ((other = n.other.Get()) && (gone = goneRef.Get()))
        ForSides(*gone, [&](Component& comp) { comp.OnTriggerExit(*other); }, true);
    } else {
      // Both records are built while the two colliders are known to be alive. An exit has no
      // contact points and a zero relative velocity.
      const Collision forOther = MakeCollision(*gone, {});
      const Collision forGone = MakeCollision(*other, {});
      ForSides(*other, [&](Component& comp) { comp.OnCollisionExit(forOther); }, true);
      if ((gone = goneRef.Get())) ForSides(*gone, [&](Component& comp) { comp.OnCollisionExit(forGone); }, true);
    }
  }
}

// Compares the pairs touching now with those remembered in pairs_. A pair found only in the new
// set enters, one found only in pairs_ exits, and one in both raises nothing. Handlers run last,
// once pairs_ is up to date.
void BulletWorld::DispatchEvents() {
  struct Touch {
    std::vector<ContactPoint> points;  // from a's side
  };
  std::map<PairKey, Touch> now;
  const int n = dispatcher_->getNumManifolds();
  for (int i = 0; i < n; ++i) {
    btPersistentManifold* m = dispatcher_->getManifoldByIndexInternal(i);
    const int count = m->getNumContacts();
    // Bullet keeps a manifold while bounding boxes overlap, so it may hold no points at all.
    if (count == 0) continue;
    const btCollisionObject* o0 = m->getBody0();
    const btCollisionObject* o1 = m->getBody1();
    if (!ObjectsTouch(o0, o1)) continue;
    for (int k = 0; k < count; ++k) {
      const btManifoldPoint& p = m->getContactPoint(k);
      // A gap of 0.005 still counts and 0.02 doesn't; a negative distance means penetration.
      if (p.getDistance() > kTouchDistance) continue;
      // Colliders are looked up per point, since one manifold of a compound body can involve
      // several children and so feed several pairs.
      ColliderState* c0 = ColliderOf(o0, p.m_index0);
      ColliderState* c1 = ColliderOf(o1, p.m_index1);
      if (!c0 || !c1 || c0 == c1) continue;
      if (!LayersTouch(c0->owner->gameObject().Layer(), c1->owner->gameObject().Layer())) continue;
      // The lower address goes first, so a pair has one key whichever way round Bullet reports it.
      // Side a is then o1 when swapped, and the normal is flipped to keep pointing from b to a.
      const bool swap = c1 < c0;
      PairKey key = swap ? PairKey{c1, c0} : PairKey{c0, c1};
      // The lookup creates the entry, so the pair counts as touching even when later points are
      // dropped by the limit of eight.
      Touch& t = now[key];
      if (t.points.size() < 8) {
        ContactPoint cp;
        cp.point = FromBt(p.getPositionWorldOnB());
        // m_normalWorldOnB points from B (o1) towards A (o0).
        cp.normal = FromBt(p.m_normalWorldOnB) * (swap ? -1.0f : 1.0f);
        cp.separation = p.getDistance();
        cp.thisCollider = key.first->owner;
        cp.otherCollider = key.second->owner;
        t.points.push_back(cp);
      }
    }
  }
  struct Event {
    Ref<Collider> a, b;
    bool enter;
    bool trigger;
    std::vector<ContactPoint> points;
    Vec3 relVel;  // a minus b
    uint64_t sa = 0, sb = 0;
  };
  std::vector<Event> events;
  for (auto& [key, touch] : now) {
    if (pairs_.count(key)) continue;
    Collider* a = key.first->owner;
    Collider* b = key.second->owner;
    // The kind is stored with the pair, so its exit is reported as the same kind as its enter even
    // if IsTrigger changes meanwhile.
    const bool trigger = a->IsTrigger() || b->IsTrigger();
    PairInfo info{Ref<Collider>(a), Ref<Collider>(b), trigger};
    pairs_[key] = info;
    Event e{info.a, info.b, true, trigger, std::move(touch.points), {}, key.first->serial, key.second->serial};
    // A collider without a body counts as standing still. With a at 3 and b at -2 along one axis,
    // relVel is 5 for a's side and -5 for b's.
    const Vec3 va = key.first->body ? key.first->body->preVelocity : Vec3{};
    const Vec3 vb = key.second->body ? key.second->body->preVelocity : Vec3{};
    e.relVel = va - vb;
    events.push_back(std::move(e));
  }
  for (auto it = pairs_.begin(); it != pairs_.end();) {
    if (now.count(it->first)) {
      ++it;
      continue;
    }
    events.push_back(Event{it->second.a, it->second.b, false, it->second.trigger, {}, {},
                           it->first.first->serial, it->first.second->serial});
    it = pairs_.erase(it);
  }
  // Exits first, then enters, each in registration order.
  std::stable_sort(events.begin(), events.end(), [](const Event& x, const Event& y) {
    if (x.enter != y.enter) return !x.enter;
    // The smaller serial of each pair is compared first, then the larger: serials (7, 3) become
    // (3, 7) and come before (4, 5). This keeps the order free of the address order used in the
    // keys.
    return std::minmax(x.sa, x.sb) < std::minmax(y.sa, y.sb);
  });
  for (Event& e : events) {
    Collider* a = e.a.Get();
    Collider* b = e.b.Get();
    if (!a || !b) continue;
    if (e.trigger) {
      if (e.enter) {
        ForSides(*a, [&](Component& c) { c.OnTriggerEnter(*b); });
        if ((b = e.b.Get()) && (a = e.a.Get())) ForSides(*b, [&](Component& c) { c.OnTriggerEnter(*a); });
      } else {
        ForSides(*a, [&](Component& c) { c.OnTriggerExit(*b); });
        if ((b = e.b.Get()) && (a = e.a.Get())) ForSides(*b, [&](Component& c) { c.OnTriggerExit(*a); });
      }
      continue;
    }
    Collision forA = MakeCollision(*b, e.relVel);
    Collision forB = MakeCollision(*a, e.relVel * -1.0f);
    // The points were recorded from a's side, so b's copy needs the opposite normal and the two
    // colliders exchanged.
    for (const ContactPoint& p : e.points) {
      forA.contacts.push_back(p);
      ContactPoint q = p;
      q.normal = p.normal * -1.0f;
      q.thisCollider = p.otherCollider;
      q.otherCollider = p.thisCollider;
      forB.contacts.push_back(q);
    }
    if (e.enter) {
      ForSides(*a, [&](Component& c) { c.OnCollisionEnter(forA); });
      // Handlers on a's side may have destroyed b, hence the new lookup before its turn.
      if ((b = e.b.Get())) ForSides(*b, [&](Component& c) { c.OnCollisionEnter(forB); });
    } else {
      ForSides(*a, [&](Component& c) { c.OnCollisionExit(forA); });
      if ((b = e.b.Get())) ForSides(*b, [&](Component& c) { c.OnCollisionExit(forB); });
    }
  }
}

}  // namespace engine::physics_detail
