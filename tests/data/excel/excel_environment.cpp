// Brings up the charset tables and the interned-string pool around every
// test of the data program (both are made once, whoever asks first).
#include <gtest/gtest.h>

#include "base/text/charset_tables.h"
#include "base/text/intern.h"

namespace {

class excel_environment : public ::testing::Environment {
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

[[maybe_unused]] ::testing::Environment* const environment = ::testing::AddGlobalTestEnvironment(new excel_environment);

}  // namespace
