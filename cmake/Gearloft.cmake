# gearloft_add_test(<name> SOURCES ... [LIBS ...] [GUI])
# One GoogleTest executable, discovered by CTest. GUI tests get a QApplication
# on the offscreen platform; the others a QCoreApplication.
function(gearloft_add_test name)
  cmake_parse_arguments(T "GUI" "" "SOURCES;LIBS" ${ARGN})
  add_executable(${name} ${T_SOURCES})
  if(T_GUI)
    target_link_libraries(${name} PRIVATE gearloft_testmain_gui)
  else()
    target_link_libraries(${name} PRIVATE gearloft_testmain_core)
  endif()
  target_link_libraries(${name} PRIVATE ${T_LIBS} GTest::gtest GTest::gmock)
  target_compile_options(${name} PRIVATE -include ${CMAKE_SOURCE_DIR}/tests/common/GtestQt.h)
  gtest_discover_tests(${name}
    DISCOVERY_MODE PRE_TEST
    DISCOVERY_TIMEOUT 60
    TEST_LIST ${name}_TESTS)
  # Discovery flattens its PROPERTIES into one list, which splits the
  # ;-separated ENVIRONMENT value into stray properties (and loses TIMEOUT).
  # A file ctest reads after the discovery's own sets them on every test found.
  set(properties "${CMAKE_CURRENT_BINARY_DIR}/${name}_properties.cmake")
  file(WRITE "${properties}"
    "if(${name}_TESTS)\n"
    "  set_tests_properties(\${${name}_TESTS} PROPERTIES\n"
    "    ENVIRONMENT \"QT_QPA_PLATFORM=offscreen;TZ=UTC;LANG=C.UTF-8;LC_ALL=C.UTF-8\"\n"
    "    TIMEOUT 300)\n"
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
