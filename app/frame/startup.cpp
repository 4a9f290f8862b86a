/*
 * Prepares the user's folder, the stored preferences and the help pages. tq_param_folder turns a
 * line of text into the name of an existing folder; tq_write_default_preferences puts tq_prefpath
 * below the user folder it is given and fills in absent keys; tq_enter_working_folder reads
 * tq_prefpath back, so it belongs after the defaults. The preference steps rely on prefs->found,
 * which tells about the latest read and must be tested before the next one. tq_help_map stands
 * apart: it fills its table in the constructor and afterwards answers lookups.
 */
#include "app/frame/startup.h"

#include <filesystem>
#include <fstream>

#include "base/containers/hash_table.h"
#include "base/io/path.h"
#include "base/storage/prefs.h"
#include "base/system/date.h"
#include "base/text/charset_tables.h"
#include "base/text/string.h"
#include "catalogue/local.h"
#include "geometry/screen/file_tool.h"

namespace {

constexpr std::size_t param_line_limit = 4999;

// A component written %NAME% with the variable's value, when it exists.
std::string expand_component(const std::string& component, kel_fs::env_reader environment) {
    // Only a component that starts with % is expanded: %HOME% looks up HOME, while data%HOME%
    // stays as written.
    if (component.empty() || component.front() != '%') return component;
    std::string name = component.substr(1);
    if (!name.empty()) name.pop_back();
    // Without a reader, the name is treated like that of a variable that does not exist.
    const char* value = environment ? environment(name.c_str()) : nullptr;
    return value ? std::string(value) : name;
}

// Writes the boolean default when the key is absent.
bool default_bool(kel_prefman* prefs, const char* tag, bool value) {
    (void)prefs->get_bool(tag);
    // The read is made for its effect on found, not for its value, so a stored false counts as
    // present. True means the key was there already or has now been written.
    return prefs->found || prefs->set_bool(tag, value);
}

bool default_int(kel_prefman* prefs, const char* tag, std::int32_t value) {
    (void)prefs->get_int(tag);
    return prefs->found || prefs->set_int(tag, value);
}

}  // namespace

std::string tq_param_folder(const std::string& param_file, kel_fs::env_reader environment) {
    // Binary mode can leave a CR at the end of the line; the trimming loop below takes it off.
    std::ifstream in(param_file, std::ios::binary);
    if (!in) return {};
    std::string line;
    if (!std::getline(in, line)) return {};
    // The cut comes before the trimming, so blanks that it leaves at the end are removed too.
    if (line.size() > param_line_limit) line.resize(param_line_limit);
    while (!line.empty() && (line.back() == '\r' || line.back() == '\n' || line.back() == ' ' || line.back() == '\t'))
        line.pop_back();
    if (line.empty()) return {};

    std::string folder;
    std::string component;
    auto flush = [&] {
        folder += expand_component(component, environment);
        component.clear();
    };
    // Both separators come out as "/". With HOME set to /home/u, "%HOME%\data/tq" gives
    // "/home/u/data/tq". A leading separator flushes an empty component and still adds its "/", so
    // an absolute path stays absolute. A variable's value goes in as it is and is not split or
    // expanded again.
    for (char c : line) {
        if (c == '\\' || c == '/') {
            flush();
            folder += '/';
        } else {
            component += c;
        }
    }
    // The last component has no separator after it, so the loop has not added it yet.
    flush();
    std::error_code error;
    // The overload with an error code reports a failed check as false instead of throwing, so an
    // unreadable path also gives the empty result.
    if (!std::filesystem::is_directory(folder, error)) return {};
    return folder;
}

bool tq_write_default_preferences(kel_prefman* prefs, const kel_path* user_folder, std::time_t now) {
    if (!prefs) return false;
    bool all = true;
    (void)prefs->get_path("tq_prefpath");
    if (!prefs->found) {
        kel_owned<kel_path> path = kel_make<kel_path>();
        kel_local* catalogue = kel_local::current.load();
        kel_string* name = catalogue ? catalogue->get_text("pref_dir_name") : nullptr;
        // The chain stops at the first failure, so a half-built path is never stored. Without a
        // catalogue or its text, the key "pref_dir_name" itself serves as the folder name.
        all = path && user_folder && path->assign(user_folder) &&
              path->append_component_text(name ? name->get_text() : "pref_dir_name", kel_charset_win) &&
              prefs->set_path("tq_prefpath", path.get());
        // The default working folder is made with it: the file choosers
        // start there (a missing one left them in whatever folder the
        // program was started from).
        if (all) (void)path->create_directories();
    }
    // The call stands to the left of && all on purpose: with the operands swapped, one earlier
    // failure would short-circuit the remaining defaults and leave them unwritten.
    all = default_bool(prefs, "tq_diagnewempty", false) && all;
    all = default_bool(prefs, "tq_diagautosave", true) && all;
    all = default_int(prefs, "tq_diagdiaghue", 361) && all;
    all = default_int(prefs, "tq_diaglibhue", 361) && all;
    all = default_int(prefs, "tq_diaguserhue", 361) && all;
    all = default_bool(prefs, "tq_updatecheck", true) && all;
    (void)prefs->get_date("tq_updatecheckdate");
    if (!prefs->found) {
        std::tm local{};
        localtime_r(&now, &local);
        kel_global_date date;
        // tm_mon counts from 0 and tm_year from 1900: March 2024 arrives as 2 and 124 and is
        // stored as 3 and 2024.
        date.set_all(static_cast<std::int8_t>(local.tm_sec), static_cast<std::int8_t>(local.tm_min),
                     static_cast<std::int8_t>(local.tm_hour), static_cast<std::int8_t>(local.tm_mday),
                     static_cast<std::int8_t>(local.tm_mon + 1), local.tm_year + 1900);
        all = prefs->set_date("tq_updatecheckdate", &date) && all;
    }
    all = default_bool(prefs, "tq_diagcheckexitlastclose", true) && all;
    all = default_bool(prefs, "tq_diagexitlastclose", true) && all;
    (void)prefs->get_string("tq_startupdocuments");
    if (!prefs->found) {
        kel_owned<kel_string> empty = kel_make<kel_string>();
        // A string that could not be made counts as a failed write.
        all = empty && prefs->set_string("tq_startupdocuments", empty.get()) && all;
    }
    all = default_bool(prefs, "tq_diagcheckstartupdocs", true) && all;
    return all;
}

void tq_enter_working_folder(kel_prefman* prefs) {
    if (!prefs) return;
    kel_path* folder = prefs->get_path("tq_prefpath");
    // An absent preference leaves the current folder and the choosers' folder as they were.
    if (!prefs->found || !folder) return;
    (void)folder->change_directory();
    // The file choosers' start folder, whenever they first open.
    (void)kel_file_tool_set_folder(folder);
}

namespace {

// One row of the table below. Keys must differ, but pages may be shared: module1050 and module1060
// both open draw.htm.
struct help_topic {
    const char* key;
    const char* manual;
    const char* page;
};

// The topics in their order.
constexpr help_topic help_topics[] = {
    {"main_beginner", "tq", "aide.htm"},       {"main_reference", "tqref", "aide.htm"},
    {"main_dochelp", "tq", "princ.htm"},       {"main_drawhelp", "tq", "exports.htm"},
    {"main_sheethelp", "tq", "data.htm"},      {"main_graphhelp", "tq", "stats.htm#graph"},
    {"main_userlibhelp", "tq", "userlib.htm"}, {"module1010", "tqref", "map.htm"},
    {"module1020", "tqref", "dat.htm"},        {"module1050", "tqref", "draw.htm"},
    {"module1060", "tqref", "draw.htm"},       {"module1090", "tqref", "mapcdrom.htm"},
    {"module1100", "tqref", "datcdrom.htm"},   {"module1110", "tqref", "mapstar.htm"},
    {"module1120", "tqref", "datstar.htm"},    {"module103501", "tqref", "calc.htm"},
    {"module103502", "tqref", "quant.htm"},    {"module103503", "tqref", "regress.htm"},
    {"module103504", "tqref", "square.htm"},   {"module103505", "tqref", "length.htm"},
    {"module103506", "tqref", "surface.htm"},  {"module103507", "tqref", "mindist.htm"},
    {"module103508", "tqref", "polar.htm"},    {"module103510", "tqref", "isolin.htm"},
    {"module103511", "tqref", "inters.htm"},   {"module103512", "tqref", "bertin.htm"},
    {"module103513", "tqref", "bw.htm"},       {"module103514", "tqref", "filter.htm"},
    {"module103515", "tqref", "union.htm"},    {"module103517", "tqref", "agreg.htm"},
    {"module103518", "tqref", "afc.htm"},      {"module103519", "tqref", "inclus.htm"},
    {"module103520", "tqref", "acp.htm"},      {"module103521", "tqref", "gsf.htm"},
    {"module103522", "tqref", "triangle.htm"}, {"module103526", "tqref", "matope.htm"},
    {"module103527", "tqref", "cah.htm"},      {"module103528", "tqref", "color.htm"},
    {"module103529", "tqref", "weight.htm"},   {"module103530", "tqref", "select.htm"},
    {"module103531", "tqref", "fly.htm"},      {"module103532", "tqref", "winner.htm"},
    {"module103533", "tqref", "trade.htm"},    {"module104601", "tqref", "symb.htm"},
    {"module104602", "tqref", "fill.htm"},     {"module104603", "tqref", "dress.htm"},
    {"module104604", "tqref", "bkim.htm"},     {"module104605", "tqref", "port.htm"},
    {"module104606", "tqref", "hist.htm"},     {"module104607", "tqref", "flow.htm"},
    {"module104608", "tqref", "value.htm"},    {"module104609", "tqref", "pie.htm"},
    {"module104610", "tqref", "vect.htm"},     {"module104611", "tqref", "3d.htm"},
    {"module104612", "tqref", "cloud.htm"},    {"module104613", "tqref", "symbqual.htm"},
    {"module104614", "tqref", "cartog.htm"},   {"module104615", "tqref", "surch.htm"},
    {"module104616", "tqref", "agbef.htm"},    {"module104617", "tqref", "agaft.htm"},
};

}  // namespace

tq_help_map::tq_help_map(const kel_path* program_folder, const char* language)
    : program_folder_(program_folder), language_(language ? language : "en"), table_(kel_make<kel_hash_table>()) {
    for (const help_topic& topic : help_topics) add_help_topic(topic.key, topic.manual, topic.page);
    // The caller's folder is borrowed for the loop above only. Clearing the pointer avoids keeping
    // one that may dangle, and makes any later add_help_topic return at once.
    program_folder_ = nullptr;
}

tq_help_map::~tq_help_map() {
    // The table goes first, while the paths given to it still exist. Left to the default order,
    // pages_ would be destroyed before table_, since members go in reverse order of declaration.
    table_.reset();
    pages_.clear();
}

// Any step that fails returns before the insertion, so a topic is either entered with its full
// path or left out, and the others are unaffected.
void tq_help_map::add_help_topic(const char* key, const char* manual, const char* page) {
    if (!table_ || !program_folder_) return;
    kel_owned<kel_path> path = kel_make<kel_path>();
    kel_owned<kel_string> name = kel_make<kel_string>();
    if (!path || !name || !name->set_text(key, kel_charset_win) || !path->assign(program_folder_)) return;
    const char* edition = language_ == "fr" ? "doc" : "docuk";
    // For module1010, language "fr" gives fr/doc/tqref/doc/map.htm below the program folder, and
    // "en" gives en/doc/tqref/docuk/map.htm.
    for (const char* component : {language_.c_str(), "doc", manual, edition, page})
        if (!path->append_component_text(component, kel_charset_win)) return;
    if (!table_->insert_object_key(name.get(), path.get())) return;
    // Keeps the path alive beyond this call; it is reached only once the table has accepted the
    // entry.
    pages_.push_back(std::move(path));
}

// The page remains the map's property: callers must not delete it or use it after the map is gone.
const kel_path* tq_help_map::page(const char* topic) const {
    kel_owned<kel_string> name = kel_make<kel_string>();
    if (!table_ || !name || !name->set_text(topic, kel_charset_win)) return nullptr;
    return static_cast<const kel_path*>(table_->get_object_key(name.get()));
}

std::uint32_t tq_help_map::size() const { return table_ ? table_->entry_count() : 0; }
