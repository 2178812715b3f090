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
    PROPERTIES ENVIRONMENT "QT_QPA_PLATFORM=offscreen;TZ=UTC;LANG=C.UTF-8;LC_ALL=C.UTF-8"
               TIMEOUT 300)
endfunction()

# gearloft_add_bench(<name> SOURCES ... [LIBS ...])
function(gearloft_add_bench name)
  cmake_parse_arguments(B "" "" "SOURCES;LIBS" ${ARGN})
  find_package(benchmark REQUIRED)
  add_executable(${name} ${B_SOURCES})
  target_link_libraries(${name} PRIVATE ${B_LIBS} benchmark::benchmark)
endfunction()
