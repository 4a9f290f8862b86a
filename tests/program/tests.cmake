# The built program, started as a user starts it (under the virtual X
# server, with a fresh home folder).
if(TARGET ostrel)
  ostrel_test_folder(program LINK ostrel_base ostrel::wx)
  add_dependencies(program_gui_tests ostrel)
  target_compile_definitions(program_gui_tests PRIVATE OSTREL_PROGRAM="$<TARGET_FILE:ostrel>")
endif()
