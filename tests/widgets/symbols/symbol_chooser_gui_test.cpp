// The symbol chooser on the virtual display over a scratch library: the
// grid of pictures and names in name order, choosing by click (a name cell
// chooses its picture), by range and by typing, adding through the file
// selector (duplicates and unreadable files refused with their messages,
// a good picture copied byte for byte, checked with cmp), deleting after
// the question (a link removed as a link), empty and missing folders, and
// the preferences' dialog over the user folder's "symbols".
#include "widgets/symbols/symbol_chooser.h"

#include <gtest/gtest.h>
#include <unistd.h>
#include <wx/grid.h>
#include <wx/settings.h>
#include <wx/statbmp.h>
#include <wx/stattext.h>

#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "base/io/files.h"
#include "base/io/path.h"
#include "base/text/string.h"
#include "geometry/objects/vimage.h"
#include "geometry/screen/file_tool.h"
#include "tests/widgets/gui_support.h"
#include "tests/widgets/symbols/test_pictures.h"
#include "widgets/grid/cell_renderers.h"
#include "widgets/grid/cell_text.h"

namespace {

using namespace widgets_test;

// The eleven pictures of the library, as written (not in order).
const std::vector<std::string> library_names = {"b.png",
                                                "A.png",
                                                "c.gif",
                                                "d.jpg",
                                                "e.png",
                                                "f.png",
                                                "g.png",
                                                "h.png",
                                                "i.jpeg",
                                                "j.png",
                                                "\xc3\xa9"
                                                "clair.png"};

// Components count from one, so the component numbered with the count is the last, the file name.
// A null path becomes "none", which lets a test compare an absent choice as text.
std::string name_of(const kel_path* path) {
    return path ? path->get_component(path->get_component_count())->to_utf8() : "none";
}

// EXPECT rather than ASSERT, because a fatal assertion can only stand in a function returning
// void. Callers pass .get() of the temporary result, so that pointer is valid only until the end
// of their statement.
kel_owned<kel_path> native(const std::string& text) {
    kel_owned<kel_path> path = kel_make<kel_path>();
    EXPECT_TRUE(path && path->set_native_text(text.c_str()));
    return path;
}

// Members are built in the order declared: symbols is derived from user and must stay below it.
// The frame comes later still, so it is destroyed while the scratch folder exists.
struct symbol_chooser_fixture : ::testing::Test {
    scratch_folder user;
    std::string symbols = user / "symbols";
    shown_frame shown{wxSize(200, 100), "symbols"};
    // Stays null until open() is called; the test of the preferences button never calls it, which
    // is why TearDown() checks.
    kel_symb_panel* dialog = nullptr;
    kel_file_chooser previous_chooser;
    std::vector<kel_file_request> requests;
    std::string chosen_file;  // what the stand-in selector answers

    void SetUp() override {
        std::filesystem::create_directories(symbols);
        // Each picture its own colour, some of them wider than high.
        int i = 0;
        for (const std::string& name : library_names) {
            // With i from 0 to 10 red runs from 0 to 200 and green from 255 down to 55, so neither
            // leaves its range; only blue needs the modulo. A.png is second in the list, so i = 1
            // gives it (20, 235, 97) and a height of 20, while b.png with i = 0 gets (0, 255, 0)
            // and 40.
            const wxColour colour(20 * i, 255 - 20 * i, (i * 97) % 256);
            const wxBitmapType type = name.ends_with(".gif")   ? wxBITMAP_TYPE_GIF
                                      : name.ends_with(".png") ? wxBITMAP_TYPE_PNG
                                                               : wxBITMAP_TYPE_JPEG;
            ASSERT_TRUE(write_picture(symbols + "/" + name, 40, i % 2 ? 20 : 40, colour, type)) << name;
            ++i;
        }
        // Set before any dialog is made: open() passes no folder, and the tests expect the dialog
        // to start in this one's "symbols".
        kel_fs::set_user_folder(user.path());
        previous_chooser = kel_set_file_chooser([this](const kel_file_request& request) {
            requests.push_back(request);
            kel_file_answer answer;
            // An empty chosen_file plays the user who cancels the selector.
            answer.chosen = !chosen_file.empty();
            answer.path = wxString::FromUTF8(chosen_file);
            return answer;
        });
        shown.show();
    }
    void TearDown() override {
        (void)kel_set_file_chooser(previous_chooser);
        // A top-level window is not deleted inside Destroy() but later, at idle time, so the
        // settling comes after it.
        if (dialog) dialog->Destroy();
        settle(30);
    }
    void open() {
        dialog = new kel_symb_panel(shown.frame, kel_symb_panel::id_dialog, kel_symb_panel::title_key, wxPoint(40, 40),
                                    kel_symb_panel::default_size(), kel_symb_panel::default_style);
        dialog->Show();
        settle(200);
    }
    wxGrid* grid() const { return dialog->grid(); }
    std::string selected() const { return name_of(dialog->get_selected()); }
    void click_cell(int row, int col) {
        // The cell is scrolled into view first, as a click needs a point inside the window. The
        // position may change with that, so it is worked out only afterwards.
        grid()->MakeCellVisible(row, col);
        settle(50);
        int x = 0, y = 0;
        const wxRect r = grid()->CellToRect(row, col);
        // CellToRect() answers in the coordinates of the whole grid. Without this conversion a
        // click in a scrolled grid would land on another cell.
        grid()->CalcScrolledPosition(r.x + r.width / 2, r.y + r.height / 2, &x, &y);
        pointer mouse;
        mouse.click(grid()->GetGridWindow(), wxPoint(x, y));
    }
    void post_key(int key_code, wxChar unicode) {
        wxKeyEvent key(wxEVT_KEY_DOWN);
        // The two codes are set apart because callers need events that carry only one of them: an
        // accented letter has a character and WXK_NONE as its key code, a keypad digit a key code
        // and no character.
        key.m_keyCode = key_code;
        key.m_uniChar = unicode;
        wxWindow* cells = grid()->GetGridWindow();
        key.SetEventObject(cells);
        cells->GetEventHandler()->ProcessEvent(key);
        settle(30);
    }
    // The event goes straight to the dialog's handler, with no mouse involved, and ProcessEvent()
    // returns only when the handler is done. A test that expects a message box must therefore have
    // its answerer in place before calling this.
    void press(int id) {
        wxCommandEvent pressed(wxEVT_BUTTON, id);
        pressed.SetEventObject(dialog->FindWindow(id));
        dialog->GetEventHandler()->ProcessEvent(pressed);
        settle(100);
    }
};

}  // namespace

TEST_F(symbol_chooser_fixture, eleven_pictures_make_four_rows_in_name_order) {
    open();
    EXPECT_EQ(dialog->GetId(), 3400);
    EXPECT_EQ(dialog->GetTitle().utf8_string(), "Image library");
    EXPECT_STREQ(dialog->folder()->get_native_text(), symbols.c_str());
    ASSERT_EQ(dialog->picture_count(), 11u);
    // Ten pictures fit side by side, and each line of pictures takes two rows, pictures above
    // names. Eleven need two such lines, so four rows. Counting from zero, picture n sits at row 2
    // * (n / 10), column n % 10: the eleventh, n = 10, at (2, 0) with its name at (3, 0).
    EXPECT_EQ(grid()->GetNumberRows(), 4);
    EXPECT_EQ(grid()->GetNumberCols(), 10);
    // A.png, b.png, c.gif in that order; the eleventh starts the third row.
    const std::vector<std::pair<std::pair<int, int>, std::string>> names = {{{1, 0}, "A.png"},
                                                                            {{1, 1}, "b.png"},
                                                                            {{1, 2}, "c.gif"},
                                                                            {{1, 8}, "i.jpeg"},
                                                                            {{1, 9}, "j.png"},
                                                                            {{3, 0},
                                                                             "\xc3\xa9"
                                                                             "clair.png"},
                                                                            {{3, 1}, ""}};
    for (const auto& [cell, name] : names) {
        SCOPED_TRACE(name);
        EXPECT_EQ(grid()->GetCellValue(cell.first, cell.second).utf8_string(), name);
        // The cell above a name holds text too, made from the picture's path by
        // kel_symbol_cell_text(). The last entry, (3, 1), lies past the eleventh picture, so both
        // of its cells are empty.
        const std::string picture = grid()->GetCellValue(cell.first - 1, cell.second).utf8_string();
        EXPECT_EQ(picture, name.empty() ? "" : kel_symbol_cell_text(native(symbols + "/" + name).get()));
    }
    for (int row = 0; row < 4; ++row) EXPECT_EQ(grid()->GetRowSize(row), row % 2 ? 20 : 52) << row;
    for (int col = 0; col < 10; ++col) EXPECT_EQ(grid()->GetColSize(col), 52) << col;
    EXPECT_FALSE(grid()->IsEditable());
    EXPECT_TRUE(grid()->IsReadOnly(2, 5));
    // GetOrCreateCellAttr() and GetRenderer() each hand over a counted reference. The renderer
    // therefore outlives the release of the attribute and needs a DecRef() of its own.
    wxGridCellAttr* attr = grid()->GetOrCreateCellAttr(2, 0);
    auto* renderer = dynamic_cast<kel_wxwin_symbolrenderer*>(attr->GetRenderer(grid(), 2, 0));
    attr->DecRef();
    ASSERT_NE(renderer, nullptr);
    EXPECT_TRUE(renderer->has_fixed_size());
    renderer->DecRef();

    // Nothing chosen yet; the pictures drawn at the cells' top-left corners,
    // 40 x 20 as 50 x 25 and 40 x 40 as 50 x 50.
    EXPECT_EQ(dialog->get_selected(), nullptr);
    // The rectangles below are used without converting for scrolling, which is right only while
    // the grid stands at its origin.
    grid()->MakeCellVisible(0, 0);
    const screenshot shot("symbol_chooser_grid");
    wxWindow* cells = grid()->GetGridWindow();
    const wxRect a = grid()->CellToRect(0, 0), b = grid()->CellToRect(0, 1);
    EXPECT_EQ(rgb(shot.at(cells, wxPoint(a.x + 10, a.y + 10))), rgb(wxColour(20, 235, 97)));  // A.png, 40 x 20
    // Both pictures grow by 50 / 40 = 1.25. A.png ends at a height of 25, so 40 pixels down is
    // white background, while b.png reaches 50 and still shows its green there.
    EXPECT_EQ(rgb(shot.at(cells, wxPoint(a.x + 10, a.y + 40))), "255,255,255");
    EXPECT_EQ(rgb(shot.at(cells, wxPoint(b.x + 10, b.y + 40))), rgb(wxColour(0, 255, 0)));  // b.png, 40 x 40
}

TEST_F(symbol_chooser_fixture, a_cell_chooses_its_picture_a_name_cell_the_one_above) {
    open();
    // The first cell too, where the grid keeps its cursor at first.
    click_cell(0, 0);
    EXPECT_EQ(selected(), "A.png");
    click_cell(1, 2);
    EXPECT_EQ(selected(), "c.gif");
    // The index counts from one: c.gif is third in name order.
    EXPECT_EQ(dialog->index_of_selected(), 3u);
    EXPECT_EQ(dialog->name_text()->GetLabel().utf8_string(), "c.gif");
    // The chosen picture's cell, not the name clicked, is selected alone and
    // framed.
    EXPECT_TRUE(grid()->IsInSelection(0, 2));
    EXPECT_FALSE(grid()->IsInSelection(1, 2));
    EXPECT_FALSE(grid()->IsInSelection(0, 0));
    {
        const screenshot shot("symbol_chooser_clicked_name");
        const wxRect r = grid()->CellToRect(0, 2);
        // c.gif is drawn 50 x 50 from the cell's corner, so one pixel in from the left would show
        // the picture if the frame were not drawn over it.
        EXPECT_EQ(rgb(shot.at(grid()->GetGridWindow(), wxPoint(r.x + 1, r.y + 25))),
                  rgb(wxSystemSettings::GetColour(wxSYS_COLOUR_HIGHLIGHT)));
    }
    // c.gif is 40 x 40: the preview 20 x 20; A.png, 40 x 20: 20 x 10.
    EXPECT_EQ(dialog->preview()->GetBitmap().GetSize(), wxSize(20, 20));
    click_cell(0, 0);
    EXPECT_EQ(selected(), "A.png");
    EXPECT_EQ(dialog->preview()->GetBitmap().GetSize(), wxSize(20, 10));
    // The control keeps its square size although the bitmap in it is only 10 high, so the layout
    // does not move with the picture's shape.
    EXPECT_EQ(dialog->preview()->GetSize(), wxSize(20, 20));
    {
        const screenshot shot("symbol_chooser_preview");
        // A.png fills 20 x 10 = 200 pixels of the preview. More than 150 must match exactly, which
        // leaves room for up to 49 that scaling has blended.
        EXPECT_GT(shot.count(dialog->preview(), wxRect(0, 0, 20, 20), wxColour(20, 235, 97)), 150);
    }
    // Beyond the eleventh picture nothing changes.
    click_cell(3, 5);
    click_cell(2, 4);
    EXPECT_EQ(selected(), "A.png");
}

TEST_F(symbol_chooser_fixture, a_range_comes_down_to_one_picture_cell) {
    open();
    click_cell(0, 0);
    // Shift-click on a name cell: the range from the cursor to it.
    grid()->SelectBlock(0, 0, 1, 3);
    settle(50);
    // The block covers eight cells. Its corner opposite the cursor is (1, 3), the name of d.jpg,
    // so the choice falls on the picture above it.
    EXPECT_EQ(selected(), "d.jpg");
    const wxGridBlocks blocks = grid()->GetSelectedBlocks();
    // wxGridBlocks can be iterated but gives no size, hence the counter. One block of one cell
    // must be left of the range.
    int count = 0;
    for (const wxGridBlockCoords& block : blocks) {
        ++count;
        EXPECT_EQ(block.GetTopRow(), 0);
        EXPECT_EQ(block.GetBottomRow(), 0);
        EXPECT_EQ(block.GetLeftCol(), 3);
        EXPECT_EQ(block.GetRightCol(), 3);
    }
    EXPECT_EQ(count, 1);
    // The cursor moves along with the choice, so arrow keys go on from the chosen picture.
    EXPECT_EQ(grid()->GetGridCursorRow(), 0);
    EXPECT_EQ(grid()->GetGridCursorCol(), 3);
    const screenshot shot("symbol_chooser_range");
    const wxRect r = grid()->CellToRect(0, 3);
    EXPECT_EQ(rgb(shot.at(grid()->GetGridWindow(), wxPoint(r.x + 1, r.y + 25))),
              rgb(wxSystemSettings::GetColour(wxSYS_COLOUR_HIGHLIGHT)));
}

TEST_F(symbol_chooser_fixture, typing_chooses_by_name) {
    open();
    // Simulated keys go to the window that has the focus, so the grid must have it before the
    // first one.
    grid()->SetFocus();
    settle(100);
    pointer keys;
    keys.key('c');
    EXPECT_EQ(selected(), "c.gif");
    // c then a within the second: the first name not less than CA.
    keys.key('a');
    // The dot sorts before the letter a, so "c.gif" is less than "ca" and the next name is taken.
    EXPECT_EQ(selected(), "d.jpg");
    EXPECT_EQ(grid()->GetGridCursorCol(), 3);
    // Longer than the second within which keys add up. Sent at once, the h would make "cah", which
    // leads to d.jpg again and not to h.png.
    wxMilliSleep(1100);
    keys.key('h');
    EXPECT_EQ(selected(), "h.png");
    // An accented initial comes after every plain letter.
    wxMilliSleep(1100);
    post_key(WXK_NONE, 0xC9);
    EXPECT_EQ(selected(),
              "\xc3\xa9"
              "clair.png");
    // Row 2 is the second row of pictures: the accented name is the eleventh.
    EXPECT_EQ(grid()->GetGridCursorRow(), 2);
    // A keypad digit types its digit: every name is past it.
    wxMilliSleep(1100);
    post_key(WXK_NUMPAD3, WXK_NONE);
    EXPECT_EQ(selected(), "A.png");
    // A blank or an arrow is the grid's, which moves its cursor for both.
    post_key(' ', ' ');
    // The digit left the cursor on A.png in column 0, so the blank moves it to column 1 and the
    // arrow below to column 2. The choice follows the cursor each time.
    EXPECT_EQ(selected(), "b.png");
    post_key(WXK_RIGHT, WXK_NONE);
    EXPECT_EQ(selected(), "c.gif");
}

TEST_F(symbol_chooser_fixture, add_refuses_a_name_already_there_and_an_unreadable_file_and_copies_a_picture) {
    open();
    scratch_folder outside;
    ASSERT_TRUE(write_picture(outside / "A.png", 10, 10, *wxRED));  // other content, same name
    ASSERT_TRUE(write_picture(outside / "x.bmp", 10, 10, *wxRED, wxBITMAP_TYPE_BMP));
    ASSERT_TRUE(write_picture(outside / "new.png", 30, 10, wxColour(1, 2, 3)));
    // Stays in place for the whole test, so that its list also proves that adding the good picture
    // brings up no message.
    message_answerer boxes(wxID_OK);

    chosen_file = outside / "A.png";
    press(kel_symb_panel::id_add);
    chosen_file = outside / "x.bmp";
    press(kel_symb_panel::id_add);
    EXPECT_EQ(boxes.messages, (std::vector<std::string>{"This image is already in the library",
                                                        "Unrecognized format or image not readable"}));
    EXPECT_EQ(boxes.captions, (std::vector<std::string>{"Message", "Message"}));
    EXPECT_EQ(dialog->picture_count(), 11u);
    // The refusal comes before any copying: the library's own A.png keeps its bytes.
    EXPECT_NE(read_bytes(symbols + "/A.png"), read_bytes(outside / "A.png"));

    chosen_file = outside / "new.png";
    press(kel_symb_panel::id_add);
    EXPECT_EQ(boxes.messages.size(), 2u);
    EXPECT_EQ(dialog->picture_count(), 12u);
    EXPECT_EQ(selected(), "new.png");
    // The / of scratch_folder binds tighter than +, so each path is complete before it is joined
    // into the command. cmp -s prints nothing and exits with 0 only if the files are equal.
    EXPECT_EQ(std::system(("cmp -s '" + outside / "new.png" + "' '" + symbols + "/new.png'").c_str()), 0);

    // The selector: the three picture types, its title, no parent.
    ASSERT_EQ(requests.size(), 3u);
    EXPECT_EQ(requests[0].message.utf8_string(), "Choose an image file to add");
    EXPECT_EQ(requests[0].wildcard.utf8_string(),
              "PNG images (*.png)|*.png|GIF images (*.gif)|*.gif|JPEG images (*.jpeg;*.jpg)|*.jpeg;*.jpg");
    EXPECT_EQ(requests[0].parent, nullptr);
    // Cancelled: nothing.
    chosen_file.clear();
    press(kel_symb_panel::id_add);
    EXPECT_EQ(dialog->picture_count(), 12u);
}

TEST_F(symbol_chooser_fixture, delete_after_yes_removes_the_entry_and_chooses_its_neighbour) {
    scratch_folder outside;
    ASSERT_TRUE(write_picture(outside / "target.png", 10, 10, *wxBLUE));
    std::filesystem::create_directories(outside / "shelf");
    ASSERT_EQ(::symlink((outside / "target.png").c_str(), (symbols + "/link.png").c_str()), 0);
    ASSERT_EQ(::symlink((outside / "shelf").c_str(), (symbols + "/shelf").c_str()), 0);
    open();
    ASSERT_EQ(dialog->picture_count(), 13u);
    {
        // Lives in its own block so that it is gone before the answerer for yes is made.
        message_answerer no(wxID_NO);
        dialog->select_path(native(symbols + "/c.gif").get());
        press(kel_symb_panel::id_delete);
        ASSERT_EQ(no.messages, (std::vector<std::string>{"Do you really want to delete this image file?"}));
        EXPECT_TRUE(kel_fs::is_file(symbols + "/c.gif"));
    }
    message_answerer yes(wxID_YES);
    // Nothing is selected anew here: after a no the choice is still c.gif, and this press deletes
    // it.
    press(kel_symb_panel::id_delete);
    EXPECT_FALSE(std::filesystem::exists(symbols + "/c.gif"));
    EXPECT_EQ(dialog->picture_count(), 12u);
    EXPECT_EQ(selected(), "d.jpg");  // now third
    // The last: the new last is chosen.
    dialog->select_path(native(symbols + "/\xc3\xa9"
                                         "clair.png")
                            .get());
    press(kel_symb_panel::id_delete);
    // In name order the links stand between j.png and the accented name, link.png before shelf, so
    // shelf is last once that name is gone.
    EXPECT_EQ(selected(), "shelf");
    // A link goes as a link; what it points to stays.
    dialog->select_path(native(symbols + "/link.png").get());
    EXPECT_EQ(selected(), "link.png");
    press(kel_symb_panel::id_delete);
    // is_symlink() looks at the entry itself, whereas exists() would follow the link and answer
    // for its target.
    EXPECT_FALSE(std::filesystem::is_symlink(symbols + "/link.png"));
    EXPECT_TRUE(kel_fs::is_file(outside / "target.png"));
    dialog->select_path(native(symbols + "/shelf").get());
    press(kel_symb_panel::id_delete);
    EXPECT_FALSE(std::filesystem::is_symlink(symbols + "/shelf"));
    // A deletion that followed the link would have taken this folder away.
    EXPECT_TRUE(std::filesystem::is_directory(outside / "shelf"));
    // One question for each entry deleted: c.gif, the accented name, link.png and shelf.
    EXPECT_EQ(yes.messages.size(), 4u);
    // Nothing chosen: no question.
    dialog->load_folder(nullptr);
    press(kel_symb_panel::id_delete);
    EXPECT_EQ(yes.messages.size(), 4u);
}

TEST_F(symbol_chooser_fixture, empty_missing_and_sub_folders) {
    open();
    scratch_folder empty;
    dialog->load_folder(native(empty.path()).get());
    EXPECT_EQ(grid()->GetNumberRows(), 0);
    EXPECT_EQ(grid()->GetNumberCols(), 10);
    EXPECT_EQ(dialog->get_selected(), nullptr);
    // A folder that does not exist gives the same empty grid as an empty one, with no error to
    // handle.
    dialog->load_folder(native(empty / "missing").get());
    EXPECT_EQ(grid()->GetNumberRows(), 0);

    // The only picture deleted: nothing chosen.
    ASSERT_TRUE(write_picture(empty / "only.png", 8, 8, *wxRED));
    dialog->load_folder(native(empty.path()).get());
    // A single picture already takes a pair of rows, one for it and one for its name.
    EXPECT_EQ(grid()->GetNumberRows(), 2);
    dialog->select_path(native(empty / "only.png").get());
    EXPECT_EQ(selected(), "only.png");
    {
        message_answerer yes(wxID_YES);
        press(kel_symb_panel::id_delete);
    }
    EXPECT_EQ(dialog->picture_count(), 0u);
    EXPECT_EQ(dialog->get_selected(), nullptr);

    // A sub-folder: its name, no picture, the blank picture as preview.
    std::filesystem::create_directories(empty / "sub");
    // Loaded again because the sub-folder was made behind the dialog's back.
    dialog->load_folder(native(empty.path()).get());
    dialog->select_path(native(empty / "sub").get());
    EXPECT_EQ(selected(), "sub");
    EXPECT_EQ(dialog->name_text()->GetLabel().utf8_string(), "sub");
    EXPECT_EQ(dialog->preview()->GetBitmap().GetSize(), wxSize(20, 20));
    // The blank picture is only 10 wide; the bitmap of 20 x 20 checked above is its scaled form.
    EXPECT_EQ(dialog->preview_picture()->picture_width(), 10u);
    EXPECT_FALSE(dialog->load_preview(native(empty / "sub").get()));
}

TEST_F(symbol_chooser_fixture, ok_returns_the_chosen_picture_and_nothing_from_an_empty_folder) {
    open();
    // open() has shown the dialog without a modal loop, so it is hidden before ShowModal() shows
    // it again.
    dialog->Hide();
    dialog->select_path(native(symbols + "/j.png").get());
    {
        // Must exist before ShowModal(), which does not return until something calls EndModal().
        // The expectations inside run while the dialog is up.
        dialog_answerer answer([&](wxDialog* d) {
            // Shown again: the chosen picture is selected and in view.
            EXPECT_TRUE(grid()->IsInSelection(0, 9));
            EXPECT_TRUE(grid()->IsVisible(0, 9));
            d->EndModal(wxID_OK);
        });
        EXPECT_EQ(dialog->ShowModal(), wxID_OK);
        // Ending the modal loop does not destroy the dialog, so the choice can still be read from
        // it.
        EXPECT_EQ(selected(), "j.png");
    }

    scratch_folder empty;
    dialog->load_folder(native(empty.path()).get());
    dialog_answerer ok([&](wxDialog* d) { d->EndModal(wxID_OK); });
    EXPECT_EQ(dialog->ShowModal(), wxID_OK);
    // wxID_OK does not promise a picture: a caller has to expect null here as well.
    EXPECT_EQ(dialog->get_selected(), nullptr);
}

TEST_F(symbol_chooser_fixture, the_preferences_button_opens_the_users_library) {
    kel_symb_panel* seen = nullptr;
    dialog_answerer answer([&](wxDialog* d) {
        seen = dynamic_cast<kel_symb_panel*>(d);
        ASSERT_NE(seen, nullptr);
        EXPECT_EQ(seen->GetId(), 3400);
        EXPECT_EQ(seen->GetTitle().utf8_string(), "Image library");
        EXPECT_EQ(seen->GetSize(), wxSize(560, 500));
        EXPECT_TRUE(seen->GetWindowStyle() & wxRESIZE_BORDER);
        EXPECT_STREQ(seen->folder()->get_native_text(), symbols.c_str());
        EXPECT_EQ(seen->picture_count(), 11u);
        // An unnamed object, made and destroyed in this one statement, because no pixel is checked
        // afterwards.
        screenshot("symbol_library_from_preferences");
        d->EndModal(wxID_CANCEL);
    });
    EXPECT_EQ(kel_symb_panel_edit_library(shown.frame), wxID_CANCEL);
    // Only compared with null. The dialog belongs to the function that opened it, so the pointer
    // must not be followed once that has returned.
    EXPECT_NE(seen, nullptr);
}
