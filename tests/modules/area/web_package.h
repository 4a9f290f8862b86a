// A web-map package as its writer prepares it before the modules add
// their parts: the folders "maps" and "data" in a scratch folder, the
// package tree with "basemaps", "dataCollection", "representations" and a
// "layerCollection" holding the entry of one view, and the maps table with
// a stand-in map writer that records what it wrote.
#pragma once

#include <gtest/gtest.h>

#include <fstream>
#include <string>
#include <vector>

#include "base/io/path.h"
#include "base/text/intern.h"
#include "base/text/string.h"
#include "base/tree/data_tree.h"
#include "geometry/objects/vect_list.h"
#include "modules/area/prj/legend_tree.h"
#include "modules/area/prj/mod_prj.h"
#include "tests/support/scratch_folder.h"

struct web_package {
    explicit web_package(const char* view_name = "Displaying 1") {
        tree->set_name("xmldiagram");
        EXPECT_TRUE(tree->set_list_type(kel_dt_untyped_list));
        for (const char* key : {"basemaps", "dataCollection", "representations", "layerCollection"})
            EXPECT_NE(tq_tree_put_list(tree.get(), key, kel_dt_untyped_list), nullptr);
        kel_data_tree* entry =
            tq_tree_append_node(tree->find_child_named("layerCollection"), "layers", kel_dt_untyped_list);
        kel_string name(view_name);
        EXPECT_TRUE(entry && entry->set_child_string("name", &name));
        EXPECT_TRUE(folder_path->set_native_text(scratch.path().c_str()));
        for (const char* sub : {"maps", "data"}) {
            kel_owned<kel_path> p = kel_make<kel_path>();
            EXPECT_TRUE(p->assign(folder_path.get()) && p->append_component_text(sub, kel_charset_win) &&
                        p->create_directories());
        }
        maps.write_map = [this](const kel_vect_list& map, kel_path& file) {
            std::ofstream out(file.get_native_text(), std::ios::binary);
            out << "objects " << map.count() << "\n";
            written.emplace_back(file.get_native_text());
            return static_cast<bool>(out);
        };
    }

    kel_data_tree* view_entry() const { return tree->find_child_named("layerCollection")->find_child_named("layers"); }
    // The children of that name, in order.
    static std::vector<kel_data_tree*> children_named(kel_data_tree* parent, const char* name) {
        std::vector<kel_data_tree*> out;
        const kel_string* key = kel_intern_string(name);
        for (std::uint32_t i = 1; parent && i <= parent->child_count(); ++i)
            if (parent->child_at(i)->name == key) out.push_back(parent->child_at(i));
        return out;
    }
    std::string file_text(const std::string& relative) const {
        std::ifstream in(scratch.path() + "/" + relative, std::ios::binary);
        return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    }

    scratch_folder scratch;
    kel_owned<kel_path> folder_path = kel_make<kel_path>();
    kel_owned<kel_data_tree> tree = kel_make<kel_data_tree>();
    tq_web_maps maps;
    std::vector<std::string> written;
};

// The text of a string child, "<none>" when missing or of another type.
inline std::string string_child(kel_data_tree* node, const char* key) {
    kel_data_tree* c = node ? node->find_child_named(key) : nullptr;
    if (!c || !c->is_type(kel_dt_string) || !c->get_string()) return "<none>";
    kel_string copy;
    copy.assign(c->get_string());
    return copy.get_utf8();
}

inline int boolean_child(kel_data_tree* node, const char* key) {
    kel_data_tree* c = node ? node->find_child_named(key) : nullptr;
    return c && c->is_type(kel_dt_boolean) ? c->get_boolean() : -1;
}
