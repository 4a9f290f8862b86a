#include "app/frame/application.h"

#include <wx/image.h>
#include <wx/intl.h>
#include <wx/log.h>
#include <wx/msgdlg.h>
#include <wx/snglinst.h>
#include <wx/splash.h>
#include <wx/strconv.h>
#include <wx/utils.h>

#include <clocale>
#include <cstdlib>
#include <ctime>
#include <filesystem>
#include <string>
#include <system_error>

#include "app/frame/app_context.h"
#include "app/frame/controller.h"
#include "app/frame/doc_manager.h"
#include "app/frame/font_loading.h"
#include "app/frame/main_frame.h"
#include "app/frame/program_pictures.h"
#include "app/frame/startup.h"
#include "base/graphics/font_catalogue.h"
#include "base/io/files.h"
#include "base/io/path.h"
#include "base/storage/prefs.h"
#include "base/storage/record_store.h"
#include "base/system/library.h"
#include "base/system/toolkit_environment.h"
#include "base/text/charset_tables.h"
#include "base/text/string.h"
#include "base/tree/data_tree.h"
#include "catalogue/local.h"
#include "engine/factory/module_factory.h"
#include "geometry/projections/latlong_proj.h"
#include "geometry/screen/gtk_windows.h"
#include "geometry/screen/window_fit.h"
#include "widgets/colour/color_dialog.h"

namespace {

// The version of the preferences database's layout.
constexpr std::int32_t prefdb_version = 1;

// The default user data folder: the documents folder, "venmark",
// "tq_5.6", made when missing. Null when it cannot be made.
kel_owned<kel_path> default_user_folder() {
    kel_owned<kel_path> folder(kel_get_documents_folder());
    if (!folder) return nullptr;
    if (!folder->append_component_text("venmark", kel_charset_win) ||
        !folder->append_component_text("tq_5.6", kel_charset_win) || !folder->create_directories())
        return nullptr;
    return folder;
}

}  // namespace

// Inside the class, "tq_app" names the class: the context is reached as
// ::tq_app().
// The application object is made before the toolkit starts (wxEntry makes it,
// then initialises the toolkit through it): the toolkit's environment is set
// here, while no other thread runs.
tq_app::tq_app(std::vector<tq_family_registration> registrations) : registrations_(std::move(registrations)) {
    kel_prepare_toolkit_environment();
}

tq_app::~tq_app() { release(); }

wxString tq_app::instance_lock_name(const wxString& user) { return wxString::Format(".Ostrel.%s.lock", user); }

bool tq_app::OnInit() {
    // One instance per user: a second one ends here, silently.
    instance_ = std::make_unique<wxSingleInstanceChecker>();
    const char* runtime = std::getenv("XDG_RUNTIME_DIR");
    if (!instance_->Create(instance_lock_name(wxGetUserId()), runtime && *runtime ? wxString(runtime) : wxString()) ||
        instance_->IsAnotherRunning()) {
        instance_.reset();
        return false;
    }

    window_rules_ = std::make_unique<kel_wxwin_window_rules>();
    splash_ = new wxSplashScreen(tq_splash_picture(), wxSPLASH_CENTRE_ON_SCREEN | wxSPLASH_NO_TIMEOUT, 0, nullptr,
                                 wxID_ANY, wxDefaultPosition, wxDefaultSize, wxSIMPLE_BORDER | wxSTAY_ON_TOP);
    wxYield();

    char** args = argv;
    if (!kel_library_init(args)) std::exit(-1);
    library_started_ = true;

    if (!choose_param_folder())
        if (kel_owned<kel_path> folder = default_user_folder()) kel_set_user_folder(folder.get());
    if (kel_owned<kel_path> user(kel_get_user_folder()); user) (void)kel_font_catalogue_set_cache_folder(user.get());

    catalogue_ = kel_make<kel_local>();
    (void)kel_data_tree_init_types();
    kel_latlong_proj_build_catalogue();
    choose_toolkit_locale();

    wxInitAllImageHandlers();
    wxLog::SetLogLevel(wxLOG_FatalError);
    // Tooltips hidden when a window opens, message boxes titled.
    kel_gtk_watch_shown_windows(true);

    unpack_first_run_data();

    if (!open_preferences()) {
        // Start-up stops without a frame, saying which file it could not make.
        kel_owned<kel_path> user(kel_get_user_folder());
        std::string name = user ? std::string(user->get_native_text()) + "/prefdb" : std::string("prefdb");
        kel_local* texts = kel_local::current.load();
        kel_string* pattern = texts ? texts->get_text("err_open_write") : nullptr;
        wxString message = pattern ? wxString(pattern->get_text(), wxCSConv(wxFONTENCODING_CP1252)) : "%s";
        message.Replace("%s", wxString::FromUTF8(name));
        close_splash();
        wxMessageBox(message, wxTheApp->GetAppDisplayName(), wxOK | wxICON_ERROR);
        release();
        return false;
    }
    kel_color_dialog::set_preferences(prefs_.get());
    (void)tq_write_default_preferences(prefs_.get(), kel_owned<kel_path>(kel_get_user_folder()).get(),
                                       std::time(nullptr));
    // The document named on the command line is the user's, relative to
    // the folder the program was started in: that is no longer the current
    // folder once the working folder is.
    std::string command_line_document;
    if (argc > 1 && args[1] && *args[1]) {
        std::error_code unknown;
        const std::filesystem::path absolute = std::filesystem::absolute(args[1], unknown);
        command_line_document = unknown ? std::string(args[1]) : absolute.string();
    }
    tq_enter_working_folder(prefs_.get());
    preferences_opened(prefs_.get());
    (void)tq_build_font_catalogue_when_missing(nullptr);

    builder_ = std::make_unique<tq_mod_builder>();
    for (tq_family_registration registration : registrations_)
        if (registration) (void)registration(*builder_);
    ::tq_app().builder = builder_.get();
    ::tq_app().prefs = prefs_.get();
    {
        kel_owned<kel_path> program(kel_get_program_folder());
        help_ = std::make_unique<tq_help_map>(program.get(), kel_local::get_language_code());
        ::tq_app().help_topics = help_->table();
    }

    documents_ = std::make_unique<tq_docmanager>();
    controller_ = std::make_unique<tq_auimain_handler>();
    documents_->controller = controller_.get();
    // The partner link: the program runs without it when it cannot start.
    (void)controller_->start_star_link();
    // The document of the command line, else the documents open at the last
    // quit, else a new document.
    tq_auimain* frame = command_line_document.empty()
                            ? nullptr
                            : controller_->open_command_line_document(command_line_document.c_str());
    if (!frame) {
        const bool reopen = prefs_->get_bool("tq_diagcheckstartupdocs");
        if (reopen || !prefs_->found) frame = controller_->open_startup_documents(prefs_.get());
    }
    if (!frame) frame = controller_->new_frame(tq_auimain_handler::purpose::new_document);
    if (!frame) {
        close_splash();
        release();
        return false;
    }
    frame->Show();
    frame->SetIcons(tq_program_icons());
    SetTopWindow(frame);
    controller_->check_update(frame);
    close_splash();
    return true;
}

void tq_app::choose_toolkit_locale() {
    const bool french = std::string(kel_local::get_language_code()) == "fr";
    locale_ = std::make_unique<wxLocale>();
    {
        // A language the system lacks is no error of the program's.
        wxLogNull quiet;
        // (The toolkit converts encodings by itself now: loading its
        // default catalogue is the one flag left.)
        (void)locale_->Init(french ? wxLANGUAGE_FRENCH : wxLANGUAGE_ENGLISH, wxLOCALE_LOAD_DEFAULT);
    }
    // Files are read and written with "." decimals whatever the language.
    std::setlocale(LC_NUMERIC, "C");
    if (kel_owned<kel_path> program(kel_get_program_folder()); program)
        wxLocale::AddCatalogLookupPathPrefix(wxString::FromUTF8(program->get_native_text()));
    if (french) {
        wxLogNull quiet;
        (void)locale_->AddCatalog("fr");
    }
}

void tq_app::close_splash() {
    if (splash_) splash_->Destroy();
    splash_.Release();
}

bool tq_app::choose_param_folder() {
    kel_owned<kel_path> program(kel_get_program_folder());
    if (!program) return false;
    const std::string folder = tq_param_folder(std::string(program->get_native_text()) + "/param.txt",
                                               [](const char* name) -> const char* { return std::getenv(name); });
    if (folder.empty()) return false;
    kel_owned<kel_path> path = kel_make<kel_path>();
    if (!path || !path->set_utf8_text(folder.c_str(), kel_path::slash_style)) return false;
    kel_set_user_folder(path.get());
    return true;
}

void tq_app::unpack_first_run_data() {
    kel_owned<kel_path> user(kel_get_user_folder());
    kel_owned<kel_path> program(kel_get_program_folder());
    if (!user || !program) return;
    std::error_code error;
    const std::filesystem::path symbols = std::filesystem::path(user->get_native_text()) / "symbols";
    if (std::filesystem::exists(symbols, error)) return;
    if (!program->append_component_text("mapdb.zip", kel_charset_win) || !program->is_file()) return;
    // Entries that would leave the folder are refused by the unpacking;
    // start-up goes on either way.
    (void)program->unzip_to(user.get());
}

bool tq_app::open_preferences() {
    kel_owned<kel_path> path(kel_get_user_folder());
    if (!path || !path->append_component_text("prefdb", kel_charset_win)) return false;
    prefdb_ = kel_make<kel_db>();
    if (!prefdb_) return false;
    if (path->is_file() && !prefdb_->open(path.get(), 1)) {
        // A damaged store is kept aside for the user, never deleted.
        const std::string name = path->get_native_text();
        std::error_code error;
        std::filesystem::rename(name, name + ".bad-" + std::to_string(std::time(nullptr)), error);
        if (error) return false;
    }
    if (!prefdb_->is_open()) {
        if (!prefdb_->open(path.get(), 1) || !kel_db_write_version(prefdb_.get(), prefdb_version)) return false;
    }
    prefs_ = kel_make<kel_prefman>(prefdb_.get());
    std::int32_t version = 0;
    return prefs_ && kel_db_read_version(prefdb_.get(), &version);
}

int tq_app::OnExit() {
    release();
    return 1;
}

void tq_app::release() {
    ::tq_app().builder = nullptr;
    ::tq_app().prefs = nullptr;
    ::tq_app().help_topics = nullptr;
    documents_.reset();
    builder_.reset();
    kel_color_dialog::set_preferences(nullptr);
    preferences_opened(nullptr);
    prefs_.reset();
    prefdb_.reset();
    controller_.reset();
    help_.reset();
    kel_latlong_proj_free_registry();
    catalogue_.reset();
    if (library_started_) kel_library_cleanup();
    library_started_ = false;
    instance_.reset();
    window_rules_.reset();
}
