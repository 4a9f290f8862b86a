/*
 * Writes a web map package into a folder: two parameter files, the exported maps, a preview
 * picture, the viewer's files and, last, a zip next to the folder. write_webmap_package grows two
 * trees side by side, a diagram tree with the module parameters of each page and a web tree with
 * layers, indicators, comments and database requests. Module parameters pass through package_tree
 * on their way into the diagram. Both trees must be complete before they are written, and the
 * later steps run only when both files were written. The path helpers derive the folder, zip and
 * base names.
 */
#include "app/webmap/webmap_package.h"

#include <algorithm>

#include "base/io/path.h"
#include "base/text/charset_tables.h"
#include "base/text/error.h"
#include "base/text/messages.h"
#include "base/text/string.h"
#include "base/tree/data_tree.h"
#include "engine/group/mod_group.h"
#include "engine/module/app_module.h"
#include "engine/module/module_codes.h"
#include "engine/module/web_maps.h"
#include "geometry/objects/layer_objects.h"
#include "geometry/objects/vect_list.h"
#include "geometry/viewmodel/view_model.h"
#include "mapfiles/export/page_export.h"
#include "mapfiles/export/vxf_export.h"

namespace {

// Gives null when the copy or the append fails, so callers test the result before use.
kel_owned<kel_path> child_path(const kel_path* folder, const char* name) {
    kel_owned<kel_path> p = kel_path_copy(folder);
    if (p && !p->append_component_text(name, kel_charset_win)) p.reset();
    return p;
}

// A new list node of that name appended to the parent; null when memory
// runs out.
kel_data_tree* append_list(kel_data_tree* parent, const char* name) {
    kel_owned<kel_data_tree> node = kel_make<kel_data_tree>();
    if (!node || !parent) return nullptr;
    node->set_name(name);
    // The node stays owned here until the parent has accepted it, so a failure in either step
    // frees it. Afterwards the parent owns it and the returned pointer merely refers to it.
    if (!node->set_list_type(kel_dt_untyped_list) || !parent->add_child(node.get())) return nullptr;
    return node.release();
}

// The returned node belongs to the parent. A null parent gives null, which lets calls be nested
// without a test between them.
kel_data_tree* put_list(kel_data_tree* parent, const char* name) {
    kel_data_tree* c = parent ? parent->child_for(name) : nullptr;
    return c && c->set_list_type(kel_dt_untyped_list) ? c : nullptr;
}

// The target key is written even when the source is missing or not a string; it then holds an
// empty string, so readers find the key either way.
bool copy_string(kel_data_tree* from, const char* key, kel_data_tree* to, const char* as) {
    kel_data_tree* c = kel_dt_typed_child(from, key, kel_dt_string);
    kel_string empty;
    return to->set_child_string(as, c && c->get_string() ? c->get_string() : &empty);
}

// A module's parameter tree as the package holds it: no password, neither
// a data module's own nor that of a table description ("data_import") the
// module keeps. The document keeps them.
kel_data_tree* package_tree(dg_mod_gen* module) {
    // The caller owns the returned tree. The passwords are removed here, before the tree can be
    // attached to the diagram, so module trees meant for the package have to come through this
    // function.
    kel_data_tree* tree = module->save_parameters();
    if (!tree) return nullptr;
    if (kel_data_tree* password = tree->find_child_named("src_psswd")) (void)tree->delete_child(password);
    if (kel_data_tree* source = tree->find_child_named("data_import"))
        if (kel_data_tree* password = source->find_child_named("passwd")) (void)source->delete_child(password);
    return tree;
}

// The list node is created first, so it is present, though empty, when there is no group or no
// linked module. False means that a node or value could not be stored.
bool add_odbc_requests(kel_data_tree* web, dg_mod_group* group) {
    kel_data_tree* requests = put_list(web, "odbcrequests");
    if (!requests) return false;
    if (!group) return true;
    for (dg_mod_gen* m : group->modules()) {
        if (m->family() != dg_family::data) continue;
        // This tree is a temporary source, freed at each round. Just the name, login and request
        // are copied out of it, so the password it may hold does not reach the web tree.
        kel_owned<kel_data_tree> tree(m->save_parameters());
        kel_data_tree* odbc = tree ? tree->find_child_named("linked_to_odbc") : nullptr;
        if (!odbc || !odbc->is_type(kel_dt_boolean) || !odbc->get_boolean()) continue;
        kel_data_tree* request = append_list(requests, "odbcrequest");
        kel_string empty;
        if (!request || !request->set_child_string("modulename", m->get_name() ? m->get_name() : &empty) ||
            !copy_string(tree.get(), "src_name", request, "src_name") ||
            !copy_string(tree.get(), "src_login", request, "src_login") ||
            !copy_string(tree.get(), "request", request, "request"))
            return false;
    }
    return true;
}

// Width and height of the preview in pixels.
constexpr std::uint32_t preview_side = 800;
// The white band left around the drawing, in pixels of the preview.
constexpr double preview_margin = 2;

// The widest stroke among the objects of the view's visible layers, in map
// units.
double widest_stroke(const kel_view_model& view) {
    double widest = 0;
    const kel_list& layers = view.get_layers();
    for (kel_list_node* node = layers.first_node(); node; node = layers.next_node(node)) {
        const kel_vlayer* layer = kel_view_model::layer_of(node);
        const kel_gstate* state = layer ? layer->get_state() : nullptr;
        // Hidden layers are left out, as they are meant to be for the extent, so a thick stroke
        // nobody sees does not widen the margin. With no stroke at all the result is 0.
        if (!state || !state->visible || !layer->objects) continue;
        for (const kel_vect_object* object : *layer->objects)
            if (const kel_gthickness* t = object ? object->get_thickness() : nullptr)
                widest = std::max(widest, t->width);
    }
    return widest;
}

// The preview shows the visible layers' extent with half the widest stroke
// and a thin white band around it: the extent alone puts the outermost
// outlines (the legend's frame, the coast) on the picture's last pixel or
// past it.
void make_preview(const tq_webmap_page& first, const kel_path* folder) {
    kel_view_model& view = *first.view;
    kel_bounds extent;
    if (view.get_layers_extent(view.get_layers(), extent)) {
        // A stroke is centred on its outline, so half its width lies outside the extent.
        extent.inflate_2d(widest_stroke(view) / 2);
        // The band takes 2 pixels on each side, which leaves 796 for the drawing. A longer side of
        // 1592 map units gives 2 units a pixel; 4 units are then added on each side, and 1600
        // units fill the 800 pixels.
        const double pixel = std::max(extent.width(), extent.height()) / (preview_side - 2 * preview_margin);
        extent.inflate_2d(preview_margin * pixel);
        // This changes the caller's view, and the bounds are not put back here. Without an extent
        // the view keeps its bounds and is exported as it stands.
        view.set_page_bounds(extent);
    }
    kel_owned<kel_path> preview = child_path(folder, "preview");
    if (preview) (void)export_view_as_png(view, preview_side, preview_side, *preview, view.get_layers());
}

}  // namespace

kel_owned<kel_path> tq_webmap_folder(const kel_path* document) {
    kel_owned<kel_path> folder = kel_path_copy(document);
    // A path without components has no name whose extension could be replaced, so it gives null.
    if (!folder || folder->get_component_count() == 0 || !folder->replace_extension_text(".tqweb", kel_charset_win))
        return nullptr;
    return folder;
}

// Only the extension differs from the folder's name, so the zip lies beside the folder and not
// inside it.
kel_owned<kel_path> tq_webmap_zip(const kel_path* folder) {
    kel_owned<kel_path> zip = kel_path_copy(folder);
    if (!zip || zip->get_component_count() == 0 || !zip->replace_extension_text(".zip", kel_charset_win))
        return nullptr;
    return zip;
}

// Makes a plain name from the folder's last component. "Côte & Mer.tqweb" loses its ending, then
// its accent, then "&" and the spaces, and ends as "Cote___Mer_". A missing or unreadable name
// gives "_", so the result is never empty on those paths.
std::string tq_webmap_base_name(const kel_path* folder) {
    const std::uint32_t n = folder ? folder->get_component_count() : 0;
    if (n == 0) return "_";
    kel_string name;
    if (!name.assign(folder->get_component(n))) return "_";
    name.convert_to_charset(kel_charset_win);
    // Positions count from 1 and 0 means not found. In "plan.tqweb" the ending is at 5, so
    // characters 1 to 4 are kept.
    const std::uint32_t at = name.find_text(".tqweb", kel_charset_win, 1);
    if (at > 0) (void)name.keep_range(1, at - 1);
    name.trim();
    name.strip_accents();
    name.replace_char('&', '_', kel_charset_win);
    name.replace_char(' ', '_', kel_charset_win);
    (void)name.append_char('_', kel_charset_win);
    return name.to_utf8();
}

tq_webmap_result write_webmap_package(kel_path* folder, std::span<const tq_webmap_page> pages, dg_mod_group* group,
                                      const std::string& base_name, kel_path* viewer_archive) {
    tq_webmap_result result;
    // The subfolders are made first because the maps are exported during the page loop, long
    // before the parameter files are written.
    for (const char* sub : {"maps", "data", "img"})
        if (kel_owned<kel_path> p = child_path(folder, sub)) (void)p->create_directories();

    kel_owned<kel_data_tree> diagram = kel_make<kel_data_tree>();
    kel_owned<kel_data_tree> web = kel_make<kel_data_tree>();
    kel_string base;
    if (!diagram || !web || !base.set_utf8(base_name.c_str())) return result;
    diagram->set_name("xmldiagram");
    web->set_name("votrecarte");
    kel_string title;
    (void)title.assign(kel_message_text("tq_title"));
    // From here on ok carries the first failure through: later steps are skipped, and the function
    // ends with written false.
    bool ok = diagram->set_list_type(kel_dt_untyped_list) && diagram->set_child_text("version", "1.2", 3) &&
              diagram->set_child_text("encoding", "UTF-8", 3) && web->set_list_type(kel_dt_untyped_list) &&
              web->set_child_text("version", "1.0", 3);
    kel_data_tree* views = ok ? put_list(diagram.get(), "views") : nullptr;
    for (const char* key : {"basemaps", "dataCollection", "representations", "layerCollection"})
        ok = ok && put_list(web.get(), key) != nullptr;
    kel_data_tree* indicators = ok ? append_list(put_list(web.get(), "indicatorCollection"), "indicators") : nullptr;
    kel_data_tree* comments =
        indicators && indicators->set_child_string("label", &title) ? put_list(web.get(), "comments") : nullptr;
    ok = views && comments;

    tq_web_maps maps;
    maps.write_map = [](const kel_vect_list& map, kel_path& file) {
        // The callback receives a const list while the exporter takes a non-const one, hence the
        // cast.
        return export_vect_list_as_vxf(const_cast<kel_vect_list*>(&map), &file);
    };
    // Counts the parent modules placed over all pages. It does not restart with a page, so each
    // export call gets a number of its own.
    std::uint16_t map_number = 0;
    std::uint32_t k = 0;
    for (const tq_webmap_page& page : pages) {
        if (!ok) break;
        ++k;
        // A page whose module is null or of another type ends the loop, and no parameter files are
        // written.
        auto* page_module = dynamic_cast<tq_mod_gen*>(page.module);
        kel_data_tree* modules = append_list(views, "modules");
        kel_data_tree* layers = append_list(web->find_child_named("layerCollection"), "layers");
        kel_data_tree* indicator = append_list(indicators, "indicator");
        ok = page_module && modules && layers && indicator && layers->set_child_string("name", page_module->get_name());
        if (!ok) break;
        for (tq_mod_gen* parent : page_module->parent_modules()) {
            kel_owned<kel_data_tree> tree(package_tree(parent));
            if (!tree) continue;
            kel_data_tree* placed = tree.get();
            // The tree is released only after the list has accepted it. The raw pointer stays
            // usable for the export below, since the list now owns the node.
            if (!modules->add_child(placed)) {
                ok = false;
                break;
            }
            (void)tree.release();
            (void)parent->export_web_map(page_module, placed, web.get(), &maps, folder, map_number, &base);
            ++map_number;
        }
        // The page's own parameters follow those of its parents in the same list. After a failure
        // among the parents this stays null, which keeps ok false.
        kel_owned<kel_data_tree> own(ok ? package_tree(page_module) : nullptr);
        ok = own != nullptr;
        if (ok) {
            own->set_name("view");
            // Pages are numbered from 1, giving the indicators the names "I1", "I2" and so on;
            // only the first is marked to show on start.
            kel_string indicator_name("I");
            (void)indicator_name.append_ulong(k);
            ok = indicator->set_child_string("name", &indicator_name) &&
                 copy_string(own.get(), "drw_map_title", indicator, "label") &&
                 indicator->set_child_string("layers", page_module->get_name()) &&
                 indicator->set_child_string("comment", page_module->get_name()) &&
                 (k != 1 || indicator->set_child_boolean("showOnStart", 1)) && modules->add_child(own.get());
            if (ok) (void)own.release();
        }
        kel_data_tree* comment = ok ? append_list(comments, "comment") : nullptr;
        ok = comment && comment->set_child_string("name", page_module->get_name());
    }
    // Runs once after the loop, because the requests come from the whole group and not from single
    // pages.
    ok = ok && add_odbc_requests(web.get(), group);

    kel_error error;
    kel_owned<kel_path> typed_file = child_path(folder, "params_tq.xml");
    kel_owned<kel_path> attribute_file = child_path(folder, "params_tqweb.xml");
    // The && order means the second file is not attempted when the first fails. Maps already
    // exported stay in the folder in that case.
    result.written = ok && typed_file && attribute_file && diagram->write_xml_typed_file(typed_file.get(), &error) &&
                     web->write_xml_file(attribute_file.get(), &error);
    if (!result.written) return result;

    // The preview shows the first page alone. The missing flag covers a package without pages or a
    // first page without a view, not an export that fails.
    if (!pages.empty() && pages.front().view)
        make_preview(pages.front(), folder);
    else
        result.preview_missing = true;
    // Unpacked before the zip is made, so the archive contains the viewer's files along with the
    // parameters, maps and preview.
    if (viewer_archive && viewer_archive->is_file()) (void)viewer_archive->unzip_to(folder);
    if (kel_owned<kel_path> zip = tq_webmap_zip(folder)) {
        // An existing zip is removed first, so entries of an earlier package do not linger in the
        // new one.
        if (zip->is_file()) (void)zip->remove();
        (void)folder->zip_to(zip.get(), true, true, nullptr, nullptr);
    }
    return result;
}
