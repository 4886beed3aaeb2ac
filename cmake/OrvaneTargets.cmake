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
# path from the repository root ("Platform/Foundation/Date.h"). The target is
# Orvane<name>, used as Orvane::<name> (the name the installed package gives
# it too), so that a host that adds the kit as a subdirectory keeps its own
# names. The libraries of the kit's own trees are installed.
function(orvane_library name)
  cmake_parse_arguments(ARG "" "" "SOURCES;PUBLIC_LINKS;PRIVATE_LINKS" ${ARGN})
  set(target Orvane${name})
  add_library(${target} STATIC ${ARG_SOURCES})
  add_library(Orvane::${name} ALIAS ${target})
  set_target_properties(${target} PROPERTIES EXPORT_NAME ${name})
  target_compile_features(${target} PUBLIC cxx_std_20)
  target_include_directories(${target} PUBLIC $<BUILD_INTERFACE:${PROJECT_SOURCE_DIR}>
                                              $<INSTALL_INTERFACE:${ORVANE_INSTALL_INCLUDEDIR}>)
  target_compile_options(${target} PRIVATE ${ORVANE_WARNINGS})
  target_link_libraries(${target} PUBLIC ${ARG_PUBLIC_LINKS} PRIVATE ${ARG_PRIVATE_LINKS})
  target_precompile_headers(${target} PRIVATE ${PROJECT_SOURCE_DIR}/cmake/pch.h)
  orvane_install_if_kit(${target})
endfunction()

# Registers a target of the kit's own trees (not the samples, tests or
# benchmarks) for installation (cmake/OrvaneInstall.cmake).
function(orvane_install_if_kit target)
  file(RELATIVE_PATH where ${PROJECT_SOURCE_DIR} ${CMAKE_CURRENT_SOURCE_DIR})
  if(where MATCHES "^(Platform|EmbeddedLibs|Classes|controls)(/|$)")
    set_property(GLOBAL APPEND PROPERTY ORVANE_INSTALLED_TARGETS ${target})
  endif()
endfunction()

# One test executable per library folder, every test registered with CTest,
# each given TIMEOUT seconds (120 unless said). A parameterised test is
# registered under the name its suite gives each case, without a dump of
# the parameter's bytes.
function(orvane_tests name)
  cmake_parse_arguments(ARG "" "TIMEOUT" "SOURCES;LINKS" ${ARGN})
  if(NOT ARG_TIMEOUT)
    set(ARG_TIMEOUT 120)
  endif()
  add_executable(${name} ${ARG_SOURCES})
  target_compile_options(${name} PRIVATE ${ORVANE_WARNINGS})
  target_link_libraries(${name} PRIVATE ${ARG_LINKS} Orvane::TestSupport GTest::gtest GTest::gmock GTest::gtest_main)
  target_precompile_headers(${name} PRIVATE ${PROJECT_SOURCE_DIR}/cmake/pch.h <gtest/gtest.h>)
  gtest_discover_tests(${name} DISCOVERY_MODE PRE_TEST DISCOVERY_TIMEOUT 60 NO_PRETTY_VALUES
                       PROPERTIES TIMEOUT ${ARG_TIMEOUT})
endfunction()
