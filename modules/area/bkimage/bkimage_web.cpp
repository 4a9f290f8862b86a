// The background image's part of a web-map package: its pictures, nothing
// else (no map file, no layer, no representation).
//
//   xml_images       in the module's tree, one unnamed entry per picture:
//     path           "img/image<N>_<k>.png"
//     bottom_left    the picture's minimum corner
//     top_right      its maximum corner
#include <string>

#include "base/graphics/image.h"
#include "base/io/path.h"
#include "base/text/string.h"
#include "base/tree/data_tree.h"
#include "geometry/objects/vect_list.h"
#include "geometry/objects/vimage.h"
#include "modules/area/bkimage/mod_bkimage.h"
#include "modules/area/prj/legend_tree.h"

bool tq_mod_bkimage::export_web_map(const dg_mod_gen* view, kel_data_tree* module_tree, kel_data_tree* web_tree,
                                    tq_web_maps* maps, const kel_path* folder, std::uint16_t map_number,
                                    const kel_string* base_name) {
    (void)maps;
    (void)base_name;
    kel_vect_list* drawing = map_drawing();
    if (!is_done() || has_failed() || !drawing || drawing->count() == 0 || !folder || !module_tree) return false;
    if (!web_tree || !web_tree->find_child_named("representations") || !find_web_layer_collection(view, web_tree))
        return false;
    kel_data_tree* images = tq_tree_put_list(module_tree, "xml_images", kel_dt_untyped_list);
    if (!images) return false;

    std::uint32_t k = 0;
    for (kel_vect_object* object : *drawing) {
        auto* image = dynamic_cast<kel_vimage*>(object);
        if (!image) continue;
        const std::string name = "image" + std::to_string(map_number) + "_" + std::to_string(k++) + ".png";
        const std::string relative = "img/" + name;
        kel_owned<kel_path> file(kel_new_copy(folder));
        if (!file || !file->append_component_text("img", kel_charset_win) ||
            !file->append_component_text(name.c_str(), kel_charset_win))
            return false;
        const kel_image* picture = image->get_picture();
        if (!picture || !picture->save_png(file.get())) {
            // A package whose list names a picture it does not hold is
            // broken: the contribution fails instead.
            const char* native = file->get_native_text();
            add_detail_line("err_open_write", native ? native : "");
            return false;
        }
        const kel_string path(relative.c_str(), kel_charset_win);
        kel_data_tree* entry = tq_tree_append_node(images, nullptr, kel_dt_untyped_list);
        if (!entry || !entry->set_child_string("path", &path) ||
            !entry->set_child_vector("bottom_left", image->bounds.min) ||
            !entry->set_child_vector("top_right", image->bounds.max))
            return false;
    }
    return true;
}
