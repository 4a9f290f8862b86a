# Libraries the tests call themselves to make their sources: SQLite builds
# the database behind the ODBC data source, shapelib writes dBase files.
target_link_libraries(data_tests PRIVATE ostrel::sqlite ostrel::shp)
