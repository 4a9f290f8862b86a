// A session of the built program driven as a user drives it, with the
// pointer and keys of the virtual display (xdotool): the document of the
// command line is changed (its module copied and pasted), two map files
// and the open document itself are dragged from another window onto its
// diagram: the maps become map modules 50 pixels apart, linked under the
// outlines module, and the open document is refused once. More than 30
// seconds later the first idle moment writes the backup; the program is
// killed (kill -9), started again on the document, and the Yes of the
// backup question brings the changed document back.
#include <gtest/gtest.h>
#include <wx/dnd.h>
#include <wx/frame.h>
#include <wx/panel.h>

#include <algorithm>
#include <atomic>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "app/document/document_file.h"
#include "app/document/document_group.h"
#include "base/io/path.h"
#include "base/text/error.h"
#include "base/tree/data_tree.h"
#include "engine/factory/module_factory.h"
#include "engine/group/mod_group.h"
#include "engine/module/mod_gen.h"
#include "modules/area/area_modules.h"
#include "modules/input/input_modules.h"
#include "tests/program/program_support.h"
#include "tests/support/fixtures.h"
#include "tests/support/gui_wait.h"

using namespace program_test;

namespace {

kel_owned<kel_path> file_path(const std::string& native) {
    kel_owned<kel_path> path = kel_make<kel_path>();
    EXPECT_TRUE(path && path->set_native_text(native.c_str()));
    return path;
}

struct outline_families {
    outline_families() {
        EXPECT_TRUE(tq_register_input_modules(builder));
        EXPECT_TRUE(tq_register_area_modules(builder));
    }
    tq_mod_builder builder;
};

// A document of one outlines module.
void write_outlines_document(const std::string& file) {
    outline_families f;
    tq_document_group document(&f.builder);
    ASSERT_TRUE(document.valid());
    kel_owned<kel_error> error = kel_make<kel_error>();
    ASSERT_NE(
        f.builder.create_module(dg_family::representation, dg_module_type::outlines, document.group(), error.get()),
        nullptr);
    kel_owned<kel_data_tree> root(document.build_tree());
    ASSERT_NE(root, nullptr);
    ASSERT_TRUE(tq_write_document_file(root.get(), file_path(file).get(), error.get()));
}

// What a document file holds: its modules' codes and positions, and for
// how many map modules feed an outlines module.
struct document_seen {
    int outlines = 0;
    std::vector<tq_icon_position> maps;
    int maps_linked = 0;
};

std::optional<document_seen> read_document(const std::string& file) {
    outline_families f;
    tq_document_group document(&f.builder);
    kel_owned<kel_error> error = kel_make<kel_error>();
    if (!document.valid() || !document.read(file_path(file).get(), error.get()).loaded) return std::nullopt;
    document_seen seen;
    for (dg_mod_gen* m : document.group()->modules()) {
        if (m->family() == dg_family::map) {
            if (auto at = document.position_of(m)) seen.maps.push_back(*at);
        }
        if (m->family() != dg_family::representation || m->type() != dg_module_type::outlines) continue;
        ++seen.outlines;
        for (dg_mod_gen* parent : m->parent_modules())
            if (parent->family() == dg_family::map) ++seen.maps_linked;
    }
    return seen;
}

// A window of the test from which files are dragged: the drag starts when
// the pointer moves with the button down.
class drag_source : public wxFrame {
public:
    explicit drag_source(const std::vector<std::string>& files)
        : wxFrame(nullptr, wxID_ANY, "drag source", wxPoint(900, 400), wxSize(200, 120)) {
        auto* panel = new wxPanel(this);
        panel->Bind(wxEVT_MOTION, [this, panel, files](wxMouseEvent& event) {
            if (!event.LeftIsDown() || started) return;
            started = true;
            wxFileDataObject data;
            for (const std::string& file : files) data.AddFile(wxString::FromUTF8(file));
            wxDropSource source(data, panel);
            result = source.DoDragDrop(wxDrag_CopyOnly);
            done = true;
        });
    }
    std::atomic<bool> started{false};
    std::atomic<bool> done{false};
    wxDragResult result = wxDragNone;
};

std::string read_all(const std::string& file) {
    std::ifstream in(file, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

void copy_map(const std::string& folder, const std::string& stem) {
    for (const char* extension : {".shp", ".shx", ".dbf"})
        std::filesystem::copy_file(ostrel_test::fixture_path("shapefile/nc" + std::string(extension)),
                                   folder + "/" + stem + extension, std::filesystem::copy_options::overwrite_existing);
}

// Gives the first visible window of the name the keyboard and presses the
// keys there; false when there is none.
bool press_in_window(const std::string& name, const std::string& keys) {
    const std::vector<std::string> ids = windows_named(name);
    if (ids.empty()) return false;
    xdotool("windowfocus --sync " + ids.front());
    xdotool("key " + keys);
    return true;
}

// The visible windows of the process that are not among the known ones
// (a message box shown without a window manager has no name to find it
// by).
std::vector<std::string> new_windows_of(pid_t pid, const std::vector<std::string>& known) {
    std::vector<std::string> fresh;
    for (const std::string& id : windows_of(pid))
        if (std::find(known.begin(), known.end(), id) == known.end()) fresh.push_back(id);
    return fresh;
}

void press_in(const std::vector<std::string>& windows, const std::string& keys) {
    for (const std::string& id : windows) {
        xdotool("windowfocus --sync " + id);
        xdotool("key " + keys);
    }
}

}  // namespace

TEST(ProgramSession, DroppedMapsJoinAChangedDocumentAndAKilledSessionIsRestored) {
    scratch_folder home;
    const std::string maps = home / "maps";
    std::filesystem::create_directories(maps);
    copy_map(maps, "nc");
    copy_map(maps, "south");
    const std::string world = maps + "/world.tq";
    const std::string backup = maps + "/world_backup.tq";
    write_outlines_document(world);
    const std::string saved = read_all(world);

    {
        started_program program(home, {world});
        ASSERT_TRUE(came_before_rest([] { return !windows_named("^Ostrel").empty(); }, std::chrono::seconds(10)));
        test_gui::settle(500);

        // Changed: the outlines module copied and pasted in the diagram.
        xdotool("mousemove 200 700 click 1");
        test_gui::settle(300);
        xdotool("key ctrl+a ctrl+c ctrl+v");
        const auto changed_at = std::chrono::steady_clock::now();
        test_gui::settle(500);

        // Two maps and the open document dragged onto the diagram.
        auto* source_window = new drag_source({maps + "/nc.shp", maps + "/south.shp", world});
        drag_source& source = *source_window;
        source.Show();
        test_gui::settle(500);
        // The pointer, and the windows the drop opens in the program (the
        // column wizard of each map, then the message), are handled on a
        // thread of their own: the drag holds this one until the drop ends.
        std::atomic<int> wizards{0};
        std::atomic<int> messages{0};
        const pid_t pid = program.pid();
        std::vector<std::string> known = windows_of(pid);
        std::thread pointer([&] {
            // The pointer leaves the source only once the drag has begun:
            // on a loaded machine the source may start it late, and a
            // release before it would leave the drag waiting for one.
            xdotool("mousemove 1000 460 mousedown 1");
            int step = 0;
            (void)came_true(
                [&] { return source.started.load(); }, std::chrono::seconds(30),
                [&] { xdotool("mousemove " + std::to_string(1010 + (++step % 2) * 10) + " 465 sleep 0.2"); });
            xdotool(
                "sleep 0.5 mousemove 700 560 sleep 0.3 mousemove 300 600 sleep 0.3 mousemove 200 600 sleep 0.5 "
                "mousemove 201 600 sleep 0.5 mouseup 1");
            for (int i = 0; i < 2; ++i) {
                if (!came_true([] { return !windows_named("^Columns choice$").empty(); }, std::chrono::seconds(30)))
                    break;
                ++wizards;
                (void)press_in_window("^Columns choice$", "alt+n");
                std::this_thread::sleep_for(std::chrono::milliseconds(700));
                (void)press_in_window("^Columns choice$", "alt+f");
                (void)came_true([] { return windows_named("^Columns choice$").empty(); }, std::chrono::seconds(10));
            }
            // Every window that comes up until the drop has ended is a
            // message; each is answered.
            // A drag that never ends is ended with Escape after two minutes,
            // so that the test fails instead of waiting for ever.
            const auto give_up = std::chrono::steady_clock::now() + std::chrono::minutes(2);
            while (!source.done) {
                if (std::chrono::steady_clock::now() > give_up) {
                    xdotool("key Escape mouseup 1");
                    std::this_thread::sleep_for(std::chrono::seconds(1));
                    continue;
                }
                const std::vector<std::string> fresh = new_windows_of(pid, known);
                if (!fresh.empty()) {
                    ++messages;
                    press_in(fresh, "Return");
                    known.insert(known.end(), fresh.begin(), fresh.end());
                }
                std::this_thread::sleep_for(std::chrono::milliseconds(300));
            }
        });
        test_gui::settle_until([&] { return source.done.load(); }, 90000);
        pointer.join();
        EXPECT_TRUE(source.done);
        EXPECT_EQ(wizards, 2) << "each map's columns are chosen";
        EXPECT_EQ(messages, 1) << "the open document among the files is said to be open, once";
        source_window->Destroy();
        test_gui::settle(100);

        // Not yet 30 seconds: no backup (on a loaded machine the drop may
        // have taken longer, and then the backup may be there already).
        // Then, at the first idle moment after them, the backup.
        if (std::chrono::steady_clock::now() - changed_at < std::chrono::seconds(25)) {
            EXPECT_FALSE(std::filesystem::exists(backup));
        }
        std::this_thread::sleep_for(std::chrono::seconds(31));
        int jiggle = 0;
        EXPECT_TRUE(came_true([&] { return std::filesystem::exists(backup); }, std::chrono::seconds(20),
                              [&] { xdotool("mousemove " + std::to_string(600 + (++jiggle % 2) * 10) + " 600"); }));
        test_gui::settle(500);
        program.end(SIGKILL);
    }
    EXPECT_EQ(read_all(world), saved) << "the document itself was never saved";
    const std::optional<document_seen> rescued = read_document(backup);
    ASSERT_TRUE(rescued);
    EXPECT_EQ(rescued->outlines, 2);
    ASSERT_EQ(rescued->maps.size(), 2u);
    EXPECT_EQ(rescued->maps[1].x - rescued->maps[0].x, 50);
    EXPECT_EQ(rescued->maps[1].y, rescued->maps[0].y);
    EXPECT_EQ(rescued->maps_linked, 2) << "each map feeds the first outlines module";

    // Started again after the crash: the backup is offered, Yes restores it.
    started_program again(home, {world});
    // The question comes before the frame (beside the splash picture).
    ASSERT_TRUE(came_before_rest([&] { return !windows_of(again.pid()).empty(); }, std::chrono::seconds(10)));
    std::this_thread::sleep_for(std::chrono::seconds(2));
    press_in(windows_of(again.pid()), "alt+y");
    EXPECT_TRUE(came_true([&] { return !std::filesystem::exists(backup); }, std::chrono::seconds(20)));
    const std::optional<document_seen> restored = read_document(world);
    ASSERT_TRUE(restored);
    EXPECT_EQ(restored->outlines, 2);
    EXPECT_EQ(restored->maps.size(), 2u);
    EXPECT_TRUE(came_before_rest([] { return !windows_named("^Ostrel").empty(); }, std::chrono::seconds(10)));
}
