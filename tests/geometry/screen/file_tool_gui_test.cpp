// The file tool on the virtual display. A stand-in takes the place of the
// GTK chooser (which hands nothing back to a dialog hook): it records what
// each selector was shown with and gives the user's answer. The question
// before a forced name replaces a file is the toolkit's message dialog,
// answered through wxModalDialogHook, and so is the toolkit's own file
// dialog in the last cases.
#include <gtest/gtest.h>

#include <wx/dirdlg.h>
#include <wx/filedlg.h>
#include <wx/modalhook.h>
#include <wx/msgdlg.h>

#include <deque>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "base/io/path.h"
#include "base/text/string.h"
#include "catalogue/local.h"
#include "geometry/screen/file_tool.h"
#include "tests/support/scratch_folder.h"
#include "tests/support/wx_text.h"

namespace {

using ostrel_test::text_of;
std::string text_of(const kel_string* s) { return s ? s->to_utf8() : std::string("(null)"); }
std::string text_of(kel_path* p) { return p && p->get_native_text() ? p->get_native_text() : std::string("(null)"); }

// The English catalogue, current for the test.
class english_catalogue {
public:
    english_catalogue() : local_(kel_local::table_for_language("en")) {
        previous_ = kel_local::current.exchange(&local_);
    }
    ~english_catalogue() { kel_local::current.store(previous_); }
    kel_local& local() { return local_; }

private:
    kel_local local_;
    kel_local* previous_ = nullptr;
};

// Stands in for the GTK chooser: records each request and answers with
// the next answer (Cancel when there is none).
struct stand_in_chooser {
    std::vector<kel_file_request> asked;
    std::deque<kel_file_answer> answers;

    kel_file_answer operator()(const kel_file_request& request) {
        asked.push_back(request);
        if (answers.empty()) return {};
        kel_file_answer next = answers.front();
        answers.pop_front();
        return next;
    }
};

kel_file_answer chose(const std::string& path, int filter_index = 0) {
    return {true, wxString::FromUTF8(path.c_str()), filter_index};
}

// Answers modal dialogs without showing them.
struct dialog_answers : wxModalDialogHook {
    std::function<int(wxDialog*)> answer;
    int Enter(wxDialog* dialog) override { return answer ? answer(dialog) : wxID_CANCEL; }
    void Exit(wxDialog*) override {}
};

kel_owned<kel_file_tool> tool_of(const std::vector<const char*>& keys) {
    kel_owned<kel_file_tool> tool = kel_make<kel_file_tool>();
    EXPECT_NE(tool, nullptr);
    tool->clear_filters();
    for (const char* key : keys) EXPECT_TRUE(tool->add_filter(key));
    return tool;
}

void set_shared_folder(const std::string& folder) {
    kel_path path;
    ASSERT_TRUE(path.set_native_text(folder.c_str()));
    ASSERT_TRUE(kel_file_tool_set_folder(&path));
}

std::string shared_folder() {
    kel_owned<kel_path> folder(kel_file_tool_get_folder());
    return text_of(folder.get());
}

struct file_tool_fixture : ::testing::Test {
    english_catalogue catalogue;
    scratch_folder folder;
    stand_in_chooser* chooser = nullptr;
    kel_file_chooser previous;
    dialog_answers dialogs;
    std::vector<std::string> questions;

    void SetUp() override {
        auto shared = std::make_shared<stand_in_chooser>();
        chooser = shared.get();
        previous = kel_set_file_chooser([shared](const kel_file_request& r) { return (*shared)(r); });
        kel_file_tool_last_pattern = nullptr;
        kel_file_tool_forget_list_types();
        set_shared_folder(folder.path());
        dialogs.answer = [this](wxDialog* dialog) -> int {
            if (auto* message = dynamic_cast<wxMessageDialog*>(dialog))
                questions.push_back(text_of(message->GetMessage()));
            return wxID_NO;
        };
        dialogs.Register();
    }
    void TearDown() override {
        dialogs.Unregister();
        (void)kel_set_file_chooser(previous);
        kel_file_tool_last_pattern = nullptr;
        kel_file_tool_forget_list_types();
    }
};

// ==================================================================== types offered

TEST_F(file_tool_fixture, filter_text_lists_labels_and_patterns_of_the_types_in_order) {
    struct row {
        std::vector<const char*> keys;  // none: a new tool as it is
        bool cleared;
        std::string text;
    };
    const std::vector<row> rows = {
        {{}, false, "All (*.*)|*.*"},
        {{}, true, "*.*"},
        {{"filtool_ext_png", "filtool_ext_gif", "filtool_ext_jpeg"},
         true,
         "PNG images (*.png)|*.png|GIF images (*.gif)|*.gif|JPEG images (*.jpeg;*.jpg)|*.jpeg;*.jpg"},
        {{"filtool_ext_shp"}, false, "All (*.*)|*.*|ArcView maps (*.shp)|*.shp"},
        // Both PostScript types have the pattern "*.eps".
        {{"filtool_ext_epswin", "filtool_ext_epsmac"},
         true,
         "PostScript (*.eps) windows charset|*.eps|PostScript (*.eps) mac charset|*.eps"},
    };
    for (const row& r : rows) {
        kel_owned<kel_file_tool> tool = kel_make<kel_file_tool>();
        ASSERT_NE(tool, nullptr);
        if (r.cleared) tool->clear_filters();
        for (const char* key : r.keys) ASSERT_TRUE(tool->add_filter(key));
        EXPECT_EQ(text_of(tool->filter_text()), r.text);
        // The selector is shown with that text, the title and the folder.
        kel_string title("Pick one");
        EXPECT_EQ(tool->ask_open_path(&title, nullptr), nullptr);
        ASSERT_FALSE(chooser->asked.empty());
        const kel_file_request& asked = chooser->asked.back();
        EXPECT_EQ(text_of(asked.wildcard), r.text);
        EXPECT_EQ(text_of(asked.message), "Pick one");
        EXPECT_EQ(text_of(asked.folder), folder.path());
        EXPECT_EQ(asked.style, wxFD_OPEN | wxFD_FILE_MUST_EXIST);
    }
}

// Mend: keys are not limited to 94 characters.
TEST_F(file_tool_fixture, filter_keys_of_any_length_are_looked_up_whole) {
    const std::string key = "filtool_ext_" + std::string(200, 'k');
    ASSERT_NE(catalogue.local().add_text(key.c_str(), "*.long"), nullptr);
    ASSERT_NE(catalogue.local().add_text((key + "_name").c_str(), "Long type (*.long)"), nullptr);
    // A key the catalogue lacks stands for itself.
    const std::string missing = "filtool_ext_" + std::string(150, 'm');
    kel_owned<kel_file_tool> tool = tool_of({key.c_str(), missing.c_str()});
    ASSERT_EQ(tool->filter_count(), 2u);
    EXPECT_EQ(text_of(tool->filter_pattern(1)), "*.long");
    EXPECT_EQ(text_of(tool->filter_label(1)), "Long type (*.long)");
    EXPECT_EQ(text_of(tool->filter_pattern(2)), missing);
    EXPECT_EQ(text_of(tool->filter_label(2)), missing + "_name");
}

// ==================================================================== opening

TEST_F(file_tool_fixture, opening_finds_the_type_of_the_chosen_file) {
    struct row {
        std::vector<const char*> keys;
        std::string file;  // made in the scratch folder
        std::string label;
        std::string pattern;
    };
    const std::string diagrams_and_maps = "Diagrams and Maps (*.tq;*.vxf;*.num;*.mif;*.tab;*.shp;*.svg)";
    const std::vector<row> rows = {
        // Case is ignored.
        {{"filtool_ext_shp", "filtool_ext_all"}, "MAP.SHP", "ArcView maps (*.shp)", "*.shp"},
        // No offered type matches: "All", although it was not offered.
        {{"filtool_ext_shp"}, "table.dat", "All (*.*)", "*.*"},
        // The first type one of whose patterns ends the name.
        {{"filtool_ext_diagandmap", "filtool_ext_tq", "filtool_ext_vxf"},
         "regions.vxf",
         diagrams_and_maps,
         "*.tq;*.vxf;*.num;*.mif;*.tab;*.shp;*.svg"},
        {{"filtool_ext_png", "filtool_ext_jpeg"}, "photo.JPG", "JPEG images (*.jpeg;*.jpg)", "*.jpeg;*.jpg"},
        // A file in a folder whose own name ends in .shp.
        {{"filtool_ext_shp"}, "x.shp/inner.shp", "ArcView maps (*.shp)", "*.shp"},
        {{"filtool_ext_shp"}, "x.shp/inner.dat", "All (*.*)", "*.*"},
    };
    for (const row& r : rows) {
        SCOPED_TRACE(r.file);
        const std::string file = folder.write(r.file, "x");
        kel_owned<kel_file_tool> tool = tool_of(std::initializer_list<const char*>());
        tool->clear_filters();
        for (const char* key : r.keys) ASSERT_TRUE(tool->add_filter(key));
        chooser->answers.push_back(chose(file));
        kel_path* path = tool->ask_open_path(nullptr, nullptr);
        ASSERT_NE(path, nullptr);
        EXPECT_EQ(text_of(path), file);
        EXPECT_EQ(text_of(tool->chosen_label()), r.label);
        EXPECT_EQ(text_of(tool->chosen_pattern()), r.pattern);
        EXPECT_EQ(tool->chosen_pattern(), kel_file_tool_last_pattern);
        // The next selector opens in the file's folder.
        EXPECT_EQ(shared_folder(), std::filesystem::path(file).parent_path().string());
        set_shared_folder(folder.path());
    }
}

TEST_F(file_tool_fixture, a_choice_that_is_no_existing_file_gives_null_and_changes_nothing) {
    std::filesystem::create_directories(folder / "x.shp");
    kel_owned<kel_file_tool> tool = tool_of({"filtool_ext_shp"});
    const kel_string* before = kel_file_tool_last_pattern;
    for (const std::string& answer : {folder / "x.shp", folder / "gone.shp"}) {
        chooser->answers.push_back(chose(answer));
        EXPECT_EQ(tool->ask_open_path(nullptr, nullptr), nullptr);
        EXPECT_EQ(tool->chosen_label(), nullptr);
        EXPECT_EQ(kel_file_tool_last_pattern, before);
        EXPECT_EQ(shared_folder(), folder.path());
    }
}

TEST_F(file_tool_fixture, the_type_chosen_last_is_preselected_when_opening) {
    struct row {
        const char* last_key;  // the type chosen last; null: none yet
        std::vector<const char*> keys;
        int preselected;
    };
    const std::vector<row> rows = {
        {nullptr, {"filtool_ext_png", "filtool_ext_gif"}, 0},
        {"filtool_ext_gif", {"filtool_ext_png", "filtool_ext_gif", "filtool_ext_jpeg"}, 1},
        // The first type whose pattern holds the last one.
        {"filtool_ext_vxf", {"filtool_ext_tq", "filtool_ext_diagandmap", "filtool_ext_vxf"}, 1},
        {"filtool_ext_dbf", {"filtool_ext_png", "filtool_ext_gif"}, 0},
    };
    for (const row& r : rows) {
        kel_file_tool_last_pattern = nullptr;
        if (r.last_key) {
            kel_owned<kel_file_tool> before = tool_of({r.last_key});
            chooser->answers.push_back(chose(folder.write("last", "x"), 0));
            ASSERT_NE(before->ask_save_path(nullptr, nullptr), nullptr);
        }
        kel_owned<kel_file_tool> tool = tool_of(std::initializer_list<const char*>());
        tool->clear_filters();
        for (const char* key : r.keys) ASSERT_TRUE(tool->add_filter(key));
        EXPECT_EQ(tool->ask_open_path(nullptr, nullptr), nullptr);
        EXPECT_EQ(chooser->asked.back().filter_index, r.preselected) << (r.last_key ? r.last_key : "none");
    }
}

// ==================================================================== saving

TEST_F(file_tool_fixture, saving_forces_the_first_extension_of_the_chosen_type) {
    struct row {
        const char* key;
        std::string typed;
        std::string written;  // empty: null
    };
    const std::vector<row> rows = {
        {"filtool_ext_png", "plan", "plan.png"},
        {"filtool_ext_jpeg", "plan.old", "plan.jpeg"},
        {"filtool_ext_vxf", "map", "map.vxf"},
        {"filtool_ext_txt", "notes.txt", "notes.txt"},
        // No fixed extension: the name typed (the rule would give ".*").
        {"filtool_ext_all", "notes.dat", "notes.dat"},
        {"filtool_ext_pict", "drawing", "drawing"},
        // A folder that does not exist.
        {"filtool_ext_png", "nowhere/plan", ""},
    };
    for (const row& r : rows) {
        SCOPED_TRACE(r.typed);
        kel_owned<kel_file_tool> tool = tool_of({"filtool_ext_html", r.key});
        chooser->answers.push_back(chose(folder / r.typed, 1));
        kel_string title("Save it");
        kel_path* path = tool->ask_save_path(&title, nullptr);
        const kel_file_request& asked = chooser->asked.back();
        EXPECT_EQ(asked.style, wxFD_SAVE | wxFD_OVERWRITE_PROMPT);
        EXPECT_EQ(text_of(asked.message), "Save it");
        if (r.written.empty()) {
            EXPECT_EQ(path, nullptr);
            EXPECT_EQ(tool->chosen_label(), nullptr);
            continue;
        }
        ASSERT_NE(path, nullptr);
        EXPECT_EQ(text_of(path), folder / r.written);
        EXPECT_EQ(tool->chosen_pattern(), kel_file_tool_last_pattern);
        EXPECT_EQ(text_of(tool->chosen_pattern()), text_of(tool->filter_pattern(2)));
    }
    EXPECT_TRUE(questions.empty());
}

const std::initializer_list<const char*> page_types = {"filtool_ext_pdf",    "filtool_ext_html", "filtool_ext_png",
                                                       "filtool_ext_gif",    "filtool_ext_jpeg", "filtool_ext_epswin",
                                                       "filtool_ext_epsmac", "filtool_ext_emf",  "filtool_ext_swf"};

// Mend: a name typed with an offered type's extension is saved as that
// type, whatever type the selector showed.
TEST_F(file_tool_fixture, a_name_typed_with_an_offered_extension_is_saved_as_that_type) {
    struct row {
        std::string typed;
        int shown;  // the type the selector showed, 0-based
        std::string written;
        const char* label;
    };
    const std::vector<row> rows = {
        {"pies.png", 0, "pies.png", "PNG images (*.png)"},
        {"pies.GIF", 0, "pies.gif", "GIF images (*.gif)"},
        {"pies.jpg", 8, "pies.jpeg", "JPEG images (*.jpeg;*.jpg)"},
        // Of the two PostScript types, the one shown stays; with another
        // shown, the first of the two.
        {"pies.eps", 6, "pies.eps", "PostScript (*.eps) mac charset"},
        {"pies.eps", 0, "pies.eps", "PostScript (*.eps) windows charset"},
        // No extension, or one of no known type: the type shown, forced.
        {"pies", 2, "pies.png", "PNG images (*.png)"},
        {"pies.old", 0, "pies.pdf", "PDF (*.pdf)"},
        {"pies.2024", 3, "pies.gif", "GIF images (*.gif)"},
    };
    for (const row& r : rows) {
        SCOPED_TRACE(r.typed + " shown " + std::to_string(r.shown));
        kel_owned<kel_file_tool> tool = tool_of(page_types);
        chooser->answers.push_back(chose(folder / r.typed, r.shown));
        kel_path* path = tool->ask_save_path(nullptr, nullptr);
        ASSERT_NE(path, nullptr);
        EXPECT_EQ(text_of(path), folder / r.written);
        EXPECT_EQ(text_of(tool->chosen_label()), r.label);
        EXPECT_EQ(tool->chosen_pattern(), kel_file_tool_last_pattern);
    }
    EXPECT_TRUE(questions.empty());
}

// Mend: a name typed with the extension of a type the selector does not
// offer (an SVG or a text from the page export) writes nothing under
// another name: the user is told, and the selector comes again on the name
// typed; a selector offering "*.*" takes the name.
TEST_F(file_tool_fixture, a_name_typed_with_a_type_not_offered_is_refused) {
    struct row {
        std::vector<const char*> keys;
        std::string typed;
        std::string refused;  // the extension, empty: written
    };
    const std::vector<row> rows = {
        {page_types, "flows.svg", ".svg"}, {page_types, "flows.SVG", ".svg"},
        {page_types, "notes.txt", ".txt"}, {{"filtool_ext_jpeg"}, "plan.old.gif", ".gif"},
        {page_types, "flows.old", ""},     {{"filtool_ext_txt", "filtool_ext_all"}, "flows.svg", ""},
    };
    for (const row& r : rows) {
        SCOPED_TRACE(r.typed);
        questions.clear();
        chooser->asked.clear();
        kel_owned<kel_file_tool> tool = tool_of(r.keys);
        EXPECT_EQ(kel_file_tool_refused_extension(*tool, (folder / r.typed).c_str()), r.refused);
        chooser->answers.push_back(chose(folder / r.typed, 0));
        kel_path* path = tool->ask_save_path(nullptr, nullptr);
        if (!r.refused.empty()) {
            // Told once, then the selector again (cancelled here).
            EXPECT_EQ(path, nullptr);
            EXPECT_EQ(questions, std::vector<std::string>{"The type " + r.refused +
                                                          " is not offered here: nothing was written. Choose one "
                                                          "of the types of the list."});
            ASSERT_EQ(chooser->asked.size(), 2u);
            EXPECT_EQ(text_of(chooser->asked[1].file_name), r.typed);
            EXPECT_EQ(text_of(chooser->asked[1].folder), folder.path());
            EXPECT_EQ(tool->chosen_label(), nullptr);
        } else {
            EXPECT_NE(path, nullptr);
            EXPECT_TRUE(questions.empty());
        }
        chooser->answers.clear();
    }
}

// Mend: the type chosen last from a list of types is offered first by the
// next selector of that list, even when other lists were chosen from in
// between; a list never chosen from offers the last pattern's type.
TEST_F(file_tool_fixture, the_type_chosen_last_from_a_list_is_preselected_by_the_same_list) {
    kel_owned<kel_file_tool> first = tool_of(page_types);
    chooser->answers.push_back(chose(folder / "page", 5));
    ASSERT_NE(first->ask_save_path(nullptr, nullptr), nullptr);
    EXPECT_EQ(text_of(first->chosen_label()), "PostScript (*.eps) windows charset");
    EXPECT_EQ(text_of(first->get_path()), folder / "page.eps");

    // The same list: the windows charset again, not the last of the two
    // "*.eps" types.
    kel_owned<kel_file_tool> second = tool_of(page_types);
    EXPECT_EQ(second->ask_save_path(nullptr, nullptr), nullptr);
    EXPECT_EQ(chooser->asked.back().filter_index, 5);
    // Another list, never chosen from: by the last pattern, the last of the
    // types whose pattern it is; none there: the first type.
    kel_owned<kel_file_tool> other_order = tool_of({"filtool_ext_epswin", "filtool_ext_epsmac", "filtool_ext_pdf"});
    EXPECT_EQ(other_order->ask_save_path(nullptr, nullptr), nullptr);
    EXPECT_EQ(chooser->asked.back().filter_index, 1);
    kel_owned<kel_file_tool> third = tool_of({"filtool_ext_txt", "filtool_ext_all"});
    EXPECT_EQ(third->ask_save_path(nullptr, nullptr), nullptr);
    EXPECT_EQ(chooser->asked.back().filter_index, 0);

    // A choice from another list in between (a document saved as text):
    // the page list still offers its own type first; a typed extension
    // counts as the choice.
    chooser->answers.push_back(chose(folder / "notes.txt", 0));
    ASSERT_NE(third->ask_save_path(nullptr, nullptr), nullptr);
    kel_owned<kel_file_tool> fourth = tool_of(page_types);
    chooser->answers.push_back(chose(folder / "page.png", 5));
    ASSERT_NE(fourth->ask_save_path(nullptr, nullptr), nullptr);
    EXPECT_EQ(chooser->asked.back().filter_index, 5);
    EXPECT_EQ(text_of(fourth->chosen_label()), "PNG images (*.png)");
    kel_owned<kel_file_tool> fifth = tool_of(page_types);
    EXPECT_EQ(fifth->ask_save_path(nullptr, nullptr), nullptr);
    EXPECT_EQ(chooser->asked.back().filter_index, 2);
    // Opening remembers its list's type too.
    const std::string shp = folder.write("maps/regions.shp", "x");
    kel_owned<kel_file_tool> opener = tool_of({"filtool_ext_vxf", "filtool_ext_shp"});
    chooser->answers.push_back(chose(shp, 0));
    ASSERT_NE(opener->ask_open_path(nullptr, nullptr), nullptr);
    chooser->answers.push_back(chose(folder / "notes2.txt", 0));
    ASSERT_NE(third->ask_save_path(nullptr, nullptr), nullptr);
    EXPECT_EQ(opener->ask_open_path(nullptr, nullptr), nullptr);
    EXPECT_EQ(chooser->asked.back().filter_index, 1);
}

// Mend: the question covers the name actually written.
TEST_F(file_tool_fixture, the_user_is_asked_before_a_forced_name_replaces_a_file) {
    folder.write("plan.png", "old picture");
    folder.write("plan", "typed and existing");
    struct row {
        const char* key;
        int index;
        std::string typed;
        std::vector<int> replies;  // to each question, in turn
        std::string written;       // empty: null
        std::size_t selectors;     // times the selector was shown
    };
    const std::vector<row> rows = {
        // The forced plan.png exists: asked; Yes keeps it.
        {"filtool_ext_png", 0, "plan", {wxID_YES}, "plan.png", 1},
        // No: the selector again, on the name typed; then another name.
        {"filtool_ext_png", 0, "plan", {wxID_NO}, "plan2.png", 2},
        // The name typed is the name written: the selector asked already.
        {"filtool_ext_png", 0, "plan.png", {}, "plan.png", 1},
        // No file there: nothing to ask.
        {"filtool_ext_gif", 0, "plan", {}, "plan.gif", 1},
        // Without a fixed extension the typed name is written.
        {"filtool_ext_all", 0, "plan", {}, "plan", 1},
    };
    for (const row& r : rows) {
        SCOPED_TRACE(r.typed + " " + r.key);
        questions.clear();
        chooser->asked.clear();
        std::deque<int> replies(r.replies.begin(), r.replies.end());
        dialogs.answer = [&](wxDialog* dialog) -> int {
            auto* message = dynamic_cast<wxMessageDialog*>(dialog);
            if (!message) return wxID_CANCEL;
            questions.push_back(text_of(message->GetMessage()));
            const int reply = replies.empty() ? wxID_NO : replies.front();
            if (!replies.empty()) replies.pop_front();
            return reply;
        };
        kel_owned<kel_file_tool> tool = tool_of({r.key});
        chooser->answers.push_back(chose(folder / r.typed, r.index));
        chooser->answers.push_back(chose(folder / "plan2", r.index));
        kel_path* path = tool->ask_save_path(nullptr, nullptr);
        ASSERT_NE(path, nullptr);
        EXPECT_EQ(text_of(path), folder / r.written);
        ASSERT_EQ(chooser->asked.size(), r.selectors);
        EXPECT_EQ(questions.size(), r.replies.size());
        for (const std::string& q : questions)
            EXPECT_EQ(q, "The file " + (folder / "plan.png") + " already exists.\nDo you want to replace it?");
        if (r.selectors == 2) {
            // Shown again where the user was, with the name typed and the
            // type chosen.
            EXPECT_EQ(text_of(chooser->asked[1].file_name), r.typed);
            EXPECT_EQ(text_of(chooser->asked[1].folder), folder.path());
            EXPECT_EQ(chooser->asked[1].filter_index, r.index);
        }
        chooser->answers.clear();
    }
    EXPECT_EQ(read_bytes(folder / "plan.png"), "old picture");
}

// ==================================================================== shared values

TEST_F(file_tool_fixture, folder_and_type_carry_over_to_the_next_tool) {
    const std::string shp = folder.write("maps/regions.shp", "x");
    kel_owned<kel_file_tool> opener = tool_of({"filtool_ext_all", "filtool_ext_shp", "filtool_ext_vxf"});
    chooser->answers.push_back(chose(shp));
    ASSERT_NE(opener->ask_open_path(nullptr, nullptr), nullptr);
    opener.reset();

    // Another tool, created after: it starts in that folder, on that type.
    kel_owned<kel_file_tool> next = tool_of({"filtool_ext_vxf", "filtool_ext_shp"});
    EXPECT_EQ(text_of(next->get_path()), folder / "maps");
    EXPECT_EQ(next->ask_open_path(nullptr, nullptr), nullptr);
    EXPECT_EQ(text_of(chooser->asked.back().folder), folder / "maps");
    EXPECT_EQ(chooser->asked.back().filter_index, 1);

    // A folder choice moves it too; a save into another folder as well.
    std::filesystem::create_directories(folder / "out");
    kel_owned<kel_file_tool> chooser_of_folders = kel_make<kel_file_tool>();
    chooser->answers.push_back(chose(folder / "out"));
    kel_path* chosen = chooser_of_folders->ask_folder(nullptr, nullptr);
    ASSERT_NE(chosen, nullptr);
    EXPECT_EQ(text_of(chosen), folder / "out");
    EXPECT_EQ(chooser->asked.back().selector, kel_file_selector::folder);
    EXPECT_EQ(text_of(chooser->asked.back().folder), folder / "maps");
    EXPECT_EQ(shared_folder(), folder / "out");
    chooser->answers.push_back(chose(folder / "nowhere"));
    EXPECT_EQ(chooser_of_folders->ask_folder(nullptr, nullptr), nullptr);
    EXPECT_EQ(shared_folder(), folder / "out");
}

TEST_F(file_tool_fixture, cancel_changes_nothing) {
    const std::string shp = folder.write("maps/regions.shp", "x");
    kel_owned<kel_file_tool> tool = tool_of({"filtool_ext_shp"});
    chooser->answers.push_back(chose(shp));
    ASSERT_NE(tool->ask_open_path(nullptr, nullptr), nullptr);
    const kel_string* last = kel_file_tool_last_pattern;
    ASSERT_NE(last, nullptr);
    // Each selector cancelled on the same tool: null, no type chosen, the
    // folder and the last type as they were.
    EXPECT_EQ(tool->ask_open_path(nullptr, nullptr), nullptr);
    EXPECT_EQ(tool->chosen_label(), nullptr);
    EXPECT_EQ(tool->chosen_pattern(), nullptr);
    EXPECT_EQ(tool->ask_save_path(nullptr, nullptr), nullptr);
    EXPECT_EQ(tool->chosen_label(), nullptr);
    EXPECT_EQ(tool->ask_folder(nullptr, nullptr), nullptr);
    EXPECT_EQ(kel_file_tool_last_pattern, last);
    EXPECT_EQ(shared_folder(), folder / "maps");
    EXPECT_EQ(chooser->asked.size(), 4u);
}

// ==================================================================== the toolkit's dialogs

TEST_F(file_tool_fixture, the_toolkit_dialogs_are_shown_with_the_request) {
    (void)kel_set_file_chooser(kel_file_chooser());
    struct seen {
        std::string kind, message, folder, wildcard;
        int index = -1;
        long style = 0;
    };
    std::vector<seen> shown;
    dialogs.answer = [&](wxDialog* dialog) -> int {
        if (auto* files = dynamic_cast<wxFileDialog*>(dialog))
            shown.push_back({"file", text_of(files->GetMessage()), text_of(files->GetDirectory()),
                             text_of(files->GetWildcard()), files->GetFilterIndex(), files->GetWindowStyle()});
        else if (auto* folders = dynamic_cast<wxDirDialog*>(dialog))
            shown.push_back({"folder", text_of(folders->GetMessage()), "", "", -1, 0});
        return wxID_CANCEL;
    };
    kel_file_tool_last_pattern = nullptr;
    kel_owned<kel_file_tool> tool = tool_of({"filtool_ext_png", "filtool_ext_gif"});
    {
        kel_owned<kel_file_tool> before = tool_of({"filtool_ext_gif"});
        auto shared = std::make_shared<stand_in_chooser>();
        shared->answers.push_back(chose(folder.write("old.gif", "x")));
        (void)kel_set_file_chooser([shared](const kel_file_request& r) { return (*shared)(r); });
        ASSERT_NE(before->ask_open_path(nullptr, nullptr), nullptr);
        (void)kel_set_file_chooser(kel_file_chooser());
    }
    kel_string title("Choose an image to add :");
    EXPECT_EQ(tool->ask_open_path(&title, nullptr), nullptr);
    EXPECT_EQ(tool->ask_save_path(&title, nullptr), nullptr);
    EXPECT_EQ(tool->ask_folder(&title, nullptr), nullptr);
    ASSERT_EQ(shown.size(), 3u);
    const std::string wildcard = "PNG images (*.png)|*.png|GIF images (*.gif)|*.gif";
    EXPECT_EQ(shown[0].kind, "file");
    EXPECT_EQ(shown[0].message, "Choose an image to add :");
    EXPECT_EQ(shown[0].folder, folder.path());
    EXPECT_EQ(shown[0].wildcard, wildcard);
    EXPECT_EQ(shown[0].index, 1);
    EXPECT_TRUE(shown[0].style & wxFD_OPEN);
    EXPECT_TRUE(shown[0].style & wxFD_FILE_MUST_EXIST);
    EXPECT_EQ(shown[1].kind, "file");
    EXPECT_EQ(shown[1].index, 1);
    EXPECT_TRUE(shown[1].style & wxFD_SAVE);
    EXPECT_TRUE(shown[1].style & wxFD_OVERWRITE_PROMPT);
    EXPECT_EQ(shown[2].kind, "folder");
    EXPECT_EQ(shown[2].message, "Choose an image to add :");
    EXPECT_EQ(shared_folder(), folder.path());
}

}  // namespace
