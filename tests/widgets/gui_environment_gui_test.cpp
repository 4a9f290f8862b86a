// Brings up, around every test of the widgets' GUI program, the services
// the widgets use (charset tables, interned strings, the shared colours,
// the English catalogue) and the toolkit on the virtual display, whose
// failed checks fail the test.
#include <gtest/gtest.h>
#include <wx/app.h>
#include <wx/image.h>
#include <wx/init.h>

#include <cstdlib>

#include "base/graphics/color.h"
#include "base/text/charset_tables.h"
#include "base/text/intern.h"
#include "catalogue/local.h"

namespace {

class widgets_gui_environment : public ::testing::Environment {
public:
    void SetUp() override {
        ASSERT_TRUE(kel_create_charset_tables());
        ASSERT_TRUE(kel_create_string_pool());
        ASSERT_TRUE(kel_color_pool_init());
        catalogue_ = new kel_local(kel_local::table_for_language("en"));
        static char arg0[] = "widgets_gui_tests";
        static char* argv[] = {arg0, nullptr};
        int argc = 1;
        wxApp::SetInstance(new wxApp());
        ASSERT_TRUE(wxEntryStart(argc, argv));
        wxInitAllImageHandlers();
        // A failed check of the toolkit fails the test that made it, where
        // the toolkit's own handler would hold the test in a modal dialog.
        wxSetAssertHandler(
            [](const wxString& file, int line, const wxString&, const wxString& condition, const wxString& message) {
                ADD_FAILURE() << "toolkit check failed at " << file.utf8_str() << ":" << line << ": "
                              << condition.utf8_str() << " " << message.utf8_str();
            });
    }
    void TearDown() override {
        wxEntryCleanup();
        delete catalogue_;
        kel_color_pool_cleanup();
        kel_destroy_string_pool();
        kel_destroy_charset_tables();
    }

private:
    kel_local* catalogue_ = nullptr;
};

[[maybe_unused]] ::testing::Environment* const environment =
    ::testing::AddGlobalTestEnvironment(new widgets_gui_environment);

}  // namespace
