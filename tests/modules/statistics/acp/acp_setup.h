// The principal component analysis module over numeric test parents, one
// per column, for the module's and the panel's tests: the first parent
// owns a map of one object per row (ids "e1", "e2", ...), the others
// share it as data modules joined to one base map do.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "base/tree/data_tree.h"
#include "modules/statistics/acp/mod_acp.h"
#include "tests/data/math/reference_file.h"
#include "tests/modules/operations/test_parents.h"

namespace acp_test {

using doubles = std::vector<double>;
using bytes = std::vector<std::uint8_t>;

// A numeric column over another parent's map and entities, as a data
// module joined to the same base map gives.
class column_parent : public test_parent {
public:
    column_parent(dg_mod_group* group, test_parent* owner) : test_parent(group), owner_(owner) { map_owned = false; }
    bool compute() override {
        clear_results();
        output_map = owner_->get_output_map();
        output_entities = owner_->get_output_entities();
        if (!output_map) return false;
        const std::uint32_t objects = output_map->count();
        output_unavailable = new_array<std::uint8_t>(objects);
        for (std::uint32_t i = 0; i < objects && i < flags.size(); ++i) output_unavailable[i] = flags[i];
        unavailable_count = objects;
        if (!give_values) return true;
        output_values = new_array<double>(objects);
        for (std::uint32_t i = 0; i < objects && i < values.size(); ++i) output_values[i] = values[i];
        value_count = objects;
        return true;
    }

private:
    test_parent* owner_;
};

inline std::vector<std::string> numbered_ids(std::size_t n) {
    std::vector<std::string> ids;
    for (std::size_t i = 1; i <= n; ++i) ids.push_back("e" + std::to_string(i));
    return ids;
}

// The module with one parent per column: the first owns the map (one
// object per row), the others share it.
struct acp_setup {
    owned_group g;
    test_parent* first = nullptr;
    std::vector<test_parent*> parents;
    tq_mod_acp* acp = nullptr;

    explicit acp_setup(const std::vector<doubles>& columns, const std::vector<bytes>& flags = {}) {
        acp = make_in<tq_mod_acp>(g.get());
        for (std::size_t c = 0; c < columns.size(); ++c) {
            test_parent* parent = c == 0 ? make_in<test_parent>(g.get()) : make_in<column_parent>(g.get(), first);
            if (c == 0) {
                first = parent;
                parent->ids = numbered_ids(columns[0].size());
            }
            parent->values = columns[c];
            if (c < flags.size()) parent->flags = flags[c];
            parents.push_back(parent);
        }
    }
    bool link() {
        for (test_parent* parent : parents)
            if (!parent->link_child(acp)) return false;
        return true;
    }
    void set_axes(bool all, std::int32_t a1, std::int32_t a2) {
        kel_owned<kel_data_tree> tree(acp->save_parameters());
        ASSERT_TRUE(tree);
        ASSERT_TRUE(tree->set_child_boolean("all_axis", all ? 1 : 0));
        ASSERT_TRUE(tree->set_child_integer("axis1", a1));
        ASSERT_TRUE(tree->set_child_integer("axis2", a2));
        ASSERT_TRUE(acp->load_parameters(tree.get()));
    }
    bool run() {
        acp->run();
        return acp->is_done();
    }
    bytes flags() const {
        std::uint8_t* f = acp->get_output_unavailable();
        return f ? bytes(f, f + acp->unavailable_count) : bytes{};
    }
};

inline std::vector<doubles> columns_of(const reference_section& table) {
    std::vector<doubles> columns(table.columns);
    for (std::uint32_t r = 0; r < table.rows; ++r)
        for (std::uint32_t c = 0; c < table.columns; ++c) columns[c].push_back(table.at(r, c));
    return columns;
}

}  // namespace acp_test
