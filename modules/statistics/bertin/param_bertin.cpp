/*
 * Builds the window in which the user arranges the matrix, and carries its state from and to the
 * working tree. Buttons, combo and checkboxes act on the chart, which keeps the zoom and the
 * selection. The handler, created once the controls exist, fills them on load and writes options
 * and orders back on apply. The arrays the chart works on belong to the handler, so the chart has
 * to be emptied before they are replaced. Printing goes through a picture file and an HTML page
 * that points to it.
 */
#include "modules/statistics/bertin/param_bertin.h"

#include <stdlib.h>
#include <wx/bmpbuttn.h>
#include <wx/button.h>
#include <wx/checkbox.h>
#include <wx/combobox.h>
#include <wx/html/htmprint.h>
#include <wx/msgdlg.h>
#include <wx/sizer.h>

#include <algorithm>
#include <cctype>
#include <cstring>
#include <new>

#include "base/io/files.h"
#include "base/io/path.h"
#include "base/text/messages.h"
#include "base/text/string.h"
#include "base/tree/data_tree.h"
#include "engine/gui/module_diagram.h"
#include "engine/gui/module_icon.h"
#include "geometry/screen/message_box.h"
#include "geometry/screen/wx_text.h"
#include "geometry/screen/wxwin.h"
#include "modules/statistics/bertin/bertin_chart.h"
#include "modules/statistics/bertin/mod_bertin.h"

namespace {

constexpr int bertin_button_size = 25;
// Height in pixels left for the buttons and checkboxes whenever the chart is given a size: a
// client height of 560 leaves 470 for the chart.
constexpr int bertin_panel_margin = 90;

// 16 x 16 pictures: a printer, magnifiers, a page, sort arrows.
const char* const bertin_print_xpm[] = {"16 16 3 1",        ". c None",         "# c #303030",      "w c #FFFFFF",
                                        "................", "....########....", "....#wwwwww#....", "....#wwwwww#....",
                                        "..############..", ".#............#.", ".#............#.", ".#..........#.#.",
                                        ".#............#.", ".##############.", "...#wwwwwwww#...", "...#wwwwwwww#...",
                                        "...#wwwwwwww#...", "...##########...", "................", "................"};
// The first string gives width, height, number of colours and characters per pixel; one string per
// colour and one per pixel row follow. Here that is 1 + 2 + 16 = 19 strings. The header has to
// agree with the rest, because a reader of this format relies on it to know how many strings to
// take.
const char* const bertin_zoom_in_xpm[] = {
    "16 16 2 1",        ". c None",         "# c #303030",      "................", "....#####.......",
    "...#.....#......", "..#...#...#.....", "..#...#...#.....", "..#.#####.#.....", "..#...#...#.....",
    "..#...#...#.....", "...#.....#......", "....######......", ".........###....", "..........###...",
    "...........###..", "............##..", "................", "................"};
const char* const bertin_zoom_out_xpm[] = {
    "16 16 2 1",        ". c None",         "# c #303030",      "................", "....#####.......",
    "...#.....#......", "..#.......#.....", "..#.......#.....", "..#.#####.#.....", "..#.......#.....",
    "..#.......#.....", "...#.....#......", "....######......", ".........###....", "..........###...",
    "...........###..", "............##..", "................", "................"};
const char* const bertin_page_xpm[] = {"16 16 2 1",        ". c None",         "# c #303030",      "................",
                                       "..##########....", "..#........##...", "..#........#.#..", "..#........####.",
                                       "..#...........#.", "..#...........#.", "..#...........#.", "..#...........#.",
                                       "..#...........#.", "..#...........#.", "..#...........#.", "..#...........#.",
                                       "..#############.", "................", "................"};
// Three colours here, so 1 + 3 + 16 = 20 strings: a transparent ground, blue bars and a red arrow.
const char* const bertin_sort_up_xpm[] = {
    "16 16 3 1",        ". c None",         "b c #1F3FBF",      "r c #D02020",      "................",
    "...........rr...", "..........rrrr..", ".........rrrrrr.", "...........rr...", "......bb...rr...",
    "......bb...rr...", "...bb.bb...rr...", "...bb.bb...rr...", "bb.bb.bb...rr...", "bb.bb.bb...rr...",
    "bb.bb.bb...rr...", "bb.bb.bb........", "................", "................", "................"};
const char* const bertin_sort_down_xpm[] = {
    "16 16 3 1",        ". c None",         "b c #1F3FBF",      "r c #D02020",      "................",
    "...........rr...", "...........rr...", "bb.........rr...", "bb.bb......rr...", "bb.bb.bb...rr...",
    "bb.bb.bb...rr...", "bb.bb.bb...rr...", "bb.bb.bb...rr...", "bb.bb.bb.rrrrrr.", "bb.bb.bb..rrrr..",
    "bb.bb.bb...rr...", "................", "................", "................", "................"};

struct bertin_picture {
    const char* name;
    const char* const* xpm;
};
// The names look like files, but nothing is read from disk: they are only keys for
// get_button_image. A new button picture needs an entry here or it shows up blank.
constexpr bertin_picture bertin_pictures[] = {
    {"print.png", bertin_print_xpm},          {"zoomin.png", bertin_zoom_in_xpm},
    {"zoomout.png", bertin_zoom_out_xpm},     {"zoompage.png", bertin_page_xpm},
    {"bertinsortup.png", bertin_sort_up_xpm}, {"bertinsortdn.png", bertin_sort_down_xpm},
};

// Equal lengths are checked first, so the loop can stop at the end of `a` without running past
// `b`. Neither pointer may be null. The casts matter because tolower is undefined for negative
// char values.
bool bertin_same_name(const char* a, const char* b) {
    if (std::strlen(a) != std::strlen(b)) return false;
    for (; *a; ++a, ++b)
        if (std::tolower(static_cast<unsigned char>(*a)) != std::tolower(static_cast<unsigned char>(*b))) return false;
    return true;
}

void bertin_tell(wxWindow* parent, const char* key) {
    kel_wxwin_message_box(wxString::FromUTF8(kel_message_utf8(key)), "Message", wxOK | wxCENTRE, parent);
}

}  // namespace

// ==================================================================== panel

wxBitmap tq_param_bertin::get_button_image(const char* name) {
    // A null name skips the search and gets the blank picture, as an unknown name does.
    if (name)
        for (const bertin_picture& p : bertin_pictures)
            if (bertin_same_name(p.name, name)) return wxBitmap(p.xpm);
    // A new image is black and InitAlpha makes it opaque, so the alpha bytes, one per pixel, are
    // set to 0 to make it fully transparent.
    wxImage empty(16, 16);
    empty.InitAlpha();
    std::memset(empty.GetAlpha(), 0, 16 * 16);
    return wxBitmap(empty);
}

tq_param_bertin::tq_param_bertin(dg_param* frame, dg_mod_gen* module, dg_diagicon* icon) : dg_panel(frame, module, 0) {
    // Set as a replaceable function so that print_chart can run without a dialog. The page is
    // passed with no base path, so its picture must be named by a full URL, as write_print_image
    // does.
    print_page = [](const wxString& html) {
        wxHtmlEasyPrinting printer("Printing");
        return printer.PrintText(html, wxEmptyString);
    };
    auto* column = new wxBoxSizer(wxVERTICAL);
    auto* row = new wxBoxSizer(wxHORIZONTAL);
    const wxSize square(bertin_button_size, bertin_button_size);
    // The button pointers are not kept: the panel, as parent window, deletes them, and their
    // events are bound by id further down.
    const auto button = [&](int id, const char* picture) {
        row->Add(new wxBitmapButton(this, id, get_button_image(picture), wxDefaultPosition, square), 0,
                 wxALIGN_CENTER_VERTICAL | wxALL, 2);
    };
    button(tq_bertin_id_print, "print.png");
    button(tq_bertin_id_zoom_in, "zoomin.png");
    button(tq_bertin_id_zoom_out, "zoomout.png");
    button(tq_bertin_id_fit, "zoompage.png");
    button(tq_bertin_id_sort_up, "bertinsortup.png");
    button(tq_bertin_id_sort_down, "bertinsortdn.png");
    // The text button and the combo as tall and wide as the toolkit draws
    // them (a size fixed here is measured before the theme's style).
    row->Add(new wxButton(this, tq_bertin_id_clear, kel_wx_catalogue_text("uid_tqbertin_clear_sel")), 0,
             wxALIGN_CENTER_VERTICAL | wxALL, 2);
    // Read-only, so the user can only pick a listed number and never type one.
    count = new wxComboBox(this, tq_bertin_id_count, wxEmptyString, wxDefaultPosition, wxDefaultSize, 0, nullptr,
                           wxCB_READONLY);
    for (int k = 1; k <= 25; ++k) count->Append(wxString::Format("%d", k));
    row->Add(count, 0, wxALIGN_CENTER_VERTICAL | wxALL, 2);
    column->Add(row, 0);
    chart = new kel_bertin(this, tq_bertin_id_chart, wxDefaultPosition, wxSize(200, 200),
                           wxHSCROLL | wxVSCROLL | wxSUNKEN_BORDER);
    // The only item with a proportion above 0, so it takes the height the button row and
    // checkboxes leave over.
    column->Add(chart, 1, wxEXPAND | wxALL, 2);
    truncate = new wxCheckBox(this, tq_bertin_id_truncate, kel_wx_catalogue_text("uid_tqbertin_trunc"));
    same = new wxCheckBox(this, tq_bertin_id_same, kel_wx_catalogue_text("uid_tqbertin_samescale"));
    zero = new wxCheckBox(this, tq_bertin_id_zero, kel_wx_catalogue_text("uid_tqbertin_start_from_zero"));
    for (wxCheckBox* box : {truncate, same, zero}) column->Add(box, 0, wxALL, 2);
    SetSizer(column);
    SetMinSize(wxSize(640, 560));

    Bind(wxEVT_SIZE, &tq_param_bertin::on_size, this);
    Bind(
        wxEVT_BUTTON, [this](wxCommandEvent&) { (void)print_chart(); }, tq_bertin_id_print);
    Bind(
        wxEVT_BUTTON,
        [this](wxCommandEvent&) {
            // The test looks at the zoom before the step: 9.5 goes to 10, and at 10 the button
            // does nothing.
            if (chart->model().zoom() < 10) chart->set_zoom(chart->model().zoom() + 0.5, 0, 0);
        },
        tq_bertin_id_zoom_in);
    Bind(
        wxEVT_BUTTON,
        [this](wxCommandEvent&) {
            // Half steps down as far as 1: 1.5 goes to 1, and a further press at 1 fits the chart
            // to the window instead.
            if (chart->model().zoom() > 1)
                chart->set_zoom(chart->model().zoom() - 0.5, 0, 0);
            else
                fit();
        },
        tq_bertin_id_zoom_out);
    Bind(
        wxEVT_BUTTON, [this](wxCommandEvent&) { fit(); }, tq_bertin_id_fit);
    Bind(
        wxEVT_BUTTON, [this](wxCommandEvent&) { chart->sort_selection(true); }, tq_bertin_id_sort_up);
    Bind(
        wxEVT_BUTTON, [this](wxCommandEvent&) { chart->sort_selection(false); }, tq_bertin_id_sort_down);
    Bind(
        wxEVT_BUTTON, [this](wxCommandEvent&) { chart->clear_selection(); }, tq_bertin_id_clear);
    const auto count_changed = [this](wxCommandEvent&) {
        unsigned long n = 0;
        // Text that is not a decimal number leaves the chart's thresholds untouched.
        if (count->GetValue().ToULong(&n, 10)) chart->set_threshold_count(static_cast<std::uint32_t>(n));
    };
    Bind(wxEVT_COMBOBOX, count_changed, tq_bertin_id_count);
    Bind(
        wxEVT_CHECKBOX, [this](wxCommandEvent&) { chart->set_same_scale(same->GetValue()); }, tq_bertin_id_same);
    Bind(
        wxEVT_CHECKBOX, [this](wxCommandEvent&) { chart->set_start_from_zero(zero->GetValue()); }, tq_bertin_id_zero);
    Bind(
        wxEVT_CHECKBOX, [this](wxCommandEvent&) { chart->set_truncate_titles(truncate->GetValue()); },
        tq_bertin_id_truncate);

    // Comes after all controls are made, because the handler's constructor marks itself invalid
    // when one is missing. `handler` takes ownership; a failed allocation leaves it null and the
    // panel unfilled.
    auto* made = new (std::nothrow) tq_paramh_bertin(this, frame, module, icon);
    handler.reset(made);
    (void)kel_wxwin_translate_labels(this);
    if (made) made->load_parameters();
}

void tq_param_bertin::fit() {
    const wxSize client = GetClientSize();
    // The height is held at 1 or more: a client height of 60 would otherwise give -30.
    chart->set_zoom(1, client.x, std::max(1, client.y - bertin_panel_margin));
}

void tq_param_bertin::on_size(wxSizeEvent& event) {
    const wxSize client = GetClientSize();
    // Keeps the current zoom and passes only the new size. Windows too low to leave the chart any
    // height are ignored, which happens while a window is still being laid out or is shrunk.
    if (chart && client.x > 0 && client.y > bertin_panel_margin)
        chart->set_zoom(chart->model().zoom(), client.x, client.y - bertin_panel_margin);
    // Lets the default handling go on; without it the sizer would not lay out the controls again.
    event.Skip();
}

// Leaves `html` unset on failure, while `image_path` may already name a picture that was never
// written. The page holds only the picture's URL, so the file must still exist when the page is
// printed.
bool tq_param_bertin::write_print_image(std::string& html, std::string& image_path) {
    kel_owned<kel_path> cache(kel_get_internet_cache_folder());
    // Without a cache folder the base is empty, and the next test ends the call before any path is
    // built from it.
    const std::string base = cache ? kel_native_of(cache.get()) : std::string();
    // A new account may have no cache folder yet.
    if (base.empty() || !kel_fs::create_directories(base)) return false;
    // A folder of our own, readable by this user only, for every print.
    std::string pattern = base + "/ostrel-print-XXXXXX";
    // mkdtemp replaces the six X in the buffer itself, so `pattern` has to be writable and holds
    // the real folder name afterwards. The folder is created with access for its owner only.
    if (!mkdtemp(pattern.data())) return false;
    image_path = pattern + "/bertinimage.png";
    const wxBitmap bitmap = chart->draw_image();
    if (!bitmap.IsOk() || !bitmap.SaveFile(wxString::FromUTF8(image_path), wxBITMAP_TYPE_PNG)) return false;
    // Only the size written in the page is reduced; the saved picture keeps all its pixels.
    const tq_bertin_print_size size = tq_bertin_print_scale(bitmap.GetWidth(), bitmap.GetHeight());
    html =
        tq_bertin_print_html(kel_message_utf8("bertin_title"), tq_bertin_file_url(image_path), size.width, size.height);
    return true;
}

bool tq_param_bertin::print_chart() {
    std::string html, image;
    // Evaluated left to right: no dialog opens without a picture, and an empty `print_page` is
    // caught before the call, which would throw. Each of these failures ends in the same message.
    const bool ok = write_print_image(html, image) && print_page && print_page(wxString::FromUTF8(html));
    if (!ok) bertin_tell(this, "err_print");
    return ok;
}

// ==================================================================== handler

tq_paramh_bertin::tq_paramh_bertin(tq_param_bertin* owner, dg_param* owner_frame, dg_mod_gen* edited,
                                   dg_diagicon* owner_icon)
    : dg_panel_handler(owner, owner_frame, edited, owner_icon), owner_(owner) {
    // `owner` must not be null. A panel lacking one of these controls makes the handler invalid,
    // and both load and apply then leave the controls alone.
    if (!owner->chart || !owner->count || !owner->truncate || !owner->same || !owner->zero) valid = false;
}

void tq_paramh_bertin::load_parameters() {
    dg_panel_handler::load_parameters();
    if (!valid || !owner_ || !working_tree) return;
    kel_data_tree* tree = working_tree.get();
    // An absent option reads as false here, unlike in the module's own load, which keeps the
    // earlier value.
    const auto option = [&](const char* key) {
        kel_data_tree* c = kel_dt_typed_child(tree, key, kel_dt_boolean);
        return c && c->get_boolean() != 0;
    };
    const bool truncate = option("truncate_titles");
    const bool same = option("same_scale");
    const bool zero = option("start_from_zero");
    // Setting a checkbox from code sends no click event, so the chart is not touched here; it
    // receives the three options later, together with its data.
    owner_->truncate->SetValue(truncate);
    owner_->same->SetValue(same);
    owner_->zero->SetValue(zero);

    // From here on a return leaves the options shown but the chart as it was. That covers a module
    // of another type, one that has not run and one whose run failed.
    auto* bertin = dynamic_cast<tq_mod_bertin*>(module);
    if (!bertin) return;
    // The results read below are written by the worker, so it has to be idle before they are
    // looked at.
    if (icon)
        if (const dg_diagram_handler* h = icon->module_handler()) h->check_worker_idle();
    if (!bertin->is_done() || bertin->has_failed()) return;
    // Filled apart from `data_`, so a skipped load leaves the chart and its arrays untouched.
    tq_bertin_chart_data fresh;
    switch (tq_bertin_fill_data(*bertin, tree, fresh)) {
        case tq_bertin_fill::skipped:
            return;
        case tq_bertin_fill::error:
            // The chart lets go of the old arrays before they go.
            owner_->chart->clear_data();
            data_ = tq_bertin_chart_data();
            bertin_tell(owner_, "err_bert_filling");
            return;
        case tq_bertin_fill::filled:
            break;
    }
    owner_->chart->clear_data();
    // The move comes before data_.input(), so that what the chart receives refers to the handler's
    // member and not to `fresh`, which ends with this function.
    data_ = std::move(fresh);
    // The combo shows the number of thresholds, which is one less than the number of groups. Seven
    // thresholds select the item "7", at index 6.
    const wxString shown = wxString::Format("%u", static_cast<unsigned>(data_.thresholds.size()));
    const int item = owner_->count->FindString(shown);
    if (item != wxNOT_FOUND)
        owner_->count->SetSelection(item);
    else
        owner_->count->SetValue(shown);
    // When the chart refuses the data, the copy here is emptied too, so a later apply writes the
    // options but leaves the tree's three lists alone.
    if (!owner_->chart->set_data(data_.input(same, zero, truncate))) data_ = tq_bertin_chart_data();
}

void tq_paramh_bertin::apply_parameters() {
    if (valid && working_tree && owner_) {
        // The option writes are chained and stop at the first that fails; the lists are tried
        // regardless. They come from `data_`, whose arrays the chart was given through input(), so
        // the user's reordering is read from there.
        kel_data_tree* tree = working_tree.get();
        (void)(tree->set_child_boolean("same_scale", owner_->same->GetValue() ? 1 : 0) &&
               tree->set_child_boolean("start_from_zero", owner_->zero->GetValue() ? 1 : 0) &&
               tree->set_child_boolean("truncate_titles", owner_->truncate->GetValue() ? 1 : 0));
        (void)tq_bertin_apply_data(tree, data_);
    }
    // Called last, so the base class finds the tree already updated, and called even when nothing
    // could be written.
    dg_panel_handler::apply_parameters();
}
