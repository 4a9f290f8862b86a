#include "modules/symbols/mod_symbqual.h"

bool tq_mod_symbqual::export_web_map(const dg_mod_gen* view, kel_data_tree* module_tree, kel_data_tree* web_tree,
                                     tq_web_maps* maps, const kel_path* folder, std::uint16_t map_number,
                                     const kel_string* base_name) {
    return tq_mod_prj::export_web_map(view, module_tree, web_tree, maps, folder, map_number, base_name);
}
