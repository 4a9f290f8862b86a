// The page settings: written to a ".pagesetup" file, read back and loaded
// into a fresh page they give the same mode, sizes, printer choices,
// scale, position, grid and undo history; a tree with missing or mistyped
// nodes applies the rest.
#include <gtest/gtest.h>

#include <functional>

#include "base/io/path.h"
#include "base/text/string.h"
#include "mapfiles/pagesetup/page_settings.h"
#include "tests/mapfiles/pagesetup/page_test_support.h"
#include "tests/support/scratch_folder.h"

namespace {

using namespace page_test;

using tree_ptr = kel_owned<kel_data_tree>;

// Saves the settings of one page, loads them into a fresh one and compares the two. The round trip
// runs from the layout through a file on disk to a tree, which load_settings then applies; the
// test of damaged nodes skips the file and alters the tree from save_settings directly. The fresh
// page is put in print or export mode before loading, with sizes unlike the saved ones, so that a
// value left unloaded shows. Trees and paths are held by owning pointers and lent to the calls as
// raw ones.
kel_owned<kel_path> path_of(const std::string& native) {
    auto p = kel_make<kel_path>();
    EXPECT_TRUE(p->set_native_text(native.c_str()));
    return p;
}

// Three records, the last one undone: everything selected, two moves.
void make_history(page_bench& f) {
    // Selecting has to come first, since the arrow keys move what is selected, and it counts as a
    // record of its own.
    f.view.select_all(false, true, true);
    f.key(key_arrow_right);
    f.key(key_arrow_up);
    f.view.undo_step();
    // Undoing lowers the position from 3 to 2 but keeps the record, which is what makes a later
    // redo possible.
    ASSERT_EQ(f.view.get_undo_list().count(), 3u);
    ASSERT_EQ(f.view.get_undo_list().position(), 2u);
}

// A page edited in image mode: 800 x 600, scale 0.3, moved off the centre
// (its print zone dragged), with the grid.
struct edited_page : page_bench {
    // EXPECT is used throughout because the ASSERT macros contain a return statement, which a
    // constructor cannot hold.
    edited_page() {
        layout.show_export_mode(800, 600);
        EXPECT_TRUE(layout.set_scale(0.3));
        layout.begin_print_zone();
        // All the corners shift by the same vector, so the zone keeps its size: ending it moves
        // the page but leaves 800 x 600 and the scale 0.3 that the tests expect afterwards.
        for (auto& h : view.corner_handles) h->position = h->position.plus({7, -3, 0});
        EXPECT_TRUE(layout.end_print_zone());
        view.show_grid = true;
        make_history(*this);
    }
};

// Through the file, as the run writes it and the owner reads it.
tree_ptr through_file(kel_page_layout& layout, const scratch_folder& dir) {
    auto path = path_of(dir / "map.tq.pagesetup");
    EXPECT_TRUE(kel_write_page_settings(layout, path.get()));
    // Null when the file could not be read as settings, so callers assert the result before using
    // it.
    return tree_ptr(kel_read_page_settings(path.get()));
}

TEST(PageSettings, ImageModeComesBackWithItsHistory) {
    scratch_folder dir;
    edited_page f;
    tree_ptr saved = through_file(f.layout, dir);
    ASSERT_TRUE(saved);
    const std::string text = read_bytes(dir / "map.tq.pagesetup");
    // Searching backwards from position 0 can match only at the very start, so this is a prefix
    // test.
    EXPECT_EQ(text.rfind("0  pagesetup untyped_list", 0), 0u) << text.substr(0, 200);
    EXPECT_NE(text.find("charset string \"win\""), std::string::npos);
    EXPECT_NE(text.find("version string \"5.6\""), std::string::npos);
    EXPECT_LT(text.find("current_undoaction"), text.find("undoactions_list")) << "the position comes first";
    EXPECT_NE(text.find("\r\n"), std::string::npos) << "Windows lines";

    page_bench g;
    g.layout.show_export_mode(600, 400);
    g.layout.load_settings(saved.get());
    EXPECT_FALSE(g.layout.in_print_mode());
    EXPECT_EQ(g.layout.image_width, 800u);
    EXPECT_EQ(g.layout.image_height, 600u);
    EXPECT_DOUBLE_EQ(g.layout.scale, 0.3);
    expect_box(g.view.page_bounds, f.view.page_bounds, 1e-9);
    EXPECT_TRUE(g.view.show_grid);
    EXPECT_EQ(g.view.get_undo_list().count(), 3u);
    EXPECT_EQ(g.view.get_undo_list().position(), 2u);
    EXPECT_EQ(map_of(g.view), map_of(f.view));
    // Redoing on both pages brings the undone third record into play; equal maps before this step
    // show only that the first two were replayed.
    g.view.redo_step();
    f.view.redo_step();
    EXPECT_EQ(map_of(g.view), map_of(f.view)) << "the undone move can be redone";

    // Loaded by a print command, the image settings switch to image mode.
    page_bench h;
    h.layout.show_print_mode();
    h.layout.load_settings(saved.get());
    EXPECT_FALSE(h.layout.in_print_mode());
    EXPECT_EQ(h.layout.image_width, 800u);
}

TEST(PageSettings, PrinterChoicesComeBackAndMarkThePrintSizeKnown) {
    scratch_folder dir;
    page_bench f;
    f.layout.print_size_known = true;
    f.layout.print_width = 4960;
    f.layout.print_height = 7016;
    // Filled by position: name, collate, color, copies, orientation, paper, quality. The numbers
    // all differ and so do the two flags, so a swapped pair would be noticed. The name holds a
    // letter outside ASCII to check that it returns as the same UTF-8 bytes.
    f.layout.print_choices = {"B\xC3\xBCrodrucker", true, false, 3, 2, 9, 600};
    f.layout.show_print_mode();
    f.view.show_grid = true;
    tree_ptr saved = through_file(f.layout, dir);
    ASSERT_TRUE(saved);
    const std::string text = read_bytes(dir / "map.tq.pagesetup");
    EXPECT_EQ(text.find("undoactions_list"), std::string::npos) << "no history, no history nodes";
    EXPECT_EQ(text.find("image_width"), std::string::npos);

    page_bench g;
    g.layout.show_print_mode();
    g.layout.load_settings(saved.get());
    EXPECT_TRUE(g.layout.in_print_mode());
    EXPECT_TRUE(g.layout.print_size_known);
    EXPECT_EQ(g.layout.choices_taken, 1);
    EXPECT_EQ(g.layout.print_width, 4960u);
    EXPECT_EQ(g.layout.print_height, 7016u);
    const kel_print_choices& c = g.layout.print_choices;
    EXPECT_EQ(c.printer_name, "B\xC3\xBCrodrucker");
    EXPECT_TRUE(c.collate);
    EXPECT_FALSE(c.color);
    EXPECT_EQ(c.copies, 3);
    EXPECT_EQ(c.orientation, 2);
    EXPECT_EQ(c.paper_id, 9);
    EXPECT_EQ(c.quality, 600);
    EXPECT_DOUBLE_EQ(g.layout.scale, f.layout.scale);
    expect_box(g.view.page_bounds, f.view.page_bounds, 1e-9);

    // Loaded by an export command, image mode stays.
    page_bench h;
    h.layout.show_export_mode(600, 400);
    h.layout.load_settings(saved.get());
    // The two directions differ: image settings pull a print page into image mode, whereas print
    // settings leave an export page as it is and only store the print size for later.
    EXPECT_FALSE(h.layout.in_print_mode());
    EXPECT_TRUE(h.layout.print_size_known);
    EXPECT_EQ(h.layout.print_width, 4960u);
}

TEST(PageSettings, MissingOrMistypedNodesAreSkippedOneByOne) {
    scratch_folder dir;
    edited_page f;
    const kel_bounds saved_page = f.view.page_bounds;
    // Returns the list inside the tree, not a copy, so changes made through it alter the tree
    // about to be loaded. The node helper uses the result unchecked and therefore needs a tree
    // that still has its export_settings.
    auto settings = [](kel_data_tree& root) { return root.find_child_named("export_settings"); };
    auto node = [&](kel_data_tree& root, const char* name) { return settings(root)->find_child_named(name); };
    // The assertion makes sure that something was really deleted; otherwise a case could pass with
    // its tree unchanged.
    auto remove = [](kel_data_tree* parent, const char* name) {
        ASSERT_NE(parent->delete_child(parent->find_child_named(name)), nullptr) << name;
    };
    // Rows fill these fields in order and leave the rest at the defaults, which stand for a normal
    // load except for the size. So {800, 600, false} means that only the scale was refused, while
    // position, grid and history still came through.
    struct result {
        std::uint32_t width = 600, height = 400;  // the fresh page's
        bool scale_applied = true;
        bool moved = true;
        bool grid = true;
        std::size_t records = 3, position = 2;
    };
    struct node_case {
        const char* name;
        std::function<void(kel_data_tree&)> change;
        result want;
    };
    // The history hangs on the root beside export_settings, so losing that list still gives 3
    // records at position 2. Width and height are judged separately: a mistyped width gives 600 x
    // 600, the fresh width with the saved height. Sizes out of range are clamped, -5 to 1 and
    // 20000 to 10000, rather than refused. The lambdas hold the helpers above by reference, so
    // they must not outlive this test.
    const node_case cases[] = {
        {"nothing changed", [](kel_data_tree&) {}, {800, 600}},
        {"root of another name",
         [](kel_data_tree& r) { r.set_name("multimap"); },
         {600, 400, false, false, false, 0, 0}},
        {"no export_settings",
         [&](kel_data_tree& r) { remove(&r, "export_settings"); },
         {600, 400, false, false, false}},
        {"export_settings not a list",
         [&](kel_data_tree& r) { (void)settings(r)->set_integer(1); },
         {600, 400, false, false, false}},
        {"no is_print", [&](kel_data_tree& r) { remove(settings(r), "is_print"); }, {600, 400}},
        {"is_print a string", [&](kel_data_tree& r) { (void)node(r, "is_print")->set_text("1", 3); }, {600, 400}},
        {"image_width a string",
         [&](kel_data_tree& r) { (void)node(r, "image_width")->set_text("800", 3); },
         {600, 600}},
        {"no image sizes",
         [&](kel_data_tree& r) {
             remove(settings(r), "image_width");
             remove(settings(r), "image_height");
         },
         {600, 400}},
        {"image sizes out of range",
         [&](kel_data_tree& r) {
             (void)node(r, "image_width")->set_integer(-5);
             (void)node(r, "image_height")->set_integer(20000);
         },
         {1, 10000}},
        {"scale an integer", [&](kel_data_tree& r) { (void)node(r, "scale")->set_integer(3); }, {800, 600, false}},
        {"scale below 0", [&](kel_data_tree& r) { (void)node(r, "scale")->set_double(-2); }, {800, 600, false}},
        {"page_bl_pos a double",
         [&](kel_data_tree& r) { (void)node(r, "page_bl_pos")->set_double(1); },
         {800, 600, true, false}},
        // So far out that adding the page's size changes nothing: the page
        // would have no height.
        {"page_bl_pos too far out to keep the page's size",
         [&](kel_data_tree& r) { (void)node(r, "page_bl_pos")->set_vector(kel_vector(6.5, -9.1e20, 0)); },
         {800, 600, true, false}},
        {"show_grid an integer",
         [&](kel_data_tree& r) { (void)node(r, "show_grid")->set_integer(1); },
         {800, 600, true, true, false}},
        {"no current_undoaction",
         [&](kel_data_tree& r) { remove(&r, "current_undoaction"); },
         {800, 600, true, true, true, 3, 0}},
        {"undoactions_list a string",
         [&](kel_data_tree& r) { (void)r.find_child_named("undoactions_list")->set_text("x", 3); },
         {800, 600, true, true, true, 0, 0}},
        // Later records name objects by position: the replay stops.
        {"a record that is not a list",
         [&](kel_data_tree& r) { (void)r.find_child_named("undoactions_list")->child_at(2)->set_integer(1); },
         {800, 600, true, true, true, 1, 1}},
    };
    for (const node_case& c : cases) {
        SCOPED_TRACE(c.name);
        // A new tree for each case keeps one case's damage out of the next.
        tree_ptr tree(f.layout.save_settings());
        ASSERT_TRUE(tree);
        c.change(*tree);
        page_bench g;
        g.layout.show_export_mode(600, 400);
        const double fitted_scale = g.layout.scale;
        g.layout.load_settings(tree.get());
        EXPECT_EQ(g.layout.image_width, c.want.width);
        EXPECT_EQ(g.layout.image_height, c.want.height);
        if (c.want.scale_applied)
            EXPECT_DOUBLE_EQ(g.layout.scale, 0.3);
        else
            EXPECT_NE(g.layout.scale, 0.3) << fitted_scale;
        // One exact comparison is enough for both outcomes: an applied position must give back the
        // same double, and a refused one leaves the fresh page at another x.
        EXPECT_EQ(g.view.page_bounds.min.x == saved_page.min.x, c.want.moved);
        EXPECT_GT(g.view.page_bounds.width(), 0);
        // Guards the far-out position: the page is 600 x 0.3 = 180 units high, but doubles near
        // 9.1e20 lie 131072 apart, so adding 180 would be lost and the height would be 0.
        EXPECT_GT(g.view.page_bounds.height(), 0);
        EXPECT_EQ(g.view.show_grid, c.want.grid);
        EXPECT_EQ(g.view.get_undo_list().count(), c.want.records);
        // The position cannot pass the records replayed: with the broken record just one is left,
        // and the saved position 2 becomes 1.
        EXPECT_EQ(g.view.get_undo_list().position(), c.want.position);
    }
}

TEST(PageSettings, AFileThatIsNoSettingsTreeIsNotOffered) {
    scratch_folder dir;
    // Plain text, a well-formed line whose root has another name, and an empty file: the reader
    // itself refuses all three, before load_settings is involved.
    for (const std::string& content :
         {std::string("not a tree at all\n"), std::string("0  multimap untyped_list \"\"\r\n"), std::string()}) {
        write_bytes(dir / "x.pagesetup", content);
        auto path = path_of(dir / "x.pagesetup");
        EXPECT_EQ(kel_read_page_settings(path.get()), nullptr) << content;
    }
    auto missing = path_of(dir / "missing.pagesetup");
    // A missing file gives the same null as an unsuitable one, so the caller cannot tell them
    // apart by the result.
    EXPECT_EQ(kel_read_page_settings(missing.get()), nullptr);
}

}  // namespace
