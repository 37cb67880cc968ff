// The sound check (siren-rider --sound-check): plays every sound of the bank
// in turn, printing each name as it starts. It drives the world's frames
// itself, at 60 per second; on a real device it keeps to real time so every
// sound is heard, and on the null or capture backend it runs as fast as it
// can (a capture then holds every sound, one after another).
#pragma once

#include <iosfwd>

namespace engine {
class World;
}

namespace content {

// Installs the default audio system first if the world has none. Returns
// the process exit code (0).
int RunSoundCheck(engine::World& world, std::ostream& out);

}  // namespace content
