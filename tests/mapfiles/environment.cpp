// Brings up the process-wide services around every test of this
// executable: the charset tables, the interned names (projection keys), the
// shared colours, the XML library and the English message catalogue, so that reports hold
// the texts a user reads.
#include <gtest/gtest.h>

#include "base/graphics/color.h"
#include "base/text/charset_tables.h"
#include "base/text/intern.h"
#include "base/tree/data_tree.h"
#include "catalogue/local.h"
#include "mapfiles/readers/xml_library.h"

namespace {

class mapfiles_environment : public ::testing::Environment {
public:
    void SetUp() override {
        ASSERT_TRUE(kel_create_charset_tables());
        ASSERT_TRUE(kel_create_string_pool());
        ASSERT_TRUE(kel_color_pool_init());
        ASSERT_TRUE(kel_data_tree_init_types());
        ASSERT_TRUE(kel_start_xml_library());
        catalogue_ = kel_create<kel_local>(kel_local::table_for_language("en"));
        ASSERT_NE(catalogue_, nullptr);
    }
    void TearDown() override {
        kel_object::discard(catalogue_);
        kel_color_pool_cleanup();
        kel_destroy_string_pool();
        kel_destroy_charset_tables();
    }

private:
    kel_local* catalogue_ = nullptr;
};

[[maybe_unused]] ::testing::Environment* const environment =
    ::testing::AddGlobalTestEnvironment(new mapfiles_environment);

}  // namespace
