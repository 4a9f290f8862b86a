// Brings up the process-wide services the vector objects use around every
// headless test of the map view: charset tables, interned strings and the
// shared colours, and the data tree's types (undo records are mirrored
// as trees).
#include <gtest/gtest.h>

#include "base/graphics/color.h"
#include "base/text/charset_tables.h"
#include "base/text/intern.h"
#include "base/tree/data_tree.h"

namespace {

class view_environment : public ::testing::Environment {
public:
    void SetUp() override {
        ASSERT_TRUE(kel_create_charset_tables());
        ASSERT_TRUE(kel_create_string_pool());
        ASSERT_TRUE(kel_color_pool_init());
        ASSERT_TRUE(kel_data_tree_init_types());
    }
    void TearDown() override {
        kel_color_pool_cleanup();
        kel_destroy_string_pool();
        kel_destroy_charset_tables();
    }
};

[[maybe_unused]] ::testing::Environment* const environment = ::testing::AddGlobalTestEnvironment(new view_environment);

}  // namespace
