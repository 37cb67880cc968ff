# Runs PROGRAM with ARGS (separated by |) and passes when it exits with EXPECTED and,
# for a non-zero code, prints exactly one line on stderr. WINDOWED=1 runs it
# with a window. EXPECT_LINE: stderr must also hold this text.
string(REPLACE "|" ";" arg_list "${ARGS}")
# MAKE_DIR: a folder made (afresh) before the run, for faults in the data folder.
if(MAKE_DIR)
  file(REMOVE_RECURSE ${MAKE_DIR})
  file(MAKE_DIRECTORY ${MAKE_DIR})
endif()
# Mesa and X11 keep allocations until exit: suppressed, ours still count.
set(ENV{LSAN_OPTIONS} "suppressions=${SUPPRESSIONS}:print_suppressions=0")
if(WINDOWED)
  # Without a display, SDL's offscreen driver gives the window.
  if(NOT DEFINED ENV{DISPLAY})
    set(ENV{SDL_VIDEODRIVER} "offscreen")
  endif()
endif()
execute_process(COMMAND ${PROGRAM} ${arg_list} RESULT_VARIABLE code OUTPUT_VARIABLE out ERROR_VARIABLE err)
if(NOT code STREQUAL "${EXPECTED}")
  message(FATAL_ERROR "exit code ${code}, expected ${EXPECTED}\nstdout: ${out}\nstderr: ${err}")
endif()
if(NOT EXPECTED STREQUAL "0")
  # A run that fails after it started logs as it goes: then exactly one of
  # its lines is an error (ONE_ERROR). Otherwise stderr holds one line only.
  if(ONE_ERROR)
    string(REGEX MATCHALL "(^|\n)error: " lines "${err}")
  else()
    string(REGEX MATCHALL "\n" lines "${err}")
  endif()
  list(LENGTH lines count)
  if(NOT count EQUAL 1)
    message(FATAL_ERROR "expected one error line on stderr, got: ${err}")
  endif()
endif()
if(EXPECT_LINE)
  string(FIND "${err}" "${EXPECT_LINE}" at)
  if(at EQUAL -1)
    message(FATAL_ERROR "stderr lacks \"${EXPECT_LINE}\": ${err}")
  endif()
endif()
message(STATUS "exit ${code}: ${err}")
