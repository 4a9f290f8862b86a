/*
 * Holds the file format and naming rules of module libraries, apart from any window. Reading turns
 * a file into a tree, brings its texts into charset win, rebuilds the module group and copies the
 * two names out; writing goes the other way, from a live group to a tree and then to the tree
 * writer. The naming functions turn a typed name into a file base and that base into a free path
 * in a folder. Nothing is kept between calls, as the only shared data are two constant code
 * tables.
 */
#include "app/library/user_library_file.h"

#include <array>

#include "app/document/document_file.h"
#include "base/io/path.h"
#include "base/text/error.h"
#include "base/text/intern.h"
#include "base/text/string.h"
#include "base/tree/data_tree.h"
#include "engine/group/mod_group.h"

namespace {

using F = dg_family;
using T = dg_module_type;

// The size is spelt out, so it has to change together with the list: one entry too many does not
// compile, while one too few leaves a zeroed code at the end, which the span would hand out as a
// module.
constexpr std::array<tq_library_code, 28> operators = {{
    {F::processing, T::zone_union},
    {F::processing, T::length},
    {F::processing, T::surface},
    {F::processing, T::intersection},
    {F::processing, T::inclusion},
    {F::processing, T::minimum_distance},
    {F::processing, T::pole_selection},
    {F::processing, T::colouring},
    {F::processing, T::flying_distance},
    {F::processing, T::filter},
    {F::processing, T::aggregation},
    {F::processing, T::polarisation},
    {F::processing, T::square_grid},
    {F::processing, T::surface_grouping},
    {F::processing, T::isolines},
    {F::processing, T::sector_grouping},
    {F::processing, T::trade_areas},
    {F::processing, T::quantization},
    {F::processing, T::calculator},
    {F::processing, T::regression},
    {F::processing, T::box_whiskers},
    {F::processing, T::triangle_diagram},
    {F::processing, T::bertin_matrix},
    {F::processing, T::matrix_operations},
    {F::processing, T::principal_components},
    {F::processing, T::correspondence_analysis},
    {F::processing, T::clustering},
    {F::processing, T::winner},
}};

constexpr std::array<tq_library_code, 17> displayers = {{
    {F::representation, T::outlines},
    {F::representation, T::fill},
    {F::representation, T::symbols},
    {F::representation, T::values},
    {F::representation, T::pies},
    {F::representation, T::portions},
    {F::representation, T::histograms},
    {F::representation, T::clouds},
    {F::representation, T::qualitative_symbols},
    {F::representation, T::elevation},
    {F::representation, T::flows},
    {F::representation, T::vectors},
    {F::representation, T::background_image},
    {F::representation, T::cartogram},
    {F::representation, T::sea_urchins},
    {F::representation, T::potential_analysis},
    {F::representation, T::site_simulation},
}};

// Gives null for a null text as well as for a copy that fails, so callers have one absent case to
// handle.
kel_owned<kel_string> copy_of(kel_string* text) {
    if (!text) return nullptr;
    kel_owned<kel_string> copy = kel_make<kel_string>();
    if (!copy || !copy->assign(text)) return nullptr;
    return copy;
}

// A child of the right name but another type counts as absent. The result is not a copy, so it is
// used only while the tree lives.
kel_string* string_child(const kel_data_tree* root, const char* name) {
    kel_data_tree* node = root->find_child_named(name);
    return node && node->is_type(kel_dt_string) ? node->get_string() : nullptr;
}

// Texts written in another charset are brought into win.
void library_to_win_charset(kel_data_tree* root) {
    kel_string* stored = string_child(root, "charset");
    if (!stored) return;
    // The lookup works on a lower-case copy, which leaves the stored charset text as it was read.
    kel_string name;
    if (!name.assign(stored)) return;
    name.to_lower();
    const std::int16_t id = kel_charset_id_of(name.get_text(kel_charset_win));
    // A name of no known charset leaves the texts as they were read.
    if (id < kel_charset_unicode || id > kel_charset_dos || id == kel_charset_win) return;
    root->convert_charsets(id, kel_charset_win);
}

}  // namespace

std::span<const tq_library_code> tq_operator_codes() { return operators; }
std::span<const tq_library_code> tq_displayer_codes() { return displayers; }

// A null name, or one that cannot be copied, gives the bare prefix.
std::string tq_library_names_key(const kel_string* library_name) {
    std::string key = "tq_main_libwithnames_";
    kel_string copy;
    if (library_name && copy.assign(library_name)) key += copy.get_text(kel_charset_win);
    return key;
}

std::string tq_library_file_base(const kel_string* typed) {
    std::string base;
    kel_string text;
    if (!typed || !text.assign(typed)) return base;
    // The conversion comes first so that the loop sees one unit per character. "Zone-Nord 2"
    // becomes "zone_nord_2".
    text.convert_to_charset(kel_charset_win);
    text.strip_accents();
    text.to_lower();
    // String positions start at 1, so the length itself is the last valid index.
    for (std::uint32_t i = 1; i <= text.length(); ++i) {
        const std::uint32_t unit = text.get_code_unit(i);
        const bool keep = (unit >= 'a' && unit <= 'z') || (unit >= '0' && unit <= '9');
        base += keep ? static_cast<char>(unit) : '_';
    }
    return base;
}

kel_path* tq_free_library_file(const kel_path* folder, const std::string& base) {
    if (!folder || base.empty()) return nullptr;
    // For the base "north" the candidates are "north", "north1" and so on to "north99", 100 names
    // in all.
    for (int n = 0; n <= tq_library_name_variants; ++n) {
        kel_owned<kel_path> path = kel_make<kel_path>();
        const std::string name = n == 0 ? base : base + std::to_string(n);
        if (!path || !path->assign(folder) || !path->append_component_text(name.c_str(), kel_charset_win))
            return nullptr;
        // A directory of that name also blocks it. Nothing is created here, so a second call
        // before the file is written gives the same path.
        if (!path->is_file() && !path->is_directory()) return path.release();
    }
    return nullptr;
}

tq_user_library_content tq_read_user_library(kel_path* path, dg_mod_builder* builder, kel_error* error) {
    tq_user_library_content content;
    if (!path) return content;
    kel_owned<kel_data_tree> root(kel_data_tree_read_file(path, error));
    if (!root) return content;
    // Set before the contents are looked at: a tree without a usable module group still counts as
    // read.
    content.read = true;
    // Must come before the modules and names are taken, since both are built from the tree's
    // strings.
    library_to_win_charset(root.get());
    if (kel_data_tree* modules = root->find_child_named("module_group")) {
        kel_owned<dg_mod_group> group = kel_make<dg_mod_group>();
        if (group) {
            group->set_builder(builder);
            // The group is handed over only when it loaded whole; a refused one is freed here and
            // content.group stays null.
            if (group->from_tree(modules)) content.group = std::move(group);
        }
    }
    // The tree is freed on return, so the names leave it as copies.
    content.name = copy_of(string_child(root.get(), "libname"));
    content.display_name = copy_of(string_child(root.get(), "libdispname"));
    return content;
}

kel_data_tree* tq_build_user_library_tree(dg_mod_group* group, const kel_string* name, const kel_string* display_name) {
    kel_owned<kel_data_tree> root(tq_build_modules_root(group, "userlib"));
    if (!root) return nullptr;
    const kel_string empty("");
    // Both keys are set even when a name is null, with an empty text in its place.
    if (!root->set_child_string("libname", name ? name : &empty)) return nullptr;
    if (!root->set_child_string("libdispname", display_name ? display_name : &empty)) return nullptr;
    root->set_level(0);
    return root.release();
}

bool tq_write_user_library(kel_data_tree* root, kel_path* path, kel_error* error) {
    // A null tree or path gives false without an entry in the error record.
    return root && path && root->write_file(path, error, kel_charset_win);
}
