// The Bertin matrix module over numeric test parents, one per line: the
// first owns a map of one object per id, the others share it.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "base/tree/data_tree.h"
#include "modules/area/prj/legend_tree.h"
#include "modules/statistics/bertin/mod_bertin.h"
#include "tests/modules/statistics/acp/acp_setup.h"

namespace bertin_test {

using acp_test::bytes;
using acp_test::doubles;
using ints = std::vector<std::int32_t>;
using texts = std::vector<std::string>;

// Builds a Bertin module and its parents in one group and wraps the steps a test takes: link,
// optionally load, run, then read the results. The saved lists go in through the module's own
// parameter tree, so a test passes through the same repairs as a real load. The readers return
// copies, which can be compared after the module has run again.
struct bertin_setup {
    owned_group g;
    test_parent* first = nullptr;
    std::vector<test_parent*> parents;
    tq_mod_bertin* bertin = nullptr;

    explicit bertin_setup(const std::vector<doubles>& lines, texts ids = {}, const std::vector<bytes>& flags = {}) {
        bertin = make_in<tq_mod_bertin>(g.get());
        for (std::size_t c = 0; c < lines.size(); ++c) {
            // The first pass sets first before any column_parent is made from it, so the order of
            // this loop matters.
            test_parent* parent =
                c == 0 ? make_in<test_parent>(g.get()) : make_in<acp_test::column_parent>(g.get(), first);
            if (c == 0) {
                first = parent;
                parent->ids = ids.empty() ? acp_test::numbered_ids(lines[0].size()) : ids;
            }
            parent->values = lines[c];
            // There may be fewer flag lists than lines; the remaining parents keep the flags they
            // were made with.
            if (c < flags.size()) parent->flags = flags[c];
            parents.push_back(parent);
        }
    }
    bool link() {
        // Stops at the first parent that is refused and leaves the earlier ones linked.
        for (test_parent* parent : parents)
            if (!parent->can_feed(bertin) || !parent->link_child(bertin)) return false;
        return true;
    }
    // Loads the lists into the module's tree (an empty list leaves the key
    // out).
    void load(const texts& col_id, const ints& line_number, const ints& thresholds) {
        // Starts from the module's current parameters, so keys not written here go back as they
        // were saved. A failed ASSERT leaves only this function, and the calling test runs on.
        kel_owned<kel_data_tree> tree(bertin->save_parameters());
        ASSERT_TRUE(tree);
        if (!col_id.empty()) {
            kel_data_tree* list = tq_tree_put_list(tree.get(), "col_id", kel_dt_string_list);
            ASSERT_TRUE(list);
            for (const std::string& id : col_id) ASSERT_TRUE(tq_tree_append_text(list, id.c_str(), 1));
        }
        // A failed ASSERT in here ends the lambda alone, so load still goes on to the next list.
        const auto put = [&](const char* key, const ints& values) {
            if (values.empty()) return;
            kel_data_tree* list = tq_tree_put_list(tree.get(), key, kel_dt_integer_list);
            ASSERT_TRUE(list);
            for (const std::int32_t v : values) ASSERT_TRUE(tq_tree_append_integer(list, v));
        };
        put("line_number", line_number);
        put("thresholds", thresholds);
        ASSERT_TRUE(bertin->load_parameters(tree.get()));
    }
    bool run() {
        bertin->run();
        return bertin->is_done() && !bertin->has_failed();
    }
    ints classes() const {
        std::int32_t* c = bertin->get_output_classes();
        // No output gives an empty list, so a comparison fails instead of reading through a null
        // pointer.
        return c ? ints(c, c + bertin->class_count) : ints{};
    }
    bytes flags() const {
        std::uint8_t* f = bertin->get_output_unavailable();
        return f ? bytes(f, f + bertin->unavailable_count) : bytes{};
    }
    texts labels() const {
        texts out;
        kel_string** t = bertin->get_output_texts();
        // A null text becomes an empty string, which keeps the later labels at their index.
        for (std::uint32_t i = 0; t && i < bertin->text_count; ++i) out.push_back(t[i] ? t[i]->to_utf8() : "");
        return out;
    }
};

}  // namespace bertin_test
