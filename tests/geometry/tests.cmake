# The GUI tests draw through the screen device over the toolkit and read
# GTK's own windows back.
if(TARGET geometry_gui_tests)
  target_link_libraries(geometry_gui_tests PRIVATE ostrel_geometry_screen ostrel::glib ostrel::gtk)
endif()
