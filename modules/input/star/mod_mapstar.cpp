/*
 * Takes a map read by the parent class and attaches lines describing the categories of one layer
 * in the group's extra data. compute() first clears old results and checks its inputs, then lets
 * tq_mod_map read the file, and calls describe_layer() last because the lines go onto output_map.
 * Module and layer are matched by position alone, so the order of the partner_map modules in the
 * group must agree with the order of the layers under "open_diag". describe_layer() reports no
 * errors: if something it needs is absent, the map simply stays without those lines.
 */
#include "modules/input/star/mod_mapstar.h"

#include <string>
#include <vector>

#include "base/io/files.h"
#include "base/io/path.h"
#include "base/tree/data_tree.h"
#include "engine/group/mod_group.h"
#include "geometry/objects/vect_list.h"
#include "modules/input/dat/dat_support.h"

using namespace tq_dat;

namespace {

const char* const mapstar_icon[] = {
    "24 24 3 1",
    ". c None",
    "# c #303030",
    "o c #E0B040",
    "........................",
    "........................",
    "....#######.............",
    "...#ooooooo##...........",
    "..#oooooooooo#######....",
    "..#oooooo#oooooooooo#...",
    "..#oooooo#ooooooooooo#..",
    "...#oo#######ooooooooo#.",
    "....#ooo###ooooooooooo#.",
    "....#ooo#o#oooooooooo#..",
    "...#ooo#ooo#ooooooooo#..",
    "...#oooooooooooooooo#...",
    "..#oooooooooooooooo#....",
    "..#ooooooooooooooo#.....",
    "..#oooooooooooooo#......",
    "...#oooooooooooo#.......",
    "....#ooooooooooo#.......",
    ".....#oooooooooo#.......",
    "......##oooooooo#.......",
    "........#oooooo#........",
    ".........######.........",
    "........................",
    "........................",
    "........................",
};

// The string of an element's star_attribute, or null.
const kel_string* star_attribute(const kel_data_tree* element, const char* name) {
    // A null element and an element without a tag both give null, so callers test just the
    // returned string.
    const kel_data_tree* attributes = element ? element->get_xmltag() : nullptr;
    return attributes ? attributes->get_child_string(name) : nullptr;
}

std::string text(const kel_string* s) { return s ? s->to_utf8() : std::string(); }

}  // namespace

tq_mod_mapstar::tq_mod_mapstar(dg_mod_group* group) : tq_mod_map(group) {
    set_codes(dg_family::partner_map, dg_module_type::none);
    auto_naming = false;
    // The starting path is the current directory with the module's catalogue name appended. If the
    // directory cannot be had, no path is set here, and compute() refuses to run while path() is
    // null.
    kel_owned<kel_path> initial(kel_get_current_directory());
    if (initial) (void)initial->append_component(catalogue_text("mod_mapstar_key"));
    if (initial) tq_mod_map::set_path(initial.get(), true, nullptr);
    // A failed naming makes the module invalid, whereas a failed starting path does not.
    if (!set_name(catalogue_text("mod_mapstar_key"))) valid = false;
}

const char* const* tq_mod_mapstar::icon_picture() { return mapstar_icon; }

void tq_mod_mapstar::set_path(const kel_path* path) {
    // A null path leaves the previous one in place.
    if (path) tq_mod_map::set_path(path, true, nullptr);
}

// Calls tq_mod_gen directly, past tq_mod_map, so nothing that the map level would store enters the
// tree. load_parameters() skips the same level and has to stay in step.
kel_data_tree* tq_mod_mapstar::save_parameters() { return tq_mod_gen::save_parameters(); }

// A null tree counts as success and changes nothing.
bool tq_mod_mapstar::load_parameters(kel_data_tree* tree) { return tree ? tq_mod_gen::load_parameters(tree) : true; }

bool tq_mod_mapstar::compute() {
    // Clearing comes before the checks, so a refused run leaves no results of an earlier one
    // behind.
    clear_results();
    if (!path() || !group() || !group()->extra_data()) {
        add_detail_line("err_mod_param_not_set");
        return false;
    }
    // Both flags are set again on each run, before the parent reads them, so a change made since
    // construction has no effect.
    in_database = false;
    auto_naming = false;
    if (!tq_mod_map::compute()) return false;
    describe_layer();
    return true;
}

void tq_mod_mapstar::describe_layer() {
    dg_mod_group* g = group();
    kel_vect_list* map = output_map;
    if (!g || !map) return;
    // Counts the partner_map modules ahead of this one. With the group order partner map, other
    // module, this module, the count is 1 and the second layer is taken.
    std::uint32_t before = 0;
    bool found = false;
    for (dg_mod_gen* m : g->modules()) {
        if (m == this) {
            found = true;
            break;
        }
        if (m->family() == dg_family::partner_map) ++before;
    }
    // If this module is not in the list, the count covers the whole group and would point to a
    // wrong layer.
    if (!found) return;
    kel_data_tree* open = g->extra_data() ? g->extra_data()->find_child_named("open_diag") : nullptr;
    if (!open) return;
    const kel_data_tree* layer = nullptr;
    std::uint32_t seen = 0;
    // The && lets seen grow on "layer" children alone, so other elements between layers do not
    // shift the match.
    for (const kel_data_tree* child : kel_list_view<kel_data_tree>(open))
        if (kel_dt_named(child, "layer") && seen++ == before) {
            layer = child;
            break;
        }
    if (!layer) return;
    std::vector<std::string> refs;
    for (const kel_data_tree* child : kel_list_view<kel_data_tree>(layer))
        if (kel_dt_named(child, "category_ref"))
            if (const kel_string* t = star_attribute(child, "table_name")) refs.push_back(text(t));
    if (refs.empty()) return;
    auto add = [map](std::int16_t kind, const std::string& line) {
        kel_string s;
        if (s.set_utf8(line.c_str())) (void)map->add_info(kind, &s);
    };
    // Looping over categories instead of references describes a category once even if the layer
    // refers to it twice; a reference without a category adds nothing.
    for (const kel_data_tree* category : kel_list_view<kel_data_tree>(open)) {
        if (!kel_dt_named(category, "category")) continue;
        const kel_string* table = star_attribute(category, "table_name");
        if (!table) continue;
        const std::string table_name = text(table);
        bool referred = false;
        for (const std::string& r : refs) referred = referred || r == table_name;
        if (!referred) continue;
        const kel_string* label = star_attribute(category, "label");
        add(0, table_name + "," + (label ? text(label) : table_name));
        for (const kel_data_tree* child : kel_list_view<kel_data_tree>(category)) {
            if (kel_dt_named(child, "keyfield")) {
                if (const kel_string* n = star_attribute(child, "name")) add(1, text(n));
            } else if (kel_dt_named(child, "field")) {
                const kel_string* n = star_attribute(child, "name");
                const kel_string* l = star_attribute(child, "label");
                const kel_string* t = star_attribute(child, "type");
                // An absent name becomes empty text, so a field with no attributes still gives the
                // line ",,num".
                const std::string name = text(n);
                add(2, name + "," + (l ? text(l) : name) + "," + (t ? text(t) : std::string("num")));
            }
        }
    }
}
