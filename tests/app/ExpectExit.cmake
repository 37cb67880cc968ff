# Runs PROGRAM with ARGS (separated by |) and passes when it exits with EXPECTED and,
# for a non-zero code, prints exactly one line on stderr. WINDOWED=1 runs it
# with a window.
string(REPLACE "|" ";" arg_list "${ARGS}")
if(WINDOWED)
  # Mesa and X11 keep allocations until exit; without a display, SDL's
  # offscreen driver gives the window.
  set(ENV{ASAN_OPTIONS} "detect_leaks=0")
  if(NOT DEFINED ENV{DISPLAY})
    set(ENV{SDL_VIDEODRIVER} "offscreen")
  endif()
endif()
execute_process(COMMAND ${PROGRAM} ${arg_list} RESULT_VARIABLE code OUTPUT_VARIABLE out ERROR_VARIABLE err)
if(NOT code STREQUAL "${EXPECTED}")
  message(FATAL_ERROR "exit code ${code}, expected ${EXPECTED}\nstdout: ${out}\nstderr: ${err}")
endif()
if(NOT EXPECTED STREQUAL "0")
  string(REGEX MATCHALL "\n" lines "${err}")
  list(LENGTH lines count)
  if(NOT count EQUAL 1)
    message(FATAL_ERROR "expected one line on stderr, got: ${err}")
  endif()
endif()
message(STATUS "exit ${code}: ${err}")
