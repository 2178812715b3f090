# What every test runs with: a fixed platform, zone and locale, and a limit
# for a test that hangs.
set(GEARLOFT_TEST_ENVIRONMENT "QT_QPA_PLATFORM=offscreen;TZ=UTC;LANG=C.UTF-8;LC_ALL=C.UTF-8")
set(GEARLOFT_TEST_TIMEOUT 300)

# gearloft_test_properties(<test>...)
# Gives tests added with add_test the properties every test has.
function(gearloft_test_properties)
  set_tests_properties(${ARGN} PROPERTIES
    ENVIRONMENT "${GEARLOFT_TEST_ENVIRONMENT}"
    TIMEOUT ${GEARLOFT_TEST_TIMEOUT})
endfunction()

# gearloft_add_test(<name> SOURCES ... [LIBS ...] [GUI] [TIMEOUT seconds])
# One GoogleTest executable, discovered by CTest. GUI tests get a QApplication
# on the offscreen platform; the others a QCoreApplication.
function(gearloft_add_test name)
  cmake_parse_arguments(T "GUI" "TIMEOUT" "SOURCES;LIBS" ${ARGN})
  if(NOT T_TIMEOUT)
    set(T_TIMEOUT ${GEARLOFT_TEST_TIMEOUT})
  endif()
  add_executable(${name} ${T_SOURCES})
  if(T_GUI)
    target_link_libraries(${name} PRIVATE gearloft_testmain_gui)
  else()
    target_link_libraries(${name} PRIVATE gearloft_testmain_core)
  endif()
  target_link_libraries(${name} PRIVATE ${T_LIBS} GTest::gtest GTest::gmock)
  target_compile_options(${name} PRIVATE -include ${CMAKE_SOURCE_DIR}/tests/common/GtestQt.h)
  # Listed when ctest starts. A listing does little work, but on a busy
  # machine it may wait long for it; the limit is only there for a program
  # that hangs. The names are GoogleTest's own (Suite.Test,
  # Prefix/Suite.Test/Case), without the parameter values printed after
  # them: unique, and free of the brackets CMake's lists cannot hold.
  gtest_discover_tests(${name}
    DISCOVERY_MODE PRE_TEST
    DISCOVERY_TIMEOUT 3600
    NO_PRETTY_TYPES
    NO_PRETTY_VALUES
    TEST_LIST ${name}_TESTS)
  # Discovery flattens its PROPERTIES into one list, which splits the
  # ;-separated ENVIRONMENT value into stray properties (and loses TIMEOUT).
  # A file ctest reads after the discovery's own sets them on every test found.
  set(properties "${CMAKE_CURRENT_BINARY_DIR}/${name}_properties.cmake")
  file(WRITE "${properties}"
    "if(${name}_TESTS)\n"
    "  set_tests_properties(\${${name}_TESTS} PROPERTIES\n"
    "    ENVIRONMENT \"${GEARLOFT_TEST_ENVIRONMENT}\"\n"
    "    TIMEOUT ${T_TIMEOUT})\n"
    "endif()\n")
  set_property(DIRECTORY APPEND PROPERTY TEST_INCLUDE_FILES "${properties}")
endfunction()

# gearloft_add_bench(<name> SOURCES ... [LIBS ...])
function(gearloft_add_bench name)
  cmake_parse_arguments(B "" "" "SOURCES;LIBS" ${ARGN})
  find_package(benchmark REQUIRED)
  add_executable(${name} ${B_SOURCES})
  target_link_libraries(${name} PRIVATE ${B_LIBS} benchmark::benchmark)
endfunction()
