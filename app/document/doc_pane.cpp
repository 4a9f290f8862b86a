// The document pane's controls, what the diagrams tell it and its
// commands; the document's file operations are in doc_file.cpp.
#include "app/document/doc_pane.h"

#include <wx/aui/auibook.h>
#include <wx/bmpbuttn.h>
#include <wx/dcmemory.h>
#include <wx/html/htmprint.h>
#include <wx/menu.h>
#include <wx/sizer.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <ctime>

#include "app/diagram/diagicon.h"
#include "app/diagram/diagram.h"
#include "app/document/doc_pictures.h"
#include "app/document/document_file.h"
#include "app/frame/app_context.h"
#include "app/frame/main_frame.h"
#include "base/graphics/color.h"
#include "base/io/path.h"
#include "base/storage/prefs.h"
#include "base/text/messages.h"
#include "engine/group/mod_group.h"
#include "engine/module/mod_gen.h"
#include "geometry/screen/html_dialogs.h"
#include "geometry/screen/wx_text.h"
#include "geometry/screen/wxwin.h"
#include "mapfiles/export/page_export.h"
#include "widgets/messages/alert.h"

namespace {

constexpr int border = 2;
constexpr int spacer = 10;
constexpr std::uint16_t error_report_width = 400;
constexpr std::uint16_t error_report_height = 300;
// A hue preference of this value means no tint.

struct button_spec {
    int id;
    wxSize size;
    const char* tooltip;  // null: none
};

const button_spec button_specs[] = {
    {tq_doc_open, {24, 24}, "tqdoc_openordrag"},
    {tq_doc_save, {24, 24}, "tqdoc_save"},
    {tq_doc_copy, {24, 24}, "tqdoc_copymodules"},
    {tq_doc_paste, {24, 24}, "tqdoc_pastemodules"},
    {tq_doc_print, {24, 24}, "tqdoc_print"},
    {tq_doc_recalc, {40, 24}, "tqdoc_recalc"},
    {tq_doc_error, {24, 24}, "tqdoc_error"},
    {tq_doc_multimap, {24, 24}, "tqdoc_multimap"},
    {tq_doc_webmap, {24, 24}, "tqdoc_yourmapexport"},
    {tq_doc_help, {24, 24}, "tqdoc_help"},
    {tq_doc_menu, wxDefaultSize, nullptr},
};

// A private folder for printed pictures, made once per run.
wxString print_folder() {
    // The static local is set on the first call, so later prints in the same run use the same
    // folder.
    static const wxString folder = [] {
        // This has to be a writable array: mkdtemp replaces the X's in place with the name it
        // made. If it fails, /tmp itself is used.
        char name[] = "/tmp/ostrel-print-XXXXXX";
        return wxString::FromUTF8(::mkdtemp(name) ? name : "/tmp");
    }();
    return folder;
}

// The text as HTML: markup characters, quotes and non-ASCII as references.
wxString escaped(const wxString& text) { return wxString::FromUTF8(kel_html_escape(text.utf8_string())); }

}  // namespace

// frame is null when the parent is not a tq_auimain, so the methods test it before use.
tq_doc::tq_doc(wxWindow* parent, wxWindowID id, const wxPoint& position, const wxSize& size, long style)
    : wxPanel(parent, id, position, size, style, "panel"), frame(dynamic_cast<tq_auimain*>(parent)) {
    last_save_ = std::time(nullptr);
    // A first title, until set_controller or set_path gives a numbered or file title; an empty
    // string stands in if the copy fails.
    title_.reset(kel_new_copy(kel_message_text("untitled_doc")));
    if (!title_) title_ = kel_make<kel_string>();
    // on_print calls this function object if it is set, so another way of printing can be assigned
    // in its place.
    print_page = [](const wxString& html) {
        wxHtmlEasyPrinting printer("Printing");
        (void)printer.PrintText(html, wxEmptyString);
    };
    build_controls();
    // The pop-up menu's items reach the pane as menu commands.
    Bind(wxEVT_MENU, &tq_doc::on_button, this);
    (void)kel_wxwin_translate_labels(this);
    // No run has reported a problem yet; from now on on_problems switches the button.
    if (wxWindow* b = FindWindow(tq_doc_error)) b->Disable();
}

tq_doc::~tq_doc() {
    // A pane that closes in the ordinary way takes its document's backup with it, so one left on
    // disk points to a run that did not end that way.
    if (path_) {
        kel_owned<kel_path> backup(tq_backup_path(path_.get()));
        if (backup && backup->is_file()) (void)backup->remove();
    }
    // The diagrams stop telling this pane before it goes.
    if (tq_diagram_handler* h = handler()) h->set_listener(nullptr);
    // The wx base class destroys the child windows after this body, so both diagrams can still be
    // reached here.
    if (tq_diagram_handler* h = palette_handler()) h->set_listener(nullptr);
}

// Three bands from top to bottom: the buttons, the palette beside the alert, and the diagram. The
// diagram alone has proportion 1 in the column and so takes all the spare height.
void tq_doc::build_controls() {
    auto* column = new wxBoxSizer(wxVERTICAL);
    auto* buttons = new wxBoxSizer(wxHORIZONTAL);
    auto add_button = [&](const button_spec& spec) {
        auto* b = new wxBitmapButton(this, spec.id, tq_doc_button_picture(spec.id), wxDefaultPosition, spec.size,
                                     wxBU_EXACTFIT | wxBORDER_NONE, wxDefaultValidator, "button");
        if (spec.tooltip) b->SetToolTip(kel_wx_catalogue_text(spec.tooltip));
        // One handler serves all the buttons and tells them apart by id, as it does for the menu
        // items.
        b->Bind(wxEVT_BUTTON, &tq_doc::on_button, this);
        buttons->Add(b, 0, wxALL | wxALIGN_CENTER_VERTICAL, border);
        return b;
    };
    auto spec_of = [](int id) {
        // The result of the search is dereferenced directly, so an id asked for below must have
        // its entry in button_specs.
        return *std::find_if(std::begin(button_specs), std::end(button_specs),
                             [id](const button_spec& s) { return s.id == id; });
    };
    for (int id : {tq_doc_open, tq_doc_save}) add_button(spec_of(id));
    buttons->Add(spacer, spacer);
    for (int id : {tq_doc_copy, tq_doc_paste}) add_button(spec_of(id));
    buttons->Add(spacer, spacer);
    for (int id : {tq_doc_print, tq_doc_recalc, tq_doc_error}) add_button(spec_of(id));
    buttons->Add(spacer, spacer);
    for (int id : {tq_doc_multimap, tq_doc_webmap}) add_button(spec_of(id));
    // Proportion 1 lets this spacer take the free width, which pushes the help and menu buttons to
    // the right edge.
    buttons->Add(spacer, spacer, 1, wxALL, spacer);
    add_button(spec_of(tq_doc_help));
    menu_button = add_button(spec_of(tq_doc_menu));
    column->Add(buttons, 0, wxEXPAND, 0);

    auto* second = new wxBoxSizer(wxHORIZONTAL);
    palette = new tq_diagram(this, tq_doc_palette, GetParent());
    // Equal minimum and maximum sizes fix the palette, and the alert beside it gets the remaining
    // width.
    palette->SetMinSize(wxSize(palette_width, palette_height));
    palette->SetMaxSize(wxSize(palette_width, palette_height));
    second->Add(palette, 0, wxEXPAND | wxALL, border);
    alert = new kel_alert(this, tq_doc_alert);
    const kel_color red(150, 0, 0);
    alert->set_colours(&red, nullptr);
    second->Add(alert, 1, wxEXPAND | wxALL, border);
    column->Add(second, 0, wxEXPAND | wxALL, border);

    diagram = new tq_diagram(this, tq_doc_diagram, GetParent());
    column->Add(diagram, 1, wxEXPAND | wxALL, border);
    SetSizer(column);

    if (tq_diagram_handler* h = handler()) {
        // load_modules passes this builder on to the document loader, so it has to be set before a
        // document is opened.
        h->set_module_builder(tq_app().builder);
        // From here on the diagram reports to the on_ methods below. They find their buttons by
        // id, which works because the button row is already built.
        h->set_listener(this);
        h->rename_enabled = true;
        h->movable_tint = tq_hue_tint("tq_diagdiaghue");
    }
    fill_palette();
}

void tq_doc::fill_palette() {
    tq_diagram_handler* h = palette_handler();
    if (!h) return;
    h->set_up_library_row(this, false, false);
    // Only the first entry spells out std::pair: the type of the whole list is deduced from it,
    // and the bare braces after it follow.
    for (const auto& [family, type] : {std::pair{dg_family::map, dg_module_type::none},
                                       {dg_family::partner_data, dg_module_type::none},
                                       {dg_family::data, dg_module_type::none},
                                       {dg_family::page, dg_module_type::none}}) {
        if (dg_diagicon* icon = h->add_module_icon()) (void)icon->create_module(family, type);
    }
    h->arrange_icons();
    // Filling the palette is no edit by the user, so it is marked as saved afterwards.
    h->mark_saved();
}

// Null when the diagram does not exist or has no such handler; callers test for it.
tq_diagram_handler* tq_doc::handler() const { return diagram ? diagram->app_handler() : nullptr; }
tq_diagram_handler* tq_doc::palette_handler() const { return palette ? palette->app_handler() : nullptr; }

// ==================================================================== delegate

void tq_doc::on_modified(bool on) {
    // The button follows the modified mark, so a saved document offers nothing to save. FindWindow
    // gives null for an id it does not find.
    if (wxWindow* b = FindWindow(tq_doc_save)) b->Enable(on);
}

void tq_doc::on_needs_recompute(bool on) {
    if (wxWindow* b = FindWindow(tq_doc_recalc)) b->Enable(on);
}

void tq_doc::on_problems(bool any) {
    if (wxWindow* b = FindWindow(tq_doc_error)) b->Enable(any);
}

void tq_doc::show_status(const kel_string* text) {
    if (alert) alert->show_message(text);
}

// ==================================================================== commands

void tq_doc::on_button(wxCommandEvent& event) {
    // Menu items carry the same ids as the buttons, so one case covers both ways of giving a
    // command.
    switch (event.GetId()) {
        case tq_doc_open:
            on_open();
            break;
        case tq_doc_save:
            save();
            break;
        case tq_doc_copy:
            on_copy_modules();
            break;
        case tq_doc_paste:
            on_paste_modules();
            break;
        case tq_doc_print:
            on_print();
            break;
        case tq_doc_recalc:
            on_recalc();
            break;
        case tq_doc_error:
            on_error_log();
            break;
        case tq_doc_help:
            on_help();
            break;
        case tq_doc_menu:
            on_menu_button();
            break;
        case tq_doc_multimap:
            run_multimap();
            break;
        case tq_doc_webmap:
            export_webmap();
            break;
        default:
            // Menu events with other ids arrive here too; Skip lets them travel on to the next
            // handler.
            event.Skip();
            break;
    }
}

void tq_doc::on_copy_modules() {
    if (tq_diagram_handler* h = handler()) h->copy_selection();
}

void tq_doc::on_paste_modules() {
    if (tq_diagram_handler* h = handler()) h->paste();
}

void tq_doc::on_recalc() {
    if (tq_diagram_handler* h = handler()) h->recompute_needed();
}

void tq_doc::on_error_log() {
    tq_diagram_handler* h = handler();
    // The report reads the modules, so nothing is shown while a worker is busy with them.
    if (!h || !h->group() || !h->worker_idle()) return;
    kel_owned<kel_string> report(h->group()->error_report_html());
    (void)kel_wxwin_show_html_dialog(this, report.get(), error_report_width, error_report_height, 1);
}

void tq_doc::on_help() {
    kel_string topic("main_dochelp", kel_charset_win);
    kel_wxwin_open_help(&topic, tq_app().help_topics);
}

// The menu belongs to the caller. Its items reuse the button ids, which is how on_button
// understands them.
wxMenu* tq_doc::make_menu() const {
    auto* menu = new wxMenu;
    auto item = [menu](int id, const char* key) { menu->Append(id, kel_wx_catalogue_text(key)); };
    item(tq_doc_open, "tqdoc_open");
    item(tq_doc_save, "tqdoc_save");
    item(tq_doc_print, "tqdoc_print");
    menu->AppendSeparator();
    item(tq_doc_copy, "tqdoc_copymodules");
    item(tq_doc_paste, "tqdoc_pastemodules");
    menu->AppendSeparator();
    item(tq_doc_recalc, "tqdoc_recalc");
    item(tq_doc_error, "tqdoc_error");
    menu->AppendSeparator();
    item(tq_doc_multimap, "tqdoc_multimap");
    item(tq_doc_webmap, "tqdoc_yourmapexport");
    return menu;
}

void tq_doc::on_menu_button() {
    // PopupMenu does not take the menu over and returns once it is closed, so it can be freed at
    // the end of this method.
    std::unique_ptr<wxMenu> menu(make_menu());
    const wxRect at = menu_button ? menu_button->GetRect() : wxRect();
    // The menu opens at the button's lower right corner. GetRect is relative to the parent, which
    // is this pane, and PopupMenu expects the same coordinates.
    PopupMenu(menu.get(), at.x + at.width, at.y + at.height);
}

bool tq_doc::find_map_pane(std::uint32_t n, wxWindow** pane, dg_mod_gen** module) {
    // Either output may be null if the caller does not want it. Both are cleared first, so nothing
    // stale remains when no pane is found.
    if (pane) *pane = nullptr;
    if (module) *module = nullptr;
    tq_diagram_handler* h = handler();
    if (!h) return false;
    if (n == 0) {
        wxWindow* current = nullptr;
        if (frame && frame->view_book && frame->view_book->GetSelection() != wxNOT_FOUND)
            current = frame->view_book->GetPage(static_cast<size_t>(frame->view_book->GetSelection()));
        for (kel_list_node* node = h->icons.first_node(); node && current; node = h->icons.next_node(node)) {
            auto* icon = dynamic_cast<tq_diagicon*>(kel_icon_of(node));
            if (icon && icon->kind_of(current) == tq_result_pane_kind::map) {
                if (pane) *pane = current;
                if (module) *module = icon->module();
                break;
            }
        }
        return false;
    }
    dg_mod_group* group = h->group();
    if (!group) return false;
    std::uint32_t seen = 0;
    for (dg_mod_gen* m : group->modules()) {
        // Pages are counted from 1 in group order, and the short circuit keeps other modules out
        // of the count. With map, page, data, page and n = 2, the first page makes seen 1 and is
        // passed over, the second makes it 2 and is taken.
        if (m->family() != dg_family::page || ++seen != n) continue;
        if (module) *module = m;
        // The module alone decides the result: for a page without a tq_diagicon, *pane stays null
        // and the method still returns true.
        auto* icon = dynamic_cast<tq_diagicon*>(h->find_icon_of_module(m));
        if (pane && icon) *pane = icon->result_pane(tq_result_pane_kind::map);
        return true;
    }
    return false;
}

// ==================================================================== printing

tq_diagram_picture tq_doc::make_diagram_picture(const wxString& folder) {
    // made is set at the very end, so an early return, be it for an empty diagram or a file that
    // cannot be written, yields a page without an image.
    tq_diagram_picture picture;
    tq_diagram_handler* h = handler();
    if (!h || h->icons.count() == 0) return picture;
    const kel_bounds box = h->get_icons_bounds();
    // The diagram is drawn from the origin to the far corner of the bounds, and the empty margin
    // is cut off afterwards. Bounds from 30, 30 to 130, 230 give a bitmap of 130 by 230 and a cut
    // of 100 by 200.
    const int width = static_cast<int>(std::trunc(box.max.x));
    const int height = static_cast<int>(std::trunc(box.max.y));
    if (width <= 0 || height <= 0) return picture;
    wxBitmap whole(width, height);
    {
        // The inner block ends the life of the DC, which releases the bitmap; wx wants that done
        // before the bitmap is read below.
        wxMemoryDC dc(whole);
        dc.SetBackground(*wxWHITE_BRUSH);
        dc.Clear();
        h->draw_diagram(dc);
    }
    // Icons left of or above the origin give a negative minimum, which is raised to 0, as a bitmap
    // has no such pixels.
    int x = std::max(0, static_cast<int>(std::trunc(box.min.x)));
    int y = std::max(0, static_cast<int>(std::trunc(box.min.y)));
    int cut_width = static_cast<int>(std::trunc(box.max.x - box.min.x));
    int cut_height = static_cast<int>(std::trunc(box.max.y - box.min.y));
    // Keeps the cut inside the bitmap. With x from -20 to 100 the bitmap is 100 wide and the cut
    // would be 120, so it becomes 100.
    cut_width = std::min(cut_width, width - x);
    cut_height = std::min(cut_height, height - y);
    if (cut_width <= 0 || cut_height <= 0) return picture;
    const wxBitmap cut = whole.GetSubBitmap(wxRect(x, y, cut_width, cut_height));
    // The name is fixed, so a later print in the same run writes over the former picture.
    picture.file = folder + "/diagimage.png";
    if (!cut.SaveFile(picture.file, wxBITMAP_TYPE_PNG)) return picture;
    const int longer = std::max(cut_width, cut_height);
    // Large pictures shrink and small ones keep their size. With a longer side of twice
    // printed_side the scale is 0.5, and both sides are halved. The file keeps all its pixels; the
    // smaller size is given in the page.
    const double scale = longer > printed_side ? static_cast<double>(printed_side) / longer : 1.0;
    picture.shown_width = static_cast<int>(cut_width * scale);
    picture.shown_height = static_cast<int>(cut_height * scale);
    picture.made = true;
    return picture;
}

wxString tq_doc::diagram_page_html(const tq_diagram_picture& picture) {
    wxString heading;
    if (path_)
        heading = wxString::FromUTF8(path_->get_native_text());
    else if (frame)
        heading = frame->GetTitle();
    // A path or title may contain characters such as "&" or "<", which must be escaped to appear
    // as text.
    wxString html = "<html><body><p>" + escaped(heading) + "</p>";
    // Without a picture the page still carries its heading.
    if (picture.made)
        html += wxString::Format("<p><img src='%s' width='%d' height='%d'></p>", escaped(picture.file),
                                 picture.shown_width, picture.shown_height);
    return html + "</body></html>";
}

void tq_doc::on_print() {
    // The picture comes first, because the page names its file and its shown size.
    const tq_diagram_picture picture = make_diagram_picture(print_folder());
    if (print_page) print_page(diagram_page_html(picture));
}
