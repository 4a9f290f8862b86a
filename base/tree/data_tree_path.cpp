// Path values of the data tree.
//
// Written: "file_type" -1, "type" (4 relative, 2 absolute), "win32_net",
// "volume" and "path_elem". Paths of this system are in the slash style:
// an absolute one has an empty volume and every component under
// "path_elem". A Windows path keeps its drive letter (or its whole
// "\\server\share" component) as the volume, and a classic Mac path its
// volume name.
//
// Read: an absolute path with an empty volume is a slash-style path; a
// one-letter volume gives a Windows path on that drive; a volume starting
// with two backslashes a Windows network path; any other volume a classic
// Mac path on that volume. Relative paths are read in the slash style.
// So a document from a Windows machine loads with its paths as they were
// written, and only a path that cannot be built at all is replaced by the
// working folder (with "dtt_bad_pathval").
#include "base/io/files.h"
#include "base/io/path.h"
#include "base/text/error.h"
#include "base/text/string.h"
#include "base/tree/data_tree.h"
#include "base/tree/data_tree_internal.h"

namespace kel_dt_detail {

void delete_path(void* path) {
    if (path) kel_object::discard(static_cast<kel_path*>(path));
}

void* copy_path_for_tree(const kel_path* path) {
    kel_path* copy = kel_create<kel_path>();
    if (!copy) return nullptr;
    if (path && !copy->assign(path)) {
        kel_object::discard(copy);
        return nullptr;
    }
    for (std::uint32_t i = 1; i <= copy->get_component_count(); ++i) {
        kel_string* c = copy->get_component(i);
        const std::int16_t cs = c->charset_id();
        c->replace_code_unit('"', '\'', cs);
        c->replace_code_unit('\n', ' ', cs);
        c->replace_code_unit('\r', ' ', cs);
    }
    return copy;
}

bool paths_equal(const void* a, const void* b) {
    if (!a || !b) return a == b;
    return static_cast<const kel_path*>(a)->equals(static_cast<const kel_path*>(b));
}

void convert_path(void* value, std::int16_t from, std::int16_t to) {
    auto* path = static_cast<kel_path*>(value);
    if (!path) return;
    for (std::uint32_t i = 1; i <= path->get_component_count(); ++i) {
        kel_string* copy = kel_create<kel_string>();
        if (!copy) return;
        if (!copy->assign(path->get_component(i))) {
            kel_object::discard(copy);
            return;
        }
        convert_string_charsets(copy, from, to);
        // A converted drive that is no longer a drive is refused: that
        // component keeps its old text.
        (void)path->replace_component(copy, i);
    }
}

bool path_fits_win(const void* value) {
    const auto* path = static_cast<const kel_path*>(value);
    if (!path) return true;
    for (std::uint32_t i = 1; i <= path->get_component_count(); ++i)
        if (!string_fits_win(path->get_component(i))) return false;
    return true;
}

}  // namespace kel_dt_detail

namespace {

kel_data_tree* temp_node(const char* name) {
    kel_data_tree* n = kel_create<kel_data_tree>();
    if (n) n->set_name(name);
    return n;
}

}  // namespace

bool kel_data_tree::write_path_lines(kel_list* lines, kel_error* error, std::int16_t at_level) {
    const kel_path* path = path_value();
    if (!path) return false;
    const auto sub = static_cast<std::int16_t>(at_level + 1);
    using kel_dt_detail::write_temporary;

    kel_owned<kel_data_tree> file_type(temp_node("file_type"));
    kel_owned<kel_data_tree> type_node(temp_node("type"));
    kel_owned<kel_data_tree> net(temp_node("win32_net"));
    if (!file_type || !type_node || !net) return false;
    file_type->set_integer(-1);
    type_node->set_integer(path->relative ? 4 : 2);
    net->set_boolean(path->unc);
    bool ok = write_temporary(file_type.release(), sub, lines, error) &&
              write_temporary(type_node.release(), sub, lines, error) &&
              write_temporary(net.release(), sub, lines, error);
    if (!ok) return false;

    const std::uint32_t n = path->get_component_count();
    std::uint32_t first = 1;
    kel_owned<kel_string> volume = kel_make<kel_string>();
    if (!volume || !volume->set_length(0)) return false;
    if (!path->relative && n >= 1 && (path->style == kel_path::mac_style || path->style == kel_path::windows_style)) {
        const kel_string* c = path->get_component(1);
        if (path->style == kel_path::windows_style && !path->unc)
            ok = volume->assign_substring(c, 1, 1);
        else
            ok = volume->assign(c);
        first = 2;
    }
    if (!ok) return false;
    kel_owned<kel_data_tree> volume_node(temp_node("volume"));
    if (!volume_node || !volume_node->set_string(volume.get())) return false;
    if (!write_temporary(volume_node.release(), sub, lines, error)) return false;

    kel_data_tree* elements = temp_node("path_elem");
    if (!elements) return false;
    elements->set_list_type(kel_dt_string_list);
    kel_owned<kel_string> dots = kel_make<kel_string>();
    if (!dots || !dots->set_text("<<..>>", 3)) {
        kel_object::discard(elements);
        return false;
    }
    for (std::uint32_t i = first; i <= n; ++i) {
        const kel_string* c = path->get_component(i);
        if (c->equals_text(".", 3)) continue;
        kel_data_tree* entry = kel_create<kel_data_tree>();
        const bool added =
            entry && entry->set_string(c->equals_text("..", 3) ? dots.get() : c) && elements->add_child(entry);
        if (!added) {
            if (entry) kel_object::discard(entry);
            kel_object::discard(elements);
            return false;
        }
    }
    return write_temporary(elements, sub, lines, error);
}

namespace {

// The working folder, the value of a path that cannot be read; an empty
// path when even that cannot be had.
kel_path* working_folder() {
    if (kel_path* path = kel_get_current_directory()) return path;
    return kel_create<kel_path>();
}

}  // namespace

bool kel_data_tree::parse_path_value(kel_error* error) {
    std::int32_t blame = line_number;
    kel_path* path = nullptr;
    bool ok = child_count() >= 3;
    kel_owned<kel_data_tree> type_node, net, volume_node, elements;
    if (ok) ok = (type_node = kel_owned<kel_data_tree>(take_sub("type", kel_dt_integer, error, &blame))) != nullptr;
    if (ok && find_child_named("win32_net"))
        ok = (net = kel_owned<kel_data_tree>(take_sub("win32_net", kel_dt_boolean, error, &blame))) != nullptr;
    if (ok) ok = (volume_node = kel_owned<kel_data_tree>(take_sub("volume", kel_dt_string, error, &blame))) != nullptr;
    if (ok)
        ok = (elements = kel_owned<kel_data_tree>(take_sub("path_elem", kel_dt_string_list, error, &blame))) != nullptr;

    if (ok) {
        const bool relative = type_node->get_integer() == 4;
        std::uint8_t unc = net ? net->get_boolean() : 0;
        kel_string* volume = volume_node->get_string();
        ok = volume != nullptr;
        const std::uint32_t length = ok ? volume->length() : 0;
        if (ok && !net && length > 2 && volume->get_code_unit(1) == '\\' && volume->get_code_unit(2) == '\\') unc = 1;
        path = kel_create<kel_path>();
        ok = ok && path;
        if (ok) {
            path->relative = relative ? 1 : 0;
            path->unc = 0;
            path->style = kel_path::slash_style;
            if (!relative && length > 0) {
                kel_string* first = kel_create<kel_string>();
                ok = first && first->assign(volume);
                if (unc || length == 1) {
                    path->style = kel_path::windows_style;
                    path->unc = unc;
                    if (ok && !unc) ok = first->append_code_unit(':', kel_charset_win);
                } else {
                    path->style = kel_path::mac_style;
                }
                if (ok)
                    ok = path->append_component_owned(first);  // frees a refused component
                else if (first)
                    kel_object::discard(first);
            }
        }
        for (kel_list_node* node = ok ? elements->first_node() : nullptr; ok && node;
             node = elements->next_node(node)) {
            kel_string* text = of_node(node)->get_string();
            if (!text) {
                ok = false;
            } else if (text->equals_text("<<.>>", 3)) {
                continue;
            } else if (text->equals_text("<<..>>", 3)) {
                ok = path->append_component_text("..", 3);
            } else {
                ok = path->append_component(text);
            }
        }
        if (!ok) blame = line_number;
    }
    if (!ok) {
        if (path) kel_object::discard(path);
        adopt_value(kel_dt_path, working_folder());
        kel_dt_detail::raise(error, "dtt_bad_pathval", nullptr);
        if (error && blame > 0) error->add_detail_line("line_position", blame);
        return false;
    }
    adopt_value(kel_dt_path, path);
    return true;
}
