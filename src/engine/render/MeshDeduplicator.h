// MeshDeduplicator: finds static meshes with identical contents, so that
// renderers whose models were built separately (every car of a kind making
// its own wheel mesh) still share one instanced draw and one upload. Each
// mesh is hashed once per version; dynamic and big meshes are left alone.
// Internal to the render system.
#pragma once

#include <cstdint>
#include <memory>
#include <unordered_map>
#include <vector>

#include "engine/render/Mesh.h"

namespace engine {

class MeshDeduplicator {
 public:
  // Meshes with more vertices are never merged.
  static constexpr size_t kMaxVertices = 4096;

  // The mesh to draw in place of `mesh`: the first live one seen with the
  // same contents (possibly `mesh` itself).
  const MeshPtr& Canonical(const MeshPtr& mesh);
  // Forgets meshes that no longer exist.
  void Prune();
  size_t DistinctCount() const { return byHash_.size(); }

  static uint64_t Hash(const Mesh& m);
  static bool SameContents(const Mesh& a, const Mesh& b);

 private:
  struct Seen {
    std::weak_ptr<Mesh> self;
    uint64_t version = 0;
    MeshPtr canonical;  // null: the mesh is its own canonical
    uint64_t canonicalVersion = 0;
    bool listed = false;  // in the bucket of `hash` (as its own canonical)
    uint64_t hash = 0;
  };
  // Takes a mesh out of the bucket it was listed in for older contents.
  void Unlist(const Mesh* mesh, Seen& seen);

  std::unordered_map<const Mesh*, Seen> seen_;
  std::unordered_map<uint64_t, std::vector<std::weak_ptr<Mesh>>> byHash_;
};

}  // namespace engine
