# Helpers that give every target of the kit the same shape.

set(ORVANE_WARNINGS -Wall -Wextra -Werror -Wno-missing-field-initializers)
# GCC 12 reports array-bounds, restrict, stringop-overflow and
# stringop-overread inside inlined std::string and char_traits code where
# there is no fault (fixed in later releases).
if(CMAKE_CXX_COMPILER_ID STREQUAL "GNU" AND CMAKE_CXX_COMPILER_VERSION VERSION_LESS 13)
  list(APPEND ORVANE_WARNINGS -Wno-array-bounds -Wno-restrict -Wno-stringop-overflow -Wno-stringop-overread)
endif()
# Lock contracts (Platform/Foundation/ThreadAnnotations.h) are checked by
# clang alone; `./run lint` runs the check where the build uses gcc.
if(CMAKE_CXX_COMPILER_ID STREQUAL "Clang")
  list(APPEND ORVANE_WARNINGS -Wthread-safety)
endif()

# One static library per source folder; its headers are included by their
# path from the repository root ("Platform/Foundation/Date.h").
function(orvane_library name)
  cmake_parse_arguments(ARG "" "" "SOURCES;PUBLIC_LINKS;PRIVATE_LINKS" ${ARGN})
  add_library(${name} STATIC ${ARG_SOURCES})
  target_include_directories(${name} PUBLIC ${PROJECT_SOURCE_DIR})
  target_compile_options(${name} PRIVATE ${ORVANE_WARNINGS})
  target_link_libraries(${name} PUBLIC ${ARG_PUBLIC_LINKS} PRIVATE ${ARG_PRIVATE_LINKS})
  target_precompile_headers(${name} PRIVATE ${PROJECT_SOURCE_DIR}/cmake/pch.h)
endfunction()

# One test executable per library folder, every test registered with CTest,
# each given TIMEOUT seconds (120 unless said).
function(orvane_tests name)
  cmake_parse_arguments(ARG "" "TIMEOUT" "SOURCES;LINKS" ${ARGN})
  if(NOT ARG_TIMEOUT)
    set(ARG_TIMEOUT 120)
  endif()
  add_executable(${name} ${ARG_SOURCES})
  target_compile_options(${name} PRIVATE ${ORVANE_WARNINGS})
  target_link_libraries(${name} PRIVATE ${ARG_LINKS} TestSupport GTest::gtest GTest::gmock GTest::gtest_main)
  target_precompile_headers(${name} PRIVATE ${PROJECT_SOURCE_DIR}/cmake/pch.h <gtest/gtest.h>)
  gtest_discover_tests(${name} DISCOVERY_MODE PRE_TEST DISCOVERY_TIMEOUT 60
                       PROPERTIES TIMEOUT ${ARG_TIMEOUT})
endfunction()
