# The built program, started as a user starts it (under the virtual X
# server, with a fresh home folder); the tests write and read its
# documents with the application shell and two module families; every
# window of the program is surveyed on a small screen of its own. The roads
# (a user's whole way from a map or a document to the page, each over 20 s)
# run alone, beside the shards; a new road starts from a committed document
# opened on the command line, unless the drop and its wizard are what it
# tests.
if(TARGET ostrel)
  ostrel_test_folder(program
    ROADS ProgramRoad.* ProgramSession.* ProgramReopen.TheCountiesDocumentOpenedThroughFileOpenShowsItsExportAndReopensAfterQuit
          ProgramWindows.*
    LINK ostrel_app ostrel_modules_input ostrel_modules_operations ostrel_modules_area ostrel_modules_symbols
         ostrel_modules_charts ostrel_modules_labels ostrel_modules_statistics ostrel_modules_spatial ostrel_base ostrel::wx)
  add_dependencies(program_gui_tests ostrel)
  target_compile_definitions(program_gui_tests PRIVATE OSTREL_PROGRAM="$<TARGET_FILE:ostrel>")
  # GDAL is opened when a MapInfo table is first read: the program starts
  # without it and the many libraries it needs.
  add_test(NAME program/Linking.TheProgramStartsWithoutGdal
           COMMAND ${CMAKE_SOURCE_DIR}/cmake/check_needed.sh ${CMAKE_OBJDUMP} $<TARGET_FILE:ostrel> libgdal absent)
  set_tests_properties(program/Linking.TheProgramStartsWithoutGdal PROPERTIES LABELS "headless;check" TIMEOUT 60)
  # The program links the allocator the benchmarks measure (in the release
  # build; this build keeps the sanitizers' own, and the release link checks
  # that the program loads it, program/CMakeLists.txt).
  add_test(NAME program/Linking.TheProgramAllocatesAsItsBenchmarks
           COMMAND ${CMAKE_COMMAND} -DLINKS=${CMAKE_BINARY_DIR}/program/ostrel_links.txt -DITEM=ostrel::allocator
                   -P ${CMAKE_SOURCE_DIR}/cmake/check_link_item.cmake)
  set_tests_properties(program/Linking.TheProgramAllocatesAsItsBenchmarks PROPERTIES LABELS "headless;check" TIMEOUT 60)
endif()

# The window the road test drags the shapefile from.
if(TARGET program_gui_tests)
  add_executable(program_drag_source ${CMAKE_SOURCE_DIR}/tests/program_tools/drag_source.cpp
                                     ${OSTREL_SANITIZER_DEFAULTS})
  target_link_libraries(program_drag_source PRIVATE ostrel::wx)
  add_dependencies(program_gui_tests program_drag_source)
  target_compile_definitions(program_gui_tests PRIVATE DRAG_SOURCE_PROGRAM="$<TARGET_FILE:program_drag_source>")
endif()
