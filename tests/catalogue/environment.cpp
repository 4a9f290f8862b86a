// Brings up the charset tables around every test of this executable: the
// catalogue keeps its texts in code page 1252.
#include <gtest/gtest.h>

#include "base/text/charset_tables.h"

namespace {

class catalogue_environment : public ::testing::Environment {
public:
    void SetUp() override { ASSERT_TRUE(kel_create_charset_tables()); }
    void TearDown() override { kel_destroy_charset_tables(); }
};

[[maybe_unused]] ::testing::Environment* const environment =
    ::testing::AddGlobalTestEnvironment(new catalogue_environment);

}  // namespace
