# The GUI tests drive the engine's windows (the diagram editor and the wait
# dialog), which live in a library of their own.
if(TARGET engine_gui_tests)
  target_link_libraries(engine_gui_tests PRIVATE ostrel_engine_gui)
endif()
