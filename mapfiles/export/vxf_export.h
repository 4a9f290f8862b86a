// Saving an object list as a VXF map file, the whole list with its layer
// objects (the layer value 1 marks a page export).
#pragma once

class kel_path;
class kel_vect_list;

// Writes the list to the path, whose extension becomes ".vxf" (the caller's
// path object is changed). True when the whole list was written. The file
// is written beside the target and renamed over it only when complete: on
// failure (empty path, a file that cannot be written, an object the format
// cannot hold, a full disk) nothing replaces an existing file and no part
// of a file is left behind.
[[nodiscard]] bool export_vect_list_as_vxf(kel_vect_list* list, kel_path* path);
