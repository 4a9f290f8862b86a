// The environment of a GUI test program of the data side, brought up
// around every test: the services the windows use (charset tables,
// interned strings, the data tree's types, the shared colours, the English
// catalogue) and the toolkit on the virtual display, whose failed checks
// fail the test. Every test file whose windows need it includes this
// header; the program gets one environment whichever files do.
#pragma once

#include <gtest/gtest.h>
#include <wx/app.h>
#include <wx/image.h>
#include <wx/init.h>

#include "base/graphics/color.h"
#include "base/text/charset_tables.h"
#include "base/text/intern.h"
#include "base/tree/data_tree.h"
#include "catalogue/local.h"

namespace data_gui_test {

class data_gui_environment : public ::testing::Environment {
public:
    void SetUp() override {
        ASSERT_TRUE(kel_create_charset_tables());
        ASSERT_TRUE(kel_create_string_pool());
        ASSERT_TRUE(kel_data_tree_init_types());
        ASSERT_TRUE(kel_color_pool_init());
        catalogue_ = kel_make<kel_local>(kel_catalogue_english);
        ASSERT_TRUE(catalogue_);
        static char arg0[] = "gui_tests";
        static char* argv[] = {arg0, nullptr};
        int argc = 1;
        wxApp::SetInstance(new wxApp());
        ASSERT_TRUE(wxEntryStart(argc, argv));
        wxInitAllImageHandlers();
        wxSetAssertHandler(
            [](const wxString& file, int line, const wxString&, const wxString& condition, const wxString& message) {
                ADD_FAILURE() << "toolkit check failed at " << file.utf8_str() << ":" << line << ": "
                              << condition.utf8_str() << " " << message.utf8_str();
            });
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

inline ::testing::Environment* const environment = ::testing::AddGlobalTestEnvironment(new data_gui_environment);

}  // namespace data_gui_test
