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
           COMMAND ${CMAKE_SOURCE_DIR}/tests/program_tools/check_not_linked.sh ${CMAKE_OBJDUMP} $<TARGET_FILE:ostrel>
                   libgdal)
  set_tests_properties(program/Linking.TheProgramStartsWithoutGdal PROPERTIES LABELS "headless;check" TIMEOUT 60)
endif()

# The window the road test drags the shapefile from.
if(TARGET program_gui_tests)
  add_executable(program_drag_source ${CMAKE_SOURCE_DIR}/tests/program_tools/drag_source.cpp
                                     ${OSTREL_SANITIZER_DEFAULTS})
  target_link_libraries(program_drag_source PRIVATE ostrel::wx)
  add_dependencies(program_gui_tests program_drag_source)
  target_compile_definitions(program_gui_tests PRIVATE DRAG_SOURCE_PROGRAM="$<TARGET_FILE:program_drag_source>")
endif()
