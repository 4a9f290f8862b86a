# One test program per module family: the tests in tests/modules/<family>/
# become modules_<family>_tests (and modules_<family>_gui_tests for the
# *_gui_test.cpp files), linked with ostrel_modules_<family>, their CTest
# names prefixed "modules/<family>/". Every family built is linked too, so
# that a family's tests can assemble diagrams with modules of the others
# (a quantization feeding a filling).
get_property(_families GLOBAL PROPERTY OSTREL_MODULE_FAMILIES)
set(_family_libraries)
foreach(_family ${_families})
  list(APPEND _family_libraries ostrel_modules_${_family})
endforeach()
foreach(_family ${_families})
  if(IS_DIRECTORY ${CMAKE_CURRENT_SOURCE_DIR}/modules/${_family})
    ostrel_test_folder(modules/${_family} NAME modules_${_family} LINK ostrel_modules_${_family} ${_family_libraries})
  endif()
endforeach()

# The input family's ODBC tests make their SQLite database themselves.
if(TARGET modules_input_tests)
  target_link_libraries(modules_input_tests PRIVATE ostrel::sqlite)
endif()

# The input family's window tests put its modules in a module diagram and
# answer GTK's print dialog of the data sheet.
if(TARGET modules_input_gui_tests)
  target_link_libraries(modules_input_gui_tests PRIVATE ostrel_engine_gui ostrel::gtk_print)
endif()

# The area family's window tests open its parameter panels.
if(TARGET modules_area_gui_tests)
  target_link_libraries(modules_area_gui_tests PRIVATE ostrel_engine_gui)
endif()

# The symbol family's window tests open its parameter panel.
if(TARGET modules_symbols_gui_tests)
  target_link_libraries(modules_symbols_gui_tests PRIVATE ostrel_engine_gui)
endif()

# The statistics family's window tests open its parameter panels.
if(TARGET modules_statistics_gui_tests)
  target_link_libraries(modules_statistics_gui_tests PRIVATE ostrel_engine_gui)
endif()

# The spatial family's window tests open its parameter panels.
if(TARGET modules_spatial_gui_tests)
  target_link_libraries(modules_spatial_gui_tests PRIVATE ostrel_engine_gui)
endif()

# The labels family's tests read link tables through ODBC from a SQLite
# database they make themselves.
if(TARGET modules_labels_tests)
  target_link_libraries(modules_labels_tests PRIVATE ostrel::sqlite)
endif()

# The labels family's window tests open its parameter panels; the
# link-table wizard's reads an ODBC source too.
if(TARGET modules_labels_gui_tests)
  target_link_libraries(modules_labels_gui_tests PRIVATE ostrel_engine_gui ostrel::sqlite)
endif()
