// The toolkit, started by the test environment, shows a frame on the
// virtual display the GUI tests run on.
#include <gtest/gtest.h>
#include <wx/app.h>
#include <wx/frame.h>

TEST(Toolkit, StartsAndShowsAFrame) {
    ASSERT_NE(wxTheApp, nullptr);
    auto* frame = new wxFrame(nullptr, wxID_ANY, "Ostrel");
    frame->Show();
    EXPECT_TRUE(frame->IsShown());
    frame->Destroy();
}
