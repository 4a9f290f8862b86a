/*
 * Brings a STAR request into a document in two stages: first on the document tree, before loading,
 * then on the live diagram. The first stage settles which request tree the group holds, taking it
 * from the link or keeping the stored one. The second reads the group's extra data into lists of
 * names and paths and matches them to the STAR map modules by position. Modules already there are
 * reused or deleted first; then icons are added and linked for what is left over. Data modules are
 * matched by file instead, which is why running it again doesn't add them twice.
 */
#include "app/partner/partner_layers.h"

#include <cmath>
#include <string>
#include <vector>

#include "app/diagram/diagicon.h"
#include "app/diagram/diagram.h"
#include "app/document/doc_pane.h"
#include "app/partner/star_link.h"
#include "app/partner/star_requests.h"
#include "base/io/path.h"
#include "base/text/error.h"
#include "base/text/string.h"
#include "base/tree/data_tree.h"
#include "engine/group/mod_group.h"
#include "engine/module/app_module.h"

// A true result means that reading may go on, not that a request was taken: a tree without a
// "module_group" also gives true. Callers must look at *injected for that. The link itself is not
// reset here, so its request stays pending.
bool tq_take_partner_data(kel_data_tree* root, kel_star_ipc* link, kel_error* error, bool* injected) {
    if (injected) *injected = false;
    kel_data_tree* group = root ? root->find_child_named("module_group") : nullptr;
    if (!group) return true;
    kel_data_tree* stored = group->find_child_named("specific_data");
    const bool pending = link && link->open_pending() && link->open_request();
    if (!pending) {
        // The stored node is checked just when it will be used. With a request pending it is about
        // to be replaced, so an invalid one does not block the document.
        if (stored && !tq_validate_specific_data(stored)) {
            if (error) error->add_error("err_star_xml");
            return false;
        }
        return true;
    }
    // The old node goes first, so that a search by name finds the new one and not the old.
    if (stored) group->delete_child(stored);
    // The link keeps and later discards its own tree, so the document gets a clone.
    kel_owned<kel_data_tree> copy(link->open_request()->clone());
    // Ownership passes to the group only if the child is accepted. Otherwise the clone frees
    // itself, *injected stays false and the result is still true.
    if (copy && group->add_child(copy.get())) {
        (void)copy.release();
        if (injected) *injected = true;
    }
    return true;
}

namespace {

struct layer_paths {
    std::vector<kel_owned<kel_string>> names;
    std::vector<kel_owned<kel_path>> maps;
    std::vector<kel_owned<kel_string>> data_texts;  // null: the layer has no data file
    std::vector<kel_owned<kel_path>> datas;
};

kel_data_tree* child_named(kel_data_tree* node, const char* name) {
    return node ? node->find_child_named(name) : nullptr;
}

// A null node, a node without a name and a failed copy all count as no match, so the caller simply
// passes over them.
bool is_named(const kel_data_tree* node, const char* name) {
    if (!node || !node->name) return false;
    kel_string copy;
    if (!copy.assign(node->name)) return false;
    const char* text = copy.get_text(kel_charset_win);
    return text && std::string(text) == name;
}

// A request without "open_diag" gives empty lists. For sync_partner_layers() that means zero
// layers, so it removes every STAR map module of the group.
layer_paths read_layers(kel_data_tree* extra) {
    layer_paths out;
    kel_data_tree* open = child_named(extra, "open_diag");
    if (!open) return out;
    kel_owned<kel_path> folder = tq_star_request_folder(extra);
    for (kel_data_tree* layer : kel_list_view<kel_data_tree>(open)) {
        if (!is_named(layer, "layer")) continue;
        if (const kel_string* name = tq_star_attribute(layer, "module_name"))
            out.names.emplace_back(kel_new_copy(name));
        if (const kel_string* map = tq_star_attribute(child_named(layer, "map"), "path"))
            out.maps.push_back(tq_star_layer_path(map, folder.get()));
        const kel_string* data = tq_star_attribute(child_named(layer, "data"), "path");
        // An empty path counts as no data file. A null is still stored, which keeps both data
        // lists at one entry per layer.
        out.data_texts.emplace_back(data && data->length() > 0 ? kel_new_copy(data) : nullptr);
        out.datas.push_back(data && data->length() > 0 ? tq_star_layer_path(data, folder.get()) : nullptr);
    }
    return out;
}

}  // namespace

// The modules are sorted into lists before anything changes, since the steps below add and delete
// modules and must not do so while walking the group. Data modules added here don't enter
// data_modules, so the duplicate check sees just those present at the start.
void tq_doc::sync_partner_layers(dg_mod_group* group) {
    tq_diagram_handler* h = handler();
    if (!group || !h) return;
    std::vector<dg_mod_gen*> star_maps, data_modules;
    dg_mod_gen* page = nullptr;
    for (dg_mod_gen* m : group->modules()) {
        if (m->family() == dg_family::partner_map) star_maps.push_back(m);
        if (m->family() == dg_family::data) data_modules.push_back(m);
        if (m->family() == dg_family::page && !page) page = m;
    }
    kel_data_tree* extra = group->extra_data();
    // No extra data at all leaves the diagram untouched, unlike a request that has no layers.
    if (!extra) return;
    const layer_paths layers = read_layers(extra);

    // An icon whose module can't be created is deleted again, so callers get either a complete
    // icon or null.
    auto add_icon = [h](dg_family family, dg_module_type type, std::int32_t x, std::int32_t y) -> dg_diagicon* {
        dg_diagicon* icon = h->add_module_icon();
        if (!icon) return nullptr;
        if (!icon->create_module(family, type)) {
            h->delete_icon(icon);
            return nullptr;
        }
        icon->set_position(x, y);
        return icon;
    };
    auto data_step = [&](dg_diagicon* map_icon, std::size_t i) {
        if (i >= layers.datas.size() || !layers.data_texts[i]) return;
        const kel_path* file = layers.datas[i].get();
        if (!file || !map_icon) return;
        for (dg_mod_gen* m : data_modules) {
            auto* d = dynamic_cast<tq_mod_gen*>(m);
            // The path returned is owned by this loop and freed on each turn. It is compared with
            // the resolved path of the layer, not with the text in the request.
            kel_owned<kel_path> read(d ? d->data_file_path() : nullptr);
            if (read && read->equals(file)) return;
        }
        // A map icon at (90, 30) puts its data icon at (120, 90).
        dg_diagicon* icon = add_icon(dg_family::data, dg_module_type::none,
                                     static_cast<std::int32_t>(std::trunc(map_icon->position.x + 30)),
                                     static_cast<std::int32_t>(std::trunc(map_icon->position.y + 60)));
        if (!icon) return;
        if (auto* d = dynamic_cast<tq_mod_gen*>(icon->module())) d->link_data_file(file, dg_data_type::qualitative);
        kel_string label;
        // The label uses the path as the request writes it, so "a.txt" becomes "a.txt (1)" even
        // when the file was found through the request's folder.
        if (label.assign(layers.data_texts[i].get()) && label.append_text(" (1)", kel_charset_win))
            icon->set_label(&label, false);
        if (map_icon->can_link_to(icon)) (void)map_icon->link_to(icon);
    };
    // The index must be below layers.maps.size(), as maps[i] is read without a test. Both loops
    // below ensure it. Names are tested, because that list can be shorter.
    auto give_layer = [&](dg_mod_gen* module, dg_diagicon* icon, std::size_t i) {
        if (auto* m = dynamic_cast<tq_mod_gen*>(module)) m->set_map_path(layers.maps[i].get(), true, nullptr);
        if (icon && i < layers.names.size() && layers.names[i]) icon->set_label(layers.names[i].get(), false);
    };

    // The STAR map modules there are: the layer of their rank, or gone.
    for (std::size_t i = 0; i < star_maps.size(); ++i) {
        dg_diagicon* icon = h->find_icon_of_module(star_maps[i]);
        if (i >= layers.maps.size()) {
            if (icon) {
                // The links are cut before the icon is deleted, so no neighbour stays linked to
                // it.
                icon->unlink_all();
                h->delete_icon(icon);
            }
            continue;
        }
        give_layer(star_maps[i], icon, i);
        data_step(icon, i);
    }
    // The layers without one.
    for (std::size_t j = star_maps.size(), k = 0; j < layers.maps.size(); ++j, ++k) {
        const std::int32_t x = static_cast<std::int32_t>(30 + 60 * k);
        dg_diagicon* map_icon = add_icon(dg_family::partner_map, dg_module_type::none, x, 30);
        if (!map_icon) continue;
        give_layer(map_icon->module(), map_icon, j);
        data_step(map_icon, j);
        dg_diagicon* outlines = add_icon(dg_family::representation, dg_module_type::outlines, x, 150);
        if (outlines && map_icon->can_link_to(outlines)) (void)map_icon->link_to(outlines);
        // The first page made is remembered and shared by the later layers. If making it failed,
        // the next layer tries again.
        if (!page) {
            if (dg_diagicon* page_icon = add_icon(dg_family::page, dg_module_type::none, x, 210))
                page = page_icon->module();
        }
        // The icon is looked up from the module, because page may be one that was in the group
        // before.
        dg_diagicon* page_icon = page ? h->find_icon_of_module(page) : nullptr;
        if (page_icon && outlines && outlines->can_link_to(page_icon)) (void)outlines->link_to(page_icon);
    }
    if (diagram) diagram->Refresh();
}
