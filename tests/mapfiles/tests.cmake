# The export tests draw with GD, make PDF documents with libharu (the
# device harness) and read SWF movies back (zlib).
if(TARGET mapfiles_tests)
  target_link_libraries(mapfiles_tests PRIVATE ostrel::gd ostrel::hpdf ostrel::zlib)
endif()
# The page setup's tests aim GTK's "Print to File" at a file.
if(TARGET mapfiles_gui_tests)
  target_link_libraries(mapfiles_gui_tests PRIVATE ostrel::gtk_print)
endif()
