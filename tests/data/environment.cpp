// Brings up the process-wide services around every test of this
// executable: the charset tables, the interned names and the message
// catalogue, so that error lists hold the English texts.
#include <gtest/gtest.h>

#include "base/text/charset_tables.h"
#include "base/text/intern.h"
#include "catalogue/local.h"

namespace {

class data_environment : public ::testing::Environment {
public:
    void SetUp() override {
        ASSERT_TRUE(kel_create_charset_tables());
        ASSERT_TRUE(kel_create_string_pool());
        catalogue_ = kel_create<kel_local>(kel_local::table_for_language("en"));
        ASSERT_NE(catalogue_, nullptr);
    }
    void TearDown() override {
        kel_object::discard(catalogue_);
        kel_destroy_string_pool();
        kel_destroy_charset_tables();
    }

private:
    kel_local* catalogue_ = nullptr;
};

[[maybe_unused]] ::testing::Environment* const environment = ::testing::AddGlobalTestEnvironment(new data_environment);

}  // namespace
