// tq_multimap_wiz: the five-page wizard that collects the choices of a
// multi-map batch (multimap_settings.h): the kind of module (type page),
// the module when the diagram holds more than one of that kind (module
// page), the input files (file-list page), the formats and the page size
// (export page) and the output folder (output-folder page).
//
// Each page shows at its left a 400 x 400 help pane loaded from
// "<program folder>/<language code>/wiz/<page>.htm"; a missing file shows
// the catalogue text "wxwinutil_helpnopath" with its path. Controls carry
// the ids and message keys of the batch's settings dialog (type 10003 -
// 10004, module 10006 - 10008, files 10010 - 10013 and 10031, export 10015
// - 10029, output folder 10062 - 10064).
//
// Refusals. Leaving a page forward is vetoed, with a message box (caption
// "Message", no parent), when: no module of the chosen kind exists; no file
// is listed; no format is ticked; the width or the height is not an
// unsigned decimal or is above 10,000 (one below 10 becomes 10); the output
// folder is not an existing folder. Going back never refuses; a width or
// height that does not parse then keeps its former value. A refused change
// leaves every choice as it was.
//
// The file and folder choosers are members (open and folder dialogs by
// default) so that tests can answer them.
//
// GUI thread only. The wizard lives for one batch: built, given the
// diagram's modules, its counters filled, the settings loaded, run, its
// choices read, destroyed.
#pragma once

#include <wx/wizard.h>

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "app/multimap/multimap_batch.h"
#include "app/multimap/multimap_settings.h"

class kel_data_tree;
class wxCheckBox;
class wxHtmlWindow;
class wxListBox;
class wxRadioBox;
class wxTextCtrl;
class tq_multimap_wiz;

enum tq_multimap_id : int {
    tq_mm_wizard = 10001,
    tq_mm_type_help = 10003,
    tq_mm_type_radio = 10004,
    tq_mm_module_help = 10006,
    tq_mm_module_label = 10007,
    tq_mm_module_list = 10008,
    tq_mm_files_list = 10000,
    tq_mm_files_help = 10010,
    tq_mm_files_remove_all = 10011,
    tq_mm_files_add = 10012,
    tq_mm_files_titles = 10013,
    tq_mm_files_remove = 10031,
    tq_mm_export_help = 10015,
    tq_mm_export_label = 10016,
    tq_mm_export_png = 10017,  // to 10024, in format order
    tq_mm_export_dimension = 10025,
    tq_mm_export_width_label = 10026,
    tq_mm_export_width = 10027,
    tq_mm_export_height_label = 10028,
    tq_mm_export_height = 10029,
    tq_mm_outpath_help = 10062,
    tq_mm_outpath_select = 10063,
    tq_mm_outpath_text = 10064,
};

// What the pages share: the wizard, the help pane and the hooks of the
// toolkit's page protocol.
class tq_multimap_page : public wxWizardPage {
public:
    tq_multimap_page(tq_multimap_wiz* wizard, int help_id, const char* help_file);
    // The page keeps its state from its events: nothing to read.
    bool TransferDataFromWindow() override { return true; }
    wxHtmlWindow* help = nullptr;

protected:
    // Help pane at the left, the controls' sizer at the right.
    void place(wxSizer* controls);
    tq_multimap_wiz* wizard_;
};

class tq_multimap_type : public tq_multimap_page {
public:
    explicit tq_multimap_type(tq_multimap_wiz* wizard);
    wxWizardPage* GetPrev() const override { return nullptr; }
    wxWizardPage* GetNext() const override;
    bool TransferDataToWindow() override;
    wxRadioBox* radio = nullptr;

private:
    void on_changing(wxWizardEvent& event);
};

class tq_multimap_module : public tq_multimap_page {
public:
    explicit tq_multimap_module(tq_multimap_wiz* wizard);
    wxWizardPage* GetPrev() const override;
    wxWizardPage* GetNext() const override;
    bool TransferDataToWindow() override;
    wxListBox* list = nullptr;

private:
    void take_selection();
};

class tq_multimap_files : public tq_multimap_page {
public:
    explicit tq_multimap_files(tq_multimap_wiz* wizard);
    wxWizardPage* GetPrev() const override;
    wxWizardPage* GetNext() const override;
    bool TransferDataToWindow() override;
    // The list rebuilt from the wizard's files, sorted by name.
    void rebuild_list();
    void on_add();
    void on_remove();
    void on_remove_all();
    wxListBox* list = nullptr;
    wxCheckBox* titles = nullptr;
    std::vector<tq_multimap_filename_sort> shown;  // the list's lines

private:
    void on_changing(wxWizardEvent& event);
};

class tq_multimap_export : public tq_multimap_page {
public:
    explicit tq_multimap_export(tq_multimap_wiz* wizard);
    wxWizardPage* GetPrev() const override;
    wxWizardPage* GetNext() const override;
    bool TransferDataToWindow() override;
    wxCheckBox* formats[tq_multimap_format_count] = {};
    wxTextCtrl* width = nullptr;
    wxTextCtrl* height = nullptr;

private:
    void on_changing(wxWizardEvent& event);
};

class tq_multimap_outpath : public tq_multimap_page {
public:
    explicit tq_multimap_outpath(tq_multimap_wiz* wizard);
    wxWizardPage* GetPrev() const override;
    wxWizardPage* GetNext() const override { return nullptr; }
    bool TransferDataToWindow() override;
    void on_select();
    wxTextCtrl* folder = nullptr;

private:
    void on_changing(wxWizardEvent& event);
};

class tq_multimap_wiz : public wxWizard {
public:
    tq_multimap_wiz(wxWindow* parent, wxWindowID id = tq_mm_wizard);

    // The diagram's modules in icon order (family code and label).
    void set_document(std::vector<tq_multimap_icon> modules);
    // Adds the base-map and data modules to the counters (not reset).
    void count_modules();
    void load_settings(kel_data_tree* root) { settings.load_settings(root); }
    [[nodiscard]] kel_data_tree* make_settings() const { return settings.make_settings(); }
    // Modal from the type page; true when finished on the last page.
    bool run();

    // The module page is shown: more than one module of the chosen kind.
    bool needs_module_page() const;
    // The labels of the modules of that family code, in order.
    std::vector<std::string> labels_of(std::uint16_t family_code) const;
    // A message box of the key's catalogue text; the button pressed.
    int tell(const char* key, long buttons = wxOK) const;

    tq_multimap_settings settings;
    std::vector<tq_multimap_icon> modules;
    std::uint16_t map_count = 0;
    std::uint16_t data_count = 0;

    tq_multimap_type* type_page = nullptr;
    tq_multimap_module* module_page = nullptr;
    tq_multimap_files* files_page = nullptr;
    tq_multimap_export* export_page = nullptr;
    tq_multimap_outpath* outpath_page = nullptr;

    // The files chosen in an open dialog for the filter (native paths;
    // none when cancelled), and the folder chosen (empty when cancelled).
    std::function<std::vector<std::string>(const wxString& filter)> choose_files;
    std::function<std::string()> choose_folder;
};
