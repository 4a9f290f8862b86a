# Run by CTest (not by the configure step) whenever a test program is newer
# than its list of tests: asks the program for its cases and writes the CTest
# tests that run them through tests/support/run_cases.sh.
#
#   <prefix><Suite>.<Case>      each case alone, in a process of its own,
#                               labels <kind> and "case" (and "road" for
#                               the cases named in ROADS)
#   <prefix>shard-<k>-of-<n>    the cases other than roads, dealt in turn
#   <prefix>gui-shard-<k>-of-<n> to n shards, each shard one process (the
#                               second form for the programs of windows);
#                               labels <kind> and "shard"
#
# `ctest -L '^(shard|road)$'` runs every case once (scripts/test.sh);
# `ctest -R '^base/Suite\.Case$'` runs one case alone.
#
# Variables: PROGRAM, KIND (headless or gui), PREFIX, PER_SHARD (cases a
# shard holds at most), ROADS (list of names or Suite.* patterns),
# CASE_SECONDS (how long one case may run: the runner's default, CTest's
# limits follow from it), RUNNER,
# WORKING_DIRECTORY, OUT (the file of tests written), LISTS (folder of the
# shards' case lists).

execute_process(COMMAND "${PROGRAM}" --gtest_list_tests
                WORKING_DIRECTORY "${WORKING_DIRECTORY}"
                OUTPUT_VARIABLE _listing RESULT_VARIABLE _status ERROR_VARIABLE _errors
                TIMEOUT 120)
if(NOT _status EQUAL 0)
  message(FATAL_ERROR "Listing the cases of ${PROGRAM} failed (${_status}):\n${_listing}\n${_errors}")
endif()

# Suites end with '.', cases are indented; "  # GetParam() = ..." comments
# follow either.
string(REPLACE ";" "\\;" _listing "${_listing}")
string(REPLACE "\n" ";" _lines "${_listing}")
set(_cases)
set(_suite)
foreach(_line IN LISTS _lines)
  string(REGEX REPLACE " *#.*$" "" _line "${_line}")
  if(_line MATCHES "^  ([^ ]+)$")
    list(APPEND _cases "${_suite}${CMAKE_MATCH_1}")
  elseif(_line MATCHES "^([^ ]+\\.)$")
    set(_suite "${CMAKE_MATCH_1}")
  endif()
endforeach()

function(_is_road name out)
  set(${out} FALSE PARENT_SCOPE)
  foreach(_pattern IN LISTS ROADS)
    string(REPLACE "." "\\." _regex "${_pattern}")
    string(REPLACE "*" ".*" _regex "${_regex}")
    if(name MATCHES "^${_regex}$")
      set(${out} TRUE PARENT_SCOPE)
      return()
    endif()
  endforeach()
endfunction()

set(_gui_flag)
if(KIND STREQUAL "gui")
  set(_gui_flag "--gui")
endif()

# A case alone may take twice its time: it runs once more alone when it
# failed in the first process. A road is a whole session of a user, each
# of its steps waiting for the program as long as it works: it may take
# three times a case's time before it counts as hung.
math(EXPR _case_limit "${CASE_SECONDS} * 2")
math(EXPR _road_seconds "${CASE_SECONDS} * 3")
math(EXPR _road_limit "${_road_seconds} * 2")
set(_script "")
set(_sharded)
foreach(_case IN LISTS _cases)
  set(_labels "${KIND};case")
  _is_road("${_case}" _road)
  if(_road)
    list(APPEND _labels road)
  endif()
  set(_seconds ${CASE_SECONDS})
  set(_limit ${_case_limit})
  if(_road)
    set(_seconds ${_road_seconds})
    set(_limit ${_road_limit})
  endif()
  set(_disabled FALSE)
  if(_case MATCHES "(^|\\.|/)DISABLED_")
    set(_disabled TRUE)
  elseif(NOT _road)
    list(APPEND _sharded "${_case}")
  endif()
  string(APPEND _script
    "add_test([==[${PREFIX}${_case}]==] [==[${RUNNER}]==] ${_gui_flag} --case-seconds ${_seconds} --prefix [==[${PREFIX}]==] [==[${PROGRAM}]==] --case [==[${_case}]==])\n"
    "set_tests_properties([==[${PREFIX}${_case}]==] PROPERTIES WORKING_DIRECTORY [==[${WORKING_DIRECTORY}]==] "
    "LABELS [==[${_labels}]==] TIMEOUT ${_limit} SKIP_REGULAR_EXPRESSION [==[\\[  SKIPPED \\]]==] DISABLED ${_disabled}")
  if(_road)
    # Roads start first: each is one long case.
    string(APPEND _script " COST 1000")
  endif()
  string(APPEND _script ")\n")
endforeach()

list(LENGTH _sharded _count)
if(_count GREATER 0)
  math(EXPR _shards "(${_count} + ${PER_SHARD} - 1) / ${PER_SHARD}")
  file(MAKE_DIRECTORY "${LISTS}")
  get_filename_component(_stem "${PROGRAM}" NAME)
  # CTest includes the scripts of every program in one scope: no list of
  # another program's shards may carry over.
  math(EXPR _last "${_shards} - 1")
  foreach(_shard RANGE ${_last})
    set(_shard_${_shard})
  endforeach()
  set(_index 0)
  foreach(_case IN LISTS _sharded)
    math(EXPR _shard "${_index} % ${_shards}")
    list(APPEND _shard_${_shard} "${_case}")
    math(EXPR _index "${_index} + 1")
  endforeach()
  math(EXPR _last "${_shards} - 1")
  foreach(_shard RANGE ${_last})
    math(EXPR _number "${_shard} + 1")
    set(_list "${LISTS}/${_stem}.shard-${_number}.txt")
    string(REPLACE ";" "\n" _content "${_shard_${_shard}}")
    file(WRITE "${_list}" "${_content}\n")
    list(LENGTH _shard_${_shard} _size)
    if(KIND STREQUAL "gui")
      set(_name "${PREFIX}gui-shard-${_number}-of-${_shards}")
    else()
      set(_name "${PREFIX}shard-${_number}-of-${_shards}")
    endif()
    # A shard's time limit leaves each of its cases the case limit of the
    # watch inside the program; the GUI ones cost more to start first.
    math(EXPR _limit "${_size} * ${CASE_SECONDS} + ${CASE_SECONDS}")
    if(KIND STREQUAL "gui")
      math(EXPR _cost "${_size} * 4")
    else()
      set(_cost ${_size})
    endif()
    string(APPEND _script
      "add_test([==[${_name}]==] [==[${RUNNER}]==] ${_gui_flag} --case-seconds ${CASE_SECONDS} --prefix [==[${PREFIX}]==] [==[${PROGRAM}]==] --list [==[${_list}]==])\n"
      "set_tests_properties([==[${_name}]==] PROPERTIES WORKING_DIRECTORY [==[${WORKING_DIRECTORY}]==] "
      "LABELS [==[${KIND};shard]==] TIMEOUT ${_limit} COST ${_cost})\n")
  endforeach()
endif()

file(WRITE "${OUT}" "${_script}")
