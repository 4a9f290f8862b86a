include(GoogleTest)

set(OSTREL_TEST_CASES_SCRIPT ${CMAKE_CURRENT_LIST_DIR}/OstrelTestCases.cmake)

# The sanitizers' settings (options and suppressions), linked into every
# test program and partner program, and into the program in the
# ThreadSanitizer build (program/CMakeLists.txt).
set(OSTREL_SANITIZER_DEFAULTS ${CMAKE_CURRENT_LIST_DIR}/sanitizer_defaults.cpp)

# How long one case may run before the runner takes it for hung (its
# default; OSTREL_CASE_TIMEOUT in the environment overrides it): the
# ThreadSanitizer build runs the roads several times slower.
if(OSTREL_TSAN)
  set(OSTREL_CASE_SECONDS 900)
else()
  set(OSTREL_CASE_SECONDS 300)
endif()

# Sources that cannot share a unity build's translation unit with the
# others: the toolkit defines UNICODE, which turns the ODBC headers' calls
# into their wide forms, and a source that calls ODBC with narrow strings
# must not see it. Such a source is compiled alone.
function(ostrel_unity_exclusions target)
  if(NOT CMAKE_UNITY_BUILD)
    return()
  endif()
  get_target_property(_sources ${target} SOURCES)
  foreach(_source ${_sources})
    file(STRINGS ${_source} _odbc REGEX "^#include <sql(ext|types)?\\.h>" LIMIT_COUNT 1)
    if(_odbc)
      set_source_files_properties(${_source} TARGET_DIRECTORY ${target} PROPERTIES SKIP_UNITY_BUILD_INCLUSION ON)
    endif()
  endforeach()
endfunction()

# One static library per source folder. Sources are picked up from the
# folder (and its sub-folders) so new files need no CMake edit. A folder
# without sources yet builds nothing; folder libraries named in LINK that do
# not exist yet are left out, so a folder can list its whole layer below.
# EXCLUDE names sub-folders that build libraries of their own.
function(ostrel_library target folder)
  cmake_parse_arguments(ARG "" "" "LINK;PRIVATE_LINK;EXCLUDE" ${ARGN})
  file(GLOB_RECURSE _src CONFIGURE_DEPENDS
       ${CMAKE_SOURCE_DIR}/${folder}/*.cpp ${CMAKE_SOURCE_DIR}/${folder}/*.c)
  foreach(_sub ${ARG_EXCLUDE})
    list(FILTER _src EXCLUDE REGEX "^${CMAKE_SOURCE_DIR}/${folder}/${_sub}/")
  endforeach()
  if(NOT _src)
    return()
  endif()
  set(_link)
  foreach(_lib ${ARG_LINK})
    if(NOT _lib MATCHES "^ostrel_" OR TARGET ${_lib})
      list(APPEND _link ${_lib})
    endif()
  endforeach()
  add_library(${target} STATIC ${_src})
  target_include_directories(${target} PUBLIC ${CMAKE_SOURCE_DIR})
  target_link_libraries(${target} PUBLIC ${_link} PRIVATE ${ARG_PRIVATE_LINK})
  ostrel_unity_exclusions(${target})
endfunction()

# The ostrel libraries the libraries given reach through their links,
# themselves included.
function(ostrel_linked_libraries out)
  set(_seen)
  set(_todo ${ARGN})
  while(_todo)
    list(POP_FRONT _todo _lib)
    string(REGEX REPLACE "^\\$<LINK_ONLY:(.*)>$" "\\1" _lib "${_lib}")
    if(NOT _lib MATCHES "^ostrel_" OR NOT TARGET ${_lib} OR _lib IN_LIST _seen)
      continue()
    endif()
    list(APPEND _seen ${_lib})
    get_target_property(_links ${_lib} INTERFACE_LINK_LIBRARIES)
    if(_links)
      list(APPEND _todo ${_links})
    endif()
  endwhile()
  set(${out} ${_seen} PARENT_SCOPE)
endfunction()

# The header that tells tests/support/test_environment.cpp what a test
# program links, so that its environment starts the services of those
# libraries (see tests/support/test_environment.h).
function(ostrel_test_environment target kind)
  ostrel_linked_libraries(_linked ${ARGN})
  set(_content "// Generated for ${target} by ostrel_test_environment (cmake/OstrelTargets.cmake).\n#pragma once\n")
  foreach(_library base catalogue mapfiles data engine)
    if(ostrel_${_library} IN_LIST _linked)
      string(TOUPPER ${_library} _upper)
      string(APPEND _content "#define OSTREL_TEST_LINKS_${_upper} 1\n")
    endif()
  endforeach()
  if(kind STREQUAL "gui")
    string(APPEND _content "#define OSTREL_TEST_GUI 1\n")
  endif()
  set(_families)
  foreach(_lib ${_linked})
    if(_lib MATCHES "^ostrel_modules_(.+)$")
      string(APPEND _families " OSTREL_TEST_FAMILY(${CMAKE_MATCH_1})")
    endif()
  endforeach()
  string(APPEND _content "#define OSTREL_TEST_FAMILIES${_families}\n")
  set(_header ${CMAKE_CURRENT_BINARY_DIR}/environment/${target}.h)
  file(CONFIGURE OUTPUT ${_header} CONTENT "${_content}")
  target_compile_definitions(${target} PRIVATE OSTREL_TEST_ENVIRONMENT="${_header}")
endfunction()

# Tests of one folder (searched with its sub-folders): <folder>_tests holds
# the headless cases, <folder>_gui_tests those of files named *_gui_test.cpp,
# which run under a virtual X server. Both run under the shared test
# environment (tests/support/test_environment.h). The cases become CTest
# tests when CTest runs (cmake/OstrelTestCases.cmake): each case alone,
# named <folder>/<Suite>.<Case> and labelled "headless" or "gui" and
# "case", and the same cases in shards, <folder>/shard-<k>-of-<n>, labelled
# "shard", that run many cases in one process (tests/support/run_cases.sh).
# NAME gives the programs another stem than the folder (needed for nested
# folders such as modules/operations, whose programs are
# modules_operations_tests ...). ROADS names the long cases that drive the
# whole program (Suite.Case or Suite.*): they run alone, labelled "road",
# outside the shards. PER_SHARD caps the cases of one shard.
function(ostrel_test_folder folder)
  cmake_parse_arguments(ARG "" "NAME;PER_SHARD;GUI_PER_SHARD" "LINK;ROADS" ${ARGN})
  if(NOT ARG_NAME)
    set(ARG_NAME ${folder})
  endif()
  if(NOT ARG_PER_SHARD)
    set(ARG_PER_SHARD 150)
  endif()
  if(NOT ARG_GUI_PER_SHARD)
    set(ARG_GUI_PER_SHARD 25)
  endif()
  file(GLOB_RECURSE _all CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/${folder}/*.cpp)
  set(_headless ${_all})
  list(FILTER _headless EXCLUDE REGEX "_gui_test\\.cpp$")
  set(_gui ${_all})
  list(FILTER _gui INCLUDE REGEX "_gui_test\\.cpp$")
  foreach(_kind headless gui)
    if(_kind STREQUAL "gui")
      set(_target ${ARG_NAME}_gui_tests)
      set(_src ${_gui})
      set(_per_shard ${ARG_GUI_PER_SHARD})
    else()
      set(_target ${ARG_NAME}_tests)
      set(_src ${_headless})
      set(_per_shard ${ARG_PER_SHARD})
    endif()
    if(NOT _src)
      continue()
    endif()
    add_executable(${_target} ${_src} ${OSTREL_SANITIZER_DEFAULTS}
                              ${CMAKE_SOURCE_DIR}/tests/support/test_environment.cpp)
    # Compiled alone: a change of the settings recompiles one small file.
    set_source_files_properties(${OSTREL_SANITIZER_DEFAULTS} TARGET_DIRECTORY ${_target}
                                PROPERTIES SKIP_UNITY_BUILD_INCLUSION ON)
    target_link_libraries(${_target} PRIVATE ${ARG_LINK} GTest::gtest GTest::gmock GTest::gtest_main Threads::Threads)
    ostrel_test_environment(${_target} ${_kind} ${ARG_LINK})
    target_include_directories(${_target} PRIVATE ${CMAKE_SOURCE_DIR})
    # The test sources themselves leave out the check of the dynamic type
    # behind each member call (vptr), whose instrumentation is a third of
    # their compile time; the libraries they test keep it. They keep the
    # check of a local or a temporary used after its scope (about an eighth
    # more compile time): a table row that keeps a list or a view of a
    # temporary is otherwise read after the temporary died, unseen.
    if(OSTREL_SANITIZE)
      target_compile_options(${_target} PRIVATE -fno-sanitize=vptr)
    endif()
    # What clang sees dangling at compile time (a view or a list of a
    # temporary kept in a variable or a member) fails the build.
    if(CMAKE_CXX_COMPILER_ID STREQUAL "Clang")
      target_compile_options(${_target} PRIVATE -Werror=dangling)
    endif()
    target_compile_definitions(${_target} PRIVATE
      OSTREL_FIXTURES="${CMAKE_SOURCE_DIR}/tests/fixtures")
    ostrel_test_cases(${_target} ${_kind} "${folder}/" ${_per_shard} "${ARG_ROADS}")
  endforeach()
endfunction()

# Lets CTest ask the program for its cases when it runs (and again whenever
# the program was built anew), as GoogleTest's own discovery does before a
# test run.
function(ostrel_test_cases target kind prefix per_shard roads)
  set(_base ${CMAKE_CURRENT_BINARY_DIR}/cases/${target})
  set(_tests ${_base}_tests.cmake)
  set(_include ${_base}_include.cmake)
  string(CONCAT _content
    "if(EXISTS \"$<TARGET_FILE:${target}>\")\n"
    "  if(NOT EXISTS \"${_tests}\" OR\n"
    "     NOT \"${_tests}\" IS_NEWER_THAN \"$<TARGET_FILE:${target}>\" OR\n"
    "     NOT \"${_tests}\" IS_NEWER_THAN \"\${CMAKE_CURRENT_LIST_FILE}\" OR\n"
    "     NOT \"${_tests}\" IS_NEWER_THAN \"${OSTREL_TEST_CASES_SCRIPT}\")\n"
    "    set(PROGRAM [==[$<TARGET_FILE:${target}>]==])\n"
    "    set(KIND ${kind})\n"
    "    set(PREFIX [==[${prefix}]==])\n"
    "    set(PER_SHARD ${per_shard})\n"
    "    set(CASE_SECONDS ${OSTREL_CASE_SECONDS})\n"
    "    set(ROADS [==[${roads}]==])\n"
    "    set(RUNNER [==[${CMAKE_SOURCE_DIR}/tests/support/run_cases.sh]==])\n"
    "    set(WORKING_DIRECTORY [==[${CMAKE_CURRENT_BINARY_DIR}]==])\n"
    "    set(OUT [==[${_tests}]==])\n"
    "    set(LISTS [==[${CMAKE_CURRENT_BINARY_DIR}/cases]==])\n"
    "    include([==[${OSTREL_TEST_CASES_SCRIPT}]==])\n"
    "  endif()\n"
    "  include(\"${_tests}\")\n"
    "else()\n"
    "  add_test(${target}_NOT_BUILT ${target}_NOT_BUILT)\n"
    "endif()\n")
  file(GENERATE OUTPUT ${_include} CONTENT "${_content}")
  set_property(DIRECTORY APPEND PROPERTY TEST_INCLUDE_FILES ${_include})
endfunction()

# GCC's reading of the test programs. The test build compiles them with
# clang, the ThreadSanitizer build with GCC, and each refuses code the other
# takes (GCC: a member named as its own type, "changes meaning"). When the
# build's compiler is not GCC, the system's g++ also reads every source of
# the test programs and of the programs they start (-fsyntax-only: parsed
# and its templates instantiated, no code made), all the test sources of a
# program in one unit (as one unity unit of the build could join any of
# them), with the program's include folders and definitions; a source it
# refuses fails the build, naming the line. Its warnings stay GCC's
# defaults but one, an error here: a list kept past the array its
# initialiser made (init-list-lifetime). The ThreadSanitizer build shows
# the rest.
if(OSTREL_TESTS AND NOT CMAKE_CXX_COMPILER_ID STREQUAL "GNU")
  set(_gcc_check_default ON)
else()
  set(_gcc_check_default OFF)
endif()
option(OSTREL_GCC_CHECK "Have g++ read the test sources when another compiler builds them" ${_gcc_check_default})
if(OSTREL_GCC_CHECK)
  find_program(OSTREL_GXX g++)
  if(NOT OSTREL_GXX)
    message(FATAL_ERROR "OSTREL_GCC_CHECK needs g++ (./scripts/install-deps.sh installs it; -DOSTREL_GCC_CHECK=OFF leaves the check out)")
  endif()
endif()

# The units g++ reads of target: its test sources that the unity build
# joins, all in one unit (their names with internal linkage differ, as they
# must between the sources of one target), so the toolkit's and
# GoogleTest's headers are read once per program; those compiled alone,
# each alone; every source alone when unity builds are off. Sources outside
# tests/ (the sanitizers' settings) are left out.
function(ostrel_gcc_check_units target out)
  get_target_property(_sources ${target} SOURCES)
  get_target_property(_dir ${target} SOURCE_DIR)
  set(_units)
  set(_joined)
  foreach(_source ${_sources})
    get_filename_component(_path ${_source} ABSOLUTE BASE_DIR ${_dir})
    string(FIND "${_path}" "${CMAKE_SOURCE_DIR}/tests/" _at)
    if(NOT _path MATCHES "\\.(cpp|cxx|cc)$" OR NOT _at EQUAL 0)
      continue()
    endif()
    get_source_file_property(_alone ${_source} TARGET_DIRECTORY ${target} SKIP_UNITY_BUILD_INCLUSION)
    if(NOT CMAKE_UNITY_BUILD OR _alone)
      list(APPEND _units ${_path})
    else()
      list(APPEND _joined ${_path})
    endif()
  endforeach()
  if(_joined)
    string(JOIN "|" _unit ${_joined})
    list(PREPEND _units ${_unit})
  endif()
  set(${out} ${_units} PARENT_SCOPE)
endfunction()

# Has g++ read the units of the programs given (OSTREL_GCC_CHECK), as part
# of the default build target.
function(ostrel_gcc_check)
  if(NOT OSTREL_GCC_CHECK)
    return()
  endif()
  set(_stamps)
  set(_escaped)
  foreach(_folder ${CMAKE_SOURCE_DIR} ${CMAKE_BINARY_DIR} ${CMAKE_CXX_IMPLICIT_INCLUDE_DIRECTORIES})
    string(REGEX REPLACE "([][+.*?()^$|\\{}])" "\\\\\\1" _folder "${_folder}")
    list(APPEND _escaped "${_folder}")
  endforeach()
  list(POP_FRONT _escaped _source _binary)
  string(JOIN "|" _implicit ${_escaped})
  set(_own_folders "^(${_source}|${_binary})(/|$)")
  set(_compiler_folders "^(${_implicit})/?$")
  # The standard library's, GoogleTest's and (for the GUI programs) the
  # toolkit's headers, half of what g++ reads, are read once into a header
  # each kind of test program shares. g++ takes a precompiled header only
  # where each macro defined when it was made is defined alike, so it is
  # made with the definitions every program of the kind has, and the size
  # of file offsets and the threads' definition are given to all. A
  # precompiled header g++ cannot use is read as text: slower, never wrong.
  set(_common_std "#include <algorithm>\n#include <chrono>\n#include <cmath>\n#include <cstdint>\n#include <cstdio>\n#include <cstdlib>\n#include <cstring>\n#include <filesystem>\n#include <fstream>\n#include <functional>\n#include <map>\n#include <memory>\n#include <set>\n#include <sstream>\n#include <string>\n#include <thread>\n#include <vector>\n#include <gmock/gmock.h>\n#include <gtest/gtest.h>\n")
  set(_common_headless "${_common_std}")
  set(_common_gui "${_common_std}#include <wx/wx.h>\n")
  set(_common_headless_options -D_FILE_OFFSET_BITS=64 -pthread -DGTEST_HAS_PTHREAD=1)
  set(_common_gui_options ${_common_headless_options} -DWXUSINGDLL -D__WXGTK__)
  set(_common_made)
  foreach(_target ${ARGN})
    get_target_property(_type ${_target} TYPE)
    if(NOT _type STREQUAL "EXECUTABLE")
      continue()
    endif()
    ostrel_gcc_check_units(${_target} _units)
    set(_definitions "$<TARGET_PROPERTY:${_target},COMPILE_DEFINITIONS>")
    # Definitions among the options too (package flags such as
    # -DGTEST_HAS_PTHREAD=1), and -pthread.
    set(_options "$<FILTER:$<TARGET_PROPERTY:${_target},COMPILE_OPTIONS>,INCLUDE,^(-[DU]|-pthread$)>")
    # The project's folders as they are, the others as system folders (as
    # the build gives them), the compiler's own left out.
    set(_includes "$<REMOVE_DUPLICATES:$<TARGET_PROPERTY:${_target},INCLUDE_DIRECTORIES>>")
    set(_own "$<FILTER:${_includes},INCLUDE,${_own_folders}>")
    set(_system "$<FILTER:$<FILTER:${_includes},EXCLUDE,${_own_folders}>,EXCLUDE,${_compiler_folders}>")
    set(_common)
    set(_common_options)
    if(_target MATCHES "_gui_tests$")
      set(_kind gui)
    elseif(_target MATCHES "_tests$")
      set(_kind headless)
    else()
      set(_kind)
    endif()
    if(_kind)
      set(_common ${CMAKE_CURRENT_BINARY_DIR}/gcc_check/common_${_kind}.h)
      set(_common_options -include ${_common})
      if(NOT _kind IN_LIST _common_made)
        list(APPEND _common_made ${_kind})
        file(CONFIGURE OUTPUT ${_common} CONTENT "${_common_${_kind}}")
        add_custom_command(
          OUTPUT ${_common}.gch
          COMMAND ${OSTREL_GXX} -std=c++${CMAKE_CXX_STANDARD} ${_common_${_kind}_options}
                  "$<$<BOOL:${_system}>:-isystem$<JOIN:${_system},;-isystem>>"
                  -x c++-header -MMD -MF ${_common}.d -MT ${_common}.gch -o ${_common}.gch ${_common}
          DEPENDS ${_common}
          DEPFILE ${_common}.d
          COMMENT "g++ reads the headers the ${_kind} test programs share"
          COMMAND_EXPAND_LISTS VERBATIM)
      endif()
      set(_common ${_common}.gch)
    endif()
    set(_index 0)
    foreach(_unit ${_units})
      string(REPLACE "|" ";" _files "${_unit}")
      set(_base ${CMAKE_CURRENT_BINARY_DIR}/gcc_check/${_target}_${_index})
      set(_content "")
      foreach(_file ${_files})
        string(APPEND _content "#include \"${_file}\"\n")
      endforeach()
      file(CONFIGURE OUTPUT ${_base}.cpp CONTENT "${_content}")
      add_custom_command(
        OUTPUT ${_base}.read
        COMMAND ${OSTREL_GXX} -std=c++${CMAKE_CXX_STANDARD} -fsyntax-only -Wno-subobject-linkage -Werror=init-list-lifetime
                -D_FILE_OFFSET_BITS=64 -pthread
                "$<$<BOOL:${_definitions}>:-D$<JOIN:${_definitions},;-D>>"
                ${_options}
                "$<$<BOOL:${_own}>:-I$<JOIN:${_own},;-I>>"
                "$<$<BOOL:${_system}>:-isystem$<JOIN:${_system},;-isystem>>"
                ${_common_options} -MMD -MF ${_base}.d -MT ${_base}.read ${_base}.cpp
        COMMAND ${CMAKE_COMMAND} -E touch ${_base}.read
        DEPENDS ${_base}.cpp ${_files} ${_common}
        DEPFILE ${_base}.d
        COMMENT "g++ reads ${_target}'s unit ${_index}"
        COMMAND_EXPAND_LISTS VERBATIM)
      list(APPEND _stamps ${_base}.read)
      math(EXPR _index "${_index} + 1")
    endforeach()
  endforeach()
  add_custom_target(gcc_check ALL DEPENDS ${_stamps})
endfunction()
