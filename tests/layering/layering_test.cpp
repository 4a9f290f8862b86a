// The source folders form layers: base <- catalogue <- geometry <- view <-
// widgets <- mapfiles, data <- engine <- app <- modules. A folder (and its
// tests) may include headers only of the folders it links; base and the
// catalogue stay free of the GUI toolkit, and so does the engine outside
// its window library (engine/gui), which the rest of the engine never
// includes. The check reads every quoted include of the tree and names
// each wrong one with its file and line.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <map>
#include <regex>
#include <set>
#include <string>
#include <vector>

#include "tests/support/scratch_folder.h"

namespace fs = std::filesystem;

namespace {

// Both the list of folders that check_tree walks and the set of first path parts that check_file
// takes for layers. An include whose first part is not named here, and is not "tests", passes
// unjudged. Each name needs an entry in allowed(), because check_file looks it up with at(), which
// throws on a missing key.
const std::vector<std::string> kFolders = {"base", "catalogue", "geometry", "view",    "mapfiles", "widgets",
                                           "data", "engine",    "app",      "modules", "program"};

// What each folder may include besides itself.
const std::map<std::string, std::set<std::string>>& allowed() {
    // The lambda runs on the first call only; later calls hand back the same map by reference.
    static const std::map<std::string, std::set<std::string>> table = [] {
        std::map<std::string, std::set<std::string>> t;
        t["base"] = {};
        t["catalogue"] = {"base"};
        t["geometry"] = {"base", "catalogue"};
        t["view"] = {"base", "catalogue", "geometry"};
        t["widgets"] = {"base", "catalogue", "geometry", "view"};
        // The two sides stand next to each other: neither set names the other, so mapfiles and
        // data may not include one another.
        for (const char* side : {"mapfiles", "data"}) t[side] = {"base", "catalogue", "geometry", "view", "widgets"};
        t["engine"] = {"base", "catalogue", "geometry", "view", "mapfiles", "widgets", "data"};
        // Each of the upper folders copies the set below it and adds that folder's name: engine
        // has 7 entries, app 8, modules 9 and program 10. The name must be added by hand, since no
        // set holds its own folder until the loop at the end; running that loop first would change
        // what is copied.
        t["app"] = t["engine"];
        t["app"].insert("engine");
        t["modules"] = t["app"];
        t["modules"].insert("app");
        t["program"] = t["modules"];
        t["program"].insert("modules");
        // With its own name in the set, a folder's include of itself passes the plain
        // links.count(target) test without a special case.
        for (auto& [folder, links] : t) links.insert(folder);
        return t;
    }();
    return table;
}

// These folders are barred from the toolkit as a whole, tests included. The engine is missing here
// because its answer depends on the file, which in_headless_core decides.
const std::set<std::string> kWithoutToolkit = {"base", "catalogue"};

// Sub-folders that hold a folder's window code, kept out of its headless
// core: (folder, sub-folder).
const std::map<std::string, std::string> kWindowParts = {{"engine", "gui"}};

// True for a file of the folder's headless core (tests included) when the
// folder keeps its window code apart.
bool in_headless_core(const fs::path& root, const fs::path& file, const std::string& folder, bool is_test) {
    const auto part = kWindowParts.find(folder);
    // A folder without an entry in kWindowParts has no core to guard, so the window rules are
    // skipped for it.
    if (part == kWindowParts.end()) return false;
    const fs::path windows = (is_test ? root / "tests" / folder : root / folder) / part->second;
    // The closing slash makes the prefix match a whole folder name: "engine/gui/" covers
    // engine/gui/diagram.h but not a file such as engine/guide.cpp. Both paths must start from the
    // same spelling of the root, as they do when check_tree builds them.
    const std::string f = file.lexically_normal().string(), w = windows.lexically_normal().string() + "/";
    return f.compare(0, w.size(), w) != 0;
}

// One wrong include; report() turns it into a line of the form file:line: text.
struct violation {
    std::string file;  // relative to the root
    int line = 0;
    std::string text;
};

// Judges one file line by line and appends to out, at most one violation a line. A test file is
// judged by the links of the folder it tests, with test headers allowed on top.
void check_file(const fs::path& root, const fs::path& file, const std::string& folder, bool is_test,
                std::vector<violation>& out) {
    // Captures the first path part, so "view/canvas.h" gives "view". A quoted name without a slash
    // does not match and is not judged.
    static const std::regex quoted(R"(^\s*#\s*include\s*"([^"/]+)/[^"]*")");
    static const std::regex toolkit(R"(^\s*#\s*include\s*<wx/)");
    std::ifstream in(file);
    std::string line;
    int number = 0;
    const auto& links = allowed().at(folder);
    const bool headless_core = in_headless_core(root, file, folder, is_test);
    // For a core file of the engine this is "engine/gui/"; otherwise it stays empty, and
    // kWindowParts.at() is not evaluated for folders without an entry.
    const std::string window_part = headless_core ? folder + "/" + kWindowParts.at(folder) + "/" : std::string();
    const std::string rel = fs::relative(file, root).string();
    while (std::getline(in, line)) {
        ++number;
        // Only a directive can include: the patterns need not look further.
        const auto first = line.find_first_not_of(" \t");
        if (first == std::string::npos || line[first] != '#') continue;
        std::smatch m;
        if (std::regex_search(line, m, quoted)) {
            std::string target = m[1];
            bool known = std::find(kFolders.begin(), kFolders.end(), target) != kFolders.end();
            // The order matters for the messages. "tests" is not in kFolders, so it needs its own
            // branch. An include of engine/gui from the engine's core passes the link test, since
            // the engine links itself, and is caught only by the last branch.
            if (target == "tests" && !is_test)
                out.push_back({rel, number, folder + " may not include test headers: " + line});
            else if (known && !links.count(target))
                out.push_back({rel, number, folder + " may not include " + target + ": " + line});
            else if (headless_core && line.find("\"" + window_part) != std::string::npos)
                out.push_back({rel, number, folder + " keeps its windows in " + window_part + ": " + line});
        } else if ((kWithoutToolkit.count(folder) || headless_core) && std::regex_search(line, toolkit)) {
            out.push_back({rel, number, folder + " stays free of the GUI toolkit: " + line});
        }
    }
}

// Walks each folder and its twin under tests/. The order of files within a folder is up to the
// file system, so callers should search the report and not rely on positions.
std::vector<violation> check_tree(const fs::path& root) {
    std::vector<violation> out;
    for (const auto& folder : kFolders) {
        for (bool is_test : {false, true}) {
            fs::path dir = is_test ? root / "tests" / folder : root / folder;
            // The iterator would throw on a folder that does not exist; skipping it lets the
            // scratch trees below hold just the folders they need.
            if (!fs::is_directory(dir)) continue;
            for (const auto& entry : fs::recursive_directory_iterator(dir)) {
                if (!entry.is_regular_file()) continue;
                auto ext = entry.path().extension();
                if (ext == ".h" || ext == ".cpp" || ext == ".c" || ext == ".hpp")
                    check_file(root, entry.path(), folder, is_test, out);
            }
        }
    }
    return out;
}

std::string report(const std::vector<violation>& found) {
    std::string text;
    for (const auto& v : found) text += v.file + ":" + std::to_string(v.line) + ": " + v.text + "\n";
    return text;
}

}  // namespace

// Runs the check on the real source tree; on failure the report lists the offending includes.
TEST(Layering, TheTreeKeepsItsLayers) {
    auto found = check_tree(OSTREL_SOURCE_ROOT);
    EXPECT_TRUE(found.empty()) << report(found);
}

TEST(Layering, AWrongIncludeIsNamedWithItsFileAndLine) {
    scratch_folder t;
    t.write("base/io/reader.h",
            "#pragma once\n#include \"base/text/string.h\"\n#include \"geometry/objects/poly.h\"\n");
    t.write("geometry/objects/poly.h", "#pragma once\n#include \"base/io/reader.h\"\n#include \"view/canvas.h\"\n");
    t.write("view/canvas.h", "#include \"mapfiles/export.h\"\n#include \"geometry/objects/poly.h\"\n");
    t.write("mapfiles/columnwizard/wizard.cpp",
            "#include \"widgets/colour/chooser.h\"\n#include \"view/canvas.h\"\n#include \"engine/module.h\"\n");
    t.write("widgets/list.h", "#include \"view/canvas.h\"\n#include \"data/sheet.h\"\n");
    t.write("tests/data/reader_test.cpp",
            "#include \"tests/support/scratch_folder.h\"\n#include \"engine/module.h\"\n");
    t.write("data/sheet.h", "#include \"tests/support/scratch_folder.h\"\n");
    t.write("catalogue/local.cpp", "#include <wx/string.h>\n");
    // Both includes are allowed here, so this file must add nothing to the count.
    t.write("modules/area/fill.cpp", "#include \"view/canvas.h\"\n#include \"modules/operations/quant.h\"\n");
    auto found = check_tree(t.path());
    std::string text = report(found);
    // The exact count proves that the allowed includes stay unreported; the search below proves
    // that the right ones are named.
    EXPECT_EQ(found.size(), 8u) << text;
    for (const char* expected :
         {"base/io/reader.h:3: base may not include geometry",
          "geometry/objects/poly.h:3: geometry may not include view", "view/canvas.h:1: view may not include mapfiles",
          "mapfiles/columnwizard/wizard.cpp:3: mapfiles may not include engine",
          "widgets/list.h:2: widgets may not include data", "tests/data/reader_test.cpp:2: data may not include engine",
          "data/sheet.h:1: data may not include test headers",
          "catalogue/local.cpp:1: catalogue stays free of the GUI toolkit"})
        EXPECT_NE(text.find(expected), std::string::npos) << expected << "\n" << text;
}

TEST(Layering, TheEngineKeepsItsWindowsApart) {
    scratch_folder t;
    t.write("engine/group/mod_group.cpp", "#include <wx/window.h>\n#include \"engine/gui/diagram.h\"\n");
    // Window code may use the toolkit and include the core, so this file and its test under
    // tests/engine/gui give no violations.
    t.write("engine/gui/diagram.h", "#include <wx/window.h>\n#include \"engine/group/mod_group.h\"\n");
    t.write("tests/engine/group/group_test.cpp", "#include \"engine/gui/wait_dialog.h\"\n");
    t.write("tests/engine/gui/diagram_gui_test.cpp", "#include <wx/frame.h>\n#include \"engine/gui/diagram.h\"\n");
    auto found = check_tree(t.path());
    std::string text = report(found);
    EXPECT_EQ(found.size(), 3u) << text;
    for (const char* expected : {"engine/group/mod_group.cpp:1: engine stays free of the GUI toolkit",
                                 "engine/group/mod_group.cpp:2: engine keeps its windows in engine/gui/",
                                 "tests/engine/group/group_test.cpp:1: engine keeps its windows in engine/gui/"})
        EXPECT_NE(text.find(expected), std::string::npos) << expected << "\n" << text;
}
