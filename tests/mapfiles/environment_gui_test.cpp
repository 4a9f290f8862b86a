// Starts the toolkit around every test of the map files' GUI program.
#include <gtest/gtest.h>

#include <wx/app.h>
#include <wx/image.h>
#include <wx/init.h>

namespace {

// The toolkit on the virtual display, beside the program's shared
// environment (tests/support/test_environment.h).
class mapfiles_gui_environment : public ::testing::Environment {
public:
    void SetUp() override {
        static char arg0[] = "mapfiles_gui_tests";
        static char* argv[] = {arg0, nullptr};
        int argc = 1;
        wxApp::SetInstance(new wxApp());
        ASSERT_TRUE(wxEntryStart(argc, argv));
        wxInitAllImageHandlers();
    }
    void TearDown() override { wxEntryCleanup(); }
};

[[maybe_unused]] ::testing::Environment* const environment =
    ::testing::AddGlobalTestEnvironment(new mapfiles_gui_environment);

}  // namespace
