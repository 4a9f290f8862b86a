// Brings up the process-wide services of the base library around every
// test of this executable.
#include <gtest/gtest.h>

#include "base/text/charset_tables.h"
#include "base/text/intern.h"

namespace {

class base_environment : public ::testing::Environment {
public:
    void SetUp() override {
        ASSERT_TRUE(kel_create_charset_tables());
        ASSERT_TRUE(kel_create_string_pool());
    }
    void TearDown() override {
        kel_destroy_string_pool();
        kel_destroy_charset_tables();
    }
};

[[maybe_unused]] ::testing::Environment* const environment = ::testing::AddGlobalTestEnvironment(new base_environment);

}  // namespace
