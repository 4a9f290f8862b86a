#include "app/frame/startup.h"

#include <filesystem>
#include <fstream>

#include "base/io/path.h"
#include "base/storage/prefs.h"
#include "base/system/date.h"
#include "base/text/charset_tables.h"
#include "base/text/string.h"
#include "catalogue/local.h"

namespace {

constexpr std::size_t param_line_limit = 4999;

// A component written %NAME% with the variable's value, when it exists.
std::string expand_component(const std::string& component, kel_fs::env_reader environment) {
    if (component.empty() || component.front() != '%') return component;
    std::string name = component.substr(1);
    if (!name.empty()) name.pop_back();
    const char* value = environment ? environment(name.c_str()) : nullptr;
    return value ? std::string(value) : name;
}

// Writes the boolean default when the key is absent.
bool default_bool(kel_prefman* prefs, const char* tag, bool value) {
    (void)prefs->get_bool(tag);
    return prefs->found || prefs->set_bool(tag, value);
}

bool default_int(kel_prefman* prefs, const char* tag, std::int32_t value) {
    (void)prefs->get_int(tag);
    return prefs->found || prefs->set_int(tag, value);
}

}  // namespace

std::string tq_param_folder(const std::string& param_file, kel_fs::env_reader environment) {
    std::ifstream in(param_file, std::ios::binary);
    if (!in) return {};
    std::string line;
    if (!std::getline(in, line)) return {};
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
    for (char c : line) {
        if (c == '\\' || c == '/') {
            flush();
            folder += '/';
        } else {
            component += c;
        }
    }
    flush();
    std::error_code error;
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
        all = path && user_folder && path->assign(user_folder) &&
              path->append_component_text(name ? name->get_text() : "pref_dir_name", kel_charset_win) &&
              prefs->set_path("tq_prefpath", path.get());
    }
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
        all = empty && prefs->set_string("tq_startupdocuments", empty.get()) && all;
    }
    all = default_bool(prefs, "tq_diagcheckstartupdocs", true) && all;
    return all;
}

void tq_enter_working_folder(kel_prefman* prefs) {
    if (!prefs) return;
    kel_path* folder = prefs->get_path("tq_prefpath");
    if (prefs->found && folder) (void)folder->change_directory();
}
