# Fails when a target's link list (the file LINKS, written at generation
# from its LINK_LIBRARIES) does not name ITEM.
#   cmake -DLINKS=FILE -DITEM=NAME -P check_link_item.cmake
cmake_minimum_required(VERSION 3.25)
file(READ "${LINKS}" _links)
string(STRIP "${_links}" _links)
if(NOT ITEM IN_LIST _links)
  message(FATAL_ERROR "${LINKS} does not name ${ITEM}: ${_links}")
endif()
message(STATUS "${ITEM} is linked")
