// Memory: what the process holds, and giving back what it no longer uses.
// The C library keeps freed heap pages for later allocations; after a big
// build-and-release (a city generated on a worker thread, a level entered)
// those pages would stay resident for the whole run unless handed back.
#pragma once

namespace engine {

// Hands the heap's free pages back to the system (a no-op where the C
// library has no such call). Costs a walk over the heap: call it after
// loading, never every frame.
void ReleaseFreeMemory();

}  // namespace engine
