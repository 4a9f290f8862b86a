// Saving an object list as a VXF map file after asking the user for its
// name (the save selector of kel_file_tool, titled "im_export_map",
// offering only "filtool_ext_vxf", so the name ends in ".vxf").
#pragma once

class kel_path;
class kel_vect_list;

// True when the user chose a name and the whole list was written there
// (export_vect_list_as_vxf: nothing replaces an existing file on failure);
// *path then receives a new copy of the name written (caller owns). Cancel
// or a failed write gives false and a null *path.
[[nodiscard]] bool export_vect_list_as_vxf_with_dialog(kel_vect_list* list, kel_path** path);
