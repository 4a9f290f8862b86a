// tq_doc: the document pane of a frame ("doc_pane"). It holds a row of
// command buttons, a palette of four module icons to drag from with an
// alert strip beside it, and the document's module diagram, and keeps the
// document: its path (none for a new document), title and last save time.
//
//   [108 open][106 save]  [110 copy][111 paste]  [102 print][103 recompute]
//   [104 errors]  [107 multimap][109 web]  ......  [101 help][113 menu]
//   [palette 130 x 40 (map, STAR data, data, Displaying)][alert strip]
//   [main diagram (id 105)                                           ]
//
// Buttons: 106 follows the modified flag, 103 the needs-recompute flag,
// 104 whether any module reports problems (disabled at first); the
// pop-up menu of 113 offers the same commands. 107 runs the multi-map
// batch, 109 writes the web-map package (doc_exports.cpp).
//
// Opening (open_path): a ".tq" file (any case) is a document: its backup
// is offered first (Yes restores it, No keeps both, Cancel stops), then
// it is read and loaded in place of the diagram's modules (a module the
// build cannot make is left out with its links), recomputed from its roots
// without becoming modified, and joins the recent documents. When modules
// fail in that first run (a file a module names is missing, say), one box
// ("tqmain_modulesfailed" naming the document) says so, with the modules
// where the failures start and their own lines below it, and Yes shows the
// error report; the document stays open as it was read (a partner's
// request gets the report in its reply instead). A failure
// names the file, asks whether to show the details, and leaves the
// document as it was. A map file is first checked by the map readers
// (kel_map_import::check_map_file): a file no reader may read is said
// ("tqmain_mapnotread" naming it, with the refusal of the reader that
// recognised it) and changes nothing. Otherwise it gives the default map
// diagram (map → data, map → outlines → Displaying) on it, with the column
// wizard for ".mif", ".tab" and ".shp" when their reader may read the file;
// the document then has no path. A map module that cannot read the file
// after all is said the same way, and the document becomes a new one
// again (start_new_document), so no failed opening leaves a document to
// save. Every message of an opening shows over the window that asked for
// it (the pane's frame when none is given and it is shown).
//
// Saving: ".tq" goes on the path, the tree is written through a temporary
// file renamed over the document (a failure leaves the old file, the
// document modified with its path, title and captions as they were, and
// says why); a successful save deletes the backup. Save as asks for a
// ".tq" name, the extension put on before the replace question; the
// document takes the name only once the file is written. The backup ("<name>_backup.tq") is written by the controller's
// tick while the document is modified, and deleted when the pane goes.
//
// Printing: the diagram's picture (cut to its icons, shown at most 500
// pixels on its longer side) on an HTML page headed by the path or the
// frame's title; an empty diagram prints the page without a picture.
//
// GUI thread only. The document tree is built, and modules touched, only
// while the diagram's worker is idle.
#pragma once

#include <wx/panel.h>

#include <ctime>
#include <functional>
#include <string>
#include <vector>

#include "base/system/object.h"
#include "base/text/string.h"
#include "engine/gui/module_diagram.h"

class kel_alert;
class kel_data_tree;
class kel_error;
class kel_path;
class kel_wxdiagicon;
class tq_auimain;
class tq_auimain_handler;
class tq_diagram;
class tq_diagram_handler;
class tq_multimap_wiz;
struct tq_multimap_icon;
class wxBitmapButton;

enum tq_doc_id : int {
    tq_doc_help = 101,
    tq_doc_print = 102,
    tq_doc_recalc = 103,
    tq_doc_error = 104,
    tq_doc_diagram = 105,
    tq_doc_save = 106,
    tq_doc_multimap = 107,
    tq_doc_open = 108,
    tq_doc_webmap = 109,
    tq_doc_copy = 110,
    tq_doc_paste = 111,
    tq_doc_palette = 112,
    tq_doc_menu = 113,
    tq_doc_alert = 114,
};

// The picture of a printed diagram: the file and the size it is shown at.
struct tq_diagram_picture {
    bool made = false;  // false: an empty diagram, or the file could not be written
    wxString file;
    int shown_width = 0;
    int shown_height = 0;
};

class tq_doc : public wxPanel, public dg_diagram_delegate {
public:
    // The palette's size.
    static constexpr int palette_width = 130;
    static constexpr int palette_height = 40;
    // The longest side of a printed diagram, in pixels.
    static constexpr int printed_side = 500;

    tq_doc(wxWindow* parent, wxWindowID id, const wxPoint& position = wxDefaultPosition,
           const wxSize& size = wxDefaultSize, long style = wxTAB_TRAVERSAL | wxBORDER_NONE);
    // Deletes the backup of a document with a path.
    ~tq_doc() override;

    // ---- what the diagrams tell
    void on_modified(bool on) override;
    void on_needs_recompute(bool on) override;
    void on_problems(bool any) override;
    void show_status(const kel_string* text) override;

    // ---- commands
    void on_open();
    void on_copy_modules();
    void on_paste_modules();
    void on_print();
    void on_recalc();
    void on_error_log();
    void on_help();
    void on_menu_button();
    // The pop-up menu of button 113 (the caller owns it).
    [[nodiscard]] wxMenu* make_menu() const;
    // n = 0: the map pane selected in the view notebook and its module
    // (when it is one of this diagram's), false. n >= 1: the n-th
    // page-composition module in group order and its first map pane (or
    // none); true when that module exists.
    bool find_map_pane(std::uint32_t n, wxWindow** pane, dg_mod_gen** module);

    // ---- exports (doc_exports.cpp)
    // The multi-map batch: the checks, the wizard filled from and written
    // back to "<document>.multimap", the run, the final message.
    void run_multimap();
    // The web-map package "<document>.tqweb" and its zip, for a saved
    // document with at least one Displaying module; the folder is then
    // opened in the browser.
    void export_webmap();
    // The diagram's modules in icon order with their labels.
    std::vector<tq_multimap_icon> diagram_modules() const;
    // Runs the wizard modally (null: its own run); tests replace it.
    std::function<bool(tq_multimap_wiz* wizard)> run_wizard;
    // Opens the package folder's URL (null: the default browser).
    std::function<void(const wxString& url)> open_folder;

    // ---- the document
    [[nodiscard]] bool open_path(kel_path* path, wxWindow* asker = nullptr);
    // The backup question before `path` opens, over `over` (null: this
    // pane); false: the user cancelled (or a restore failed, which is then
    // shown).
    [[nodiscard]] bool check_backup(kel_path* path, wxWindow* over = nullptr);
    // Reads and loads the document (the path and title set, and put back
    // when the load fails); its partner data first
    // (app/partner/partner_layers.h): a pending STAR request goes in and
    // marks the document modified, invalid stored data fail the reading.
    [[nodiscard]] bool read_document(kel_path* path, kel_error* error);
    // The STAR map, data, outline and page modules brought in line with the
    // group's partner request (app/partner/partner_layers.h).
    void sync_partner_layers(dg_mod_group* group);
    // Builds the (empty) diagram from a document tree.
    [[nodiscard]] bool load_modules(kel_data_tree* root, kel_error* error);
    // A new document tree (caller owns); null when it cannot be built.
    [[nodiscard]] kel_data_tree* build_document_tree();
    void save();
    void save_as();
    // Writes the document to the path (".tq" put on); on success the
    // document takes that path, else it keeps its own and the user is told
    // why. The modified flag is cleared on success, set on failure.
    bool save_to(const kel_path* path);
    void write_backup();
    void set_path(const kel_path* path);
    void update_captions();
    void set_controller(tq_auimain_handler* controller);
    // The document of a new frame: the modules removed, then the default
    // map diagram unless "tq_diagnewempty" is true; no path; saved and
    // untouched.
    void start_new_document();
    // Map (30, 30), outlines (30, 180), Displaying (30, 330), data
    // (90, 90), linked map → outlines, map → data, outlines → Displaying
    // when all four could be made.
    void build_default_map_diagram();
    // A base-map module for the map file at (x, y) of the diagram (its
    // file set, the column wizard run for its kinds); null when the path
    // is no map file, no reader may read it (which is said) or the module
    // cannot be made. Nothing is posted.
    kel_wxdiagicon* add_map_module(kel_path* path, std::int32_t x, std::int32_t y);
    // After a computation: when the icon's base-map module could not read
    // the file after all, the user is told and the icon deleted; true then.
    bool remove_unread_map(kel_wxdiagicon* icon, const kel_path* path);
    // The picture of the diagram for printing, written into the folder.
    tq_diagram_picture make_diagram_picture(const wxString& folder);
    // The printed page of the picture.
    wxString diagram_page_html(const tq_diagram_picture& picture);

    tq_diagram_handler* handler() const;
    tq_diagram_handler* palette_handler() const;
    const kel_path* path() const { return path_.get(); }
    const kel_string* title() const { return title_.get(); }
    // A document without a path is told apart from the others by its
    // number: 1 titles it "no name" (the catalogue's "untitled_doc"), n > 1
    // "no name n". The number is the smallest no other frame's document
    // without path holds, given when the pane gets its controller or loses
    // its path; 0 for a document with a path.
    std::uint32_t untitled_number() const { return untitled_number_; }
    std::time_t last_save_time() const { return last_save_; }
    void set_last_save_time(std::time_t at) { last_save_ = at; }

    tq_diagram* diagram = nullptr;
    tq_diagram* palette = nullptr;
    tq_auimain* frame = nullptr;               // the parent
    tq_auimain_handler* controller = nullptr;  // not owned; null until set
    wxBitmapButton* menu_button = nullptr;
    kel_alert* alert = nullptr;
    // Prints the diagram's page; the HTML printer by default (tests
    // replace it).
    std::function<void(const wxString& html)> print_page;

private:
    void build_controls();
    void fill_palette();
    void on_button(wxCommandEvent& event);
    // The map module's file and, when wanted, the column wizard.
    void set_map_file(dg_mod_gen* module, kel_path* path, bool wizard_wanted);
    // The readers' check of a map file: false, said over `over`, when no
    // reader may read it; `wizard` set when the columns are to be asked.
    bool check_map_file(kel_path* path, wxWindow* over, bool* wizard);
    // "tqmain_mapnotread" naming the file, then the reasons, in a box.
    void say_map_not_read(const kel_path* path, const kel_string* reasons, wxWindow* over);
    // The same with the map module's refusal (or its own messages).
    void say_map_not_read(const kel_path* path, const dg_mod_gen* map, wxWindow* over);
    // The asker, else the pane's frame when it is shown, else none.
    wxWindow* message_parent(wxWindow* asker) const;
    // "ALLFROMROOT", then the icons refreshed without changing the
    // modified flag.
    void recompute_all_quietly();
    // "tqmain_cannotopendiagfile" naming the file; Yes shows the report
    // headed by the file.
    void show_open_failure(const kel_error* error, const kel_path* path, wxWindow* over);
    // After the first run of the opened document: when modules failed,
    // "tqmain_modulesfailed" naming the document, the failures' sources
    // below it, once the opening is over (over the asker, else the shown
    // frame); Yes shows the group's error report.
    void offer_run_failures(const kel_path* path, wxWindow* asker);

    kel_owned<kel_path> path_;
    std::time_t last_save_ = 0;
    kel_owned<kel_string> title_;
    std::uint32_t untitled_number_ = 1;
};
