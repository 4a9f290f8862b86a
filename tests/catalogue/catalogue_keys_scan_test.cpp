// Every message key written literally in the program's sources must be held
// by the tables. The scan reads the C++ sources of every source folder
// (tests and build trees excepted: tests look up absent keys on purpose)
// and collects the string literals handed to the catalogue and the error
// lists, and every literal that looks like a label, menu, error or data
// tree key. New code is covered as soon as it is written.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <set>
#include <sstream>
#include <string>
#include <string_view>
#include <vector>

#include "catalogue/catalogue_tables.h"
#include "catalogue_test_support.h"

namespace {

namespace fs = std::filesystem;

struct found_key {
    std::string key;
    int line;
};

bool is_ident(char c) { return std::isalnum(static_cast<unsigned char>(c)) || c == '_'; }

// Functions whose first argument is a message key.
const std::set<std::string_view> key_functions = {"get_text", "new_text_copy", "add_error", "add_message",
                                                  "add_detail_line"};
// Literals beginning with these are keys wherever they appear.
const std::string_view key_prefixes[] = {"uid_", "menu_", "err_", "dtt_"};

// Stems from which keys are built at run time (every key they build is in
// the tables); a literal equal to a stem is no key of its own.
const std::set<std::string_view> stems = {"uid_",     "menu_",    "err_", "dtt_",  "filtool_ext_", "di_filter_", "pj_",
                                          "pj_comm_", "pj_para_", "mod_", "_name", "_key",         "_key_para"};

// Keys that have no text on purpose: their callers show the key itself.
const std::set<std::string_view> deliberately_absent = {
    "dtt_bad_dateval",        "dtt_bad_fillistval",      "dtt_bad_dtlistval",    "err_load_tree_grouptype",
    "err_load_tree_grouptag", "err_load_tree_modtype",   "err_load_tree_modtag", "err_vxf_search_file_info",
    "err_vxf_read_image",     "err_ung_unreadable_line",
};

// A small C++ lexer: skips comments, character literals and raw strings,
// reads ordinary string literals and looks at what comes before each.
std::vector<found_key> scan_source(std::string_view s) {
    std::vector<found_key> out;
    int line = 1;
    std::size_t i = 0;
    auto advance_to = [&](std::size_t end) {
        for (; i < end && i < s.size(); ++i)
            if (s[i] == '\n') ++line;
    };
    while (i < s.size()) {
        const char c = s[i];
        if (c == '/' && i + 1 < s.size() && s[i + 1] == '/') {
            advance_to(s.find('\n', i) == std::string_view::npos ? s.size() : s.find('\n', i));
        } else if (c == '/' && i + 1 < s.size() && s[i + 1] == '*') {
            const auto end = s.find("*/", i + 2);
            advance_to(end == std::string_view::npos ? s.size() : end + 2);
        } else if (c == 'R' && i + 1 < s.size() && s[i + 1] == '"' &&
                   (i == 0 || !is_ident(s[i - 1]) || s[i - 1] == '8' || s[i - 1] == 'u' || s[i - 1] == 'U' ||
                    s[i - 1] == 'L')) {
            const auto open = s.find('(', i + 2);
            if (open == std::string_view::npos) break;
            const std::string close = ")" + std::string(s.substr(i + 2, open - i - 2)) + "\"";
            const auto end = s.find(close, open);
            advance_to(end == std::string_view::npos ? s.size() : end + close.size());
        } else if (c == '\'') {
            // A quote right after a digit is a digit separator (1'000).
            if (i > 0 && std::isdigit(static_cast<unsigned char>(s[i - 1]))) {
                ++i;
                continue;
            }
            std::size_t j = i + 1;
            while (j < s.size() && s[j] != '\'' && s[j] != '\n') j += (s[j] == '\\') ? 2 : 1;
            advance_to(j + 1);
        } else if (c == '"') {
            const std::size_t start = i;
            const int start_line = line;
            std::string text;
            std::size_t j = i + 1;
            while (j < s.size() && s[j] != '"' && s[j] != '\n') {
                if (s[j] == '\\' && j + 1 < s.size()) {
                    const char e = s[j + 1];
                    text += e == 'n' ? '\n' : e == 't' ? '\t' : e;
                    j += 2;
                } else {
                    text += s[j++];
                }
            }
            advance_to(j + 1);
            // What precedes the literal: "name (" makes it an argument of name.
            std::size_t k = start;
            while (k > 0 && std::isspace(static_cast<unsigned char>(s[k - 1]))) --k;
            bool call_key = false;
            if (k > 0 && s[k - 1] == '(') {
                --k;
                while (k > 0 && std::isspace(static_cast<unsigned char>(s[k - 1]))) --k;
                std::size_t b = k;
                while (b > 0 && is_ident(s[b - 1])) --b;
                call_key = key_functions.count(s.substr(b, k - b)) > 0;
            }
            bool prefixed = false;
            for (auto p : key_prefixes) prefixed = prefixed || std::string_view(text).substr(0, p.size()) == p;
            if ((call_key || prefixed) && !stems.count(text)) out.push_back({text, start_line});
        } else {
            if (c == '\n') ++line;
            ++i;
        }
    }
    return out;
}

std::vector<std::string> keys_of(std::string_view src) {
    std::vector<std::string> keys;
    for (const auto& f : scan_source(src)) keys.push_back(f.key);
    return keys;
}

TEST(CatalogueKeyScan, FindsKeysInCallsAndPrefixedLiterals) {
    const char* src = R"cpp(
        auto* a = kel_local::current->get_text("uid_ok");
        auto* b = cat.new_text_copy("tq_title");
        err.add_error("err_open_read", path);
        err.add_message("patch_ask");
        err.add_detail_line("line_position", n);
        set_label("menu_file_quit");
        const char* x = "err_in_module";
        auto y = get_text("");
        // get_text("uid_in_a_comment")
        /* add_error("err_in_a_block_comment") */
        char q = '"';
        auto z = add_error("dtt_bad_level");
        auto raw = R"x(get_text("uid_in_raw"))x";
        int big = 1'000'000;
        auto w = get_text("calc_state");
        const char* plain = "hello";
        auto n = other("mod_map_key");
        if (label.starts_with("uid_")) {
        }
    )cpp";
    const std::vector<std::string> expected = {"uid_ok",        "tq_title",       "err_open_read", "patch_ask",
                                               "line_position", "menu_file_quit", "err_in_module", "",
                                               "dtt_bad_level", "calc_state"};
    EXPECT_EQ(keys_of(src), expected);
    const auto found = scan_source("\n\nget_text(\"a\");\n\"err_x\"");
    ASSERT_EQ(found.size(), 2u);
    EXPECT_EQ(found[0].line, 3);
    EXPECT_EQ(found[1].line, 4);
}

TEST(CatalogueKeyScan, EveryLiteralKeyInTheSourcesIsInTheTables) {
    const fs::path root = fs::path(OSTREL_FIXTURES).parent_path().parent_path();
    ASSERT_TRUE(fs::exists(root / "CMakeLists.txt")) << root;
    const auto english = catalogue_test::as_map(kel_catalogue_english);

    int files = 0;
    std::vector<std::string> unknown;
    for (const auto& top : fs::directory_iterator(root)) {
        if (!top.is_directory()) continue;
        const std::string name = top.path().filename().string();
        if (name.empty() || name[0] == '.' || name.rfind("build", 0) == 0 || name == "tests" || name == "cmake" ||
            name == "scripts")
            continue;
        for (const auto& entry : fs::recursive_directory_iterator(top.path())) {
            if (!entry.is_regular_file()) continue;
            const auto ext = entry.path().extension().string();
            if (ext != ".cpp" && ext != ".h" && ext != ".hpp" && ext != ".cc" && ext != ".cxx" && ext != ".hh")
                continue;
            const auto rel = fs::relative(entry.path(), root).generic_string();
            // The generated tables hold every key by construction.
            if (rel.rfind("catalogue/texts_", 0) == 0) continue;
            std::ifstream in(entry.path(), std::ios::binary);
            std::stringstream buf;
            buf << in.rdbuf();
            ++files;
            for (const auto& f : scan_source(buf.str())) {
                if (english.count(f.key) || deliberately_absent.count(f.key)) continue;
                unknown.push_back(rel + ":" + std::to_string(f.line) + ": \"" + f.key + "\"");
            }
        }
    }
    EXPECT_GT(files, 0);
    std::string list;
    for (const auto& u : unknown) list += "\n  " + u;
    EXPECT_TRUE(unknown.empty()) << "keys no table holds:" << list;
}

}  // namespace
