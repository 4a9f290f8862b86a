/*
 * Builds the preferences dialog, fills it from the preferences store and writes the user's changes
 * back. Creation makes the controls, binds their events and measures the pages; load_values must
 * come after it, because the control pointers are null until then. The page buttons and the pages
 * are linked only by control ids, and show_page turns an id into the one visible page. Check boxes
 * and the folder are saved in their own handlers, while the hues wait for the closing handlers.
 * The button pictures are drawn in memory as XPM text, so no image files are loaded.
 */
#include "app/prefs/prefs_dialog.h"

#include <wx/button.h>
#include <wx/checkbox.h>
#include <wx/msgdlg.h>
#include <wx/panel.h>
#include <wx/sizer.h>
#include <wx/statline.h>
#include <wx/stattext.h>
#include <wx/textctrl.h>

#include <string>
#include <vector>

#include "app/frame/app_context.h"
#include "app/update/update_check.h"
#include "base/io/path.h"
#include "base/storage/prefs.h"
#include "base/text/string.h"
#include "geometry/screen/file_tool.h"
#include "geometry/screen/message_box.h"
#include "geometry/screen/wx_text.h"
#include "geometry/screen/wxwin.h"
#include "widgets/buttons/bitmap_button.h"
#include "widgets/colour/hue_select.h"
#include "widgets/symbols/symbol_chooser.h"

namespace {

// The XPM header line in xpm_lines repeats this size as text, so the two must change together.
constexpr int page_picture_side = 65;
constexpr int page_buttons_group = 1;

// The four page pictures: 65 x 65, 16 colours at most, drawn from a few
// shapes (a folder, a diagram of three boxes, a circular arrow, a star).
enum class page_picture { folder, diagram, update, symbols };

// Draws one picture into a grid of characters and offers it as the array of C strings that
// wxBitmap reads as XPM. The pointers refer to strings held by this object, so it must outlive
// every use of data() and should not be copied.
class xpm_lines {
public:
    // The grid starts as 65 rows of 65 dots, and the dot is the transparent colour. Shapes then
    // overwrite one another, so the order of the drawing calls decides what stays visible.
    explicit xpm_lines(page_picture kind) : rows_(page_picture_side, std::string(page_picture_side, '.')) {
        switch (kind) {
            case page_picture::folder:
                box(8, 14, 26, 22, 'y');
                // The body covers the lower part of the first box, so only rows 14 to 19 of that
                // box remain visible, as the folder's tab.
                box(8, 20, 56, 52, 'y');
                frame(8, 20, 56, 52, 'k');
                break;
            case page_picture::diagram:
                box(6, 8, 24, 22, 'b');
                box(40, 8, 58, 22, 'g');
                box(23, 42, 41, 56, 'r');
                line_down(15, 22, 42, 'k');
                line_down(49, 22, 42, 'k');
                // Row 41 joins the feet of the two vertical lines and lies directly above the
                // lower box, which starts at row 42. The box ends at column 48, and the line at x
                // = 49 supplies the last pixel.
                box(15, 41, 49, 42, 'k');
                break;
            case page_picture::update:
                ring(32, 32, 22, 15, 'g');
                // Painting with the transparent character erases part of the ring, leaving the gap
                // that makes it read as an arrow.
                box(44, 4, 60, 20, '.');
                box(46, 12, 58, 14, 'k');
                break;
            case page_picture::symbols:
                // An inner radius of 0 excludes no point, so the ring becomes a filled disc.
                ring(20, 22, 12, 0, 'r');
                box(36, 10, 58, 32, 'b');
                ring(32, 48, 12, 0, 'y');
                break;
        }
        // The first string gives width, height, number of colours and characters per pixel. The
        // count 6 must match the six colour strings after it, and every character used in drawing
        // needs one of them.
        lines_ = {"65 65 6 1", ". c None", "k c #202020", "y c #E0B040", "b c #3060C0", "g c #30A050", "r c #C03030"};
        lines_.insert(lines_.end(), rows_.begin(), rows_.end());
        // Pointers are taken only once lines_ is complete, because growing the vector could move
        // the strings and leave earlier pointers dangling.
        for (const std::string& l : lines_) pointers_.push_back(l.c_str());
    }
    const char* const* data() const { return pointers_.data(); }

private:
    // The end coordinates are exclusive: box(46, 12, 58, 14) paints 12 columns and 2 rows. Nothing
    // is clipped, so callers must keep all coordinates within the 65 x 65 grid; the same holds for
    // frame and line_down.
    void box(int x0, int y0, int x1, int y1, char c) {
        for (int y = y0; y < y1; ++y)
            for (int x = x0; x < x1; ++x) rows_[y][x] = c;
    }
    // Ends are exclusive as in box, so the far edges lie at y1 - 1 and x1 - 1: frame(8, 20, 56,
    // 52) draws rows 20 and 51 and columns 8 and 55.
    void frame(int x0, int y0, int x1, int y1, char c) {
        for (int x = x0; x < x1; ++x) rows_[y0][x] = rows_[y1 - 1][x] = c;
        for (int y = y0; y < y1; ++y) rows_[y][x0] = rows_[y][x1 - 1] = c;
    }
    void line_down(int x, int y0, int y1, char c) {
        for (int y = y0; y < y1; ++y) rows_[y][x] = c;
    }
    // Compares squared distances, which avoids square roots, and includes both radii. For ring(32,
    // 32, 22, 15) the limits are 225 and 484: the point (32, 10) has 484 and is painted, (32, 20)
    // has 144 and is left alone. It scans the whole grid, so it cannot write outside it.
    void ring(int cx, int cy, int outer, int inner, char c) {
        for (int y = 0; y < page_picture_side; ++y)
            for (int x = 0; x < page_picture_side; ++x) {
                const int d = (x - cx) * (x - cx) + (y - cy) * (y - cy);
                if (d <= outer * outer && d >= inner * inner) rows_[y][x] = c;
            }
    }

    std::vector<std::string> rows_;
    std::vector<std::string> lines_;
    std::vector<const char*> pointers_;
};

// May be null, so each caller tests the result before using it.
kel_prefman* store() { return tq_app().prefs; }

struct box_key {
    int id;
    const char* key;
};
// Drives both the binding in build and the saving in on_box. A new check box needs a row here to
// be saved and its own load_box call in load_values to be shown.
constexpr box_key box_keys[] = {
    {tq_prefs::id_new_empty, "tq_diagnewempty"},
    {tq_prefs::id_autosave, "tq_diagautosave"},
    {tq_prefs::id_ask_last_close, "tq_diagcheckexitlastclose"},
    {tq_prefs::id_quit_last_close, "tq_diagexitlastclose"},
    {tq_prefs::id_startup_docs, "tq_diagcheckstartupdocs"},
    {tq_prefs::id_update_check, "tq_updatecheck"},
};

}  // namespace

tq_prefs::tq_prefs() = default;

tq_prefs::tq_prefs(wxWindow* parent, wxWindowID id, const wxString& title, const wxPoint& position, const wxSize& size,
                   long style) {
    (void)create(parent, id, title, position, size, style);
}

// When the window cannot be created, build does not run and the control pointers stay null.
bool tq_prefs::create(wxWindow* parent, wxWindowID id, const wxString& title, const wxPoint& position,
                      const wxSize& size, long style) {
    // Stops command events of the dialog's controls from travelling on to the parent window.
    SetExtraStyle(GetExtraStyle() | wxWS_EX_BLOCK_EVENTS);
    if (!wxDialog::Create(parent, id, title, position, size, style, "dialog")) return false;
    build();
    return true;
}

// Works in a fixed order: controls are created with catalogue keys as labels, the labels are
// translated, events are bound, and only then are the pages measured, so that the sizes fit the
// translated text.
void tq_prefs::build() {
    auto* column = new wxBoxSizer(wxVERTICAL);

    // Page buttons with their labels.
    auto* top = new wxBoxSizer(wxHORIZONTAL);
    const struct {
        int button, label;
        page_picture picture;
        const char* key;
    } buttons[] = {
        {id_folder_button, id_folder_label, page_picture::folder, "uid_tqpref_folderimlab"},
        {id_diagram_button, id_diagram_label, page_picture::diagram, "uid_tqpref_diagramimlab"},
        {id_update_button, id_update_label, page_picture::update, "uid_tqpref_updateimlab"},
        {id_symbols_button, id_symbols_label, page_picture::symbols, "uid_tqpref_symbolsimlab"},
    };
    for (const auto& b : buttons) {
        // Must stay alive until the bitmap has been built from its strings, hence a named object
        // rather than just its pointer.
        const xpm_lines lines(b.picture);
        const wxBitmap picture(lines.data());
        auto* button = new kel_wxbbut(this, b.button, picture, picture, picture);
        button->set_toggle(true);
        // All four buttons share one group number, which ties them together as alternatives.
        button->set_group(true, page_buttons_group);
        auto* cell = new wxBoxSizer(wxVERTICAL);
        cell->Add(button, 0, wxALIGN_CENTER_HORIZONTAL | wxALL, 2);
        cell->Add(new wxStaticText(this, b.label, b.key), 0, wxALIGN_CENTER_HORIZONTAL | wxALL, 2);
        top->Add(cell, 0, wxALL, 5);
        Bind(wxEVT_BUTTON, &tq_prefs::on_page_button, this, b.button);
    }
    column->Add(top, 0, wxALL, 5);

    pages = new wxPanel(this, id_pages, wxDefaultPosition, wxDefaultSize, wxSUNKEN_BORDER | wxTAB_TRAVERSAL);
    auto* page_column = new wxBoxSizer(wxVERTICAL);

    folder_page = new wxPanel(pages, id_folder_page);
    auto* folder_column = new wxBoxSizer(wxVERTICAL);
    folder_column->Add(new wxButton(folder_page, id_choose_folder, "uid_tqpref_folderchoose"), 0, wxALL, 5);
    folder_text = new wxTextCtrl(folder_page, id_folder_text, wxEmptyString, wxDefaultPosition, wxSize(300, 70),
                                 wxTE_MULTILINE | wxTE_READONLY);
    folder_column->Add(folder_text, 0, wxEXPAND | wxALL, 5);
    folder_page->SetSizer(folder_column);

    diagram_page = new wxPanel(pages, id_diagram_page);
    auto* diagram_column = new wxBoxSizer(wxVERTICAL);
    startup_box = new wxCheckBox(diagram_page, id_startup_docs, "uid_tqpref_diagcheckstartupdocs");
    ask_box = new wxCheckBox(diagram_page, id_ask_last_close, "uid_tqpref_diagcheckexitlastclose");
    quit_box = new wxCheckBox(diagram_page, id_quit_last_close, "uid_tqpref_diagexitlastclose");
    empty_box = new wxCheckBox(diagram_page, id_new_empty, "uid_tqpref_diagnewempty");
    autosave_box = new wxCheckBox(diagram_page, id_autosave, "uid_tqpref_diagautosave");
    diagram_column->Add(startup_box, 0, wxALL, 3);
    diagram_column->Add(ask_box, 0, wxALL, 3);
    // The extra left margin of 20 sets this box under the "ask" box, whose state decides whether
    // it is enabled.
    diagram_column->Add(quit_box, 0, wxLEFT, 20 + 3);
    diagram_column->Add(new wxStaticLine(diagram_page), 0, wxEXPAND | wxALL, 3);
    diagram_column->Add(empty_box, 0, wxALL, 3);
    diagram_column->Add(autosave_box, 0, wxALL, 3);
    diagram_column->Add(new wxStaticLine(diagram_page), 0, wxEXPAND | wxALL, 3);
    // Each row holds the address of the member to fill, so one loop can create all three choosers
    // and still leave them reachable by name.
    const struct {
        int chooser, label;
        const char* key;
        kel_hue_select** member;
    } hues[] = {
        {id_diagram_hue, id_diagram_hue_label, "uid_tqpref_diagdiaghuelab", &diagram_hue},
        {id_lib_hue, id_lib_hue_label, "uid_tqpref_diaglibhuelab", &library_hue},
        {id_user_hue, id_user_hue_label, "uid_tqpref_diaguserhuelab", &user_hue},
    };
    for (const auto& h : hues) {
        auto* row = new wxBoxSizer(wxHORIZONTAL);
        *h.member = new kel_hue_select(diagram_page, h.chooser);
        (*h.member)->set_saturation(150);
        (*h.member)->set_lightness(200);
        (*h.member)->refresh();
        row->Add(*h.member, 0, wxALL, 3);
        row->Add(new wxStaticText(diagram_page, h.label, h.key), 0, wxALIGN_CENTER_VERTICAL | wxALL, 3);
        diagram_column->Add(row, 0, wxALL, 0);
    }
    diagram_column->Add(new wxStaticText(diagram_page, id_hue_note, "uid_tqpref_diaghuealert"), 0, wxALL, 3);
    diagram_page->SetSizer(diagram_column);

    update_page = new wxPanel(pages, id_update_page);
    auto* update_column = new wxBoxSizer(wxVERTICAL);
    auto* update_row = new wxBoxSizer(wxHORIZONTAL);
    // The box has no label of its own; its text is a separate control, which is why disabling the
    // option later takes two calls.
    update_box = new wxCheckBox(update_page, id_update_check, wxEmptyString);
    update_row->Add(update_box, 0, wxALL, 3);
    update_row->Add(new wxStaticText(update_page, id_update_text, "uid_tqpref_updatechecklab"), 1, wxALL, 3);
    update_column->Add(update_row, 0, wxEXPAND);
    update_column->Add(new wxButton(update_page, id_check_now, "uid_tqpref_updatechecknow"), 0, wxALL, 3);
    update_column->Add(new wxStaticLine(update_page), 0, wxEXPAND | wxALL, 3);
    auto* note = new wxStaticText(update_page, id_update_note, "uid_tqpref_updatetext");
    update_column->Add(note, 0, wxEXPAND | wxALL, 3);
    update_page->SetSizer(update_column);

    symbols_page = new wxPanel(pages, id_symbols_page);
    auto* symbols_column = new wxBoxSizer(wxVERTICAL);
    symbols_column->Add(new wxButton(symbols_page, id_symbols, "uid_tqpref_symbolssee"), 0, wxALL, 5);
    symbols_page->SetSizer(symbols_column);

    // All four pages sit in the same column. A sizer gives hidden windows no room, so the single
    // visible page gets the whole area.
    for (wxPanel* page : {folder_page, diagram_page, update_page, symbols_page})
        page_column->Add(page, 1, wxEXPAND | wxALL, 5);
    pages->SetSizer(page_column);
    column->Add(pages, 1, wxEXPAND | wxLEFT | wxRIGHT, 5);

    auto* row = new wxStdDialogButtonSizer;
    // The Close button uses wxID_CANCEL, so wxDialog's own cancel handling closes the dialog once
    // on_close_button skips the event.
    row->AddButton(new wxButton(this, wxID_CANCEL, "uid_close"));
    row->Realize();
    column->Add(row, 0, wxALIGN_RIGHT | wxALL, 5);
    SetSizer(column);

    SetTitle(kel_wx_catalogue_text("pref_title"));
    (void)kel_wxwin_translate_labels(this);
    // Wrapping inserts line breaks into the current label, so it has to follow the translation,
    // which would otherwise replace the wrapped text.
    note->Wrap(360);

    for (const box_key& b : box_keys) Bind(wxEVT_CHECKBOX, &tq_prefs::on_box, this, b.id);
    Bind(wxEVT_BUTTON, &tq_prefs::on_choose_folder, this, id_choose_folder);
    Bind(wxEVT_BUTTON, &tq_prefs::on_check_now, this, id_check_now);
    Bind(wxEVT_BUTTON, &tq_prefs::on_symbols, this, id_symbols);
    Bind(wxEVT_BUTTON, &tq_prefs::on_close_button, this, wxID_CANCEL);
    Bind(wxEVT_CLOSE_WINDOW, &tq_prefs::on_close, this);
    Bind(wxEVT_CHAR_HOOK, &tq_prefs::on_key, this);

    // A build without an update server checks nothing: its schedule cannot
    // be chosen, and "Check now" says why.
    if (!update_server_known()) {
        update_box->Disable();
        if (wxWindow* label = FindWindow(id_update_text)) label->Disable();
    }

    // The pages take the room of the largest one, so that no page is cut
    // and the dialog keeps its size from page to page.
    wxSize largest;
    // Hidden pages do not count towards the best size, so each page is shown in turn to be
    // measured. IncTo keeps the larger value of each dimension separately: 300 x 200 and 250 x 400
    // give 300 x 400.
    for (const int button : {id_folder_button, id_diagram_button, id_update_button, id_symbols_button}) {
        show_page(button);
        // The best size is cached, so without this the size of an earlier page could be returned
        // again.
        pages->InvalidateBestSize();
        largest.IncTo(pages->GetBestSize());
    }
    pages->SetMinSize(largest);
    // show_page does not touch the buttons, so the first one is pushed here to match the page
    // shown at the start.
    if (auto* first = dynamic_cast<kel_wxbbut*>(FindWindow(id_folder_button))) first->set_pushed(true);
    show_page(id_folder_button);
    // Comes after the minimum size is set, because it fits the dialog to its sizer and makes that
    // its smallest size.
    GetSizer()->SetSizeHints(this);
}

bool tq_prefs::update_server_known() { return !tq_current_update_server().host.empty(); }

// The store reports through found whether the last read key existed, so found is tested directly
// after each get and before the next one. Setting values from code sends no check box or text
// events, so loading does not write anything back.
void tq_prefs::load_values() {
    kel_prefman* prefs = store();
    if (!prefs) return;
    kel_path* folder = prefs->get_path("tq_prefpath");
    if (prefs->found && folder) {
        const char* text = folder->get_native_text();
        folder_text->ChangeValue(wxString::FromUTF8(text ? text : ""));
    }
    auto load_box = [prefs](wxCheckBox* box, const char* key) {
        const bool value = prefs->get_bool(key);
        if (prefs->found) box->SetValue(value);
    };
    load_box(empty_box, "tq_diagnewempty");
    load_box(autosave_box, "tq_diagautosave");
    load_box(ask_box, "tq_diagcheckexitlastclose");
    load_box(quit_box, "tq_diagexitlastclose");
    // Has to follow the loading of ask_box, whose value it reads. If that key is missing, the box
    // keeps its built state, unchecked, and quit_box is enabled.
    quit_box->Enable(!ask_box->GetValue());
    load_box(startup_box, "tq_diagcheckstartupdocs");
    const std::pair<kel_hue_select*, const char*> hues[] = {
        {diagram_hue, "tq_diagdiaghue"}, {library_hue, "tq_diaglibhue"}, {user_hue, "tq_diaguserhue"}};
    for (const auto& [chooser, key] : hues) {
        const std::int32_t hue = prefs->get_int(key);
        // Negative values are skipped because the cast would wrap them: -1 would become 65535.
        if (prefs->found && hue >= 0) chooser->set_hue(static_cast<std::uint16_t>(hue));
    }
    load_box(update_box, "tq_updatecheck");
    // Overrides only what is displayed. The stored choice is not changed, so it still applies in a
    // build that has an update server.
    if (!update_server_known()) update_box->SetValue(false);
}

// Shows the page paired with the button id and hides the others; an id not in the table would hide
// them all. The inner panel is laid out again because the visible page has changed.
void tq_prefs::show_page(int button_id) {
    const std::pair<int, wxPanel*> page_of[] = {{id_folder_button, folder_page},
                                                {id_diagram_button, diagram_page},
                                                {id_update_button, update_page},
                                                {id_symbols_button, symbols_page}};
    for (const auto& [button, page] : page_of) page->Show(button == button_id);
    pages->Layout();
    Layout();
}

// Writes what the choosers show at this moment, whether or not the user changed them, so a hue key
// that was missing before gets a value on closing.
void tq_prefs::store_hues() {
    kel_prefman* prefs = store();
    if (!prefs) return;
    (void)prefs->set_int("tq_diagdiaghue", diagram_hue->hue());
    (void)prefs->set_int("tq_diaglibhue", library_hue->hue());
    (void)prefs->set_int("tq_diaguserhue", user_hue->hue());
}

void tq_prefs::on_close(wxCloseEvent& event) {
    store_hues();
    // Skipping lets wxDialog carry out the actual closing; without it the dialog would stay open.
    event.Skip();
}

void tq_prefs::on_close_button(wxCommandEvent& event) {
    store_hues();
    event.Skip();
}

// The key hook sees Escape before the focused control does. The event is not skipped in that case,
// so the default cancel handling, which would reach on_close_button and store the hues, does not
// run.
void tq_prefs::on_key(wxKeyEvent& event) {
    if (event.GetKeyCode() == WXK_ESCAPE) {
        // EndModal is valid only while the dialog runs modally, so a modeless dialog is hidden
        // instead and continues to exist.
        if (IsModal())
            EndModal(0);
        else
            Hide();
        return;
    }
    event.Skip();
}

void tq_prefs::on_box(wxCommandEvent& event) {
    for (const box_key& b : box_keys) {
        if (b.id != event.GetId()) continue;
        if (kel_prefman* prefs = store()) (void)prefs->set_bool(b.key, event.IsChecked());
    }
    // Only the enabled state of quit_box changes; its tick and its stored value are kept for when
    // "ask" is turned off again.
    if (event.GetId() == id_ask_last_close) quit_box->Enable(!event.IsChecked());
}

// Without a chosen folder both the store and the text stay as they were. With one, the path is
// saved first and then displayed, and it is displayed even when there is no store to save to.
void tq_prefs::on_choose_folder(wxCommandEvent&) {
    kel_owned<kel_file_tool> tool = kel_make<kel_file_tool>();
    kel_owned<kel_string> message = kel_make<kel_string>();
    if (!tool || !message) return;
    (void)message->set_utf8(kel_wx_catalogue_text("uid_tqpref_folderchoose").utf8_str());
    kel_path* chosen = tool->ask_folder(message.get(), this);
    if (!chosen) return;
    if (kel_prefman* prefs = store()) (void)prefs->set_path("tq_prefpath", chosen);
    const char* text = chosen->get_native_text();
    folder_text->ChangeValue(wxString::FromUTF8(text ? text : ""));
}

// The button stays enabled in a build without an update server, so that pressing it can explain
// why nothing is checked.
void tq_prefs::on_check_now(wxCommandEvent&) {
    if (!update_server_known()) {
        wxMessageDialog box(kel_wxwin_message_parent(this), kel_wx_catalogue_text("uid_tqpref_updatenoserver"),
                            "Message", wxOK | wxICON_INFORMATION | wxCENTRE);
        (void)box.ShowModal();
        return;
    }
    // Calling an empty std::function throws, so a dialog whose owner set no check simply does
    // nothing here.
    if (check_now) check_now(this);
}

void tq_prefs::on_symbols(wxCommandEvent&) {
    kel_symb_panel panel(this, kel_symb_panel::id_dialog, kel_symb_panel::title_key, wxDefaultPosition,
                         kel_symb_panel::default_size(), kel_symb_panel::default_style);
    (void)panel.ShowModal();
}

// The event carries the id of the pressed button, which is the value show_page looks up.
void tq_prefs::on_page_button(wxCommandEvent& event) { show_page(event.GetId()); }
