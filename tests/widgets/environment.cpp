// Brings up the process-wide services the attribute editors use around
// every test of this executable: charset tables, interned strings and the
// shared colours.
#include <gtest/gtest.h>

#include "base/graphics/color.h"
#include "base/text/charset_tables.h"
#include "base/text/intern.h"

namespace {

class widgets_environment : public ::testing::Environment {
public:
    void SetUp() override {
        ASSERT_TRUE(kel_create_charset_tables());
        ASSERT_TRUE(kel_create_string_pool());
        ASSERT_TRUE(kel_color_pool_init());
    }
    void TearDown() override {
        kel_color_pool_cleanup();
        kel_destroy_string_pool();
        kel_destroy_charset_tables();
    }
};

[[maybe_unused]] ::testing::Environment* const environment =
    ::testing::AddGlobalTestEnvironment(new widgets_environment);

}  // namespace
