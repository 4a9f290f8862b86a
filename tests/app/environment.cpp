// Brings up what modules use around every test of this executable: charset
// tables, interned strings, the data tree's type table, the shared colours
// and the English message catalogue (module messages and names come from
// it).
#include <gtest/gtest.h>

#include "base/graphics/color.h"
#include "base/text/charset_tables.h"
#include "base/text/intern.h"
#include "base/tree/data_tree.h"
#include "catalogue/local.h"

namespace {

class app_environment : public ::testing::Environment {
public:
    void SetUp() override {
        ASSERT_TRUE(kel_create_charset_tables());
        ASSERT_TRUE(kel_create_string_pool());
        ASSERT_TRUE(kel_data_tree_init_types());
        ASSERT_TRUE(kel_color_pool_init());
        catalogue_ = kel_make<kel_local>(kel_catalogue_english);
        ASSERT_TRUE(catalogue_);
    }
    void TearDown() override {
        catalogue_.reset();
        kel_color_pool_cleanup();
        kel_destroy_string_pool();
        kel_destroy_charset_tables();
    }

private:
    kel_owned<kel_local> catalogue_;
};

[[maybe_unused]] ::testing::Environment* const environment = ::testing::AddGlobalTestEnvironment(new app_environment);

}  // namespace
