/*
 * Exports one page per input file by driving the document's own modules. The batch finds the
 * target module and the page module, saves their parameters, and for each file puts the path into
 * a working copy, loads it, recomputes and copies the composed view into a new page for the chosen
 * export devices. The saved parameters are loaded again at the end, followed by a last recompute.
 * A separate check tells beforehand whether the document qualifies, and column names read from
 * data files can extend the page title.
 */
#include "app/multimap/multimap_batch.h"

#include <utility>

#include "base/containers/list.h"
#include "base/io/path.h"
#include "base/text/charset_tables.h"
#include "base/text/string.h"
#include "base/tree/data_tree.h"
#include "data/excel/xls_file.h"
#include "data/sources/dbf_file.h"
#include "data/sources/txt_file.h"
#include "engine/module/app_module.h"
#include "engine/module/module_codes.h"
#include "mapfiles/export/page_export.h"
#include "mapfiles/pagesetup/page_layout.h"
#include "view/map_view/map_view.h"

namespace {

// A key the tree lacks is passed over silently, so run() can set the same flags on modules with
// different parameters.
void set_boolean(kel_data_tree* tree, const char* key, bool on) {
    if (kel_data_tree* c = kel_dt_typed_child(tree, key, kel_dt_boolean)) (void)c->set_boolean(on ? 1 : 0);
}

// An absent key and an empty text look the same to the caller.
std::string text_of(kel_data_tree* tree, const char* key) {
    kel_data_tree* c = kel_dt_typed_child(tree, key, kel_dt_string);
    return c && c->get_string() ? c->get_string()->to_utf8() : std::string();
}

void set_text(kel_data_tree* tree, const char* key, const std::string& utf8) {
    kel_data_tree* c = kel_dt_typed_child(tree, key, kel_dt_string);
    kel_string text;
    if (c && text.set_utf8(utf8.c_str())) (void)c->set_string(&text);
}

// The strings of a list the caller gave up, freed with it.
std::vector<std::string> take_strings(kel_list* list, std::size_t at_most) {
    std::vector<std::string> out;
    if (!list) return out;
    for (kel_string* s : kel_list_view<kel_string>(list)) {
        // A null entry becomes an empty text rather than being dropped, so the names after it keep
        // their index. Entries beyond the limit are not returned but are still freed below.
        if (out.size() < at_most) out.push_back(s ? s->to_utf8() : std::string());
        kel_object::discard(s);
    }
    // The strings are already freed at this point, so the list is emptied before it goes itself.
    list->remove_all();
    kel_object::discard(list);
    return out;
}

// Path components count from 1, so the count is also the index of the last one.
std::string last_name(const kel_path& path) {
    const std::uint32_t n = path.get_component_count();
    return n ? path.get_component(n)->to_utf8() : std::string();
}

// Both flags are asked, so a module that finished with a failure does not reach the export.
bool is_done(const dg_mod_gen* m) { return m->is_done() && !m->has_failed(); }

}  // namespace

// The order is a contract: run() uses one index for this table and for the format switches in the
// settings, so an entry moved here must move there too. The wrappers give exporters with different
// arguments one signature; the HTML one leaves the layer list unused.
std::array<tq_multimap_device, tq_multimap_format_count> tq_multimap_devices() {
    using L = const kel_list&;
    return {
        [](kel_view_model& v, std::uint32_t w, std::uint32_t h, kel_path& p, L l) {
            return export_view_as_png(v, w, h, p, l);
        },
        [](kel_view_model& v, std::uint32_t w, std::uint32_t h, kel_path& p, L l) {
            return export_view_as_jpeg(v, w, h, p, 100, l);
        },
        [](kel_view_model& v, std::uint32_t w, std::uint32_t h, kel_path& p, L l) {
            return export_view_as_gif(v, w, h, p, l);
        },
        [](kel_view_model& v, std::uint32_t w, std::uint32_t h, kel_path& p, L l) {
            return export_view_as_pdf(v, w, h, p, l);
        },
        [](kel_view_model& v, std::uint32_t w, std::uint32_t h, kel_path& p, L l) {
            return export_view_as_swf(v, w, h, p, l);
        },
        [](kel_view_model& v, std::uint32_t w, std::uint32_t h, kel_path& p, L l) {
            return export_view_as_eps(v, w, h, p, kel_eps_variant::win, l);
        },
        [](kel_view_model& v, std::uint32_t w, std::uint32_t h, kel_path& p, L l) {
            return export_view_as_emf(v, w, h, p, l);
        },
        [](kel_view_model& v, std::uint32_t w, std::uint32_t h, kel_path& p, L) {
            return export_view_as_html(v, w, h, p);
        },
    };
}

// Returns the message key of the first condition that fails, or null when the export may start.
// The document needs a path, exactly one page module and at least one map or data module. Two
// pages and one map, for example, give the "adraw" key.
const char* tq_multimap_check(bool has_document_path, const std::vector<tq_multimap_icon>& modules) {
    if (!has_document_path) return "tqdoc_multimap_nosave_fail";
    std::size_t pages = 0;
    std::size_t inputs = 0;
    for (const tq_multimap_icon& m : modules) {
        const dg_family f = m.module->family();
        // The comparison adds 1 or 0, so this counts the matching modules.
        pages += f == dg_family::page;
        inputs += f == dg_family::map || f == dg_family::data;
    }
    if (pages != 1) return "tqdoc_multimap_adraw_fail";
    if (inputs == 0) return "tqdoc_multimap_amap_adat_fail";
    return nullptr;
}

// The file type is chosen by the end of the name. An unknown ending, a file that does not open and
// a workbook without a sheet name all give an empty list, which callers take as no column names.
std::vector<std::string> tq_multimap_read_header(kel_path* file, const std::string& sheet_name) {
    constexpr std::size_t most = 65535;
    if (!file) return {};
    if (file->name_ends_with_text(".xls", kel_charset_win)) {
        if (sheet_name.empty()) return {};
        kel_owned<kel_xls_file> book = kel_make<kel_xls_file>();
        kel_string sheet;
        if (!book || !sheet.set_utf8(sheet_name.c_str()) || !book->open(file)) return {};
        std::vector<std::string> names = take_strings(book->get_column_titles(&sheet), most);
        book->close();
        return names;
    }
    if (file->name_ends_with_text(".dbf", kel_charset_win)) {
        kel_owned<kel_dbf_file> dbf = kel_make<kel_dbf_file>();
        if (!dbf || !dbf->open_read(file)) return {};
        std::uint16_t fields = 0;
        // The preview may hold more than the names, so only as many strings as there are fields
        // are kept; take_strings frees the rest.
        kel_list* preview = dbf->read_preview(1, &fields);
        (void)dbf->close();
        return take_strings(preview, fields);
    }
    if (file->name_ends_with_text(".txt", kel_charset_win)) {
        kel_owned<kel_txt_file> txt = kel_make<kel_txt_file>();
        if (!txt || !txt->open_read(file)) return {};
        // The leading blank shifts the names so that a column number counted from 1 can be used
        // directly as index: a header with "Pop" and "Area" gives "", "Pop", "Area", and column 2
        // is "Area".
        std::vector<std::string> names{std::string()};
        for (std::string& name : take_strings(txt->read_header(), most)) names.push_back(std::move(name));
        (void)txt->close();
        // A list with only the leading blank means no header, and is returned as empty like the
        // other failures.
        return names.size() > 1 ? names : std::vector<std::string>();
    }
    return {};
}

tq_multimap_batch::tq_multimap_batch(const tq_multimap_settings& settings, std::vector<tq_multimap_icon> modules)
    : settings_(settings), modules_(std::move(modules)) {}

// Two kinds of failure are kept apart. A file whose modules do not compute is noted in
// failed_files and the batch goes on; a failure to load parameters, copy layers or export stops
// it. Both paths reach the restoring steps at the end. Only the two early returns skip them, and
// those come before any module has been changed.
tq_multimap_outcome tq_multimap_batch::run() {
    tq_multimap_outcome out;
    const tq_multimap_settings& s = settings_;
    dg_mod_gen* target = nullptr;
    dg_mod_gen* page_module = nullptr;
    for (const tq_multimap_icon& m : modules_) {
        // The target is matched by family code and label together, because the same label may also
        // stand on a module of another family.
        if (dg_code(m.module->family()) == s.type_code && m.label == s.module_name) target = m.module;
        if (m.module->family() == dg_family::page) page_module = m.module;
        if (target && page_module) break;
    }
    if (!target || !page_module) {
        out.messages = {"tqdoc_multimap_unknown_target_module", "tqdoc_multimap_export_fail"};
        out.failed = true;
        return out;
    }
    // Two trees are held for each module: the saved one is left unedited for the restore, and the
    // copy is edited for each file.
    kel_owned<kel_data_tree> saved_target(target->save_parameters());
    kel_owned<kel_data_tree> saved_page(page_module->save_parameters());
    kel_owned<kel_data_tree> target_copy = kel_make<kel_data_tree>();
    kel_owned<kel_data_tree> page_copy = kel_make<kel_data_tree>();
    if (!saved_target || !saved_page || !target_copy || !page_copy || !target_copy->assign_clone(saved_target.get()) ||
        !page_copy->assign_clone(saved_page.get())) {
        out.messages = {"tqdoc_multimap_export_fail"};
        out.failed = true;
        return out;
    }
    // Taken from the saved tree, not the working copy, so titles do not pile up: "Sales" gives
    // "Sales A" and then "Sales B", not "Sales A B".
    const std::string starting_title = text_of(saved_page.get(), "drw_map_title");

    // The page module composes in the pane's view, or in one lent here.
    kel_view_model own_view;
    auto* page_app = dynamic_cast<tq_mod_gen*>(page_module);
    kel_view_model* view = page_view;
    // When no pane view is given, the local view is lent to the page module. If the module does
    // not accept it, view stays null and each file that gets as far as the recompute is listed as
    // failed.
    if (!view) {
        own_view.set_device_area(kel_bounds({0, 0, 0}, {double(s.width), double(s.height), 0}));
        if (page_app && page_app->set_page_view(&own_view, nullptr)) view = &own_view;
    }

    const bool data = s.type_code == tq_multimap_data_type;
    // Each base map is a page of its own: its title, legends and other
    // items take their default places, never those they had on the page
    // before (another map's coordinates: the world's title stood where the
    // counties' had been). Data files share the document's map and keep
    // its places. The document's own places come back with its tree.
    const bool fresh_pages = !data;
    // Used before each recompute of a fresh page and again before the document's own parameters
    // return, so that positions from one map do not reach the next.
    const auto forget_places = [&] {
        page_module->clear_results();
        if (page_app) page_app->clear_moved_objects();
    };
    // Removed from the working copy once, before the loop; the saved tree keeps its positions for
    // the restore.
    if (fresh_pages)
        if (kel_data_tree* places = page_copy->find_child_named("drw_element_positions"))
            (void)page_copy->delete_child(places);
    for (const tq_multimap_file& file : s.files) {
        if (out.failed) break;
        const std::string name = last_name(*file.path);
        const std::string stem = tq_multimap_stem(name);
        kel_data_tree* t = target_copy.get();
        kel_data_tree* p = page_copy.get();
        set_boolean(t, "absolute", true);
        const char* path_key = "path";
        if (data) {
            const bool xls = file.path->name_ends_with_text(".xls", kel_charset_win);
            if (s.dynamic_titles) {
                set_boolean(p, "drw_display_title", true);
                kel_data_tree* index_node = kel_dt_typed_child(t, xls ? "xls_col_data" : "column_nb", kel_dt_integer);
                const std::vector<std::string> header =
                    index_node ? read_header(file.path.get(), xls ? text_of(t, "xls_sheet_name") : std::string())
                               : std::vector<std::string>();
                const std::int32_t index = index_node ? index_node->get_integer() : 0;
                // Index 0 is never used as a column and the size is the upper bound: with three
                // header entries, 1 and 2 give a title, while 3 does not touch it. "Europe" with
                // the entry "Area" becomes "Europe Area".
                if (index >= 1 && static_cast<std::size_t>(index) < header.size())
                    set_text(p, "drw_map_title",
                             starting_title + (starting_title.empty() ? "" : " ") + header[std::size_t(index)]);
            }
            // All the link flags are written on every pass because the tree is reused: a .dbf file
            // after an .xls file has to switch the workbook link off again.
            set_boolean(t, "linked_to_4d", false);
            set_boolean(t, "linked_to_odbc", false);
            set_boolean(t, "linked_to_file", !xls);
            set_boolean(t, "linked_to_xls", xls);
            set_boolean(t, "absolute_xls", xls);
            if (xls) path_key = "xls_path";
        } else {
            if (s.dynamic_titles) set_text(p, "drw_map_title", starting_title + " " + stem);
            set_boolean(t, "in_database", false);
        }
        kel_data_tree* path_node = kel_dt_typed_child(t, path_key, kel_dt_path);
        if (!path_node) continue;  // a module without that key takes no file
        // Both modules get their parameters before the recompute, so the page is composed from the
        // new file and the new title together.
        if (!path_node->set_path(file.path.get()) || !target->load_parameters(t) || !page_module->load_parameters(p)) {
            out.failed = true;
            break;
        }
        // Comes after the parameters are loaded and before the recompute, which then has no old
        // positions to place items by.
        if (fresh_pages) forget_places();
        recompute();
        // The state is tested straight after the call, so recompute() has to return only when the
        // modules have finished.
        if (!is_done(target) || !is_done(page_module) || !view) {
            out.failed_files.push_back(name);
            continue;
        }
        // Each file gets a new page, so no layers are left from the file before. It is declared
        // ahead of the layout, which holds a pointer to it, and is therefore destroyed after it.
        kel_map_view page;
        page.set_page_mode(true);
        page.set_extent_and_device_area(kel_bounds({0, 0, 0}, {1, 1, 0}),
                                        kel_bounds({0, 0, 0}, {double(s.width), double(s.height), 0}));
        kel_page_layout layout{&page};
        // Groups are split as the map pane's page setup splits them: the
        // composed page items (a text with its anchor) print only so.
        if (!layout.copy_view_layers(*view, true, nullptr)) {
            out.failed = true;
            break;
        }
        layout.show_export_mode(s.width, s.height);
        for (std::size_t f = 0; f < tq_multimap_format_count && !out.failed; ++f) {
            if (!s.formats[f]) continue;
            kel_owned<kel_path> target_path = kel_make<kel_path>();
            kel_string component;
            const bool named = target_path && target_path->assign(s.output_folder.get()) &&
                               component.set_utf8(("multimap_" + stem).c_str()) &&
                               target_path->append_component(&component);
            // One failed export ends the whole batch, but the paths already listed as written stay
            // in the outcome.
            if (!named || !devices[f](page, s.width, s.height, *target_path, page.get_layers())) {
                out.failed = true;
                break;
            }
            // The device receives the path by reference, so it is read after the export and shows
            // any change made there.
            out.written.emplace_back(target_path->get_native_text());
        }
    }

    // Clearing comes first, as doing it after the load could wipe the positions the saved tree
    // brings back.
    if (fresh_pages) forget_places();
    (void)target->load_parameters(saved_target.get());
    (void)page_module->load_parameters(saved_page.get());
    recompute();
    // The lent view is a local, so the page module must let go of it before this function returns,
    // and only after the last recompute, which may still draw into it.
    if (view == &own_view && page_app) (void)page_app->set_page_view(nullptr, nullptr);
    // A partial result also counts as failed: if the second of three files does not compute, the
    // first and third are still exported, yet the message is the failure one.
    out.failed = out.failed || !out.failed_files.empty();
    out.messages.emplace_back(out.failed ? "tqdoc_multimap_export_fail" : "tqdoc_multimap_export_over");
    return out;
}
