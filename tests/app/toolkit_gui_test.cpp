// The toolkit starts and shows a frame on the virtual display the GUI tests
// run on.
#include <gtest/gtest.h>
#include <wx/app.h>
#include <wx/frame.h>
#include <wx/init.h>

TEST(Toolkit, StartsAndShowsAFrame) {
    char arg0[] = "toolkit_test";
    char* argv[] = {arg0, nullptr};
    int argc = 1;
    wxApp::SetInstance(new wxApp());
    ASSERT_TRUE(wxEntryStart(argc, argv));
    auto* frame = new wxFrame(nullptr, wxID_ANY, "Ostrel");
    frame->Show();
    EXPECT_TRUE(frame->IsShown());
    frame->Destroy();
    wxEntryCleanup();
}
