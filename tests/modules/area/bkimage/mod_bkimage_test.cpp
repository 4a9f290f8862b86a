// The background image module: where its file is, what it reads into its
// drawing and output map, and how it fails.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cstdint>
#include <cstring>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

#include "base/graphics/image.h"
#include "base/io/files.h"
#include "base/tree/data_tree.h"
#include "geometry/objects/vect_list.h"
#include "geometry/objects/vimage.h"
#include "tests/modules/area/bkimage/bkimage_test_support.h"
#include "tests/support/scratch_folder.h"

namespace mod_bkimage_test {

using namespace bkimage_test;

bool contains(const std::string& text, const std::string& part) { return text.find(part) != std::string::npos; }

// The default path is the module's name inside the current directory, so this test needs a
// directory that holds no regular file called "Back Image".
TEST(BkImage, ANewModuleNamesAFileThatIsNotThere) {
    bkimage_setup s;
    ASSERT_NE(s.module, nullptr);
    EXPECT_EQ(utf8(s.module->get_name()), "Back Image");
    kel_owned<kel_path> here(kel_get_current_directory());
    EXPECT_EQ(native_of(s.module->path()), native_of(here.get()) + "/Back Image");
    EXPECT_TRUE(s.module->absolute());
    s.module->run();
    EXPECT_TRUE(s.module->has_failed());
    const std::string report = report_of(*s.module);
    // The searched text stops before the closing quote, so whatever follows the path in the
    // message does not matter.
    EXPECT_TRUE(contains(report, "This is not a regular file : \"" + native_of(s.module->path()))) << report;
    EXPECT_TRUE(contains(report, "Error while getting info on file")) << report;
    EXPECT_TRUE(contains(report, "Cannot open the file")) << report;
    EXPECT_EQ(s.module->get_output_map(), nullptr);
}

// set_path and full_path over a folder tree: base/work/maps/sat.vxf and
// base/sat.vxf exist.
TEST(BkImage, RelativeAndAbsolutePathsResolveAgainstTheBaseFolder) {
    // One letter of content is enough: full_path looks for a regular file and does not read it as
    // a map.
    scratch_folder folder;
    (void)folder.write("work/maps/sat.vxf", "x");
    (void)folder.write("sat.vxf", "x");
    struct resolve_case {
        const char* path;
        bool absolute;
        const char* base;      // below the scratch folder; null: none
        const char* resolved;  // below the scratch folder; null: none
        const char* message;   // in the record when nothing resolves
    };
    // "../sat.vxf" from work climbs to the scratch folder and finds sat.vxf there. The third row
    // must come out without its dots, because the result is compared as text. "maps" exists but is
    // a folder, so it fails just as the missing file does.
    const resolve_case cases[] = {
        {"maps/sat.vxf", false, "work", "work/maps/sat.vxf", nullptr},
        {"../sat.vxf", false, "work", "sat.vxf", nullptr},
        {"./maps/../maps/sat.vxf", false, "work", "work/maps/sat.vxf", nullptr},
        {"maps/gone.vxf", false, "work", nullptr, "This is not a regular file"},
        {"maps", false, "work", nullptr, "This is not a regular file"},
        {"sat.vxf", true, nullptr, "sat.vxf", nullptr},
    };
    for (const resolve_case& c : cases) {
        SCOPED_TRACE(c.path);
        bkimage_setup s;
        // The absolute row needs the scratch folder put in front to be a full path; the relative
        // rows keep their text as it stands, for the base to complete.
        kel_owned<kel_path> path = c.absolute ? native_path(folder.file(c.path)) : slash_path(c.path);
        kel_owned<kel_path> base = c.base ? native_path(folder.file(c.base)) : nullptr;
        s.module->set_path(path.get(), c.absolute, base.get());
        // The flag is taken even where the file does not exist: set_path does not look at the
        // disk, full_path does.
        EXPECT_EQ(s.module->absolute(), c.absolute);
        // The caller owns the path returned, and null means that nothing resolved, with the reason
        // left in the module's record.
        kel_owned<kel_path> full(s.module->full_path());
        if (c.resolved) {
            EXPECT_EQ(native_of(full.get()), folder.file(c.resolved)) << report_of(*s.module);
        } else {
            EXPECT_EQ(full, nullptr);
            EXPECT_TRUE(contains(report_of(*s.module), c.message)) << report_of(*s.module);
        }
    }
}

// What set_path, set_base_path and load_parameters take, and what they
// leave as it was.
TEST(BkImage, ThePathChangesOnlyWithWhatLocatesAFile) {
    bkimage_setup s;
    kel_owned<kel_path> first = native_path("/data/first.vxf");
    s.module->set_path(first.get(), true, nullptr);

    // A relative path without base folder, and no path: nothing changes.
    kel_owned<kel_path> relative = slash_path("maps/sat.vxf");
    // Both calls must be refused as a whole. Had the first taken just its flag, absolute() would
    // turn false while the old path stayed.
    s.module->set_path(relative.get(), false, nullptr);
    s.module->set_path(nullptr, true, nullptr);
    EXPECT_EQ(native_of(s.module->path()), "/data/first.vxf");
    EXPECT_TRUE(s.module->absolute());

    // An absolute path keeps the old base folder; the working folder moves
    // the base of a relative path only.
    kel_owned<kel_path> old_base(kel_new_copy(s.module->base_path()));
    kel_owned<kel_path> other = native_path("/elsewhere");
    // The path is absolute at this point, so the new base folder is ignored.
    s.module->set_base_path(other.get());
    EXPECT_EQ(native_of(s.module->base_path()), native_of(old_base.get()));
    kel_owned<kel_path> work = native_path("/work");
    // Now the path is relative with /work as its base, so the following set_base_path does take
    // effect and gives /elsewhere.
    s.module->set_path(relative.get(), false, work.get());
    s.module->set_base_path(other.get());
    EXPECT_EQ(native_of(s.module->base_path()), "/elsewhere");

    struct load_case {
        const char* name;
        bool with_path;
        int absolute;  // -1: absent
        bool with_base;
        const char* path_after;
        const char* base_after;
    };
    // Without a flag the path counts as relative, and without a base it locates nothing, so the
    // first row keeps the old values. An absolute path needs no base and leaves the old one, as
    // the third row shows. In the last row the missing path makes the load ignore the base as
    // well, so /saved does not appear.
    const load_case cases[] = {
        {"relative, no flag, no base: kept", true, -1, false, "maps/sat.vxf", "/elsewhere"},
        {"relative with base", true, 0, true, "new/sat.vxf", "/saved"},
        {"absolute without base", true, 1, false, "new/sat.vxf", "/elsewhere"},
        {"no path", false, 1, true, "maps/sat.vxf", "/elsewhere"},
    };
    for (const load_case& c : cases) {
        SCOPED_TRACE(c.name);
        // Every round starts from maps/sat.vxf under /elsewhere, so no case depends on what the
        // one before it loaded.
        s.module->set_path(relative.get(), false, other.get());
        kel_owned<kel_data_tree> tree(s.module->save_parameters());
        ASSERT_TRUE(tree);
        // The three keys go, and each case adds back just its own; the rest of the saved tree
        // stays as the module wrote it.
        for (const char* key : {"path", "absolute", "base_path"})
            if (kel_data_tree* child = tree->find_child_named(key)) tree->delete_child(child);
        kel_owned<kel_path> path = slash_path("new/sat.vxf");
        kel_owned<kel_path> base = native_path("/saved");
        if (c.with_path) {
            ASSERT_TRUE(tree->set_child_path("path", path.get()));
        }
        if (c.absolute >= 0) {
            ASSERT_TRUE(tree->set_child_boolean("absolute", c.absolute));
        }
        if (c.with_base) {
            ASSERT_TRUE(tree->set_child_path("base_path", base.get()));
        }
        // The load reports success even where it keeps the old path, so the result alone does not
        // tell whether the path was taken.
        EXPECT_TRUE(s.module->load_parameters(tree.get()));
        // build_string stores its text in the path it is called on, so it works on a copy and
        // leaves the module's own path alone.
        kel_owned<kel_path> shown(kel_new_copy(s.module->path()));
        EXPECT_EQ(utf8(shown->build_string(kel_path::slash_style)), c.path_after);
        EXPECT_EQ(native_of(s.module->base_path()), c.base_after);
    }

    // Saved and loaded again: the same three keys.
    kel_owned<kel_data_tree> tree(s.module->save_parameters());
    ASSERT_TRUE(tree);
    // The last case left a relative path under /elsewhere. A new module starts out absolute and
    // with another path, so a key lost on the way would show as a difference.
    bkimage_setup t;
    EXPECT_TRUE(t.module->load_parameters(tree.get()));
    EXPECT_EQ(native_of(t.module->path()), native_of(s.module->path()));
    EXPECT_EQ(t.module->absolute(), s.module->absolute());
    EXPECT_EQ(native_of(t.module->base_path()), native_of(s.module->base_path()));
}

// Three pictures and a polygon: all four in the drawing, in file order,
// each picture pixel for pixel its source; a box per object in the output
// map and an entity per box.
TEST(BkImage, ReadsEveryObjectIntoTheDrawingAndABoxPerObjectIntoTheMap) {
    bkimage_setup s;
    ASSERT_TRUE(s.run(ostrel_test::fixture_file("vxf/sat.vxf"))) << report_of(*s.module);
    EXPECT_EQ(report_of(*s.module), "");
    kel_vect_list* drawing = s.module->map_drawing();
    kel_vect_list* map = s.module->get_output_map();
    ASSERT_TRUE(drawing && map);
    ASSERT_EQ(drawing->count(), 4u);
    ASSERT_EQ(map->count(), 4u);
    ASSERT_NE(s.module->get_output_entities(), nullptr);
    EXPECT_EQ(s.module->get_output_entities()->count(), 4u);

    scratch_folder folder;
    const auto& pictures = sat_pictures();
    std::uint32_t i = 0;
    // The map is walked by hand in step with the drawing. The equal counts asserted above keep
    // box_node from running out before the loop does.
    kel_list_node* box_node = map->first_node();
    for (kel_vect_object* object : *drawing) {
        kel_vect_object* box = kel_vect_list::get_node_data(box_node);
        box_node = box_node->next;
        ASSERT_TRUE(box && box->is_rect());
        EXPECT_EQ(utf8(box->get_id()->text), utf8(object->get_id()->text));
        EXPECT_DOUBLE_EQ(box->bounds.min.x, object->bounds.min.x);
        EXPECT_DOUBLE_EQ(box->bounds.min.y, object->bounds.min.y);
        EXPECT_DOUBLE_EQ(box->bounds.max.x, object->bounds.max.x);
        EXPECT_DOUBLE_EQ(box->bounds.max.y, object->bounds.max.y);
        // i counts the pictures already matched. At 3 the polygon is reached, which has no entry
        // in sat_pictures, so the loop must leave before the index below.
        if (i == 3) {
            EXPECT_EQ(utf8(object->get_id()->text), "frame");
            EXPECT_EQ(dynamic_cast<kel_vimage*>(object), nullptr);
            break;
        }
        const fixture_picture& expected = pictures[i++];
        SCOPED_TRACE(expected.id);
        EXPECT_EQ(utf8(object->get_id()->text), expected.id);
        EXPECT_DOUBLE_EQ(box->bounds.min.x, expected.x1);
        EXPECT_DOUBLE_EQ(box->bounds.min.y, expected.y1);
        EXPECT_DOUBLE_EQ(box->bounds.max.x, expected.x2);
        EXPECT_DOUBLE_EQ(box->bounds.max.y, expected.y2);
        auto* image = dynamic_cast<kel_vimage*>(object);
        ASSERT_TRUE(image && image->get_picture());
        const std::string drawn = folder.file(std::string(expected.id) + ".png");
        // The comparison works on files, so the decoded picture is written out as PNG first.
        ASSERT_TRUE(image->get_picture()->save_png(drawn));
        EXPECT_EQ(differing_pixels(drawn, ostrel_test::fixture_file(expected.source)), "0");
    }
    EXPECT_EQ(s.module->get_progress(), 0.0) << "no reader in use after the run";

    // A second run replaces the objects rather than adding to them.
    s.module->run();
    ASSERT_TRUE(s.module->is_done()) << report_of(*s.module);
    EXPECT_EQ(s.module->map_drawing()->count(), 4u);
    EXPECT_EQ(s.module->get_output_map()->count(), 4u);
}

TEST(BkImage, AFileThatIsNoVxfFailsWithTheReadersMessages) {
    scratch_folder folder;
    const std::string junk = folder.write("junk.vxf", "this is not a map\n");
    bkimage_setup s;
    // A good run comes first, so that the module has a map and four objects to lose; on a new
    // module the checks for their absence would say little.
    ASSERT_TRUE(s.run(ostrel_test::fixture_file("vxf/sat.vxf")));
    EXPECT_FALSE(s.run(junk));
    const std::string report = report_of(*s.module);
    EXPECT_TRUE(contains(report, "Cannot find an image")) << report;
    EXPECT_TRUE(contains(report, "VXF -> ")) << report;
    EXPECT_TRUE(contains(report, "Cannot open '" + junk + "' to read a map")) << report;
    // After the failure there is no output map at all, while the drawing still exists and is
    // merely empty.
    EXPECT_EQ(s.module->get_output_map(), nullptr);
    EXPECT_EQ(s.module->map_drawing()->count(), 0u);
    EXPECT_EQ(native_of(s.module->path()), junk);
}

// A VXF of many two-point lines, written byte by byte as the format lays
// it out (coordinate type 6, no layer).
std::string write_long_vxf(const scratch_folder& folder, std::uint32_t lines) {
    // The length is given because the text contains zero bytes; without it the string would end at
    // the first of them. The same holds for the four bytes further down.
    std::string bytes("VXF\x01\x00\x00", 6);
    // Copies a value's bytes as they lie in memory, so the argument's type decides how many are
    // written. That is why each number below names its type.
    auto put = [&bytes](const auto& value) {
        char raw[sizeof value];
        std::memcpy(raw, &value, sizeof value);
        bytes.append(raw, sizeof value);
    };
    put(std::int32_t{0x12345678});
    put(std::int16_t{0});
    // The record's length counts its own header of 2 + 2 + 4 = 8 bytes: 8 and the 12 of the next
    // line and the 4 after it make 24.
    put(std::int16_t{1}), put(std::int16_t{0}), put(std::int32_t{24});
    put(0.0f), put(0.0f), put(std::int16_t{0}), put(std::uint16_t{0});
    bytes += std::string("\x00\x06\x00\x00", 4);
    // Coordinate type 6: a projection record (no reals, the box) and a code
    // table (no pair) follow.
    const std::string key("pj_not_specified", 17);
    // 8 for the header, 17 for the name, 4 for the count of reals and 32 for the four doubles of
    // the box: 61 bytes.
    put(std::int16_t{2}), put(std::int16_t{0}), put(std::int32_t(8 + key.size() + 4 + 4 * 8));
    bytes += key;
    put(std::int32_t{0});
    // The box runs from (0, 0) to (lines, 1) and so encloses all the lines written below, whose x
    // ends at lines - 1.
    put(0.0), put(0.0), put(double(lines)), put(1.0);
    put(std::int16_t{3}), put(std::int16_t{0}), put(std::int32_t{12}), put(std::int32_t{0});
    // Widening to size_t before the multiplication keeps the size from wrapping at 32 bits. For
    // 600000 lines this reserves 28,800,008 bytes beyond the header.
    bytes.reserve(bytes.size() + std::size_t{lines} * 48 + 8);
    for (std::uint32_t i = 0; i < lines; ++i) {
        // 48 is the 8 of the header, two 4-byte integers and four doubles. Line i stands upright
        // from (i, 0) to (i, 1).
        put(std::int16_t{0x1002}), put(std::int16_t{0}), put(std::int32_t{48});
        put(std::int32_t{0}), put(std::int32_t{2});
        put(double(i)), put(0.0), put(double(i)), put(1.0);
    }
    // The closing record is a bare header, hence the length 8.
    put(std::int16_t{-1}), put(std::int16_t{0}), put(std::int32_t{8});
    return folder.write("long.vxf", bytes);
}

// A stop asked for from another thread while the file is read reaches the
// reader: the run fails with the reader's messages, the path stays, and
// the progress and status polled meanwhile came from the reader.
TEST(BkImage, AStopDuringTheReadFailsTheRunAndKeepsThePath) {
    scratch_folder folder;
    // Nearly 29 MB, so that the read lasts long enough for a poll each millisecond to catch it
    // under way.
    const std::string file = write_long_vxf(folder, 600000);
    bkimage_setup s;
    kel_owned<kel_path> p = native_path(file);
    s.module->set_path(p.get(), true, nullptr);
    // Written by the worker and read by the loop below, so it must be atomic.
    std::atomic<bool> over{false};
    std::thread worker([&] {
        s.module->run();
        over = true;
    });
    double seen = 0;
    bool stopped = false;
    // Polling goes on after the stop until the run returns, so progress and status are also asked
    // for while the reader is being given up.
    while (!over) {
        seen = s.module->get_progress();
        (void)kel_owned<kel_string>(s.module->get_status());
        // Progress above zero shows that the reader is at work; a stop sent earlier would not test
        // an interrupted read. The flag keeps it to one request.
        if (seen > 0 && !stopped) {
            s.module->request_stop(false);
            stopped = true;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    // The join comes before the assertion, which may leave the function: destroying a thread not
    // yet joined would end the whole program. It also makes sure that the worker is done with the
    // module before its record is read.
    worker.join();
    ASSERT_TRUE(stopped) << "the read ended before any progress was seen";
    EXPECT_TRUE(s.module->has_failed());
    const std::string report = report_of(*s.module);
    EXPECT_TRUE(contains(report, "Cannot find an image")) << report;
    EXPECT_TRUE(contains(report, "Cannot open '" + file + "' to read a map")) << report;
    EXPECT_EQ(native_of(s.module->path()), file);
    EXPECT_EQ(s.module->get_progress(), 0.0);
}

}  // namespace mod_bkimage_test
