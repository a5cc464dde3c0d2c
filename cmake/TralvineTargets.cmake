# tralvine_add_library(NAME DIR [DEPS ...]): a static library of every .cpp in DIR (not recursive).
function(tralvine_add_library name dir)
  cmake_parse_arguments(ARG "" "" "DEPS" ${ARGN})
  file(GLOB sources CONFIGURE_DEPENDS ${dir}/*.cpp)
  add_library(${name} STATIC ${sources})
  target_include_directories(${name} PUBLIC ${CMAKE_SOURCE_DIR})
  target_link_libraries(${name} PUBLIC ${ARG_DEPS})
endfunction()

# tralvine_add_tests(DIR LIBS ...): one GoogleTest program for all *_test.cpp in tests/DIR (named
# tests_<DIR with "/" as "_">), its support files compiled once with it; ctest lists each test case
# as DIR.Suite.Name. Tests run with their own temporary folders (never the default machine),
# widget tests on Qt's offscreen platform. Test code carries line tables only: full debug
# information made most of the build's size and link time.
function(tralvine_add_tests dir)
  cmake_parse_arguments(ARG "" "" "LIBS" ${ARGN})
  file(GLOB tests CONFIGURE_DEPENDS ${CMAKE_SOURCE_DIR}/tests/${dir}/*_test.cpp)
  file(GLOB support CONFIGURE_DEPENDS ${CMAKE_SOURCE_DIR}/tests/${dir}/support/*.cpp)
  string(REPLACE "/" "_" prefix ${dir})
  set(target tests_${prefix})
  add_executable(${target} ${tests} ${support} ${CMAKE_SOURCE_DIR}/tests/support/LeakSuppressions.cpp)
  target_link_libraries(${target} PRIVATE ${ARG_LIBS} tralvine_test_temp GTest::gtest GTest::gtest_main
                        GTest::gmock)
  target_compile_definitions(${target} PRIVATE TRALVINE_SOURCE_DIR="${CMAKE_SOURCE_DIR}"
                             TRALVINE_BINARY_DIR="${CMAKE_BINARY_DIR}")
  if(CMAKE_BUILD_TYPE STREQUAL "Debug")
    target_compile_options(${target} PRIVATE -g1)
  endif()
  gtest_discover_tests(${target} DISCOVERY_MODE PRE_TEST TEST_PREFIX "${dir}." PROPERTIES
                       ENVIRONMENT "QT_QPA_PLATFORM=offscreen")
endfunction()
