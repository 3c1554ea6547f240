# throng_module(NAME DEPS dep...): a static library from every .cpp in the
# calling folder, named throng_NAME, with the project root on its include path.
function(throng_module name)
  cmake_parse_arguments(ARG "" "" "DEPS" ${ARGN})
  file(GLOB sources CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/*.cpp)
  if(NOT sources)
    message(STATUS "platform/${name} has no sources yet; skipped")
    return()
  endif()
  add_library(throng_${name} STATIC ${sources})
  target_include_directories(throng_${name} PUBLIC ${CMAKE_SOURCE_DIR})
  target_link_libraries(throng_${name} PUBLIC ${ARG_DEPS})
endfunction()

# throng_test(NAME DIR DEPS dep...): one GoogleTest executable from every .cpp in
# tests/DIR, registered with CTest test by test.
find_package(GTest QUIET)
include(GoogleTest)
function(throng_test name dir)
  cmake_parse_arguments(ARG "" "" "DEPS" ${ARGN})
  file(GLOB sources CONFIGURE_DEPENDS ${CMAKE_SOURCE_DIR}/tests/${dir}/*.cpp)
  if(NOT sources)
    return()
  endif()
  foreach(dep ${ARG_DEPS})
    if(dep MATCHES "^throng_" AND NOT TARGET ${dep})
      message(STATUS "${name} skipped: ${dep} is not built")
      return()
    endif()
  endforeach()
  add_executable(${name} ${sources})
  target_link_libraries(${name} PRIVATE ${ARG_DEPS} GTest::gtest GTest::gtest_main)
  target_compile_definitions(${name} PRIVATE THRONG_SOURCE_DIR="${CMAKE_SOURCE_DIR}")
  # Cases are named by their suites' name generators; their values (raw
  # bytes for structs) stay out of the test names, so names are stable.
  gtest_discover_tests(${name} DISCOVERY_MODE PRE_TEST NO_PRETTY_VALUES
    PROPERTIES ENVIRONMENT "THRONG_SOURCE_DIR=${CMAKE_SOURCE_DIR}")
endfunction()

# throng_bench(NAME SOURCES... DEPS dep...): a Google Benchmark executable.
function(throng_bench name)
  cmake_parse_arguments(ARG "" "" "DEPS;SOURCES" ${ARGN})
  foreach(dep ${ARG_DEPS})
    if(dep MATCHES "^throng_" AND NOT TARGET ${dep})
      message(STATUS "${name} skipped: ${dep} is not built")
      return()
    endif()
  endforeach()
  add_executable(${name} ${ARG_SOURCES})
  target_link_libraries(${name} PRIVATE ${ARG_DEPS} benchmark::benchmark)
  target_compile_definitions(${name} PRIVATE THRONG_SOURCE_DIR="${CMAKE_SOURCE_DIR}")
endfunction()
