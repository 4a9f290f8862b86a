// Saving an object list as VXF after asking its name: the save selector
// stood in for (the GTK chooser gives nothing back to a dialog hook), the
// file read back with the VXF reader.
#include <gtest/gtest.h>

#include <wx/string.h>

#include <deque>
#include <memory>

#include "base/io/path.h"
#include "geometry/screen/file_tool.h"
#include "mapfiles/export/vxf_export_dialog.h"
#include "tests/mapfiles/mapfiles_support.h"
#include "tests/support/scratch_folder.h"

using namespace mapfiles_test;

namespace {

// Swaps the program's file chooser for a lambda during each test, saves object lists through the
// dialog export, and checks the path returned, the requests made and the bytes on disk. Each
// request is recorded in asked, and the answers a test has queued are handed out in order. With
// the queue empty a default kel_file_answer goes back, which the second test uses as its cancel.
// TearDown must put the previous chooser back, because the lambda holds this fixture's address.
struct save_fixture : ::testing::Test {
    scratch_folder folder;
    std::vector<kel_file_request> asked;
    std::deque<kel_file_answer> answers;
    kel_file_chooser previous;

    void SetUp() override {
        // The previous chooser is stored before the asserts below, so TearDown can restore it even
        // when one of them ends SetUp early.
        previous = kel_set_file_chooser([this](const kel_file_request& request) {
            asked.push_back(request);
            if (answers.empty()) return kel_file_answer();
            kel_file_answer next = answers.front();
            answers.pop_front();
            return next;
        });
        kel_path start;
        ASSERT_TRUE(start.set_native_text(folder.path().c_str()));
        ASSERT_TRUE(kel_file_tool_set_folder(&start));
    }
    void TearDown() override { (void)kel_set_file_chooser(previous); }
};

TEST_F(save_fixture, a_list_saved_under_the_chosen_name_reads_back_equal) {
    owned_list list = new_list();
    list->append_object(new_layer("Regions"));
    list->append_object(new_poly({{0, 0}, {10, 0}, {10, 5.25}, {0, 0}}, "R1", "North"));
    list->append_object(new_poly({{2, 2}, {3, 7.5}}, "L1", "Road"));
    // The answer carries no extension; the path handed back must still end in regions.vxf.
    answers.push_back({true, wxString::FromUTF8((folder / "regions").c_str()), 0});
    kel_path* written = nullptr;
    ASSERT_TRUE(export_vect_list_as_vxf_with_dialog(list.get(), &written));
    // Takes ownership at once, so that an ASSERT returning early further down does not leak the
    // path.
    kel_owned<kel_path> owned(written);
    ASSERT_NE(written, nullptr);
    EXPECT_EQ(std::string(written->get_native_text()), folder / "regions.vxf");
    ASSERT_EQ(asked.size(), 1u);
    EXPECT_EQ(std::string(asked[0].message.ToUTF8().data()), "Export the map");
    EXPECT_EQ(std::string(asked[0].wildcard.ToUTF8().data()), "Maps (*.vxf)|*.vxf");
    EXPECT_EQ(asked[0].parent, nullptr);

    read_result back = read_vxf(read_bytes(folder / "regions.vxf"), read_mode::drawing);
    ASSERT_TRUE(back.list) << back.details;
    const auto in = objects(list.get()), out = objects(back.list.get());
    ASSERT_EQ(out.size(), in.size());
    EXPECT_TRUE(out[0]->is_layer());
    EXPECT_EQ(name_of(out[0]), "Regions");
    // Starts at 1 because object 0 is the layer, checked above, and the cast to kel_vpoly is for
    // the polygons only.
    for (std::size_t i = 1; i < in.size(); ++i) {
        const auto* a = dynamic_cast<const kel_vpoly*>(in[i]);
        const auto* b = dynamic_cast<const kel_vpoly*>(out[i]);
        ASSERT_TRUE(a && b);
        EXPECT_EQ(id_of(b), id_of(a));
        EXPECT_EQ(name_of(b), name_of(a));
        ASSERT_EQ(b->count(), a->count());
        for (std::uint32_t k = 0; k < a->count(); ++k) {
            // Exact equality is intended: coordinates such as 5.25 and 7.5 have exact binary
            // forms, so a round trip has no rounding to excuse.
            EXPECT_EQ(b->get_point(k).x, a->get_point(k).x);
            EXPECT_EQ(b->get_point(k).y, a->get_point(k).y);
        }
        EXPECT_EQ(b->is_closed(), a->is_closed());
    }
}

TEST_F(save_fixture, cancel_or_a_failed_write_gives_false_and_no_path) {
    owned_list list = new_list();
    list->append_object(new_poly({{0, 0}, {1, 1}}, "P"));
    // Starts non-null so that the null check after the call proves the export cleared it; the test
    // never dereferences it.
    kel_path* written = reinterpret_cast<kel_path*>(&folder);  // anything but null
    EXPECT_FALSE(export_vect_list_as_vxf_with_dialog(list.get(), &written));
    EXPECT_EQ(written, nullptr);
    EXPECT_EQ(asked.size(), 1u);

    // An object the format cannot hold: nothing written, the old file kept.
    const std::string old = folder.write("map.vxf", "the old map");
    kel_vect_object* spoiled = new_poly({{0, 0}, {1, 0}});
    set_data(spoiled, std::vector<std::string>(1001, "v"));
    list->append_object(spoiled);
    answers.push_back({true, wxString::FromUTF8((folder / "map.vxf").c_str()), 0});
    EXPECT_FALSE(export_vect_list_as_vxf_with_dialog(list.get(), &written));
    EXPECT_EQ(written, nullptr);
    EXPECT_EQ(read_bytes(old), "the old map");
    // The listing also shows that the failed save left no partial or temporary file beside the old
    // map.
    EXPECT_EQ(folder.listing(), "map.vxf;");
}

}  // namespace
