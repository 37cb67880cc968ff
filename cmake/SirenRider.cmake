# Helpers that keep every module's CMakeLists.txt to a few lines.

set(SR_WARNINGS -Wall -Wextra -Wpedantic -Wno-unused-parameter)

# sr_module(NAME SOURCES ... DEPS ... [PRIVATE_DEPS ...])
# A static library whose public include root is src/, so code includes
# "engine/core/Math.h", "persistence/SaveCodec.h" and so on.
function(sr_module name)
  cmake_parse_arguments(M "" "" "SOURCES;DEPS;PRIVATE_DEPS" ${ARGN})
  if(M_SOURCES)
    add_library(${name} STATIC ${M_SOURCES})
    target_include_directories(${name} PUBLIC ${PROJECT_SOURCE_DIR}/src)
    target_compile_options(${name} PRIVATE ${SR_WARNINGS})
    target_link_libraries(${name} PUBLIC ${M_DEPS} PRIVATE ${M_PRIVATE_DEPS})
  else()
    add_library(${name} INTERFACE)
    target_include_directories(${name} INTERFACE ${PROJECT_SOURCE_DIR}/src)
    target_link_libraries(${name} INTERFACE ${M_DEPS})
  endif()
endfunction()

# sr_folder_library(NAME FOLDERS ... DEPS ...)
# One static library made of every .cpp under the given folders of src/
# (recursively). The game's subsystems build this way as one library whose
# folders keep them apart: adding a source file needs no edit here, so the
# developers of different subsystems never touch the same list.
function(sr_folder_library name)
  cmake_parse_arguments(L "" "" "FOLDERS;DEPS" ${ARGN})
  set(sources)
  foreach(folder ${L_FOLDERS})
    file(GLOB_RECURSE found CONFIGURE_DEPENDS ${PROJECT_SOURCE_DIR}/src/${folder}/*.cpp)
    list(APPEND sources ${found})
  endforeach()
  list(SORT sources)
  add_library(${name} STATIC ${sources})
  target_include_directories(${name} PUBLIC ${PROJECT_SOURCE_DIR}/src)
  target_compile_options(${name} PRIVATE ${SR_WARNINGS})
  target_link_libraries(${name} PUBLIC ${L_DEPS})
endfunction()

# sr_keep_libraries_loaded(TARGET)
# In sanitizer builds, the program never unloads a shared library, so the
# leak checker can name the frames of the OpenGL driver's own leaks (which
# tests/lsan.supp suppresses). Nothing changes in other builds.
function(sr_keep_libraries_loaded target)
  if(SR_SANITIZE)
    target_sources(${target} PRIVATE ${PROJECT_SOURCE_DIR}/cmake/sanitizer/KeepLibrariesLoaded.cpp)
    target_link_options(${target} PRIVATE -Wl,--export-dynamic-symbol=dlclose)
  endif()
endfunction()

# The environment every test runs in: leak checking with the graphics
# driver's own leaks suppressed.
set(SR_TEST_ENVIRONMENT "LSAN_OPTIONS=suppressions=${PROJECT_SOURCE_DIR}/tests/lsan.supp:print_suppressions=0")

# sr_test(NAME LABEL label SOURCES ... DEPS ...)
# One GoogleTest program; every test in it carries the module label, so
# `ctest -L physics` runs the physics tests only.
function(sr_test name)
  cmake_parse_arguments(T "" "LABEL" "SOURCES;DEPS" ${ARGN})
  add_executable(${name} ${T_SOURCES})
  target_compile_options(${name} PRIVATE ${SR_WARNINGS})
  target_link_libraries(${name} PRIVATE ${T_DEPS} sr_test_support GTest::gtest GTest::gtest_main GTest::gmock)
  target_compile_definitions(${name} PRIVATE SR_SOURCE_DIR="${PROJECT_SOURCE_DIR}" SR_BINARY_DIR="${PROJECT_BINARY_DIR}")
  sr_keep_libraries_loaded(${name})
  gtest_discover_tests(${name}
    PROPERTIES LABELS ${T_LABEL} ENVIRONMENT "${SR_TEST_ENVIRONMENT}"
    DISCOVERY_TIMEOUT 60
    WORKING_DIRECTORY ${PROJECT_BINARY_DIR})
endfunction()

# sr_bench(NAME SOURCES ... DEPS ...)
function(sr_bench name)
  cmake_parse_arguments(B "" "" "SOURCES;DEPS" ${ARGN})
  add_executable(${name} ${B_SOURCES})
  target_compile_options(${name} PRIVATE ${SR_WARNINGS})
  target_link_libraries(${name} PRIVATE ${B_DEPS} benchmark::benchmark benchmark::benchmark_main)
endfunction()

# Adds every immediate subfolder of the current folder that has a CMakeLists.txt.
function(sr_add_subfolders)
  file(GLOB children LIST_DIRECTORIES true RELATIVE ${CMAKE_CURRENT_SOURCE_DIR} ${CMAKE_CURRENT_SOURCE_DIR}/*)
  list(SORT children)
  foreach(child ${children})
    if(IS_DIRECTORY ${CMAKE_CURRENT_SOURCE_DIR}/${child} AND EXISTS ${CMAKE_CURRENT_SOURCE_DIR}/${child}/CMakeLists.txt)
      add_subdirectory(${child})
    endif()
  endforeach()
endfunction()
