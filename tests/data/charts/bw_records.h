// Box-and-whiskers records written by hand for the tests of the box plot
// view: the seven numbers, the data name, exceptions and as many of their
// names as a test gives.
#pragma once

#include <gtest/gtest.h>

#include <initializer_list>
#include <string>
#include <vector>

#include "base/containers/list.h"
#include "base/containers/typed_array.h"
#include "base/text/string.h"
#include "base/tree/data_tree.h"
#include "data/math/bw_info.h"

namespace bw_test {

struct numbers {
    double minimum, lower_whisker, lower_quartile, median, upper_quartile, upper_whisker, maximum;
};

// A record of the numbers, named when the name is not null, with the
// exceptions and the first names of them.
inline kel_owned<kel_bw_info> record(const numbers& n, const char* name = nullptr,
                                     std::initializer_list<double> exceptions = {},
                                     std::initializer_list<const char*> exception_names = {}) {
    auto r = kel_make<kel_bw_info>();
    auto tree = kel_make<kel_data_tree>();
    EXPECT_TRUE(r && tree);
    if (!r || !tree) return r;
    const std::pair<const char*, double> fields[] = {
        {"min", n.minimum},   {"whisk_inf", n.lower_whisker},  {"quart_inf", n.lower_quartile},
        {"median", n.median}, {"quart_sup", n.upper_quartile}, {"whisk_sup", n.upper_whisker},
        {"max", n.maximum},
    };
    for (const auto& [key, value] : fields) EXPECT_TRUE(tree->set_child_double(key, value));
    EXPECT_TRUE(r->from_data_tree(tree.get()));
    if (name) {
        kel_string text(name);
        r->set_dad_name(&text);
    }
    std::uint32_t position = 0;
    for (double x : exceptions) r->add_exception(position++, x);
    std::uint32_t j = 1;
    for (const char* e : exception_names) {
        kel_string text(e);
        EXPECT_TRUE(r->exception_names()->set_string_copy(j++, &text));
    }
    return r;
}

// The records as the list the view takes (it keeps no pointer to it).
struct record_list {
    std::vector<kel_owned<kel_bw_info>> records;
    kel_list list;

    void add(kel_owned<kel_bw_info> r) {
        EXPECT_TRUE(list.append(r.get()));
        records.push_back(std::move(r));
    }
};

}  // namespace bw_test
