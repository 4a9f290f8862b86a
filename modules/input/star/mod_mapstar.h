// The STAR map module (family 111, "STAR Map"): the base map of a diagram
// that the STAR partner opened. The document gives each STAR map module
// the map file of its layer (set_map_path); the module reads it as the
// base-map module reads a file and attaches to its output map the
// description of the layer's categories, as the map's information entries
// (kel_vect_list::add_info), which travel with the map and into VXF files:
//
//   kind 0  "<table>,<label>"           a category (label: the table name
//                                       when the request gives none)
//   kind 1  "<key column>"              one per key field
//   kind 2  "<column>,<label>,<type>"   one per field (label: the name,
//                                       type: "num" when none is given)
//
// The layer of the k-th STAR map module of the group (group order) is the
// k-th "layer" of the group's partner request; its categories are those
// its "category_ref" children name, in the request's order.
//
// No parameters of its own: the tree holds only the module's base keys
// (the path is not saved); the user can neither rename nor delete it.
// Failures: no path or no partner request in the group
// ("err_mod_param_not_set"); a missing file and unreadable maps as the
// base-map module reports them.
#pragma once

#include "modules/input/map/mod_map.h"

class tq_mod_mapstar : public tq_mod_map {
public:
    explicit tq_mod_mapstar(dg_mod_group* group);

    bool compute() override;
    bool can_rename() override { return false; }
    bool can_delete() override { return false; }
    kel_data_tree* save_parameters() override;
    bool load_parameters(kel_data_tree* tree) override;
    const char* const* icon_picture() override;

    // The map file, read from that path directly.
    void set_path(const kel_path* path);
    void set_map_path(const kel_path* path, bool, const kel_path*) override { set_path(path); }
    void set_base_folder(const kel_path*) override {}

    // Appends the layer's category lines to the output map.
    void describe_layer();
};
