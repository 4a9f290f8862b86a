// The symbol chooser's rules: name order (case ignored, accents by code),
// where a typed prefix lands, the picture and name rows of the grid, and
// the entry chosen after a deletion.
#include "widgets/symbols/symbol_rules.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "base/containers/table.h"
#include "base/io/path.h"
#include "base/text/string.h"

namespace {

// A table of paths (owned by the fixture) in the given order.
struct library {
    // Owns the paths while the table holds raw pointers to them; declared first, so it is
    // destroyed after the table.
    std::vector<kel_owned<kel_path>> paths;
    kel_table table;

    explicit library(const std::vector<std::string>& names) {
        for (const auto& name : names) {
            paths.push_back(kel_make<kel_path>());
            EXPECT_TRUE(paths.back()->set_native_text(("/symbols/" + name).c_str()));
            EXPECT_TRUE(table.append(paths.back().get()));
        }
    }
    std::string order() const {
        std::string out;
        // Table positions count from 1, so the bound is inclusive.
        for (std::uint32_t i = 1; i <= table.count(); ++i) {
            auto* p = static_cast<kel_path*>(table.get(i));
            out += p->get_component(p->get_component_count())->to_utf8() + ";";
        }
        return out;
    }
    // The position counts from 1; 0 means that every name sorts before the prefix. The names must
    // be given in order, as nothing here sorts them.
    std::uint32_t find(const char* utf8) const {
        kel_string prefix;
        EXPECT_TRUE(prefix.set_utf8(utf8));
        return kel_symbol_library_find(&table, &prefix);
    }
};

}  // namespace

TEST(SymbolRules, NamesInOrderIgnoringCase) {
    library lib({"c.gif", "b.png", "\xc3\xa9toile.png", "A.png", "z.png", "aa.jpg", "B2.png"});
    ASSERT_TRUE(kel_symbol_library_sort(&lib.table));
    // b.png precedes B2.png because '.' has a lower code than '2'; étoile.png follows z.png
    // because é (U+00E9) lies beyond the ASCII letters.
    EXPECT_EQ(lib.order(), "A.png;aa.jpg;b.png;B2.png;c.gif;z.png;\xc3\xa9toile.png;");
}

TEST(SymbolRules, APrefixLandsOnTheFirstNameNotLessThanIt) {
    library lib({"A.png", "b.png", "ca.png", "cb.gif", "d.jpg", "\xc3\xa9toile.png"});
    // No name starts with cc, so it lands on the next one, d.jpg at 5. Likewise zz lands on
    // étoile.png at 6, while ÿ (U+00FF) is beyond é and gives 0.
    const std::vector<std::pair<const char*, std::uint32_t>> rows = {
        {"c", 3}, {"CA", 3},       {"cb", 4},        {"cc", 5}, {"a", 1},
        {"0", 1}, {"\xc3\x89", 6}, {"\xc3\xa9t", 6}, {"zz", 6}, {"\xc3\xbf", 0},
    };
    for (const auto& [prefix, position] : rows) {
        SCOPED_TRACE(prefix);
        EXPECT_EQ(lib.find(prefix), position);
    }
}

TEST(SymbolRules, PictureAndNameRowsOfTenColumns) {
    EXPECT_EQ(kel_symbol_grid_rows(0), 0u);
    EXPECT_EQ(kel_symbol_grid_rows(1), 2u);
    EXPECT_EQ(kel_symbol_grid_rows(10), 2u);
    EXPECT_EQ(kel_symbol_grid_rows(11), 4u);
    struct cell {
        int row, column;
        std::uint32_t picture;
    };
    // With 11 pictures, rows 0 and 1 hold pictures 1 to 10, rows 2 and 3 only picture 11. Cell (2,
    // 1) would be picture 12 and column 10 is outside the grid, so both give 0.
    for (const cell& c : {cell{0, 0, 1}, cell{1, 0, 1}, cell{0, 9, 10}, cell{1, 9, 10}, cell{2, 0, 11}, cell{3, 0, 11},
                          cell{2, 1, 0}, cell{3, 5, 0}, cell{4, 0, 0}, cell{0, 10, 0}}) {
        SCOPED_TRACE(std::to_string(c.row) + "," + std::to_string(c.column));
        EXPECT_EQ(kel_symbol_picture_at(c.row, c.column, 11), c.picture);
    }
    // The inverse mapping: picture 11 opens the second pair of rows, whose picture row is 2.
    EXPECT_EQ(kel_symbol_picture_row(11), 2);
    EXPECT_EQ(kel_symbol_picture_column(11), 0);
    EXPECT_EQ(kel_symbol_picture_row(10), 0);
    EXPECT_EQ(kel_symbol_picture_column(10), 9);
}

TEST(SymbolRules, AfterADeletionTheEntryAtItsPlaceOrTheNewLast) {
    // The second argument is the count before the deletion: removing 11 of 11 leaves ten, so 10 is
    // chosen.
    EXPECT_EQ(kel_symbol_position_after_delete(3, 11), 3u);
    EXPECT_EQ(kel_symbol_position_after_delete(11, 11), 10u);
    // The only one: position 1, which no longer exists.
    EXPECT_EQ(kel_symbol_position_after_delete(1, 1), 1u);
}
