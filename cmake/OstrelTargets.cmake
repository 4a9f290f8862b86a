include(GoogleTest)

# One static library per source folder. Sources are picked up from the
# folder (and its sub-folders) so new files need no CMake edit.
function(ostrel_library target folder)
  cmake_parse_arguments(ARG "" "" "LINK;PRIVATE_LINK" ${ARGN})
  file(GLOB_RECURSE _src CONFIGURE_DEPENDS
       ${CMAKE_SOURCE_DIR}/${folder}/*.cpp ${CMAKE_SOURCE_DIR}/${folder}/*.c)
  add_library(${target} STATIC ${_src})
  target_include_directories(${target} PUBLIC ${CMAKE_SOURCE_DIR})
  target_link_libraries(${target} PUBLIC ${ARG_LINK} PRIVATE ${ARG_PRIVATE_LINK})
endfunction()

# Tests: one executable per test folder, each GoogleTest case a CTest test.
# LABEL is "headless" or "gui"; GUI tests run under a virtual X server.
function(ostrel_test_folder target folder)
  cmake_parse_arguments(ARG "GUI" "" "LINK" ${ARGN})
  file(GLOB _src CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/${folder}/*.cpp)
  add_executable(${target} ${_src} ${CMAKE_SOURCE_DIR}/tests/support/sanitizer_defaults.cpp)
  target_link_libraries(${target} PRIVATE ${ARG_LINK} GTest::gtest GTest::gmock GTest::gtest_main Threads::Threads)
  target_compile_definitions(${target} PRIVATE
    OSTREL_FIXTURES="${CMAKE_SOURCE_DIR}/tests/fixtures")
  if(ARG_GUI)
    set(_label gui)
    set_target_properties(${target} PROPERTIES CROSSCOMPILING_EMULATOR "xvfb-run;-a")
  else()
    set(_label headless)
  endif()
  gtest_discover_tests(${target}
    DISCOVERY_MODE PRE_TEST
    TEST_PREFIX "${folder}/"
    PROPERTIES LABELS ${_label} TIMEOUT 300)
endfunction()
