// Membership: a component's place in something a system keeps for it while
// the component is enabled — the renderer's camera list, the physics world's
// bodies. Components call Join from OnEnable and Leave from OnDisable; both
// may come twice or in any order, joining a second host leaves the first, and
// destroying the membership leaves too, so a component destroyed while
// enabled is never left behind in its host.
//
// A host is any type with
//   void Enlist(T& member, Membership<Host, T>& place);
//   void Delist(T& member, Membership<Host, T>& place);
// which Membership calls exactly once per join and once per leave. A host
// that goes before its members calls Detach() on each of them.
//
// MemberList<T> is the plain host: a vector of members in no particular
// order, swap-removed in constant time (the moved member's place is fixed
// up), which tells its members it is gone when it is destroyed.
#pragma once

#include <cstddef>
#include <vector>

namespace engine {

template <class Host, class T>
class Membership {
 public:
  Membership() = default;
  Membership(const Membership&) = delete;
  Membership& operator=(const Membership&) = delete;
  ~Membership() { Leave(); }

  // Joins `host` (nothing when already there); a null host only leaves.
  void Join(Host* host, T& member) {
    if (host == host_) return;
    Leave();
    if (!host) return;
    host_ = host;
    member_ = &member;
    host->Enlist(member, *this);
  }
  void Leave() {
    if (!host_) return;
    Host* host = host_;
    host_ = nullptr;
    host->Delist(*member_, *this);
  }
  // The host is gone: forget it without telling it.
  void Detach() { host_ = nullptr; }

  Host* host() const { return host_; }
  bool joined() const { return host_ != nullptr; }

  // Where the host keeps the member (its own bookkeeping, e.g. an index).
  size_t slot = 0;

 private:
  Host* host_ = nullptr;
  T* member_ = nullptr;
};

template <class T>
class MemberList {
 public:
  using Place = Membership<MemberList<T>, T>;

  MemberList() = default;
  MemberList(const MemberList&) = delete;
  MemberList& operator=(const MemberList&) = delete;
  ~MemberList() {
    for (Place* p : places_) p->Detach();
  }

  const std::vector<T*>& items() const { return items_; }
  auto begin() const { return items_.begin(); }
  auto end() const { return items_.end(); }
  size_t size() const { return items_.size(); }
  bool empty() const { return items_.empty(); }

  void Enlist(T& member, Place& place) {
    place.slot = items_.size();
    items_.push_back(&member);
    places_.push_back(&place);
  }
  void Delist(T&, Place& place) {
    const size_t i = place.slot;
    if (i >= places_.size() || places_[i] != &place) return;  // not ours
    items_[i] = items_.back();
    places_[i] = places_.back();
    places_[i]->slot = i;
    items_.pop_back();
    places_.pop_back();
  }

 private:
  std::vector<T*> items_;
  std::vector<Place*> places_;
};

// A component's place in a MemberList.
template <class T>
using ListMembership = Membership<MemberList<T>, T>;

}  // namespace engine
