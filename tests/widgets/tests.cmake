# A second process for the preferred colours of the colour dialog, run by
# the GUI tests over the preferences file they wrote.
if(TARGET widgets_gui_tests)
  add_executable(colour_dialog_partner ${CMAKE_CURRENT_LIST_DIR}/../partner/colour_dialog_partner.cpp
                                       ${OSTREL_SANITIZER_DEFAULTS})
  target_link_libraries(colour_dialog_partner PRIVATE ostrel_widgets)
  add_dependencies(widgets_gui_tests colour_dialog_partner)
  target_compile_definitions(widgets_gui_tests PRIVATE OSTREL_COLOUR_PARTNER="$<TARGET_FILE:colour_dialog_partner>")
endif()
