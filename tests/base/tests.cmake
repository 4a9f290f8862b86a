# A partner application for the inter-process transport, run by the tests.
add_executable(ostrel_partner ${CMAKE_CURRENT_LIST_DIR}/../partner/partner.cpp ${OSTREL_SANITIZER_DEFAULTS})
target_link_libraries(ostrel_partner PRIVATE ostrel_base)
add_dependencies(base_tests ostrel_partner)
target_compile_definitions(base_tests PRIVATE OSTREL_PARTNER="$<TARGET_FILE:ostrel_partner>")

# Libraries the tests call themselves to check the base library's work
# from outside: SQLite reads the record store, libharu drives the PDF
# error hook, zlib unpacks SWF data, GD draws into and reads images.
target_link_libraries(base_tests PRIVATE ostrel::sqlite ostrel::hpdf ostrel::zlib ostrel::gd)

# The GDAL calls' tests compile against its headers (the library itself is
# opened by the calls).
target_link_libraries(base_tests PRIVATE ostrel::gdal_headers)
