// The navigation mesh file: magic "SRNM", a version, the mesh parameters, the
// bake info, then one record per tile (grid position, size, Detour tile data)
// and a 64-bit checksum of everything before it. Tile data is stored with its
// runtime links cleared, so the bytes do not depend on the order tiles were
// added. Reading checks every count and index a query would follow, so a
// damaged or hostile file is refused instead of crashing a later query.
// Numbers are in the machine's byte order: the file is a cache of a bake, and
// one that does not fit this machine or library is refused and baked again.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "engine/nav/recast/NavMeshImpl.h"

namespace engine {

inline constexpr uint32_t kNavFileVersion = 1;

// A null mesh writes an empty (zero-tile) file.
std::vector<uint8_t> WriteNavMeshFile(const NavMesh::Impl* impl);
// Null and one line in `error` on any fault.
std::unique_ptr<NavMesh::Impl> ReadNavMeshFile(const uint8_t* data, size_t size, std::string& error);
// Checks one tile's Detour data for internal consistency and for the shape
// rules queries rely on, against the mesh's parameters.
bool ValidateNavTile(const unsigned char* data, int size, const dtNavMeshParams& params, std::string& error);
uint64_t NavChecksum(const uint8_t* data, size_t size, uint64_t seed = 0xcbf29ce484222325ull);

}  // namespace engine
