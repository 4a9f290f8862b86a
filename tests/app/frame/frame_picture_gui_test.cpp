// The frame as the user sees it, grabbed from the virtual display: the
// document pane on the left with its buttons, palette and a diagram, the
// map notebook in the centre and the data notebook below. The picture is
// kept when OSTREL_KEEP_PICTURES names a folder.
#include <gtest/gtest.h>
#include <wx/aui/auibook.h>
#include <wx/stattext.h>

#include <cstdlib>

#include "app/diagram/result_panes.h"
#include "tests/app/frame/frame_test_support.h"

using namespace frame_test;

TEST(FramePicture, ShowsTheDocumentPaneBesideTheNotebooks) {
    app_context_for_test context;
    const tq_result_pane_maker previous = tq_set_result_pane_maker([](tq_result_pane_kind kind, wxWindow* book,
                                                                      tq_diagicon*) -> wxWindow* {
        auto* pane = new wxPanel(book, wxID_ANY);
        pane->SetBackgroundColour(kind == tq_result_pane_kind::map ? wxColour(210, 230, 250) : *wxWHITE);
        new wxStaticText(pane, wxID_ANY, kind == tq_result_pane_kind::map ? "map pane" : "sheet pane", wxPoint(10, 10));
        return pane;
    });
    tq_auimain_handler controller;
    {
        shown_frame f(controller, wxSize(1000, 700));
        f.frame->Move(0, 0);
        const std::string file = context.folder.write("roads.vxf", "VXF");
        ASSERT_TRUE(f.doc()->open_path(path_of(file).get()));
        f.doc()->set_path(path_of(context.folder.file("maps/roads.tq")).get());
        f.frame->Layout();
        f.doc()->Refresh();
        settle(300);

        const std::string png = context.folder / "frame.png";
        wxImage screen = diagram_test::grab_screen(png);
        ASSERT_TRUE(screen.IsOk());
        if (const char* keep = std::getenv("OSTREL_KEEP_PICTURES"))
            std::filesystem::copy_file(png, std::string(keep) + "/frame.png",
                                       std::filesystem::copy_options::overwrite_existing);
        // The diagram's background shows inside the document pane.
        const wxPoint diagram = f.doc()->diagram->GetScreenPosition();
        EXPECT_GT(f.doc()->diagram->GetSize().x, 150);
        EXPECT_LT(diagram.x, f.frame->view_book->GetScreenPosition().x);
        EXPECT_EQ(f.frame->view_book->GetPageCount(), 1u);
        EXPECT_EQ(f.frame->sheet_book->GetPageCount(), 1u);
    }
    tq_set_result_pane_maker(previous);
}
