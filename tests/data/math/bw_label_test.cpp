// The label of a map object's value in a box plot, for every mix of name
// and identifier an object may bear.
#include <gtest/gtest.h>

#include "base/text/string.h"
#include "data/math/bw_label.h"
#include "tests/geometry/test_objects.h"

namespace bw_label_test {

TEST(BwLabel, NameAndIdentifierAsTheObjectBearsThem) {
    struct label_case {
        const char* id;  // null: none set
        const char* name;
        const char* label;
    };
    const label_case cases[] = {
        {"37119", "Mecklenburg", "Mecklenburg ( 37119 )"},
        {"37119", nullptr, "37119"},
        {nullptr, "Mecklenburg", "Mecklenburg"},
        {nullptr, nullptr, ""},
        {"37119", "", "37119"},
        {"", "Mecklenburg", "Mecklenburg"},
    };
    for (const label_case& c : cases) {
        SCOPED_TRACE(c.label);
        test_box object(0, 0, 1, 1);
        if (c.id) {
            kel_string text(c.id);
            object.set_id(&text);
        }
        if (c.name) {
            kel_string text(c.name);
            object.set_name(&text);
        }
        kel_string label("stale");
        ASSERT_TRUE(kel_bw_object_label(&object, label));
        EXPECT_EQ(label.to_utf8(), c.label);
    }
    kel_string label("stale");
    ASSERT_TRUE(kel_bw_object_label(nullptr, label));
    EXPECT_EQ(label.to_utf8(), "");
}

}  // namespace bw_label_test
