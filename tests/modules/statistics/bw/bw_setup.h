// The box-and-whiskers module over test parents: numeric columns on one
// map of named objects (the first parent owns it, the others share it, as
// data modules over one base map do) and numeric matrices over maps of
// their own.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <tuple>
#include <vector>

#include "base/containers/list_view.h"
#include "base/text/string.h"
#include "geometry/objects/vect_list.h"
#include "geometry/objects/vect_object.h"
#include "modules/statistics/bw/mod_bw.h"
#include "tests/modules/statistics/acp/acp_setup.h"

namespace bw_test {

using doubles = std::vector<double>;
using bytes = std::vector<std::uint8_t>;
using texts = std::vector<std::string>;
using cell = std::tuple<std::string, std::string, double>;

// A parent whose map objects also bear names ("" for none).
class named_parent : public test_parent {
public:
    explicit named_parent(dg_mod_group* group, bool matrix = false) : test_parent(group, matrix) {}
    bool compute() override {
        if (!test_parent::compute()) return false;
        std::size_t i = 0;
        for (kel_vect_object* object : kel_list_view<kel_vect_object>(*output_map)) {
            if (i < names.size() && !names[i].empty()) {
                kel_string text;
                EXPECT_TRUE(text.set_utf8(names[i].c_str()));
                object->set_name(&text);
            }
            ++i;
        }
        return true;
    }
    texts names;
};

struct bw_setup {
    owned_group g;
    tq_mod_bw* bw = nullptr;
    named_parent* first = nullptr;
    std::vector<test_parent*> parents;

    bw_setup() { bw = make_in<tq_mod_bw>(g.get()); }

    // A numeric column; the first one owns the map of the ids and names.
    test_parent* add_column(const char* name, const doubles& values, const bytes& flags = {}, const texts& ids = {},
                            const texts& names = {}) {
        test_parent* parent = nullptr;
        if (!first) {
            first = make_in<named_parent>(g.get());
            first->ids = ids.empty() ? acp_test::numbered_ids(values.size()) : ids;
            first->names = names;
            parent = first;
        } else {
            parent = make_in<acp_test::column_parent>(g.get(), first);
        }
        parent->values = values;
        parent->flags = flags.empty() ? bytes(values.size(), 0) : flags;
        rename(parent, name);
        parents.push_back(parent);
        return parent;
    }
    // A numeric matrix over a map of its own ids.
    test_parent* add_matrix(const char* name, const texts& ids, const std::vector<cell>& cells) {
        auto* parent = make_in<named_parent>(g.get(), true);
        parent->ids = ids;
        parent->cells = cells;
        rename(parent, name);
        parents.push_back(parent);
        return parent;
    }
    static void rename(test_parent* parent, const char* name) {
        kel_string text;
        EXPECT_TRUE(text.set_utf8(name));
        EXPECT_TRUE(parent->set_name(&text));
    }
    bool link() {
        for (test_parent* parent : parents)
            if (!parent->can_feed(bw) || !parent->link_child(bw)) return false;
        return true;
    }
    bool run() {
        bw->run();
        return bw->is_done() && !bw->has_failed();
    }
};

}  // namespace bw_test
