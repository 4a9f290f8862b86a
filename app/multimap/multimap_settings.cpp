/*
 * Holds a batch's choices and converts them to a data tree and back. Paths from the wizard and
 * from a loaded tree both enter through add_file, whose key test keeps a file from being listed
 * twice. Loading changes only the choices whose node is found with the right type, while
 * make_settings gives a complete tree or none. read_file and write_file join these two to the
 * disk, and the free functions check a typed side and shorten a file name.
 */
#include "app/multimap/multimap_settings.h"

#include <algorithm>

#include "app/document/document_file.h"
#include "base/io/files.h"
#include "base/io/path.h"
#include "base/text/charset_tables.h"
#include "base/text/error.h"
#include "base/text/string.h"
#include "base/tree/data_tree.h"

namespace {

std::string utf8_of(const kel_string* text) { return text ? text->to_utf8() : std::string(); }

// A list child of that name and type appended to the parent; null when
// memory runs out.
kel_data_tree* list_child(kel_data_tree* parent, const char* name, kel_dt_type type) {
    kel_data_tree* c = parent->child_for(name);
    return c && c->set_list_type(type) ? c : nullptr;
}

}  // namespace

tq_side_check tq_multimap_check_side(const std::string& text, std::uint32_t& value) {
    kel_string s;
    if (!s.set_utf8(text.c_str())) return tq_side_check::not_a_number;
    std::uint32_t v = 0;
    if (!s.parse_ulong(v)) return tq_side_check::not_a_number;
    // The upper limit is tested before the value is raised: "7" gives 10, "10000" stays, and
    // "10001" is refused with `value` untouched.
    if (v > tq_multimap_max_side) return tq_side_check::too_large;
    value = std::max(v, tq_multimap_min_side);
    return tq_side_check::accepted;
}

std::string tq_multimap_stem(const std::string& file_name) {
    const std::size_t dot = file_name.find('.');
    // Cutting at a leading dot would leave an empty stem, so such a name is kept whole.
    if (dot == std::string::npos || dot == 0) return file_name;
    return file_name.substr(0, dot);
}

tq_multimap_settings::tq_multimap_settings() : output_folder(kel_get_documents_folder()) {}

// Defined here, where kel_path is a complete type; the header only declares it.
tq_multimap_settings::~tq_multimap_settings() = default;

bool tq_multimap_settings::add_file(const kel_path* path) {
    kel_owned<kel_path> copy = kel_path_copy(path);
    if (!copy) return false;
    // Keys are compared byte for byte, so two spellings of one path count as two files. The entry
    // owns its copy, and the caller keeps its own path.
    std::string key = copy->get_native_text();
    if (std::any_of(files.begin(), files.end(), [&](const tq_multimap_file& f) { return f.key == key; })) return false;
    files.push_back({std::move(key), std::move(copy)});
    return true;
}

bool tq_multimap_settings::remove_file(const std::string& key) {
    const auto at = std::find_if(files.begin(), files.end(), [&](const tq_multimap_file& f) { return f.key == key; });
    if (at == files.end()) return false;
    files.erase(at);
    return true;
}

// Each line carries its key because names can repeat across folders, and std::sort promises no
// order among equal names.
std::vector<tq_multimap_filename_sort> tq_multimap_settings::sorted_names() const {
    std::vector<tq_multimap_filename_sort> lines;
    lines.reserve(files.size());
    for (const tq_multimap_file& f : files) {
        // Components are numbered from 1, so number n is the last; a path without components gets
        // an empty name.
        const std::uint32_t n = f.path->get_component_count();
        lines.push_back({n ? utf8_of(f.path->get_component(n)) : std::string(), f.key});
    }
    // Byte order of UTF-8 is the order of the code points.
    std::sort(lines.begin(), lines.end(),
              [](const tq_multimap_filename_sort& a, const tq_multimap_filename_sort& b) { return a.name < b.name; });
    return lines;
}

bool tq_multimap_settings::has_same_names() const {
    const std::vector<tq_multimap_filename_sort> lines = sorted_names();
    for (std::size_t i = 1; i < lines.size(); ++i)
        if (lines[i].name == lines[i - 1].name) return true;
    return false;
}

bool tq_multimap_settings::any_format() const {
    return std::find(formats.begin(), formats.end(), true) != formats.end();
}

// Files from the tree join those already listed; nothing is cleared first, and a path listed
// before is passed over.
void tq_multimap_settings::load_settings(kel_data_tree* root) {
    if (!root || !root->is_type(kel_dt_untyped_list) || !root->name || !root->name->equals_text("multimap", 3)) return;
    if (kel_data_tree* module = kel_dt_typed_child(root, "module", kel_dt_untyped_list)) {
        // Only the low 16 bits of the stored number are kept, so 65637 comes back as 101.
        if (kel_data_tree* t = kel_dt_typed_child(module, "mod_type", kel_dt_integer))
            type_code = static_cast<std::uint16_t>(t->get_integer() & 0xFFFF);
        if (kel_data_tree* n = kel_dt_typed_child(module, "mod_name", kel_dt_string))
            module_name = utf8_of(n->get_string());
    }
    if (kel_data_tree* list = kel_dt_typed_child(root, "files", kel_dt_untyped_list)) {
        if (kel_data_tree* selected = kel_dt_typed_child(list, "selected_files", kel_dt_path_list))
            for (std::uint32_t i = 1; i <= selected->child_count(); ++i) {
                kel_data_tree* c = selected->child_at(i);
                if (c->is_type(kel_dt_path) && c->path_value()) (void)add_file(c->path_value());
            }
        if (kel_data_tree* d = kel_dt_typed_child(list, "dynamic_titles", kel_dt_boolean))
            dynamic_titles = d->get_boolean() != 0;
    }
    if (kel_data_tree* e = kel_dt_typed_child(root, "export", kel_dt_untyped_list)) {
        if (kel_data_tree* f = kel_dt_typed_child(e, "format", kel_dt_boolean_list))
            for (std::size_t i = 0; i < tq_multimap_format_count; ++i)
                if (kel_data_tree* b = kel_dt_typed_child(f, tq_multimap_format_keys[i], kel_dt_boolean))
                    formats[i] = b->get_boolean() != 0;
        if (kel_data_tree* d = kel_dt_typed_child(e, "dimension", kel_dt_integer_list)) {
            // The cast wraps a negative number: -1 becomes 4294967295, which the export page then
            // refuses when the user moves on.
            if (kel_data_tree* w = kel_dt_typed_child(d, "map_width", kel_dt_integer))
                width = static_cast<std::uint32_t>(w->get_integer());
            if (kel_data_tree* h = kel_dt_typed_child(d, "map_height", kel_dt_integer))
                height = static_cast<std::uint32_t>(h->get_integer());
        }
    }
    if (kel_data_tree* out = kel_dt_typed_child(root, "outpath", kel_dt_path))
        if (kel_owned<kel_path> copy = kel_path_copy(out->path_value())) output_folder = std::move(copy);
}

// `ok` carries the first failure forward, so later steps are skipped and `root` frees the partial
// tree on return. A missing output folder also gives null.
kel_data_tree* tq_multimap_settings::make_settings() const {
    kel_owned<kel_data_tree> root = kel_make<kel_data_tree>();
    if (!root) return nullptr;
    root->set_name("multimap");
    bool ok = root->set_list_type(kel_dt_untyped_list) && root->set_child_text("charset", "win", kel_charset_win) &&
              root->set_child_text("version", tq_document_version, kel_charset_win);
    kel_data_tree* module = ok ? list_child(root.get(), "module", kel_dt_untyped_list) : nullptr;
    kel_string name;
    ok = module && name.set_utf8(module_name.c_str()) && module->set_child_integer("mod_type", type_code) &&
         module->set_child_string("mod_name", &name);
    kel_data_tree* list = ok ? list_child(root.get(), "files", kel_dt_untyped_list) : nullptr;
    kel_data_tree* selected = list ? list_child(list, "selected_files", kel_dt_path_list) : nullptr;
    ok = selected != nullptr;
    for (std::size_t i = 0; ok && i < files.size(); ++i) {
        kel_owned<kel_data_tree> c = kel_make<kel_data_tree>();
        ok = c && c->set_path(files[i].path.get()) && selected->add_child(c.get());
        // The list owns the node once add_child succeeds, so it is released only then; on failure
        // `c` still frees it.
        if (ok) (void)c.release();
    }
    ok = ok && list->set_child_boolean("dynamic_titles", dynamic_titles ? 1 : 0);
    kel_data_tree* e = ok ? list_child(root.get(), "export", kel_dt_untyped_list) : nullptr;
    kel_data_tree* f = e ? list_child(e, "format", kel_dt_boolean_list) : nullptr;
    ok = f != nullptr;
    for (std::size_t i = 0; ok && i < tq_multimap_format_count; ++i)
        ok = f->set_child_boolean(tq_multimap_format_keys[i], formats[i] ? 1 : 0);
    kel_data_tree* d = ok ? list_child(e, "dimension", kel_dt_integer_list) : nullptr;
    ok = d && d->set_child_integer("map_width", static_cast<std::int32_t>(width)) &&
         d->set_child_integer("map_height", static_cast<std::int32_t>(height)) && output_folder &&
         root->set_child_path("outpath", output_folder.get());
    return ok ? root.release() : nullptr;
}

kel_owned<kel_path> tq_multimap_settings::settings_path(const kel_path* document) {
    kel_owned<kel_path> file = kel_path_copy(document);
    const std::uint32_t n = file ? file->get_component_count() : 0;
    if (n == 0) return nullptr;
    kel_owned<kel_string> last = kel_make<kel_string>();
    // The document's own ending stays: "a.b" becomes "a.b.multimap". The string is released into
    // replace_component, so it is no longer freed here whatever the call returns.
    if (!last || !last->assign(file->get_component(n)) || !last->append_text(".multimap", kel_charset_win) ||
        !file->replace_component(last.release(), n))
        return nullptr;
    return file;
}

// True means that a tree was read, not that it held choices: a tree with another root also gives
// true and changes nothing.
bool tq_multimap_settings::read_file(kel_path* file) {
    kel_error error;
    kel_owned<kel_data_tree> root(file ? kel_data_tree_read_file(file, &error) : nullptr);
    if (!root) return false;
    load_settings(root.get());
    return true;
}

bool tq_multimap_settings::write_file(kel_path* file) const {
    kel_owned<kel_data_tree> root(make_settings());
    kel_error error;
    // The file is not touched unless the whole tree could be built.
    return root && file && root->write_file(file, &error, kel_charset_win);
}
