// tq_app: the application object the toolkit's entry point makes. Its
// start-up (OnInit) keeps one instance per user, puts the window rules in
// place (every window fitted when shown, Escape ending dialogs), brings up
// the base library, the user data folder, the message catalogue and the
// toolkit's image handlers, opens the preferences database "prefdb" (made with its
// "version" table when missing), makes the module factory with the
// families' registrations the program hands over, the controller and the
// first frame. Its shutdown (OnExit) releases them in the reverse order.
//
// The application shell never names a module family: the program above
// the families derives from tq_app and hands their registration functions
// to the constructor.
//
// A failed start-up leaves nothing behind: OnInit answers false and the
// toolkit ends the program (a second instance ends silently, without a
// window).
//
// GUI thread only.
#pragma once

#include <wx/app.h>
#include <wx/splash.h>
#include <wx/weakref.h>

#include <memory>
#include <vector>

#include "base/system/object.h"

class dg_mod_builder;
class kel_db;
class kel_local;
class kel_prefman;
class kel_wxwin_window_rules;
class tq_auimain_handler;
class tq_docmanager;
class tq_help_map;
class tq_mod_builder;
class wxLocale;
class wxSingleInstanceChecker;
class wxSplashScreen;

// The registration of one family's module classes with the factory; false
// when a class could not be registered.
using tq_family_registration = bool (*)(tq_mod_builder& builder);

class tq_app : public wxApp {
public:
    explicit tq_app(std::vector<tq_family_registration> registrations);
    ~tq_app() override;
    tq_app(const tq_app&) = delete;
    tq_app& operator=(const tq_app&) = delete;

    bool OnInit() override;
    int OnExit() override;

    // The lock name of the single-instance check for a user.
    static wxString instance_lock_name(const wxString& user);

protected:
    // The preferences store once it is open, and null before it closes:
    // the program hands it to the families that keep their own pointer.
    virtual void preferences_opened(kel_prefman* store) { (void)store; }

private:
    // The user data folder from "param.txt" in the program folder; false
    // when it names none.
    bool choose_param_folder();
    // "mapdb.zip" of the program folder unpacked into the user data folder
    // while its "symbols" folder is missing.
    void unpack_first_run_data();
    [[nodiscard]] bool open_preferences();
    // The toolkit's locale in the catalogue's language (French for "fr",
    // English otherwise), its catalogues looked for in the program folder.
    void choose_toolkit_locale();
    void close_splash();
    void release();

    std::vector<tq_family_registration> registrations_;
    std::unique_ptr<wxSingleInstanceChecker> instance_;
    // Every window fitted to its content and the display, every dialog
    // ended by Escape, from the first window to the last.
    std::unique_ptr<kel_wxwin_window_rules> window_rules_;
    // Shown from the start until the first frame is up (or start-up
    // fails); a toolkit window, so destroyed through the toolkit. It also
    // closes itself at the user's first key or click (a dialog of the
    // start-up, such as the column wizard of a map given on the command
    // line, gets them), so it is held weakly: null once it is gone.
    wxWeakRef<wxSplashScreen> splash_;
    std::unique_ptr<wxLocale> locale_;
    bool library_started_ = false;
    kel_owned<kel_local> catalogue_;
    kel_owned<kel_db> prefdb_;
    kel_owned<kel_prefman> prefs_;
    std::unique_ptr<tq_mod_builder> builder_;
    std::unique_ptr<tq_help_map> help_;
    std::unique_ptr<tq_docmanager> documents_;
    std::unique_ptr<tq_auimain_handler> controller_;
};
