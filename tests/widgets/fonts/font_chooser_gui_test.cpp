// The font chooser on the virtual display over a test font folder: the
// list in code-unit order of family then face against the catalogue sorted
// here on its own, the previews and the sample in screenshots, typing
// ahead with real and posted keys, the size and angle fields (rewritten
// only on Enter, on leaving them and on OK), the parts each flag brings,
// the colours and the link to the properties dialog.
#include "widgets/fonts/font_chooser.h"

#include <gtest/gtest.h>
#include <wx/button.h>
#include <wx/checkbox.h>
#include <wx/dcmemory.h>
#include <wx/grid.h>
#include <wx/stattext.h>
#include <wx/textctrl.h>

#include <algorithm>
#include <string>
#include <vector>

#include "base/containers/hash_table.h"
#include "base/containers/table.h"
#include "base/graphics/color.h"
#include "base/graphics/font_catalogue.h"
#include "base/text/string.h"
#include "tests/widgets/fonts/test_fonts.h"
#include "tests/widgets/gui_support.h"
#include "widgets/lists/type_ahead.h"

namespace {

using namespace widgets_test;

// Family and face of a face as 8-bit text (charset 3), the catalogue's
// keys.
std::string key_of(const kel_font_info* face) {
    kel_string family, name;
    if (!family.assign(&face->family) || !name.assign(&face->face)) return {};
    return std::string(family.get_text(3)) + "|" + name.get_text(3);
}

kel_font_info* face_named(const char* descriptor) { return kel_font_find(descriptor); }

struct font_chooser_fixture : ::testing::Test {
    test_font_catalogue fonts;
    shown_frame shown{wxSize(560, 560), "font chooser"};
    kel_fontsel_panel* panel = nullptr;
    pointer keys;

    void SetUp() override {
        if (!test_font_catalogue::available()) GTEST_SKIP() << "fonts-liberation or fonts-dejavu missing";
        ASSERT_TRUE(fonts.ready());
    }
    void build(const kel_fontsel_flags& flags) {
        panel = new kel_fontsel_panel(shown.frame, wxID_ANY, flags);
        shown.frame->SetClientSize(panel->GetBestSize());
        panel->SetSize(shown.frame->GetClientSize());
        shown.show();
    }
    int selected_row() const {
        const wxArrayInt rows = panel->font_list()->GetSelectedRows();
        return rows.size() == 1 ? rows[0] : -1;
    }
    std::string current() const { return panel->current_face() ? key_of(panel->current_face()) : "none"; }
    // A key posted to the list's cells window, as the toolkit delivers a
    // key: the list hands it to the panel first, and handles it itself
    // when the panel leaves it.
    void post_key(int key_code, wxChar unicode) {
        wxKeyEvent key(wxEVT_KEY_DOWN);
        key.m_keyCode = key_code;
        key.m_uniChar = unicode;
        wxWindow* cells = panel->font_list()->GetGridWindow();
        key.SetEventObject(cells);
        cells->GetEventHandler()->ProcessEvent(key);
        settle(30);
    }
};

}  // namespace

TEST_F(font_chooser_fixture, rows_follow_family_then_face_in_code_unit_order) {
    build({});
    // The catalogue sorted here on its own: the 8-bit keys compared as
    // unsigned bytes are the code units of charset 3.
    std::vector<std::string> expected;
    kel_hash_table* files = kel_get_font_files();
    for (kel_hash_entry* e = files->first_entry(); e; e = files->next_entry(e))
        expected.push_back(key_of(static_cast<kel_font_info*>(e->value)));
    std::sort(expected.begin(), expected.end(), [](const std::string& a, const std::string& b) {
        const auto fa = a.substr(0, a.find('|')), fb = b.substr(0, b.find('|'));
        if (fa != fb)
            return std::lexicographical_compare(fa.begin(), fa.end(), fb.begin(), fb.end(), [](char x, char y) {
                return static_cast<unsigned char>(x) < static_cast<unsigned char>(y);
            });
        return a.substr(a.find('|')) < b.substr(b.find('|'));
    });
    ASSERT_EQ(expected.size(), std::size_t(test_font_catalogue::face_count));
    EXPECT_EQ(expected.front(), "DEJAVU SANS|BOLD");
    EXPECT_EQ(expected.back(), "\xc9TOILE|REGULAR");

    wxGrid* list = panel->font_list();
    ASSERT_EQ(list->GetNumberRows(), test_font_catalogue::face_count);
    std::vector<std::string> shown_order;
    for (int row = 0; row < list->GetNumberRows(); ++row) {
        auto* face = static_cast<kel_font_info*>(panel->faces()->get(row + 1));
        shown_order.push_back(key_of(face));
        // The row shows the face's preview.
        EXPECT_EQ(list->GetCellValue(row, 0).utf8_string(), std::string(face->preview_file.get_utf8_text()));
        EXPECT_TRUE(list->IsReadOnly(row, 0));
        EXPECT_EQ(list->GetRowSize(row), 20);
    }
    EXPECT_EQ(shown_order, expected);
    // The face named "bold" sorts by its upper-cased key, before ITALIC and
    // REGULAR (by its own name it would come after both).
    EXPECT_EQ(shown_order[2], "LIBERATION SANS|BOLD");
    EXPECT_EQ(shown_order[3], "LIBERATION SANS|ITALIC");
    EXPECT_EQ(shown_order[4], "LIBERATION SANS|REGULAR");
    EXPECT_EQ(list->GetColSize(0), 400);
    screenshot("font_chooser_list");
}

// ------------------------------------------------------------------ sample

namespace {

// Columns of a screen region that hold dark pixels (text ink).
struct ink {
    int left = -1, right = -1, dark = 0;
    int width() const { return left < 0 ? 0 : right - left + 1; }
};

ink ink_of(const screenshot& shot, const wxWindow* window) {
    ink found;
    const wxSize size = window->GetClientSize();
    for (int x = 0; x < size.x; ++x)
        for (int y = 0; y < size.y; ++y) {
            const wxColour c = shot.at(window, wxPoint(x, y));
            if (c.IsOk() && c.Red() + c.Green() + c.Blue() < 3 * 96) {
                if (found.left < 0) found.left = x;
                found.right = x;
                ++found.dark;
            }
        }
    return found;
}

// The ink width of a text drawn by the toolkit in a memory picture with a
// font of that face name, 18 points.
int drawn_width(const wxString& text, const wxString& face_name, bool bold, bool italic) {
    wxFont font(wxFontInfo(18).FaceName(face_name).Bold(bold).Italic(italic));
    wxBitmap bitmap(900, 80);
    wxMemoryDC dc(bitmap);
    dc.SetBackground(*wxWHITE_BRUSH);
    dc.Clear();
    dc.SetFont(font);
    dc.SetTextForeground(*wxBLACK);
    dc.DrawText(text, 10, 10);
    dc.SelectObject(wxNullBitmap);
    const wxImage image = bitmap.ConvertToImage();
    int left = -1, right = -1;
    for (int x = 0; x < image.GetWidth(); ++x)
        for (int y = 0; y < image.GetHeight(); ++y)
            if (image.GetRed(x, y) + image.GetGreen(x, y) + image.GetBlue(x, y) < 3 * 96) {
                if (left < 0) left = x;
                right = x;
            }
    return left < 0 ? 0 : right - left + 1;
}

}  // namespace

TEST_F(font_chooser_fixture, the_sample_shows_the_chosen_face) {
    build({});
    struct row {
        const char* descriptor;
        const char* label;
        const char* face_name;
        bool bold, italic;
    };
    std::vector<int> widths;
    for (const row& r :
         {row{"family:Liberation Sans-face:bold", "Liberation Sans Bold", "Liberation Sans", true, false},
          row{"family:DejaVu Sans-face:Book", "Dejavu Sans Book", "DejaVu Sans", false, false},
          row{"family:Liberation Sans-face:Italic", "Liberation Sans Italic", "Liberation Sans", false, true}}) {
        SCOPED_TRACE(r.descriptor);
        kel_font_info* face = face_named(r.descriptor);
        ASSERT_NE(face, nullptr);
        panel->select_font(face);
        EXPECT_EQ(panel->current_face(), face);
        EXPECT_EQ(selected_row(), int(panel->faces()->find(face)) - 1);
        EXPECT_EQ(panel->sample()->GetLabel().utf8_string(), r.label);
        const wxFont font = panel->sample()->GetFont();
        EXPECT_TRUE(font.GetFaceName().IsSameAs(r.face_name, false)) << font.GetFaceName();
        EXPECT_EQ(font.GetPointSize(), 18);
        EXPECT_EQ(font.GetWeight() >= wxFONTWEIGHT_BOLD, r.bold);
        EXPECT_EQ(font.GetStyle() == wxFONTSTYLE_ITALIC, r.italic);
        EXPECT_EQ(rgb(panel->sample()->GetForegroundColour()), "0,0,0");
        const screenshot shot(std::string("font_sample_") + (r.face_name[0] == 'D' ? "dejavu" : "liberation") +
                              (r.bold ? "_bold" : "") + (r.italic ? "_italic" : ""));
        const ink seen = ink_of(shot, panel->sample());
        const int expected = drawn_width(wxString::FromUTF8(r.label), r.face_name, r.bold, r.italic);
        EXPECT_NEAR(seen.width(), expected, 4) << "ink from " << seen.left << " to " << seen.right;
        widths.push_back(seen.width());
    }
    // Three faces, three different pictures.
    EXPECT_NE(widths[0], widths[1]);
    EXPECT_NE(widths[0], widths[2]);

    // A face the list does not hold changes nothing.
    kel_font_info* before = panel->current_face();
    kel_owned<kel_font_info> stray = kel_make<kel_font_info>();
    panel->select_font(stray.get());
    panel->select_font(nullptr);
    EXPECT_EQ(panel->current_face(), before);
    EXPECT_EQ(selected_row(), int(panel->faces()->find(before)) - 1);

    // A click on a row chooses its face.
    wxGrid* list = panel->font_list();
    const wxRect cell = list->CellToRect(1, 0);
    pointer mouse;
    mouse.click(list->GetGridWindow(), wxPoint(cell.x + 20, cell.y + cell.height / 2));
    EXPECT_EQ(current(), "DEJAVU SANS|BOOK");
    EXPECT_EQ(selected_row(), 1);
}

TEST_F(font_chooser_fixture, a_font_shown_on_a_label_a_button_and_a_text_field) {
    build({});
    auto* label = new wxStaticText(shown.frame, wxID_ANY, "label");
    auto* button = new wxButton(shown.frame, wxID_ANY, "button");
    auto* field = new wxTextCtrl(shown.frame, wxID_ANY, "field");
    kel_font_info* bold = face_named("family:Liberation Sans-face:bold");
    kel_font_info* italic = face_named("family:Liberation Sans-face:Italic");
    ASSERT_NE(bold, nullptr);
    ASSERT_NE(italic, nullptr);
    const kel_color* red = kel_color_pool_get_rgb(200, 0, 0);
    const kel_color* yellow = kel_color_pool_get_rgb(255, 255, 0);
    struct row {
        wxWindow* window;
        kel_fontsel_target target;
        bool show_label;
        const char* shown;  // the label or the field's value afterwards
    };
    const std::vector<row> rows = {
        {label, kel_fontsel_target::label, true, "Liberation Sans Bold"},
        {button, kel_fontsel_target::button, true, "Liberation Sans Bold"},
        {field, kel_fontsel_target::text_field, true, "Liberation Sans Bold"},
        // Without the name, or with a target that does not fit the window,
        // only the font and the colours change.
        {label, kel_fontsel_target::label, false, "before"},
        {button, kel_fontsel_target::text_field, true, "before"},
    };
    for (const row& r : rows) {
        SCOPED_TRACE(wxString(r.window->GetClassInfo()->GetClassName()).utf8_string() + " " +
                     std::to_string(static_cast<int>(r.target)));
        if (r.window == field) {
            field->ChangeValue("before");
        } else {
            r.window->SetLabel("before");
        }
        kel_fontsel_apply_to_window(red, yellow, bold, 11, r.show_label, r.window, r.target);
        const wxString text = r.window == field ? field->GetValue() : r.window->GetLabel();
        EXPECT_EQ(text.utf8_string(), r.shown);
        EXPECT_TRUE(r.window->GetFont().GetFaceName().IsSameAs("Liberation Sans", false));
        EXPECT_EQ(r.window->GetFont().GetPointSize(), 11);
        EXPECT_GE(r.window->GetFont().GetWeight(), wxFONTWEIGHT_BOLD);
        EXPECT_EQ(rgb(r.window->GetForegroundColour()), "200,0,0");
        EXPECT_EQ(rgb(r.window->GetBackgroundColour()), "255,255,0");
    }
    // No colours: black on white; the italic face's style.
    kel_fontsel_apply_to_window(static_cast<const kel_color*>(nullptr), nullptr, italic, 9, true, label,
                                kel_fontsel_target::label);
    EXPECT_EQ(label->GetLabel().utf8_string(), "Liberation Sans Italic");
    EXPECT_EQ(label->GetFont().GetStyle(), wxFONTSTYLE_ITALIC);
    EXPECT_LT(label->GetFont().GetWeight(), wxFONTWEIGHT_BOLD);
    EXPECT_EQ(rgb(label->GetForegroundColour()), "0,0,0");
    EXPECT_EQ(rgb(label->GetBackgroundColour()), "255,255,255");
    // A family the system does not know: the label still names it, the font
    // is the default family's.
    kel_fontsel_apply_to_window(static_cast<const kel_color*>(nullptr), nullptr,
                                face_named("family:Tiberation Serif-face:Regular"), 10, true, label,
                                kel_fontsel_target::label);
    EXPECT_EQ(label->GetLabel().utf8_string(), "Tiberation Serif Regular");
    EXPECT_TRUE(label->GetFont().IsOk());
    EXPECT_FALSE(label->GetFont().GetFaceName().IsSameAs("Tiberation Serif", false));
    // No face: nothing changes.
    kel_fontsel_apply_to_window(red, yellow, nullptr, 20, true, label, kel_fontsel_target::label);
    EXPECT_EQ(label->GetLabel().utf8_string(), "Tiberation Serif Regular");
    EXPECT_EQ(rgb(label->GetForegroundColour()), "0,0,0");
}

// ------------------------------------------------------------- typing ahead

TEST_F(font_chooser_fixture, typing_selects_the_first_family_not_less_than_the_prefix) {
    build({});
    wxGrid* list = panel->font_list();
    list->SetFocus();
    settle(100);
    // T then I within a second: TI, the Tiberation family.
    keys.key('t');
    keys.key('i');
    EXPECT_EQ(current(), "TIBERATION SERIF|REGULAR");
    EXPECT_EQ(selected_row(), 5);
    // The same keys more than a second apart: T, then I alone.
    wxMilliSleep(1100);
    keys.key('t');
    EXPECT_EQ(current(), "TIBERATION SERIF|REGULAR");
    wxMilliSleep(1100);
    keys.key('i');
    EXPECT_EQ(current(), "LIBERATION SANS|BOLD");
    EXPECT_EQ(selected_row(), 2);

    wxMilliSleep(1100);
    // The keypad's 7 types a 7: every family's name is past it.
    post_key(WXK_NUMPAD7, WXK_NONE);
    EXPECT_EQ(current(), "DEJAVU SANS|BOLD");
    EXPECT_EQ(selected_row(), 0);
    // Punctuation goes to the list, which does nothing with it.
    post_key(',', ',');
    EXPECT_EQ(current(), "DEJAVU SANS|BOLD");
    wxMilliSleep(1100);
    // An accented initial, a key without key code: the family after every
    // unaccented one.
    post_key(WXK_NONE, 0xC9);
    EXPECT_EQ(current(), "\xc9TOILE|REGULAR");
    EXPECT_EQ(selected_row(), 6);
    // An arrow is the list's: its cursor moves up and chooses that row.
    post_key(WXK_UP, WXK_NONE);
    EXPECT_EQ(current(), "TIBERATION SERIF|REGULAR");
    EXPECT_EQ(selected_row(), 5);
    // Nothing at or after the prefix: nothing changes.
    wxMilliSleep(1100);
    post_key(WXK_NONE, 0xFF);
    EXPECT_EQ(current(), "TIBERATION SERIF|REGULAR");
}

// ------------------------------------------------------------ size and angle

TEST_F(font_chooser_fixture, size_and_angle_fields_are_rewritten_on_enter_and_on_leaving_them) {
    build({.size = true, .angle = true});
    wxTextCtrl* size = panel->size_field();
    wxTextCtrl* angle = panel->angle_field();
    ASSERT_NE(size, nullptr);
    ASSERT_NE(angle, nullptr);
    auto type_into = [&](wxTextCtrl* field, const char* typed) {
        field->SetFocus();
        settle(60);
        field->SelectAll();
        keys.text(typed);
    };
    struct row {
        wxTextCtrl* field;
        std::vector<const char*> typed;  // pieces typed one after the other
        const char* shown;
        double size;  // for the size field
    };
    const std::vector<row> rows = {
        {size, {"10,5"}, "10.5", 10.5},  {size, {"2000"}, "1000", 1000}, {size, {"12.", "5"}, "12.5", 12.5},
        {size, {"12.50"}, "12.5", 12.5}, {size, {"abc"}, "0", 0},        {size, {"-3"}, "0", 0},
        {angle, {"270"}, "90", 0},       {angle, {"-270"}, "-90", 0},    {angle, {"360"}, "0", 0},
        {angle, {"-", "90"}, "-90", 0},  {angle, {"200"}, "20", 0},      {angle, {"-"}, "0", 0},
    };
    for (const row& r : rows) {
        std::string all;
        for (const char* piece : r.typed) all += piece;
        SCOPED_TRACE(all);
        type_into(r.field, r.typed[0]);
        for (std::size_t i = 1; i < r.typed.size(); ++i) {
            // Nothing is rewritten while typing: "12." and "-" stay.
            EXPECT_EQ(r.field->GetValue().utf8_string(), r.typed[0]);
            keys.text(r.typed[i]);
        }
        EXPECT_EQ(r.field->GetValue().utf8_string(), all);
        keys.key(WXK_RETURN);
        EXPECT_EQ(r.field->GetValue().utf8_string(), r.shown);
        if (r.field == size) {
            EXPECT_DOUBLE_EQ(panel->size(), r.size);
        }
    }
    // Leaving a field applies its rule too.
    type_into(size, "7,25");
    type_into(angle, "-200");
    EXPECT_EQ(size->GetValue().utf8_string(), "7.25");
    EXPECT_DOUBLE_EQ(panel->size(), 7.25);
    size->SetFocus();
    settle(100);
    EXPECT_EQ(angle->GetValue().utf8_string(), "-20");

    // Values set by the caller.
    const std::vector<std::pair<double, const char*>> sizes = {{12.5, "12.5"}, {2000, "1000"}, {-1, "0"}, {9, "9"}};
    for (const auto& [value, shown] : sizes) {
        SCOPED_TRACE(value);
        panel->set_size(value);
        EXPECT_EQ(size->GetValue().utf8_string(), shown);
    }
    const std::vector<std::pair<double, const char*>> angles = {
        {270, "90"}, {-270, "-90"}, {360, "0"}, {-180, "-180"}, {45.9, "45"}};
    for (const auto& [value, shown] : angles) {
        SCOPED_TRACE(value);
        panel->set_angle(value);
        EXPECT_EQ(angle->GetValue().utf8_string(), shown);
    }
}

TEST_F(font_chooser_fixture, ok_applies_the_field_rules_to_what_was_typed) {
    const wxWindowID id = 4242;
    auto* dialog = new kel_fontsel_dial(shown.frame, id, {.size = true, .angle = true}, "uid_font_dial",
                                        wxDefaultPosition, wxSize(400, 300), wxDEFAULT_DIALOG_STYLE);
    kel_fontsel_panel* inner = dialog->panel();
    EXPECT_EQ(inner->GetId(), kel_fontsel_dial::id_panel);
    EXPECT_EQ(dialog->GetTitle().utf8_string(), "Choose the font");
    dialog_answerer answer([&](wxDialog* d) {
        inner->select_font(face_named("family:DejaVu Sans-face:Bold"));
        // Typed, never entered nor left: OK reads them by their rules.
        inner->size_field()->ChangeValue("2000");
        inner->angle_field()->ChangeValue("270");
        screenshot("font_dialog_before_ok");
        wxCommandEvent ok(wxEVT_BUTTON, wxID_OK);
        ok.SetEventObject(d->FindWindow(wxID_OK));
        d->GetEventHandler()->ProcessEvent(ok);
    });
    EXPECT_EQ(dialog->ShowModal(), wxID_OK);
    EXPECT_DOUBLE_EQ(inner->size(), 1000);
    EXPECT_EQ(inner->angle_field()->GetValue().utf8_string(), "90");
    EXPECT_EQ(inner->current_face(), face_named("family:DejaVu Sans-face:Bold"));
    dialog->Destroy();
}

// ------------------------------------------------------------------- parts

TEST_F(font_chooser_fixture, each_flag_brings_its_part) {
    // All six clear: the list, the preview label and the sample.
    build({});
    for (int id : {kel_fontsel_panel::id_list, kel_fontsel_panel::id_preview_label, kel_fontsel_panel::id_sample})
        EXPECT_NE(panel->FindWindow(id), nullptr) << id;
    for (int id = kel_fontsel_panel::id_text; id <= kel_fontsel_panel::id_change_label; ++id)
        if (id != kel_fontsel_panel::id_list && id != kel_fontsel_panel::id_preview_label &&
            id != kel_fontsel_panel::id_sample) {
            EXPECT_EQ(panel->FindWindow(id), nullptr) << id;
        }
    EXPECT_EQ(panel->text_colour_chooser(), nullptr);
    EXPECT_EQ(panel->background_chooser(), nullptr);
    panel->select_font(face_named("family:Liberation Sans-face:Regular"));
    panel->set_text_colour(kel_color_pool_get_rgb(255, 0, 0));
    panel->set_background_colour(kel_color_pool_get_rgb(255, 255, 0));
    EXPECT_EQ(rgb(panel->sample()->GetForegroundColour()), "0,0,0");
    EXPECT_EQ(panel->sample()->GetLabel().utf8_string(), "Liberation Sans Regular");
    panel->Destroy();

    // All six set: every control, labels translated.
    panel = new kel_fontsel_panel(shown.frame, wxID_ANY, {true, true, true, true, true, true});
    shown.frame->SetClientSize(panel->GetBestSize());
    panel->SetSize(shown.frame->GetClientSize());
    for (int id = kel_fontsel_panel::id_text; id <= kel_fontsel_panel::id_change_label; ++id)
        if (id != 2702) {
            EXPECT_NE(panel->FindWindow(id), nullptr) << id;
        }
    EXPECT_EQ(panel->FindWindow(kel_fontsel_panel::id_size_label)->GetLabel().utf8_string(), "Size");
    EXPECT_EQ(panel->background_box()->Get3StateValue(), wxCHK_UNCHECKED);
    EXPECT_TRUE(panel->background_box()->Is3rdStateAllowedForUser());
    EXPECT_EQ(panel->angle_field()->GetSize().x, 50);
}

TEST_F(font_chooser_fixture, colours_text_and_background_on_the_sample) {
    build({true, true, false, true, true, true});
    kel_font_info* face = face_named("family:Liberation Sans-face:bold");
    panel->select_font(face);
    // With an editable text the sample shows no face name.
    EXPECT_EQ(panel->sample()->GetLabel().utf8_string(), "");
    kel_string hello;
    ASSERT_TRUE(hello.set_utf8("Fleuve \xc3\xa9tal\xc3\xa9"));
    panel->set_text(&hello);
    EXPECT_EQ(panel->sample()->GetLabel().utf8_string(), "Fleuve \xc3\xa9tal\xc3\xa9");
    panel->select_font(face_named("family:DejaVu Sans-face:Book"));
    EXPECT_EQ(panel->sample()->GetLabel().utf8_string(), "Fleuve \xc3\xa9tal\xc3\xa9");
    panel->text_field()->SetValue(wxString());
    EXPECT_EQ(panel->sample()->GetLabel().utf8_string(), "Dejavu Sans Book");
    panel->set_text(&hello);

    const kel_color* red = kel_color_pool_get_rgb(200, 0, 0);
    const kel_color* yellow = kel_color_pool_get_rgb(255, 240, 0);
    panel->set_text_colour(red);
    EXPECT_TRUE(panel->text_colour_chooser()->is_defined());
    EXPECT_EQ(panel->text_colour_chooser()->colour(), red);
    EXPECT_EQ(rgb(panel->sample()->GetForegroundColour()), "200,0,0");
    panel->set_background_colour(yellow);
    EXPECT_EQ(panel->background_box()->Get3StateValue(), wxCHK_CHECKED);
    EXPECT_EQ(rgb(panel->sample()->GetBackgroundColour()), "255,240,0");
    {
        const screenshot shot("font_panel_all_parts");
        EXPECT_GT(
            shot.count(panel->sample(), wxRect(wxPoint(0, 0), panel->sample()->GetClientSize()), wxColour(255, 240, 0)),
            200);
    }
    // Null clears only the defined mark.
    panel->set_background_colour(nullptr);
    EXPECT_FALSE(panel->background_chooser()->is_defined());
    EXPECT_EQ(panel->background_box()->Get3StateValue(), wxCHK_CHECKED);

    // Clearing the box takes the background away; checking it brings the
    // chooser's colour back.
    auto toggle = [&](wxCheckBoxState state) {
        panel->background_box()->Set3StateValue(state);
        wxCommandEvent clicked(wxEVT_CHECKBOX, kel_fontsel_panel::id_background_box);
        clicked.SetEventObject(panel->background_box());
        clicked.SetInt(state);
        panel->background_box()->GetEventHandler()->ProcessEvent(clicked);
    };
    toggle(wxCHK_UNCHECKED);
    EXPECT_FALSE(panel->background_chooser()->is_defined());
    EXPECT_NE(rgb(panel->sample()->GetBackgroundColour()), "255,240,0");
    toggle(wxCHK_CHECKED);
    EXPECT_TRUE(panel->background_chooser()->is_defined());
    EXPECT_EQ(rgb(panel->sample()->GetBackgroundColour()), "255,240,0");
    toggle(wxCHK_UNDETERMINED);
    EXPECT_FALSE(panel->background_chooser()->is_defined());

    // A colour confirmed in a chooser's dialog.
    const kel_color* blue = kel_color_pool_get_rgb(0, 0, 160);
    panel->background_chooser()->set_colour(blue);
    panel->colour_changed(panel->background_chooser());
    EXPECT_EQ(panel->background_box()->Get3StateValue(), wxCHK_CHECKED);
    EXPECT_EQ(rgb(panel->sample()->GetBackgroundColour()), "0,0,160");
    panel->text_colour_chooser()->set_colour(kel_color_pool_get_rgb(255, 255, 255));
    panel->colour_changed(panel->text_colour_chooser());
    EXPECT_EQ(rgb(panel->sample()->GetForegroundColour()), "255,255,255");
    screenshot("font_panel_white_on_blue");
}

TEST_F(font_chooser_fixture, the_properties_dialog_follows_size_and_background) {
    build({.background = true, .size = true});
    auto* with_fill = new wxCheckBox(shown.frame, wxID_ANY, "fill", wxPoint(0, 500), wxDefaultSize, wxCHK_3STATE);
    auto* fill = new kel_color_select(shown.frame, wxID_ANY, false, false);
    auto* stroke = new kel_color_select(shown.frame, wxID_ANY, false, false);
    auto* thickness = new wxTextCtrl(shown.frame, wxID_ANY, "1");
    panel->link_to_properties(with_fill, fill, stroke, thickness);
    EXPECT_TRUE(panel->is_linked());
    panel->size_field()->SetFocus();
    settle(60);
    panel->size_field()->SelectAll();
    keys.text("3,5");
    EXPECT_EQ(thickness->GetValue().utf8_string(), "1");
    keys.key(WXK_RETURN);
    EXPECT_EQ(thickness->GetValue().utf8_string(), "3.5");

    const kel_color* green = kel_color_pool_get_rgb(0, 128, 0);
    panel->background_chooser()->set_colour(green);
    panel->background_chooser()->set_defined(false);
    pointer mouse;
    wxCheckBox* box = panel->background_box();
    mouse.click(box, wxPoint(8, box->GetClientSize().y / 2));
    EXPECT_EQ(box->Get3StateValue(), wxCHK_CHECKED);
    EXPECT_EQ(with_fill->Get3StateValue(), wxCHK_CHECKED);
    EXPECT_TRUE(fill->is_defined());
    EXPECT_EQ(fill->colour(), green);
    // The third state is copied as the third state.
    mouse.click(box, wxPoint(8, box->GetClientSize().y / 2));
    const wxCheckBoxState next = box->Get3StateValue();
    EXPECT_EQ(with_fill->Get3StateValue(), next);
    EXPECT_EQ(fill->is_defined(), next == wxCHK_CHECKED);
}
