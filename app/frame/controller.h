// tq_auimain_handler: the one controller of the program's frames. What is
// here is what the frame, its document pane and its diagram ask of it:
// the list of frames, making and closing a frame, whether a path is a map
// file or a document already open, applying a saved layout, keeping a
// window on the screen and the backup tick. Menus, recent files, window
// geometry and the other commands join it with the application shell;
// until then the operations they need (add_recent, refresh_window_menus,
// ask_save_before_close) are answered here in their simplest form.
//
// Layout rule (apply_perspective): a saved layout text (the docking
// manager's own format) may move, dock, float and resize panes but never
// hides or collapses one, and never changes a caption: after loading it,
// every pane that is now hidden or whose window has no width or height
// gets its former settings back, and every other pane its former caption.
// Panes the text does not know keep their settings.
//
// GUI thread only.
#pragma once

#include <ctime>
#include <functional>
#include <vector>

#include "base/system/object.h"

class dg_mod_gen;
class kel_data_tree;
class kel_ipc;
class kel_path;
class kel_prefman;
class kel_star_ipc;
class kel_string;
class tq_auimain;
class tq_doc;
class tq_draw;
class wxCommandEvent;
class wxString;
class wxWindow;

class tq_auimain_handler {
public:
    // Seconds a modified document waits between two backups (strictly
    // more).
    static constexpr std::time_t backup_interval = 30;

    tq_auimain_handler() = default;
    virtual ~tq_auimain_handler();
    tq_auimain_handler(const tq_auimain_handler&) = delete;
    tq_auimain_handler& operator=(const tq_auimain_handler&) = delete;

    // What a new frame is made for: a document about to open in it, or a
    // new document, which gets the default modules unless
    // "tq_diagnewempty" is true.
    enum class purpose { open_document, new_document };

    // A new frame (id 10015, 400 x 400, unshown) in the list, built
    // (build_frame) under the busy cursor.
    virtual tq_auimain* new_frame(purpose made_for = purpose::open_document);
    // The build of a new frame, in this order: menus and keys (labels
    // translated), the program icon, the document pane given this
    // controller, the recent menu, the stored window geometry kept on the
    // screen, the first layout, the default modules of a new document, the
    // document marked saved and untouched, geometry tracking on; when no
    // geometry is stored ("tq_mainwin_pos" absent) the frame takes the
    // display's work area and is maximized; the captions last.
    void build_frame(tq_auimain* frame, purpose made_for);
    // The menu bar (File, Layouts, Edit, Windows, Help; labels are
    // catalogue keys translated once set) and the accelerators (Ctrl+N, O,
    // Shift+S, W, P, Q, H) of a frame, its menu commands routed to
    // run_command.
    void build_menus(tq_auimain* frame);
    // The command of a menu item or accelerator of the frame; false when
    // the id is not one this controller runs yet.
    bool run_command(tq_auimain* frame, int id);
    // The open procedure: a document already open is said so; otherwise
    // a frame with an untouched new document or a new frame opens the path
    // (tq_doc::open_path, its messages over the asker), shown when it
    // opened; a new frame whose opening failed is asked to close, and an
    // untouched one stays an untouched new document. The frame, or null on
    // failure.
    tq_auimain* open_document(kel_path* path, wxWindow* asker = nullptr);
    // The map pane on the current page of the frame's map notebook (when
    // it shows a module of the frame's document), or null: print and undo
    // all moves act on it and do nothing without it.
    static tq_draw* current_map_pane(tq_auimain* frame);
    // Help opens the beginner's topic "main_beginner" of the help table.
    static void show_help();
    // The about box (caption "aabout", 460 x 300, no parent) with the
    // program title, "about_text" and the splash picture, shown modally.
    static void show_about();
    // Makes ready for placing points: the frame's map pane of the module
    // (the first of its icons' result panes that is a page of the frame's
    // map notebook) is brought to the front with its view in point-placing
    // mode, and the request's window is put beside the pane (left of it
    // when there is more room on that side of the frame, else right of it,
    // at the pane's height), then kept on the screen. False, with nothing
    // changed, when the module shows no map pane in that frame.
    static bool show_map_beside(wxWindow* request, const dg_mod_gen* module, tq_auimain* frame);
    // The first frame whose document was never changed, or null.
    tq_auimain* find_untouched_frame() const;
    // The window's position, size and (for a frame) maximized state
    // written under the key as the geometry text (window_geometry.h).
    static void save_window_geometry(const char* key, wxWindow* window, kel_prefman* prefs);
    // When the key is present: the window's position, size and maximized
    // state with the text's items laid over them, applied in that order.
    static void restore_window_geometry(const char* key, wxWindow* window, kel_prefman* prefs);

    // Recent documents: up to count stored paths in order; the path of
    // "recent<n>" (null when absent).
    static constexpr int recent_capacity = 50;
    static constexpr int recent_menu_items = 20;
    static std::vector<kel_owned<kel_path>> get_recent_list(kel_prefman* prefs, int count);
    static kel_owned<kel_path> get_recent(kel_prefman* prefs, int n);
    // The menu label of a recent path: whole up to 35 characters, else
    // "...." and its last 31 characters.
    static wxString recent_label(const wxString& path);
    // The recent submenu of every frame (items 501 to 520) rebuilt.
    void refresh_recent_menu();
    void fill_recent_menu(tq_auimain* frame);
    void fill_window_menu(tq_auimain* frame);

    // "tq_startupdocuments": the path of every frame's document that has
    // one, in list order, each followed by ";" (empty when none has).
    // Written when a frame goes (before it leaves the list) and at quit.
    void save_startup_documents(kel_prefman* prefs) const;

    // The close of a frame (its close event): a close that may be refused
    // asks ask_save_before_close first (false: the frame stays). Unless
    // quitting, the startup documents are stored with the frame still
    // listed; the frame leaves the list; unless quitting, when no frame is
    // left, the last-frame rule: with "tq_diagcheckexitlastclose" the user
    // is asked whether to quit ("uid_tqpref_diagaskexitlastclose"; any
    // answer but Yes makes a new document's frame), and with
    // "tq_diagexitlastclose" false a new document's frame is made. (The
    // start-up writes both keys; a store without them quits.)
    bool on_close_frame(tq_auimain* frame, bool can_veto);

    // Every frame is asked to close, in list order; a refusal keeps that
    // frame and the others still close. True when every frame closed.
    bool quit();

    // Leaves the list and is destroyed.
    virtual void close_frame(tq_auimain* frame);
    // The frame leaves the list (its destruction).
    void forget_frame(tq_auimain* frame);
    const std::vector<tq_auimain*>& frames() const { return frames_; }

    // A new frame whose document pane opens the path (its messages over
    // the asker): shown when it opened, its close requested (not forced)
    // when it failed, and then null.
    tq_auimain* open_in_new_frame(kel_path* path, wxWindow* asker = nullptr);
    // The document named on the command line (the text as given; empty:
    // none): a document already open is said so ("err_doc_already_opened")
    // and gives no frame; otherwise open_in_new_frame.
    tq_auimain* open_command_line_document(const char* text);
    // The documents of "tq_startupdocuments" (paths each followed by ";"),
    // in order: each existing file that no frame has open opens in a new
    // frame. The frame of the last one tried, or null when it failed or
    // none was tried.
    tq_auimain* open_startup_documents(kel_prefman* prefs);

    // Whether the path names a map file a document opens on (".vxf",
    // ".num", ".mif", ".tab", ".shp", ".svg", any case).
    bool is_map_file(const kel_path* path) const;
    // True when the document of some frame has a path equal to it.
    bool is_document_open(const kel_path* path) const;
    // The smallest number from 1 up that no frame's document without path
    // holds, the asking document left out (tq_doc::untitled_number).
    std::uint32_t free_untitled_number(const tq_doc* asking) const;
    // The frame whose document has a path equal to it; null when none.
    tq_auimain* frame_of_document(const kel_path* path) const;

    // The layout rule above, then the layout is updated.
    void apply_perspective(const kel_string* text, tq_auimain* frame);
    // The first layout of a frame: the stored default when there is one
    // (not empty); otherwise the document pane is made 400 pixels wide and
    // that layout is stored as the default and the initial one.
    void apply_first_layout(tq_auimain* frame, kel_prefman* prefs);

    // The backup of the frame's document when it is due: backups allowed
    // ("tq_diagautosave", true when absent), the diagram modified and not
    // waiting for its worker, the document has a path and more than
    // backup_interval seconds passed since its last save or backup.
    // True when a backup was written.
    bool autosave_tick(tq_auimain* frame, std::time_t now);
    // The clock the frames' idle ticks read (whole seconds); the system
    // clock unless replaced (tests).
    std::function<std::time_t()> clock = [] { return std::time(nullptr); };

    // ---- answered simply here; the application shell overrides them
    // Whether the frame's document may be closed: true when it is not
    // modified; otherwise "app_ask_save" 'title' is asked (Yes saves and
    // answers whether the document is saved now, No true, Cancel false).
    virtual bool ask_save_before_close(tq_auimain* frame);
    // The path becomes the first recent document ("recent1" to
    // "recent50", no duplicates; the 51st is dropped), written in one
    // commit; then every frame's recent menu is rebuilt.
    virtual void add_recent(const kel_path* path);
    // Every frame's Windows menu names the frames (items 701 to 720, the
    // frames' titles in list order).
    virtual void refresh_window_menus();

    // ---- module libraries and layouts (library_panes.cpp)
    // The operators and displayers library panes, docked in the left
    // column above the document pane (layer 1, positions 0 and 1), filled
    // under their loading flags with the factory's modules in their order.
    // The layout is not updated.
    void add_library_panes(tq_auimain* frame);
    // One floating pane (top side, 400 x 90) for each regular file of the
    // user data folder's "libraries" whose name does not start with ".":
    // pane name the library name read from the file, caption its display
    // name. No folder: no panes. The layout is not updated.
    void add_user_library_panes(tq_auimain* frame);
    // "New custom library" (20007): asks a name ("tq_newlibname"); an empty
    // answer makes nothing. The file is the first free one of the name's
    // base (tq_library_file_base) and its 99 variants in "libraries"
    // (made when missing); when none is free, "tq_lib_nofreename" is said
    // and nothing is made. The pane "tq_userlib_<file>" floats, captioned
    // with the typed text, and the empty library is written at once.
    void on_new_user_library(wxCommandEvent& event, tq_auimain* frame);
    // The layout commands 20009 to 20012 ask first (Yes goes on): store the
    // layout as "tq_main_defperspective"; apply that default; apply
    // "tq_main_origperspective" (the default stays); dock every floating
    // pane on its own side.
    void on_save_default_layout(wxCommandEvent& event, tq_auimain* frame);
    void on_use_default_layout(wxCommandEvent& event, tq_auimain* frame);
    void on_reset_layout(wxCommandEvent& event, tq_auimain* frame);
    void on_dock_all(wxCommandEvent& event, tq_auimain* frame);
    // 20013, without a question: with the operators pane hidden the layout
    // kept at the hide (tq_auimain::saved_layout) is applied; otherwise the
    // layout is kept there and every "tq_stdlib_" and "tq_userlib_" pane
    // hidden.
    void on_show_hide_libraries(wxCommandEvent& event, tq_auimain* frame);
    // The preferences dialog (5022), modal over the frame.
    void on_preferences(wxCommandEvent& event, tq_auimain* frame);
    // The commands above by menu id; false for another id.
    bool run_library_command(tq_auimain* frame, int id);
    // ---- update check and licences box (app/update/)
    // The automatic update check at start-up: nothing without an update
    // server or when "tq_updatecheck" is false; otherwise run_update_check
    // when the last check ("tq_updatecheckdate") lies more than 15 days
    // before now.
    void check_update(wxWindow* parent, std::time_t now = std::time(nullptr));
    // The update-check dialog over the parent (it asks, checks and shows
    // the answer), then "tq_updatecheckdate" becomes now, whatever the
    // outcome. Nothing without an update server.
    void run_update_check(wxWindow* parent, std::time_t now = std::time(nullptr));
    // The licences box: no parent, 650 x 500, the program's title and
    // banner, shown modally, then destroyed.
    void on_software_licences();

    // Menu and accelerator ids of the frame's commands.
    enum command_id : int {
        cmd_new = 20001,
        cmd_open = 20002,
        cmd_save = 20003,
        cmd_save_as = 20004,
        cmd_recent = 20005,
        cmd_print = 20006,
        cmd_new_library = 20007,
        cmd_close = 20008,
        cmd_layout_set_default = 20009,
        cmd_layout_use_default = 20010,
        cmd_layout_reset = 20011,
        cmd_layout_dock_all = 20012,
        cmd_show_hide_libraries = 20013,
        cmd_help = 20014,
        cmd_licences = 20015,
        cmd_undo_all_moves = 20016,
        cmd_quit = 5006,
        cmd_about = 5014,
        cmd_preferences = 5022,
    };

    // ---- partner links (app/partner/star_serving.cpp)
    // Starts the transport and the STAR link (service "Ostrel", topic
    // "STAR") with this controller as its observer, and the interface
    // timer that serves pending requests (kel_ipc_dispatch_pending) every
    // 50 ms. False when the link cannot start (another instance serves,
    // no private runtime folder): the program then runs without it.
    bool start_star_link();
    // Stops the timer and the link (the destructor calls it).
    void stop_star_link();
    // The STAR link while started, else null.
    kel_star_ipc* star_link() const;
    // A request served on a structured link: the 4D link's are ignored;
    // the STAR link's are answered (app/partner/star_requests.h).
    void on_request(const kel_string* name, kel_ipc* link);
    // Whether a "specific_data" tree is valid (star_requests.h).
    static bool validate_specific_data(kel_data_tree* node);

private:
    struct star_serving;
    star_serving* star_ = nullptr;  // owned; deleted by stop_star_link

    std::vector<tq_auimain*> frames_;
    bool quitting_ = false;
};

// Pulls a window back onto the screen: a window whose right edge lies
// left of the screen's left edge + 20, or whose left edge lies right of the
// screen's right edge − 20, moves to x = left + 50; one above the top or
// below the bottom − 20 moves to the top; a window wider or taller than
// the screen + 20 takes the screen's width or height.
void tq_keep_on_screen(wxWindow* window);
