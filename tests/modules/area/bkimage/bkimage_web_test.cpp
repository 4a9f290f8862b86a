// The background image's part of a web-map package: its pictures as PNG
// files under "img", listed with their corners in "xml_images", and
// nothing else.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "base/graphics/vector.h"
#include "base/tree/data_tree.h"
#include "tests/modules/area/bkimage/bkimage_test_support.h"
#include "tests/modules/area/web_package.h"

namespace bkimage_web_test {

using namespace bkimage_test;

// Members are built in the order written, so the module's group exists before the view is made in
// it. A test then runs the module and calls export_now, which passes the view, the module's tree
// and the package's tree together.
struct bkimage_package {
    bkimage_setup s;
    web_package package;
    test_parent* view = make_in<test_parent>(s.g.get());
    kel_string base{"doc"};
    kel_owned<kel_data_tree> module_tree;

    // The view takes its name before any export, since the export fails for a view whose name the
    // package does not list. The module's tree is saved before the run; export_now later hands
    // over this same tree, and the picture list is read back from it.
    bkimage_package() {
        kel_string view_name("Displaying 1");
        EXPECT_TRUE(view->set_name(&view_name));
        module_tree.reset(s.module->save_parameters());
    }
    // The export does not make this folder itself, so a test that expects files must call this
    // first.
    void make_img() const { std::filesystem::create_directories(package.scratch / "img"); }
    // The number goes into the file names: 2 gives img/image2_0.png, img/image2_1.png and so on.
    // False means that the module contributed nothing usable.
    bool export_now(std::uint16_t number) {
        return s.module->export_web_map(view, module_tree.get(), package.tree.get(), &package.maps,
                                        package.folder_path.get(), number, &base);
    }
};

// A missing child or an empty value gives (-1, -1, -1), which matches no corner of the fixture, so
// the comparison fails instead of reading through null.
kel_vector vector_child(kel_data_tree* node, const char* key) {
    kel_data_tree* c = kel_dt_typed_child(node, key, kel_dt_vector);
    return c && c->vector_value() ? *c->vector_value() : kel_vector{-1, -1, -1};
}

TEST(BkImageWeb, EachPictureBecomesAPngListedWithItsCorners) {
    bkimage_package p;
    p.make_img();
    ASSERT_TRUE(p.s.run(ostrel_test::fixture_file("vxf/sat.vxf"))) << report_of(*p.s.module);
    ASSERT_TRUE(p.export_now(2)) << report_of(*p.s.module);

    kel_data_tree* images = kel_dt_typed_child(p.module_tree.get(), "xml_images", kel_dt_untyped_list);
    ASSERT_NE(images, nullptr);
    // The fixture holds four objects, but the polygon gets no entry, so the list ends at three.
    ASSERT_EQ(images->child_count(), 3u) << "the polygon takes no number";
    const auto& pictures = sat_pictures();
    for (std::uint32_t k = 0; k < 3; ++k) {
        SCOPED_TRACE(k);
        // Children count from 1 while file names and sat_pictures count from 0: k = 0 reads child
        // 1 and expects img/image2_0.png with the west picture's corners.
        kel_data_tree* entry = images->child_at(k + 1);
        const std::string relative = "img/image2_" + std::to_string(k) + ".png";
        EXPECT_EQ(string_child(entry, "path"), relative);
        const kel_vector bottom_left = vector_child(entry, "bottom_left");
        const kel_vector top_right = vector_child(entry, "top_right");
        EXPECT_DOUBLE_EQ(bottom_left.x, pictures[k].x1);
        EXPECT_DOUBLE_EQ(bottom_left.y, pictures[k].y1);
        EXPECT_DOUBLE_EQ(top_right.x, pictures[k].x2);
        EXPECT_DOUBLE_EQ(top_right.y, pictures[k].y2);
        const std::string file = p.package.scratch / relative;
        const std::string check = ostrel_test::command_output("pngcheck -q '" + file + "'");
        EXPECT_EQ(check.find("<exit status not 0>"), std::string::npos) << check;
        // The count covers alpha too, so the lake's transparent half must survive the export
        // unchanged.
        EXPECT_EQ(differing_pixels(file, ostrel_test::fixture_file(pictures[k].source)), "0");
    }
    // Three pictures use the numbers 0 to 2; a file numbered 3 would mean that the polygon had
    // been written as a picture.
    EXPECT_FALSE(std::filesystem::exists(p.package.scratch / "img/image2_3.png"));
    // No map file, no layer, no representation.
    EXPECT_TRUE(p.package.written.empty());
    EXPECT_EQ(p.module_tree->find_child_named("xml_mappath"), nullptr);
    EXPECT_TRUE(web_package::children_named(p.package.view_entry(), "layer").empty());
    EXPECT_EQ(p.package.tree->find_child_named("representations")->child_count(), 0u);
}

TEST(BkImageWeb, NothingIsExportedWithoutASuccessfulRunOrAPlaceInThePackage) {
    {
        bkimage_package p;
        p.make_img();
        // The folder and the view are in place here, so the run that never happened is what makes
        // the export fail.
        EXPECT_FALSE(p.export_now(1)) << "not run";
        EXPECT_FALSE(std::filesystem::exists(p.package.scratch / "img/image1_0.png"));
    }
    {
        bkimage_package p;
        p.make_img();
        // No path was set, so the module looks for its default file, which is not there, and the
        // run fails.
        p.s.module->run();
        ASSERT_TRUE(p.s.module->has_failed());
        EXPECT_FALSE(p.export_now(1)) << "failed";
    }
    {
        bkimage_package p;
        p.make_img();
        ASSERT_TRUE(p.s.run(ostrel_test::fixture_file("vxf/sat.vxf")));
        // The run succeeds this time; renaming the view afterwards breaks its match with the
        // package's entry.
        kel_string other("Displaying 2");
        ASSERT_TRUE(p.view->set_name(&other));
        EXPECT_FALSE(p.export_now(1)) << "a view the package does not list";
    }
}

// A picture that cannot be written fails the contribution and says which,
// rather than listing a file the package does not hold.
TEST(BkImageWeb, APictureThatCannotBeWrittenFailsTheExport) {
    bkimage_package p;  // no "img" folder
    ASSERT_TRUE(p.s.run(ostrel_test::fixture_file("vxf/sat.vxf")));
    // The first picture already fails to open, so the report names index 0 under number 2.
    EXPECT_FALSE(p.export_now(2));
    const std::string report = report_of(*p.s.module);
    EXPECT_NE(report.find("Cannot open '" + (p.package.scratch / "img/image2_0.png") + "' for writing"),
              std::string::npos)
        << report;
}

}  // namespace bkimage_web_test
