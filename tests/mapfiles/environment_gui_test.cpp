// Brings up, around every test of the map files' GUI program, what the
// headless program has (charset tables, interned names, shared colours, the
// XML library, the English catalogue) and the toolkit on the virtual
// display.
#include <gtest/gtest.h>

#include <wx/app.h>
#include <wx/image.h>
#include <wx/init.h>

#include "base/graphics/color.h"
#include "base/text/charset_tables.h"
#include "base/text/intern.h"
#include "base/tree/data_tree.h"
#include "catalogue/local.h"
#include "mapfiles/readers/xml_library.h"

namespace {

class mapfiles_gui_environment : public ::testing::Environment {
public:
    void SetUp() override {
        ASSERT_TRUE(kel_create_charset_tables());
        ASSERT_TRUE(kel_create_string_pool());
        ASSERT_TRUE(kel_color_pool_init());
        ASSERT_TRUE(kel_data_tree_init_types());
        ASSERT_TRUE(kel_start_xml_library());
        catalogue_ = kel_create<kel_local>(kel_local::table_for_language("en"));
        ASSERT_NE(catalogue_, nullptr);
        static char arg0[] = "mapfiles_gui_tests";
        static char* argv[] = {arg0, nullptr};
        int argc = 1;
        wxApp::SetInstance(new wxApp());
        ASSERT_TRUE(wxEntryStart(argc, argv));
        wxInitAllImageHandlers();
    }
    void TearDown() override {
        wxEntryCleanup();
        kel_object::discard(catalogue_);
        kel_color_pool_cleanup();
        kel_destroy_string_pool();
        kel_destroy_charset_tables();
    }

private:
    kel_local* catalogue_ = nullptr;
};

[[maybe_unused]] ::testing::Environment* const environment =
    ::testing::AddGlobalTestEnvironment(new mapfiles_gui_environment);

}  // namespace
