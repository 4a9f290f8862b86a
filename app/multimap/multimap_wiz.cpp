/*
 * Shows the batch's choices as a wizard of five pages: type, module, files, export formats and
 * output folder. The pages share the wizard's one settings object; they fill their controls from
 * it when shown and write back on control events or when left. Page links are worked out from the
 * chosen type and the module counts, so the module page appears only when there is a choice to
 * make. A page stops a forward move by showing a message and vetoing the event. The modules must
 * be set and counted before run, because the type page tests those counts.
 */
#include "app/multimap/multimap_wiz.h"

#include <wx/bmpbuttn.h>
#include <wx/checkbox.h>
#include <wx/dirdlg.h>
#include <wx/filedlg.h>
#include <wx/html/htmlwin.h>
#include <wx/listbox.h>
#include <wx/msgdlg.h>
#include <wx/radiobox.h>
#include <wx/settings.h>
#include <wx/sizer.h>
#include <wx/stattext.h>
#include <wx/textctrl.h>

#include <algorithm>

#include "base/io/files.h"
#include "base/io/path.h"
#include "base/text/charset_tables.h"
#include "catalogue/local.h"
#include "engine/module/mod_gen.h"
#include "engine/module/module_codes.h"
#include "geometry/screen/message_box.h"
#include "geometry/screen/wx_text.h"
#include "geometry/screen/wxwin.h"
#include "mapfiles/export/page_export.h"
#include "widgets/layers/layer_pictures.h"

namespace {

wxString from_utf8(const std::string& text) { return wxString::FromUTF8(text.c_str()); }

// The help file of a page: <program folder>/<language>/wiz/<file>.
std::string help_path(const char* file) {
    // A missing language code falls back to "en"; without a program folder the path simply starts
    // at "/".
    kel_owned<kel_path> folder(kel_get_program_folder());
    std::string path = folder ? folder->get_native_text() : std::string();
    const char* language = kel_local::get_language_code();
    return path + "/" + (language ? language : "en") + "/wiz/" + file;
}

// A button with the layer windows' picture of that name, or the text when
// the picture is not drawn here; at least 25 wide, and as wide as the
// toolkit's frame around the picture needs to show it whole.
wxWindow* small_button(wxWindow* parent, int id, const char* picture, const char* label) {
    const wxBitmap bitmap = kel_layer_picture(wxString("../../../../develres/Lib_img/TOOLBAR/") + picture + ".png");
    wxWindow* button = bitmap.IsOk() ? static_cast<wxWindow*>(new wxBitmapButton(parent, id, bitmap))
                                     : new wxButton(parent, id, label, wxDefaultPosition, wxDefaultSize, wxBU_EXACTFIT);
    // A best width of 18 gives 25, one of 34 stays 34; the -1 leaves the height to the toolkit.
    button->SetMinSize(wxSize(std::max(25, button->GetBestSize().x), -1));
    return button;
}

// The message of a missing help page as HTML, the path broken into lines
// no wider than `width` pixels (a path has no spaces for the page to break
// it at): each line ends before a "/".
std::string missing_help_html(const std::string& path, const wxWindow& measure, int width) {
    const std::string message = kel_wx_catalogue_text("wxwinutil_helpnopath").utf8_string();
    // The message is split at "%s" and the path goes between the halves. Without a "%s" the first
    // substr takes the whole message and the path follows it.
    const std::size_t slot = message.find("%s");
    std::string html = kel_html_escape(message.substr(0, slot));
    std::string line;
    for (std::size_t start = 0; start < path.size();) {
        // The search starts one past `start`, so the "/" that opens a piece is not found again and
        // each round moves on: "/usr/share/x" gives "/usr", "/share", "/x". The min turns "not
        // found" into the end of the path.
        const std::size_t end = std::min(path.find('/', start + 1), path.size());
        const std::string part = path.substr(start, end - start);
        // An empty line takes its piece whatever its width, so a single piece wider than the limit
        // stands alone instead of causing an empty line.
        if (!line.empty() && measure.GetTextExtent(wxString::FromUTF8(line + part)).x > width) {
            // Text is escaped line by line, before the break is added, so that "<br>" remains
            // markup.
            html += kel_html_escape(line) + "<br>";
            line.clear();
        }
        line += part;
        start = end;
    }
    html += kel_html_escape(line);
    if (slot != std::string::npos) html += kel_html_escape(message.substr(slot + 2));
    return "<html><body><p>" + html + "</p></body></html>";
}

}  // namespace

// ==================================================================== pages

tq_multimap_page::tq_multimap_page(tq_multimap_wiz* wizard, int help_id, const char* help_file)
    : wxWizardPage(wizard), wizard_(wizard) {
    constexpr int help_side = 400;
    help = new wxHtmlWindow(this, help_id, wxDefaultPosition, wxSize(help_side, help_side));
    const std::string path = help_path(help_file);
    if (wxFileExists(from_utf8(path))) {
        help->LoadPage(from_utf8(path));
    } else {
        // Within the page's margins and a vertical scroll bar.
        const int width = help_side - 2 * help->GetCharWidth() - wxSystemSettings::GetMetric(wxSYS_VSCROLL_X) - 20;
        help->SetPage(from_utf8(missing_help_html(path, *help, width)));
    }
}

// The page constructors call this once their controls exist, since the translation and the fitted
// size are worked out here from what the page then holds. The help stays at its own size while the
// controls take the remaining width.
void tq_multimap_page::place(wxSizer* controls) {
    auto* row = new wxBoxSizer(wxHORIZONTAL);
    row->Add(help, 0, wxALL, 5);
    row->Add(controls, 1, wxEXPAND | wxALL, 5);
    // The texts first: the page's minimum is measured on them, not on
    // their keys.
    kel_wxwin_translate_labels(this);
    SetSizerAndFit(row);
}

// ---- type

tq_multimap_type::tq_multimap_type(tq_multimap_wiz* wizard)
    : tq_multimap_page(wizard, tq_mm_type_help, "tqmultimap_type.htm") {
    const wxString items[] = {"uid_tqmultimaptype_map", "uid_tqmultimaptype_data"};
    radio = new wxRadioBox(this, tq_mm_type_radio, "uid_tqmultimaptype_radio", wxDefaultPosition, wxDefaultSize, 2,
                           items, 1, wxRA_SPECIFY_COLS);
    auto* controls = new wxBoxSizer(wxVERTICAL);
    controls->Add(radio, 0, wxEXPAND);
    place(controls);
    // The items are created with catalogue keys as their text, and this separate call replaces
    // them.
    kel_wxwin_translate_radiobox_items(radio);
    // The type is stored at the click because GetNext reads it from the settings, not from the
    // radio box. Item 0 is the map and item 1 the data, the same order as in TransferDataToWindow.
    radio->Bind(wxEVT_RADIOBOX, [this](wxCommandEvent& e) {
        wizard_->settings.type_code = e.GetInt() == 1 ? tq_multimap_data_type : tq_multimap_map_type;
    });
    Bind(wxEVT_WIZARD_PAGE_CHANGING, &tq_multimap_type::on_changing, this);
}

wxWizardPage* tq_multimap_type::GetNext() const {
    return wizard_->needs_module_page() ? static_cast<wxWizardPage*>(wizard_->module_page) : wizard_->files_page;
}

bool tq_multimap_type::TransferDataToWindow() {
    radio->SetSelection(wizard_->settings.type_code == tq_multimap_data_type ? 1 : 0);
    return true;
}

void tq_multimap_type::on_changing(wxWizardEvent& event) {
    // A false direction means going back, which needs no check.
    if (!event.GetDirection()) return;
    const std::uint16_t type = wizard_->settings.type_code;
    const std::vector<std::string> labels = wizard_->labels_of(type);
    // With exactly one module of the family the module page is skipped, so its name has to be
    // taken here. With several, the module page sets it; with none, the move is vetoed below.
    if (labels.size() == 1) wizard_->settings.module_name = labels.front();
    if (type == tq_multimap_map_type && wizard_->map_count == 0) {
        wizard_->tell("uid_tqmultimaptype_nomap_fail");
        event.Veto();
    } else if (type == tq_multimap_data_type && wizard_->data_count == 0) {
        wizard_->tell("uid_tqmultimaptype_nodat_fail");
        event.Veto();
    }
}

// ---- module

tq_multimap_module::tq_multimap_module(tq_multimap_wiz* wizard)
    : tq_multimap_page(wizard, tq_mm_module_help, "tqmultimap_module.htm") {
    auto* controls = new wxBoxSizer(wxVERTICAL);
    controls->Add(new wxStaticText(this, tq_mm_module_label, "uid_tqmultimapmodule_lablist"), 0, wxBOTTOM, 5);
    list = new wxListBox(this, tq_mm_module_list, wxDefaultPosition, wxSize(250, 200), 0, nullptr, wxLB_SINGLE);
    controls->Add(list, 0);
    place(controls);
    list->Bind(wxEVT_LISTBOX, [this](wxCommandEvent&) { take_selection(); });
    // The selection is taken on leaving as well, because the line preselected by
    // TransferDataToWindow sends no list event and would otherwise not reach the settings.
    Bind(wxEVT_WIZARD_PAGE_CHANGING, [this](wxWizardEvent&) { take_selection(); });
}

wxWizardPage* tq_multimap_module::GetPrev() const { return wizard_->type_page; }
wxWizardPage* tq_multimap_module::GetNext() const { return wizard_->files_page; }

bool tq_multimap_module::TransferDataToWindow() {
    list->Clear();
    const std::vector<std::string> labels = wizard_->labels_of(wizard_->settings.type_code);
    for (const std::string& label : labels) list->Append(from_utf8(label));
    const auto at = std::find(labels.begin(), labels.end(), wizard_->settings.module_name);
    if (!labels.empty()) list->SetSelection(at == labels.end() ? 0 : static_cast<int>(at - labels.begin()));
    return true;
}

void tq_multimap_module::take_selection() {
    const int line = list->GetSelection();
    // With no line selected, as in an empty list, the stored name stays.
    if (line != wxNOT_FOUND) wizard_->settings.module_name = list->GetString(line).utf8_string();
}

// ---- files

tq_multimap_files::tq_multimap_files(tq_multimap_wiz* wizard)
    : tq_multimap_page(wizard, tq_mm_files_help, "tqmultimap_files.htm") {
    auto* controls = new wxBoxSizer(wxVERTICAL);
    list = new wxListBox(this, tq_mm_files_list, wxDefaultPosition, wxSize(-1, 200), 0, nullptr, wxLB_EXTENDED);
    controls->Add(list, 0, wxEXPAND);
    auto* buttons = new wxBoxSizer(wxHORIZONTAL);
    buttons->Add(small_button(this, tq_mm_files_add, "layeradd", "+"));
    buttons->Add(small_button(this, tq_mm_files_remove, "layerminus", "-"));
    buttons->Add(small_button(this, tq_mm_files_remove_all, "layerdel", "x"));
    controls->Add(buttons, 0, wxTOP | wxBOTTOM, 5);
    titles = new wxCheckBox(this, tq_mm_files_titles, "uid_tqmultimapfiles_dynamictitles_map");
    controls->Add(titles, 0);
    place(controls);
    // Button events travel up to the parent window, so the page catches them by id and needs no
    // pointers to the buttons.
    Bind(
        wxEVT_BUTTON, [this](wxCommandEvent&) { on_add(); }, tq_mm_files_add);
    Bind(
        wxEVT_BUTTON, [this](wxCommandEvent&) { on_remove(); }, tq_mm_files_remove);
    Bind(
        wxEVT_BUTTON, [this](wxCommandEvent&) { on_remove_all(); }, tq_mm_files_remove_all);
    titles->Bind(wxEVT_CHECKBOX, [this](wxCommandEvent& e) { wizard_->settings.dynamic_titles = e.IsChecked(); });
    Bind(wxEVT_WIZARD_PAGE_CHANGING, &tq_multimap_files::on_changing, this);
}

// Asks the same question as the type page's GetNext, so going back retraces the way the user came.
wxWizardPage* tq_multimap_files::GetPrev() const {
    return wizard_->needs_module_page() ? static_cast<wxWizardPage*>(wizard_->module_page) : wizard_->type_page;
}
wxWizardPage* tq_multimap_files::GetNext() const { return wizard_->export_page; }

// The type may have changed since the page was last shown, so the check box's text is chosen anew
// each time, and Layout makes room for its new length.
bool tq_multimap_files::TransferDataToWindow() {
    rebuild_list();
    const bool map = wizard_->settings.type_code == tq_multimap_map_type;
    titles->SetLabel(
        kel_wx_catalogue_text(map ? "uid_tqmultimapfiles_dynamictitles_map" : "uid_tqmultimapfiles_dynamictitles_dat"));
    titles->SetValue(wizard_->settings.dynamic_titles);
    Layout();
    return true;
}

// `shown` must match the list box line for line, because on_remove uses it to turn a selected line
// into a file's key. Any change to the settings' files therefore needs this call or an equal
// update of both.
void tq_multimap_files::rebuild_list() {
    shown = wizard_->settings.sorted_names();
    list->Clear();
    for (const tq_multimap_filename_sort& line : shown) list->Append(from_utf8(line.name));
}

// The filter is a chain of "name|pattern" pairs. All files come first and the types suited to the
// chosen module follow, so the second pair, which the wizard's file dialog preselects, is vxf for
// maps and txt for data.
void tq_multimap_files::on_add() {
    const auto pair = [](const char* name, const char* pattern) {
        return "|" + kel_wx_catalogue_text(name) + "|" + kel_wx_catalogue_text(pattern);
    };
    wxString filter = kel_wx_catalogue_text("filtool_ext_all_name") + "|" + kel_wx_catalogue_text("filtool_ext_all");
    if (wizard_->settings.type_code == tq_multimap_map_type)
        filter += pair("filtool_ext_vxf_name", "filtool_ext_vxf") + pair("filtool_ext_num_name", "filtool_ext_num");
    else
        filter += pair("filtool_ext_txt_name", "filtool_ext_txt") + pair("filtool_ext_dbf_name", "filtool_ext_dbf") +
                  pair("filtool_ext_xls_name", "filtool_ext_xls");
    if (!wizard_->choose_files) return;
    for (const std::string& file : wizard_->choose_files(filter)) {
        kel_owned<kel_path> path = kel_make<kel_path>();
        // A path that is already listed is refused by add_file and skipped without a message.
        if (path && path->set_native_text(file.c_str())) (void)wizard_->settings.add_file(path.get());
    }
    rebuild_list();
    // Only a warning, the files stay listed. It matters because the batch names its output after
    // the file's stem in one folder, so files of the same name from different folders would share
    // output names.
    if (wizard_->settings.has_same_names()) wizard_->tell("uid_tqmultimapfiles_doublet_warning");
}

void tq_multimap_files::on_remove() {
    wxArrayInt lines;
    if (list->GetSelections(lines) == 0) {
        wizard_->tell("uid_tqmultimapfiles_noselection");
        return;
    }
    if (wizard_->tell("uid_tqmultimapfiles_remove_confirm", wxYES_NO) != wxID_YES) return;
    // Files are removed by key while `shown` stays unchanged, so the remaining line numbers hold
    // until rebuild_list runs after the loop.
    for (const int line : lines)
        if (line >= 0 && static_cast<std::size_t>(line) < shown.size())
            (void)wizard_->settings.remove_file(shown[std::size_t(line)].key);
    rebuild_list();
}

// List box, settings and `shown` are emptied together, which keeps them in step without a rebuild.
void tq_multimap_files::on_remove_all() {
    if (wizard_->tell("uid_tqmultimapfiles_removeall_confirm", wxYES_NO) != wxID_YES) return;
    list->Clear();
    wizard_->settings.remove_all_files();
    shown.clear();
}

void tq_multimap_files::on_changing(wxWizardEvent& event) {
    // An empty list blocks only the way forward; the user can still go back to change the type.
    if (event.GetDirection() && wizard_->settings.files.empty()) {
        wizard_->tell("uid_tqmultimapfiles_nofile_fail");
        event.Veto();
        return;
    }
    wizard_->settings.dynamic_titles = titles->GetValue();
}

// ---- export

tq_multimap_export::tq_multimap_export(tq_multimap_wiz* wizard)
    : tq_multimap_page(wizard, tq_mm_export_help, "tqmultimap_export.htm") {
    // The keys must follow the order of tq_multimap_format, since one index serves the keys, the
    // check boxes and the settings' flags.
    static const char* const keys[tq_multimap_format_count] = {
        "uid_tqmultimapexport_exppng", "uid_tqmultimapexport_expjpg", "uid_tqmultimapexport_expgif",
        "uid_tqmultimapexport_exppdf", "uid_tqmultimapexport_expswf", "uid_tqmultimapexport_expps",
        "uid_tqmultimapexport_expemf", "uid_tqmultimapexport_exphtml"};
    auto* controls = new wxBoxSizer(wxVERTICAL);
    controls->Add(new wxStaticText(this, tq_mm_export_label, "uid_tqmultimapexport_labformat"), 0, wxBOTTOM, 5);
    for (std::size_t i = 0; i < tq_multimap_format_count; ++i) {
        // Adding `i` to the first id relies on the check box ids being consecutive and in format
        // order.
        formats[i] = new wxCheckBox(this, tq_mm_export_png + int(i), keys[i]);
        controls->Add(formats[i], 0, wxBOTTOM, 2);
        // `i` is captured by value, because the handler runs long after the loop has ended.
        formats[i]->Bind(wxEVT_CHECKBOX,
                         [this, i](wxCommandEvent& e) { wizard_->settings.formats[i] = e.IsChecked(); });
    }
    controls->Add(new wxStaticText(this, tq_mm_export_dimension, "uid_tqmultimapexport_labdimension"), 0,
                  wxTOP | wxBOTTOM, 5);
    auto* sizes = new wxFlexGridSizer(2, 5, 5);
    sizes->Add(new wxStaticText(this, tq_mm_export_width_label, "uid_tqmultimapexport_labmapwidth"));
    width = new wxTextCtrl(this, tq_mm_export_width, "500");
    sizes->Add(width);
    sizes->Add(new wxStaticText(this, tq_mm_export_height_label, "uid_tqmultimapexport_labmapheight"));
    height = new wxTextCtrl(this, tq_mm_export_height, "500");
    sizes->Add(height);
    controls->Add(sizes);
    place(controls);
    Bind(wxEVT_WIZARD_PAGE_CHANGING, &tq_multimap_export::on_changing, this);
}

wxWizardPage* tq_multimap_export::GetPrev() const { return wizard_->files_page; }
wxWizardPage* tq_multimap_export::GetNext() const { return wizard_->outpath_page; }

bool tq_multimap_export::TransferDataToWindow() {
    for (std::size_t i = 0; i < tq_multimap_format_count; ++i) formats[i]->SetValue(wizard_->settings.formats[i]);
    // ChangeValue sets the text without sending a text event, unlike SetValue.
    width->ChangeValue(wxString::Format("%u", wizard_->settings.width));
    height->ChangeValue(wxString::Format("%u", wizard_->settings.height));
    return true;
}

void tq_multimap_export::on_changing(wxWizardEvent& event) {
    tq_multimap_settings& s = wizard_->settings;
    // Both start from the stored sizes, and the check writes them only for an accepted text. Going
    // back with "700" and "abc" therefore stores the width 700 and keeps the old height.
    std::uint32_t w = s.width;
    std::uint32_t h = s.height;
    const tq_side_check width_check = tq_multimap_check_side(width->GetValue().utf8_string(), w);
    const tq_side_check height_check = tq_multimap_check_side(height->GetValue().utf8_string(), h);
    if (!event.GetDirection()) {
        s.width = w;
        s.height = h;
        return;
    }
    // The first failure wins, in the order formats, width, height, so one message is shown at a
    // time.
    const char* refusal = !s.any_format()                           ? "uid_tqmultimapexport_noexport_fail"
                          : width_check != tq_side_check::accepted  ? "uid_tqmultimapexport_mapwidth_fail"
                          : height_check != tq_side_check::accepted ? "uid_tqmultimapexport_mapheight_fail"
                                                                    : nullptr;
    if (refusal) {
        wizard_->tell(refusal);
        event.Veto();
        return;
    }
    // Reached only when both sides were accepted, so a refused forward move changes neither. A
    // typed "5" arrives here as 10.
    s.width = w;
    s.height = h;
}

// ---- output folder

tq_multimap_outpath::tq_multimap_outpath(tq_multimap_wiz* wizard)
    : tq_multimap_page(wizard, tq_mm_outpath_help, "tqmultimap_outpath.htm") {
    auto* controls = new wxBoxSizer(wxVERTICAL);
    controls->Add(new wxButton(this, tq_mm_outpath_select, "uid_tqmultimapoutpath_select"), 0, wxBOTTOM, 5);
    folder = new wxTextCtrl(this, tq_mm_outpath_text, wxEmptyString, wxDefaultPosition, wxSize(-1, 130),
                            wxTE_MULTILINE | wxTE_READONLY);
    controls->Add(folder, 0, wxEXPAND);
    place(controls);
    Bind(
        wxEVT_BUTTON, [this](wxCommandEvent&) { on_select(); }, tq_mm_outpath_select);
    Bind(wxEVT_WIZARD_PAGE_CHANGING, &tq_multimap_outpath::on_changing, this);
}

wxWizardPage* tq_multimap_outpath::GetPrev() const { return wizard_->export_page; }

bool tq_multimap_outpath::TransferDataToWindow() {
    const kel_owned<kel_path>& out = wizard_->settings.output_folder;
    folder->ChangeValue(out ? from_utf8(out->get_native_text()) : wxString());
    return true;
}

void tq_multimap_outpath::on_select() {
    if (!wizard_->choose_folder) return;
    const std::string chosen = wizard_->choose_folder();
    // An empty answer means the dialog was cancelled, and the folder chosen before stays.
    if (chosen.empty()) return;
    kel_owned<kel_path> path = kel_make<kel_path>();
    if (!path || !path->set_native_text(chosen.c_str())) return;
    // The old folder is replaced only after the new path has been built, so a failure above leaves
    // it in place.
    wizard_->settings.output_folder = std::move(path);
    folder->Clear();
    TransferDataToWindow();
}

void tq_multimap_outpath::on_changing(wxWizardEvent& event) {
    if (!event.GetDirection()) return;
    // The folder is tested on leaving rather than on choosing, so one that came from the settings
    // file or the defaults is checked too. The wizard sends this event for Finish as well, so a
    // veto keeps it open.
    kel_path* out = wizard_->settings.output_folder.get();
    if (!out || !out->is_directory()) {
        wizard_->tell("uid_tqmultimapoutpath_emptypath_fail");
        event.Veto();
    }
}

// ==================================================================== wizard

tq_multimap_wiz::tq_multimap_wiz(wxWindow* parent, wxWindowID id)
    : wxWizard(parent, id, "uid_multimap", wxNullBitmap, wxDefaultPosition, wxDEFAULT_DIALOG_STYLE) {
    // The pages are child windows of the wizard, which destroys them with itself.
    type_page = new tq_multimap_type(this);
    module_page = new tq_multimap_module(this);
    files_page = new tq_multimap_files(this);
    export_page = new tq_multimap_export(this);
    outpath_page = new tq_multimap_outpath(this);
    // All five pages are added, so that the page area is large enough for the largest; the chain
    // from the first page depends on the type and may leave out the module page.
    for (wxWizardPage* page :
         std::initializer_list<wxWizardPage*>{type_page, module_page, files_page, export_page, outpath_page})
        GetPageAreaSizer()->Add(page);
    SetTitle(kel_wx_catalogue_text("uid_tqmultimap"));
    // The pages reach both dialogs through these function members, so another function can be put
    // in their place. An empty result stands for cancel.
    choose_files = [this](const wxString& filter) {
        wxFileDialog dialog(this, kel_wx_catalogue_text("uid_tqmultimapfiles_select"), wxGetCwd(), wxEmptyString,
                            filter, wxFD_OPEN | wxFD_FILE_MUST_EXIST | wxFD_MULTIPLE);
        // Filter indexes start at 0, so 1 is the second pair of the filter built in on_add.
        dialog.SetFilterIndex(1);
        std::vector<std::string> out;
        if (dialog.ShowModal() != wxID_OK) return out;
        wxArrayString paths;
        dialog.GetPaths(paths);
        for (const wxString& p : paths) out.push_back(p.utf8_string());
        return out;
    };
    choose_folder = [this]() {
        wxDirDialog dialog(this, kel_wx_catalogue_text("filtool_prompt_get_dir"));
        return dialog.ShowModal() == wxID_OK ? dialog.GetPath().utf8_string() : std::string();
    };
}

// Only the list is replaced here; the counts change in count_modules. The module pointers are
// borrowed and are followed without a null test, so they must be valid whenever modules are
// counted or labels are asked for.
void tq_multimap_wiz::set_document(std::vector<tq_multimap_icon> diagram_modules) {
    modules = std::move(diagram_modules);
}

// Adds to the counts without resetting them, so it belongs once after set_document; a repeated
// call would count a single map as 2 and bring up the module page.
void tq_multimap_wiz::count_modules() {
    for (const tq_multimap_icon& m : modules) {
        if (m.module->family() == dg_family::map) ++map_count;
        if (m.module->family() == dg_family::data) ++data_count;
    }
}

// True when the user finishes, false on cancel. The pages write straight into the settings, so
// choices made before a cancel remain there.
bool tq_multimap_wiz::run() { return RunWizard(type_page); }

// Only a count above 1 needs the page: a single module is taken by the type page, and a count of 0
// is refused there.
bool tq_multimap_wiz::needs_module_page() const {
    const std::uint16_t type = settings.type_code;
    return (type == tq_multimap_map_type && map_count > 1) || (type == tq_multimap_data_type && data_count > 1);
}

// Labels keep the order of the modules, and equal labels are repeated, so the size of the result
// is the number of modules in that family.
std::vector<std::string> tq_multimap_wiz::labels_of(std::uint16_t family_code) const {
    std::vector<std::string> out;
    for (const tq_multimap_icon& m : modules)
        if (dg_code(m.module->family()) == family_code) out.push_back(m.label);
    return out;
}

// Returns the id of the pressed button, which the removal handlers compare with wxID_YES; any
// other way out of the box counts as a refusal. The cast is needed because this method is const
// while the parent lookup is given a plain pointer.
int tq_multimap_wiz::tell(const char* key, long buttons) const {
    // Over the wizard, or the document's frame while the wizard is hidden.
    wxMessageDialog box(kel_wxwin_message_parent(const_cast<tq_multimap_wiz*>(this)), kel_wx_catalogue_text(key),
                        "Message", buttons | wxCENTRE);
    return box.ShowModal();
}
