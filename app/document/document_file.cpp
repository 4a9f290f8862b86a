#include "app/document/document_file.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>
#include <new>
#include <string>

#include "base/containers/list.h"
#include "base/io/path.h"
#include "base/text/error.h"
#include "base/text/intern.h"
#include "base/text/messages.h"
#include "base/text/string.h"
#include "base/tree/data_tree.h"
#include "engine/factory/mod_builder.h"
#include "engine/group/mod_group.h"
#include "engine/module/mod_gen.h"

namespace {

kel_string* version_text(const kel_data_tree* root) {
    if (!root) return nullptr;
    kel_data_tree* node = root->find_child_named("version");
    if (!node || !node->is_type(kel_dt_string)) return nullptr;
    return node->get_string();
}

// Step 1: strings written in another charset are brought into win.
void convert_to_win(kel_data_tree* root) {
    kel_data_tree* node = root->find_child_named("charset");
    if (!node || !node->is_type(kel_dt_string) || !node->get_string()) return;
    kel_string name;
    if (!name.assign(node->get_string())) return;
    name.to_lower();
    const std::int16_t id = kel_charset_id_of(name.get_text(kel_charset_win));
    // A name of no known charset leaves the texts as they were read.
    if (id < kel_charset_unicode || id > kel_charset_dos || id == kel_charset_win) return;
    root->convert_charsets(id, kel_charset_win);
}

std::int32_t integer_of(const kel_data_tree* node) {
    return node && node->is_type(kel_dt_integer) ? node->get_integer() : 0;
}

// Steps 5 and 6: the stored pairs, missing ones added, in the old layout
// when the document is older than version 5.
std::vector<tq_icon_position> icon_positions(const kel_data_tree* root, std::uint32_t module_count) {
    std::vector<tq_icon_position> pairs;
    const kel_data_tree* stored = root->find_child_named("icon_positions");
    const std::uint32_t present = stored ? stored->child_count() / 2 : 0;
    for (std::uint32_t k = 0; k < present; ++k)
        pairs.push_back({integer_of(stored->child_at(2 * k + 1)), integer_of(stored->child_at(2 * k + 2))});
    for (std::uint32_t k = present; k < module_count; ++k)
        pairs.push_back({80, static_cast<std::int32_t>(30 * (k - present + 1))});
    if (tq_document_layout_version(root) < 5 && !pairs.empty()) {
        std::int32_t max_y = std::numeric_limits<std::int32_t>::min();
        for (const tq_icon_position& p : pairs) max_y = std::max(max_y, p.y);
        for (tq_icon_position& p : pairs) {
            p.x += 30;
            p.y = static_cast<std::int32_t>(std::trunc((static_cast<double>(max_y) - p.y) * 1.2 + 30.0));
        }
    }
    return pairs;
}

std::uint32_t count_modules(const kel_data_tree* group_node) {
    std::uint32_t m = 0;
    for (std::uint32_t i = 1; i <= group_node->child_count(); ++i)
        if (kel_dt_named(group_node->child_at(i), "module")) ++m;
    return m;
}

bool add_integer(kel_data_tree* list, const char* name, std::int32_t value) {
    kel_owned<kel_data_tree> child = kel_make<kel_data_tree>();
    if (!child) return false;
    child->set_name(name);
    child->set_integer(value);
    if (!list->add_child(child.get())) return false;
    (void)child.release();
    return true;
}

}  // namespace

double tq_document_version_number(const kel_data_tree* root) {
    const kel_string* text = version_text(root);
    double value = 0.0;
    if (!text || !text->parse_double(value)) return 0.0;
    return value;
}

std::uint32_t tq_document_layout_version(const kel_data_tree* root) {
    kel_string* text = version_text(root);
    if (!text) return 0;
    kel_string copy;
    if (!copy.assign(text)) return 0;
    const char* p = copy.get_text(kel_charset_win);
    while (*p == ' ' || *p == '\t') ++p;
    if (*p == '+') ++p;
    std::uint64_t value = 0;
    for (; *p >= '0' && *p <= '9'; ++p) {
        value = value * 10 + static_cast<std::uint64_t>(*p - '0');
        if (value > std::numeric_limits<std::uint32_t>::max()) return std::numeric_limits<std::uint32_t>::max();
    }
    return static_cast<std::uint32_t>(value);
}

std::vector<const char*> tq_version_warnings(const kel_data_tree* root) {
    const double version = tq_document_version_number(root);
    if (version < 4.0) return {"warning_v37_v40", "warning_v40_v50"};
    if (version < 5.0) return {"warning_v40_v50"};
    return {};
}

kel_data_tree* tq_read_document_file(kel_path* path, kel_error* error) {
    kel_owned<kel_data_tree> root(kel_data_tree_read_file(path, error));
    if (!root) return nullptr;
    if (!kel_dt_named(root.get(), "diagram") && !kel_dt_named(root.get(), "user_lib")) {
        if (error) error->add_error("not_diagram_file");
        return nullptr;
    }
    return root.release();
}

tq_document_load tq_load_document(kel_data_tree* root, dg_mod_builder* builder, tq_document_target& target,
                                  kel_error* error) {
    tq_document_load result;
    if (!root) return result;
    convert_to_win(root);
    kel_data_tree* group_node = root->find_child_named("module_group");
    kel_owned<dg_mod_group> group = kel_make<dg_mod_group>();
    bool read = false;
    if (group_node && group) {
        group->set_builder(builder);
        read = group->from_tree(group_node);
        if (!read && error) error->merge(group.get(), nullptr);
    }
    if (!read) {
        if (error) error->add_error("not_diagram_file");
        return result;
    }
    result.warnings = tq_version_warnings(root);

    const std::vector<tq_icon_position> pairs = icon_positions(root, count_modules(group_node));
    std::vector<dg_mod_gen*> models;
    for (dg_mod_gen* m : group->modules()) models.push_back(m);
    std::vector<dg_mod_gen*> made(models.size(), nullptr);
    for (std::size_t i = 0; i < models.size() && i < pairs.size(); ++i)
        made[i] = target.add_module_like(models[i], pairs[i]);

    for (std::size_t i = 0; i < models.size(); ++i) {
        if (!made[i]) continue;
        for (const std::uint16_t* father = models[i]->parent_positions(); *father; ++father) {
            if (*father > models.size() || !made[*father - 1]) continue;
            (void)target.link(made[*father - 1], made[i]);
        }
    }

    if (group->extra_data()) {
        kel_owned<kel_data_tree> copy(group->extra_data()->clone());
        if (copy) target.adopt_extra_data(std::move(copy));
    }
    kel_data_tree* perspective = root->find_child_named("perspective");
    if (perspective && perspective->is_type(kel_dt_string)) target.apply_perspective(perspective->get_string());
    result.loaded = true;
    return result;
}

kel_data_tree* tq_build_modules_root(dg_mod_group* group, const char* root_name) {
    if (!group) return nullptr;
    kel_owned<kel_data_tree> root = kel_make<kel_data_tree>();
    if (!root) return nullptr;
    root->set_name(root_name);
    if (!root->set_list_type(kel_dt_untyped_list)) return nullptr;
    if (!root->set_child_text("charset", kel_charset_name(kel_charset_win), kel_charset_win)) return nullptr;
    if (!root->set_child_text("version", tq_document_version, kel_charset_win)) return nullptr;
    kel_owned<kel_data_tree> modules(group->to_tree());
    if (!modules || !root->add_child(modules.get())) return nullptr;
    (void)modules.release();
    return root.release();
}

kel_data_tree* tq_build_document_tree(dg_mod_group* group, const tq_position_of& position_of,
                                      const kel_string* perspective) {
    kel_owned<kel_data_tree> root(tq_build_modules_root(group, "diagram"));
    if (!root) return nullptr;
    kel_owned<kel_data_tree> positions = kel_make<kel_data_tree>();
    if (!positions) return nullptr;
    positions->set_name("icon_positions");
    if (!positions->set_list_type(kel_dt_integer_list)) return nullptr;
    if (!root->add_child(positions.get())) return nullptr;
    kel_data_tree* list = positions.release();
    for (dg_mod_gen* m : group->modules()) {
        const std::optional<tq_icon_position> at = position_of ? position_of(m) : std::nullopt;
        if (!at) continue;
        if (!add_integer(list, "x", at->x) || !add_integer(list, "y", at->y)) return nullptr;
    }
    kel_string empty("");
    if (!root->set_child_string("perspective", perspective ? perspective : &empty)) return nullptr;
    root->set_level(0);
    return root.release();
}

bool tq_write_document_file(kel_data_tree* root, kel_path* path, kel_error* error) {
    return root && path && root->write_file(path, error, kel_charset_win);
}

bool tq_is_document_path(const kel_path* path) { return path && path->name_ends_with_text(".tq", kel_charset_win); }

bool tq_is_map_path(const kel_path* path) {
    if (!path) return false;
    for (const char* extension : {".vxf", ".num", ".mif", ".tab", ".shp", ".svg"})
        if (path->name_ends_with_text(extension, kel_charset_win)) return true;
    return false;
}

kel_path* tq_backup_path(const kel_path* document) {
    if (!document || document->get_component_count() == 0) return nullptr;
    kel_owned<kel_path> backup = kel_make<kel_path>();
    if (!backup || !backup->assign(document)) return nullptr;
    if (!backup->replace_extension_text(tq_backup_suffix, kel_charset_win)) return nullptr;
    return backup.release();
}

kel_string* tq_document_title(const kel_path* path) {
    kel_owned<kel_string> title = kel_make<kel_string>();
    if (!title || !path) return nullptr;
    const std::uint32_t n = path->get_component_count();
    bool ok = true;
    if (n >= 2) {
        ok = title->append_text(n == 2 ? "/" : ".... ", kel_charset_win) && title->append(path->get_component(n - 1)) &&
             title->append_text("/", kel_charset_win);
    }
    if (ok && n >= 1) ok = title->append(path->get_component(n));
    return ok ? title.release() : nullptr;
}

kel_string* tq_untitled_title(std::uint32_t number) {
    kel_owned<kel_string> title(kel_new_copy(kel_message_text("untitled_doc")));
    if (!title) return nullptr;
    if (number > 1 && !title->append_text((" " + std::to_string(number)).c_str(), kel_charset_win)) return nullptr;
    return title.release();
}

bool tq_save_document(kel_data_tree* root, kel_path* path, kel_error* error) {
    if (!root || !path) return false;
    if (!path->replace_extension_text(".tq", kel_charset_win)) return false;
    kel_error record;
    const bool written = tq_write_document_file(root, path, &record);
    const bool ok = written && !record.has_error && !record.has_detail;
    // The writer's own words: they name the file.
    if (error) error->add_record(&record);
    if (!ok) return false;
    kel_owned<kel_path> backup(tq_backup_path(path));
    if (backup && backup->is_file()) (void)backup->remove();
    return true;
}

bool tq_write_backup(kel_data_tree* root, const kel_path* document) {
    kel_owned<kel_path> backup(tq_backup_path(document));
    if (!backup) return false;
    kel_error ignored;
    return tq_write_document_file(root, backup.get(), &ignored);
}

kel_string* tq_save_failure_text(const kel_error* error) {
    if (error && error->messages && error->messages->count() == 1) {
        kel_owned<kel_string> only = kel_make<kel_string>();
        if (!only || !only->assign(kel_list_item<kel_string>(error->messages->first_node()))) return nullptr;
        return only.release();
    }
    if (!error) return kel_make<kel_string>().release();
    return error->make_text_report(nullptr);
}
