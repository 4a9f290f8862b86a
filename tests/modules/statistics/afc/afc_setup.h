// The correspondence analysis module over qualitative test parents, one
// per classification, for the module's and the panel's tests: the first
// parent owns a map of one object per entity (ids "e1", "e2", ...), the
// others share it as data modules joined to one base map do. Each parent
// gives a class per map object (0 where its flag is raised), a flag per
// object and its class labels.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "base/tree/data_tree.h"
#include "modules/statistics/afc/mod_afc.h"
#include "tests/data/math/reference_file.h"
#include "tests/modules/operations/test_parents.h"

namespace afc_test {

using classes = std::vector<std::int32_t>;
using bytes = std::vector<std::uint8_t>;

// One classification; the first owns the map, the others borrow it.
class qualitative_parent : public test_parent {
public:
    explicit qualitative_parent(dg_mod_group* group, test_parent* map_owner = nullptr)
        : test_parent(group), owner(map_owner) {
        classes_owned = texts_owned = true;
    }
    void declare_ports() override {
        test_parent::declare_ports();
        set_output_type(dg_data_type::qualitative);
    }
    bool compute() override {
        if (owner) {
            clear_results();
            map_owned = false;
            output_map = owner->get_output_map();
            output_entities = owner->get_output_entities();
            if (!output_map) return false;
        } else {
            clear_results();
            map_owned = true;
            give_values = false;
            if (!test_parent::compute()) return false;
            delete[] output_unavailable;  // made again below
            output_unavailable = nullptr;
        }
        const std::uint32_t objects = output_map->count();
        const std::uint32_t count = class_count_override ? class_count_override : objects;
        output_classes = new_array<std::int32_t>(count);
        for (std::uint32_t i = 0; i < count && i < items.size(); ++i) output_classes[i] = items[i];
        class_count = count;
        output_unavailable = new_array<std::uint8_t>(objects);
        for (std::uint32_t i = 0; i < objects && i < missing.size(); ++i) output_unavailable[i] = missing[i];
        unavailable_count = objects;
        text_count = static_cast<std::uint32_t>(labels.size());
        output_texts = new_array<kel_string*>(text_count);
        for (std::uint32_t i = 0; i < text_count; ++i) output_texts[i] = kel_create<kel_string>(labels[i].c_str());
        return true;
    }

    classes items;                    // per map object
    bytes missing;                    // per map object
    std::vector<std::string> labels;  // class c at index c - 1
    std::uint32_t class_count_override = 0;
    test_parent* owner = nullptr;  // the parent whose map this one shares, not owned
};

// Labels "c1", "c2", ... for a classification of `count` classes.
inline std::vector<std::string> class_labels(std::int32_t count) {
    std::vector<std::string> out;
    for (std::int32_t c = 1; c <= count; ++c) out.push_back("c" + std::to_string(c));
    return out;
}

// The module with one parent per classification.
struct afc_setup {
    owned_group g;
    std::vector<qualitative_parent*> parents;
    tq_mod_afc* afc = nullptr;

    // columns[q][i]: the class of entity i in classification q (0 for none,
    // its flag then raised); labels[q]: its class count.
    afc_setup(const std::vector<classes>& columns, const std::vector<std::int32_t>& labels) {
        afc = make_in<tq_mod_afc>(g.get());
        for (std::size_t q = 0; q < columns.size(); ++q) {
            auto* parent = make_in<qualitative_parent>(g.get(), q == 0 ? nullptr : parents[0]);
            if (q == 0)
                for (std::size_t i = 1; i <= columns[0].size(); ++i) parent->ids.push_back("e" + std::to_string(i));
            parent->items = columns[q];
            for (std::int32_t c : columns[q]) parent->missing.push_back(c == 0 ? 1 : 0);
            parent->labels = class_labels(q < labels.size() ? labels[q] : 0);
            const kel_string name(("v" + std::to_string(q + 1)).c_str());
            (void)parent->set_name(&name);
            parents.push_back(parent);
        }
    }
    bool link() {
        for (qualitative_parent* parent : parents)
            if (!parent->link_child(afc)) return false;
        return true;
    }
    void set_axes(bool all, std::int32_t a1, std::int32_t a2) {
        kel_owned<kel_data_tree> tree(afc->save_parameters());
        ASSERT_TRUE(tree);
        ASSERT_TRUE(tree->set_child_boolean("all_axis", all ? 1 : 0));
        ASSERT_TRUE(tree->set_child_integer("axis1", a1));
        ASSERT_TRUE(tree->set_child_integer("axis2", a2));
        ASSERT_TRUE(afc->load_parameters(tree.get()));
    }
    bool run() {
        afc->run();
        return afc->is_done() && !afc->has_failed();
    }
    bytes flags() const {
        std::uint8_t* f = afc->get_output_unavailable();
        return f ? bytes(f, f + afc->unavailable_count) : bytes{};
    }
};

// The classifications of a reference case: one column per classification.
inline std::vector<classes> columns_of(const reference_section& table) {
    std::vector<classes> columns(table.columns);
    for (std::uint32_t r = 0; r < table.rows; ++r)
        for (std::uint32_t c = 0; c < table.columns; ++c)
            columns[c].push_back(static_cast<std::int32_t>(table.at(r, c)));
    return columns;
}

inline std::vector<std::int32_t> labels_of(const reference_section& labels) {
    std::vector<std::int32_t> out;
    for (double count : labels.values) out.push_back(static_cast<std::int32_t>(count));
    return out;
}

}  // namespace afc_test
