# Every third-party library Ostrel links, found once here and exposed as
# ostrel::<name> imported targets so that folders only link them.
find_package(PkgConfig REQUIRED)
find_package(Threads REQUIRED)

function(ostrel_pkg name module)
  pkg_check_modules(${name} REQUIRED IMPORTED_TARGET GLOBAL ${module})
  add_library(ostrel::${name} ALIAS PkgConfig::${name})
endfunction()

ostrel_pkg(xerces xerces-c)
# GDAL is opened when a MapInfo table is first read (base/system/gdal_calls.h):
# its headers are compiled against, the library is loaded by its installed
# name, so a process that reads no MapInfo table never maps it nor the
# libraries it needs.
pkg_check_modules(gdal REQUIRED gdal)
add_library(ostrel::gdal_headers INTERFACE IMPORTED GLOBAL)
target_include_directories(ostrel::gdal_headers SYSTEM INTERFACE ${gdal_INCLUDE_DIRS})
find_library(OSTREL_GDAL_LINKED NAMES gdal HINTS ${gdal_LIBRARY_DIRS} REQUIRED)
execute_process(COMMAND ${CMAKE_OBJDUMP} -p ${OSTREL_GDAL_LINKED} OUTPUT_VARIABLE _gdal_dynamic
                RESULT_VARIABLE _gdal_read)
string(REGEX MATCH "SONAME +([^\n ]+)" _gdal_soname "${_gdal_dynamic}")
if(NOT _gdal_read EQUAL 0 OR NOT CMAKE_MATCH_1)
  message(FATAL_ERROR "The installed name of ${OSTREL_GDAL_LINKED} could not be read")
endif()
set(OSTREL_GDAL_LIBRARY "${CMAKE_MATCH_1}" CACHE INTERNAL "The GDAL library's installed name")
ostrel_pkg(shp shapelib)
ostrel_pkg(gd gdlib)
ostrel_pkg(freetype freetype2)
ostrel_pkg(fontconfig fontconfig)
ostrel_pkg(png libpng)
ostrel_pkg(jpeg libjpeg)
ostrel_pkg(tiff libtiff-4)
ostrel_pkg(zlib zlib)
ostrel_pkg(minizip minizip)
ostrel_pkg(sqlite sqlite3)
ostrel_pkg(odbc odbc)
# unixODBC's installer library, linked so that it stays loaded: the driver
# manager opens it for each environment and closes it after, and what it
# keeps there would otherwise be left unreachable (reported as leaks).
ostrel_pkg(odbcinst odbcinst)
# Eigen 3 (headers only): the blocked matrix products and the symmetric
# eigen solver of the factor analyses, inside data/math's own sources.
ostrel_pkg(eigen eigen3)
# The toolkit's drawing back-end, called directly by the screen device to clip
# along a polygon.
ostrel_pkg(cairo cairo)
# The toolkit's text layout, called directly by the screen device to draw
# text at the page's exact size.
ostrel_pkg(pangocairo pangocairo)
# GLib: the tests read the help opener's file URLs back as the desktop's
# browsers do.
ostrel_pkg(glib glib-2.0)
# The toolkit's own widget library, called directly where the toolkit falls
# short (the picture of a drag, the map canvas's window of its own).
ostrel_pkg(gtk gtk+-3.0)
# Its printing dialog and printer list: the page setup chooses the printer
# and its paper through them, since the toolkit's print dialog cannot be
# confirmed on its own under GTK.
ostrel_pkg(gtk_print gtk+-unix-print-3.0)

# libharu ships no pkg-config file.
find_path(HPDF_INCLUDE_DIR hpdf.h REQUIRED)
find_library(HPDF_LIBRARY hpdf REQUIRED)
add_library(ostrel::hpdf INTERFACE IMPORTED GLOBAL)
target_include_directories(ostrel::hpdf INTERFACE ${HPDF_INCLUDE_DIR})
target_link_libraries(ostrel::hpdf INTERFACE ${HPDF_LIBRARY})

# wxWidgets 3.2 (GTK); only the folders that draw or show windows link it.
find_package(wxWidgets 3.2 REQUIRED COMPONENTS aui html adv xml core base)
add_library(ostrel::wx INTERFACE IMPORTED GLOBAL)
separate_arguments(_wx_flags UNIX_COMMAND "${wxWidgets_CXX_FLAGS}")
target_compile_options(ostrel::wx INTERFACE ${_wx_flags})
target_compile_definitions(ostrel::wx INTERFACE ${wxWidgets_DEFINITIONS})
target_include_directories(ostrel::wx SYSTEM INTERFACE ${wxWidgets_INCLUDE_DIRS})
target_link_libraries(ostrel::wx INTERFACE ${wxWidgets_LIBRARIES})

# The memory allocator of the programs (the application and the benchmarks):
# gperftools' tcmalloc in place of the C library's. A map of hundreds of
# thousands of objects is millions of small blocks made and freed together;
# the C library's allocator spends much of a large map's time merging freed
# blocks, tcmalloc hands them out of per-size free lists. Test builds keep the
# C library's, which the sanitizers replace with their own.
#
# Nothing calls tcmalloc by name: it takes the place of malloc and operator
# new. A link that drops the shared libraries none of whose symbols it
# needs (--as-needed, a distribution's default or a target's own option)
# could leave it out, so it is linked with --no-as-needed around it (the
# link feature OSTREL_ALWAYS_NEEDED). OSTREL_ALLOCATOR_LIBRARY names the
# library the release links must load (empty in the test builds):
# program/CMakeLists.txt checks the program's link against it.
add_library(ostrel::allocator INTERFACE IMPORTED GLOBAL)
set(OSTREL_ALLOCATOR_LIBRARY "")
if(NOT OSTREL_SANITIZE AND NOT OSTREL_TSAN AND NOT OSTREL_FUZZ)
  pkg_check_modules(tcmalloc REQUIRED libtcmalloc_minimal)
  find_library(OSTREL_TCMALLOC_LIBRARY tcmalloc_minimal HINTS ${tcmalloc_LIBRARY_DIRS} REQUIRED)
  set(CMAKE_LINK_LIBRARY_USING_OSTREL_ALWAYS_NEEDED "LINKER:--push-state,--no-as-needed" "<LINK_ITEM>"
                                                    "LINKER:--pop-state")
  set(CMAKE_LINK_LIBRARY_USING_OSTREL_ALWAYS_NEEDED_SUPPORTED TRUE)
  target_link_libraries(ostrel::allocator INTERFACE "$<LINK_LIBRARY:OSTREL_ALWAYS_NEEDED,${OSTREL_TCMALLOC_LIBRARY}>")
  set(OSTREL_ALLOCATOR_LIBRARY libtcmalloc_minimal)
endif()

if(OSTREL_TESTS)
  find_package(GTest REQUIRED)
endif()
if(OSTREL_BENCH)
  find_package(benchmark REQUIRED)
endif()
