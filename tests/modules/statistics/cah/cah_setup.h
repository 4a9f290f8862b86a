// The hierarchical classification module over numeric test parents (one
// per column, as acp_setup.h makes them) or over a principal component
// analysis of those columns, for the module's, the report's and the
// panel's tests.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <set>
#include <string>
#include <vector>

#include "base/tree/data_tree.h"
#include "modules/statistics/acp/mod_acp.h"
#include "modules/statistics/cah/mod_cah.h"
#include "tests/modules/statistics/acp/acp_setup.h"

namespace cah_test {

using acp_test::bytes;
using acp_test::doubles;

struct cah_setup {
    owned_group g;
    test_parent* first = nullptr;
    std::vector<test_parent*> parents;
    tq_mod_acp* acp = nullptr;  // between the columns and the module when asked
    tq_mod_cah* cah = nullptr;

    // The columns (the first parent's ids "e1", "e2" ... unless given).
    explicit cah_setup(const std::vector<doubles>& columns, const std::vector<bytes>& flags = {},
                       std::vector<std::string> ids = {}) {
        cah = make_in<tq_mod_cah>(g.get());
        for (std::size_t c = 0; c < columns.size(); ++c) {
            test_parent* parent =
                c == 0 ? make_in<test_parent>(g.get()) : make_in<acp_test::column_parent>(g.get(), first);
            if (c == 0) {
                first = parent;
                parent->ids = ids.empty() ? acp_test::numbered_ids(columns[0].size()) : ids;
            }
            parent->values = columns[c];
            if (c < flags.size()) parent->flags = flags[c];
            parents.push_back(parent);
        }
    }
    // The columns feed the module directly (each offered first, as the
    // diagram offers a link).
    bool link() {
        for (test_parent* parent : parents)
            if (!parent->can_feed(cah) || !parent->link_child(cah)) return false;
        return true;
    }
    // The columns feed an analysis (all axes, or two) whose coordinates
    // feed the module.
    bool link_through_pca(bool all_axes = true) {
        acp = make_in<tq_mod_acp>(g.get());
        if (!acp) return false;
        for (test_parent* parent : parents)
            if (!parent->can_feed(acp) || !parent->link_child(acp)) return false;
        kel_owned<kel_data_tree> tree(acp->save_parameters());
        if (!tree || !tree->set_child_boolean("all_axis", all_axes ? 1 : 0) || !acp->load_parameters(tree.get()))
            return false;
        return acp->can_feed(cah) && acp->link_child(cah);
    }
    // Sets keys of the module's tree (integers, booleans as 0 / 1 under
    // "center_matrix").
    void set(const char* key, std::int32_t value) {
        kel_owned<kel_data_tree> tree(cah->save_parameters());
        ASSERT_TRUE(tree);
        if (std::string(key) == "center_matrix")
            ASSERT_TRUE(tree->set_child_boolean(key, value));
        else
            ASSERT_TRUE(tree->set_child_integer(key, value));
        ASSERT_TRUE(cah->load_parameters(tree.get()));
    }
    bool run() {
        cah->run();
        return cah->is_done() && !cah->has_failed();
    }
    // The classes per map object.
    std::vector<std::int32_t> classes() const {
        std::int32_t* c = cah->get_output_classes();
        return c ? std::vector<std::int32_t>(c, c + cah->class_count) : std::vector<std::int32_t>{};
    }
    // The leaves (individual rows, 0-based) under a node.
    std::set<std::uint32_t> leaves(std::uint32_t position) const {
        std::set<std::uint32_t> out;
        for (const std::uint32_t leaf : cah->tree().at(position).elements()) out.insert(leaf - 1);
        return out;
    }
};

}  // namespace cah_test
