// Linked into programs only in sanitizer builds. The leak checker reports at
// exit, by which time the OpenGL driver (Mesa's swrast_dri.so, dlopen'ed by
// libGL/libEGL) has been unloaded, so its own allocations show as leaks with
// frames in "<unknown module>" that no suppression can name. This dlclose
// keeps every library loaded until the process ends, so their frames are
// named and tests/lsan.supp can suppress the driver's leaks while ours stay
// visible.
extern "C" int dlclose(void*) { return 0; }
