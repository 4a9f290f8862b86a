// What the document tests share: a factory of test modules (a map source
// and a relay that keeps two parameters of its own, a label and a factor),
// and a chain of them to save and read back.
#pragma once

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "app/document/document_group.h"
#include "base/io/path.h"
#include "base/tree/data_tree.h"
#include "engine/factory/module_factory.h"
#include "tests/engine/test_modules.h"

class labelled_relay : public test_relay {
public:
    explicit labelled_relay(dg_mod_group* group) : test_relay(group) {}

    kel_data_tree* save_parameters() override {
        kel_owned<kel_data_tree> tree(test_relay::save_parameters());
        kel_string text(label.c_str());
        if (!tree || !tree->set_child_string("label", &text) || !tree->set_child_double("factor", factor))
            return nullptr;
        return tree.release();
    }
    bool load_parameters(kel_data_tree* tree) override {
        if (!test_relay::load_parameters(tree)) return false;
        if (kel_string* text = tree->get_child_string("label")) {
            kel_string copy;
            if (copy.assign(text)) label = copy.get_utf8();
        }
        if (kel_data_tree* node = tree->find_child_named("factor"); node && node->is_type(kel_dt_double))
            factor = node->get_double();
        return true;
    }

    std::string label;
    double factor = 1.0;
};

struct document_factory {
    document_factory() {
        EXPECT_TRUE(builder.register_module(dg_family::map, dg_module_type::none, tq_make_module<test_source>));
        EXPECT_TRUE(
            builder.register_module(dg_family::processing, dg_module_type::calculator, tq_make_module<labelled_relay>));
    }
    tq_mod_builder builder;
};

inline std::string utf8_of(const kel_string* s) {
    if (!s) return "<null>";
    kel_string copy;
    copy.assign(s);
    return copy.get_utf8();
}

inline kel_owned<kel_path> native_path(const std::string& text) {
    kel_owned<kel_path> path = kel_make<kel_path>();
    EXPECT_TRUE(path && path->set_native_text(text.c_str()));
    return path;
}

// Modules of a group in order.
inline std::vector<dg_mod_gen*> modules_of(dg_mod_group* group) {
    std::vector<dg_mod_gen*> all;
    for (dg_mod_gen* m : group->modules()) all.push_back(m);
    return all;
}

// Each module's fathers as 1-based positions in the group, as one text
// ("-;1;1,2;3": none, the first, the first two, the third).
inline std::string links_of(dg_mod_group* group) {
    std::string text;
    for (dg_mod_gen* m : group->modules()) {
        if (!text.empty()) text += ";";
        std::string fathers;
        for (dg_mod_gen* parent : m->parent_modules()) {
            if (!fathers.empty()) fathers += ",";
            fathers += std::to_string(group->index_of(parent));
        }
        text += fathers.empty() ? "-" : fathers;
    }
    return text;
}

// Each module's icon position as "x,y" ("none" without one).
inline std::string positions_of(const tq_document_group& document) {
    std::string text;
    for (dg_mod_gen* m : document.group()->modules()) {
        if (!text.empty()) text += " ";
        auto at = document.position_of(m);
        text += at ? std::to_string(at->x) + "," + std::to_string(at->y) : "none";
    }
    return text;
}
