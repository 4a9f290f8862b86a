// Brings up the charset tables and the English message catalogue around
// every test of this executable: the calculator reads its function names
// and its messages from the catalogue. Whatever was already up is left to
// its owner.
#include <gtest/gtest.h>

#include "base/text/charset_tables.h"
#include "catalogue/local.h"

namespace {

class calc_environment : public ::testing::Environment {
public:
    void SetUp() override {
        owns_tables_ = kel_charset_tables_global == nullptr;
        ASSERT_TRUE(kel_create_charset_tables());
        if (!kel_local::current.load()) {
            catalogue_ = kel_make<kel_local>(kel_catalogue_english);
            ASSERT_TRUE(catalogue_);
        }
    }
    void TearDown() override {
        catalogue_.reset();
        if (owns_tables_) kel_destroy_charset_tables();
    }

private:
    kel_owned<kel_local> catalogue_;
    bool owns_tables_ = false;
};

[[maybe_unused]] ::testing::Environment* const environment = ::testing::AddGlobalTestEnvironment(new calc_environment);

}  // namespace
