#include "engine/render/MeshDeduplicator.h"

#include <algorithm>
#include <cstring>
#include <mutex>

namespace engine {
namespace {

// FNV-1a over 32-bit words (every stream is made of 4-byte values).
template <class T>
void HashWords(uint64_t& h, const std::vector<T>& v) {
  static_assert(sizeof(T) % 4 == 0);
  const size_t n = v.size() * sizeof(T) / 4;
  const auto* bytes = reinterpret_cast<const unsigned char*>(v.data());
  for (size_t i = 0; i < n; ++i) {
    uint32_t w;
    std::memcpy(&w, bytes + i * 4, 4);
    h ^= w;
    h *= 1099511628211ull;
  }
  h ^= v.size();
  h *= 1099511628211ull;
}

template <class T>
bool SameBytes(const std::vector<T>& a, const std::vector<T>& b) {
  return a.size() == b.size() && (a.empty() || std::memcmp(a.data(), b.data(), a.size() * sizeof(T)) == 0);
}

}  // namespace

uint64_t MeshDeduplicator::Hash(const Mesh& m) {
  uint64_t h = 14695981039346656037ull;
  HashWords(h, m.positions);
  HashWords(h, m.indices);
  HashWords(h, m.normals);
  HashWords(h, m.colors);
  HashWords(h, m.uvs);
  return h;
}

bool MeshDeduplicator::SameContents(const Mesh& a, const Mesh& b) {
  return SameBytes(a.positions, b.positions) && SameBytes(a.indices, b.indices) && SameBytes(a.normals, b.normals) &&
         SameBytes(a.colors, b.colors) && SameBytes(a.uvs, b.uvs);
}

const MeshPtr& MeshDeduplicator::Canonical(const MeshPtr& mesh) {
  // Big meshes (map chunks, terrain) are one of a kind: not worth hashing.
  if (!mesh || mesh->dynamic || mesh->VertexCount() > kMaxVertices) return mesh;
  Seen& s = seen_[mesh.get()];
  if (s.self.lock() == mesh && s.version == mesh->Version()) {
    if (!s.canonical) return mesh;
    if (s.canonical->Version() == s.canonicalVersion) return s.canonical;
    // The match was rewritten since: classify again.
  }
  // A mesh rewritten since it was listed leaves its old bucket, so one
  // rewritten every frame does not leave a trail of stale entries.
  if (s.self.lock() == mesh) Unlist(mesh.get(), s);
  s.listed = false;
  s.self = mesh;
  s.version = mesh->Version();
  s.canonical.reset();
  s.hash = Hash(*mesh);
  // Buckets hold meshes that were their own canonical when added; one
  // rewritten since simply fails the comparison.
  auto& bucket = byHash_[s.hash];
  for (auto it = bucket.begin(); it != bucket.end();) {
    MeshPtr other = it->lock();
    if (!other) {
      it = bucket.erase(it);
      continue;
    }
    if (other == mesh) {
      s.listed = true;
      return mesh;
    }
    if (!other->dynamic && SameContents(*other, *mesh)) {
      s.canonical = std::move(other);
      s.canonicalVersion = s.canonical->Version();
      return s.canonical;
    }
    ++it;
  }
  bucket.push_back(mesh);
  s.listed = true;
  return mesh;
}

void MeshDeduplicator::Unlist(const Mesh* mesh, Seen& seen) {
  if (!seen.listed) return;
  seen.listed = false;
  auto it = byHash_.find(seen.hash);
  if (it == byHash_.end()) return;
  std::erase_if(it->second, [mesh](const std::weak_ptr<Mesh>& w) {
    const MeshPtr m = w.lock();
    return !m || m.get() == mesh;
  });
  if (it->second.empty()) byHash_.erase(it);
}

void MeshDeduplicator::Prune() {
  for (auto it = seen_.begin(); it != seen_.end();) {
    if (it->second.self.expired()) it = seen_.erase(it);
    else ++it;
  }
  for (auto it = byHash_.begin(); it != byHash_.end();) {
    auto& bucket = it->second;
    std::erase_if(bucket, [](const std::weak_ptr<Mesh>& w) { return w.expired(); });
    if (bucket.empty()) it = byHash_.erase(it);
    else ++it;
  }
}

MeshPtr ShareMesh(Mesh mesh) {
  if (mesh.dynamic) return std::make_shared<Mesh>(std::move(mesh));
  // One table for the process; models are built on the main thread, but a
  // tool may build on several.
  static std::mutex lock;
  static std::unordered_map<uint64_t, std::vector<std::weak_ptr<Mesh>>> shared;
  static size_t pruneAt = 1024;
  const uint64_t hash = MeshDeduplicator::Hash(mesh);
  std::lock_guard guard(lock);
  auto& bucket = shared[hash];
  for (auto it = bucket.begin(); it != bucket.end();) {
    MeshPtr other = it->lock();
    if (!other) {
      it = bucket.erase(it);
      continue;
    }
    if (!other->dynamic && MeshDeduplicator::SameContents(*other, mesh)) return other;
    ++it;
  }
  auto made = std::make_shared<Mesh>(std::move(mesh));
  bucket.push_back(made);
  if (shared.size() >= pruneAt) {
    for (auto it = shared.begin(); it != shared.end();) {
      std::erase_if(it->second, [](const std::weak_ptr<Mesh>& w) { return w.expired(); });
      if (it->second.empty()) it = shared.erase(it);
      else ++it;
    }
    pruneAt = std::max<size_t>(1024, 2 * shared.size());
  }
  return made;
}

}  // namespace engine
