// Brings up, around every test of the engine's window program, what the
// windows use: charset tables, interned strings, the data tree's types, the
// shared colours, the English message catalogue and the toolkit itself.
#include <gtest/gtest.h>
#include <wx/app.h>
#include <wx/image.h>
#include <wx/init.h>

#include "base/graphics/color.h"
#include "base/text/charset_tables.h"
#include "base/text/intern.h"
#include "base/tree/data_tree.h"
#include "catalogue/local.h"

namespace {

class engine_gui_environment : public ::testing::Environment {
public:
    void SetUp() override {
        ASSERT_TRUE(kel_create_charset_tables());
        ASSERT_TRUE(kel_create_string_pool());
        ASSERT_TRUE(kel_data_tree_init_types());
        ASSERT_TRUE(kel_color_pool_init());
        catalogue_ = kel_make<kel_local>(kel_catalogue_english);
        ASSERT_TRUE(catalogue_);
        static char arg0[] = "engine_gui_tests";
        static char* argv[] = {arg0, nullptr};
        int argc = 1;
        wxApp::SetInstance(new wxApp());
        ASSERT_TRUE(wxEntryStart(argc, argv));
        wxInitAllImageHandlers();
    }
    void TearDown() override {
        wxEntryCleanup();
        catalogue_.reset();
        kel_color_pool_cleanup();
        kel_destroy_string_pool();
        kel_destroy_charset_tables();
    }

private:
    kel_owned<kel_local> catalogue_;
};

[[maybe_unused]] ::testing::Environment* const environment =
    ::testing::AddGlobalTestEnvironment(new engine_gui_environment);

}  // namespace
