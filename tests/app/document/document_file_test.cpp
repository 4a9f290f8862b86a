// The ".tq" document file read, saved and read again over a chain of test
// modules, in every form a stored document may take.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "app/document/document_file.h"
#include "app/document/document_group.h"
#include "base/text/charset_tables.h"
#include "base/text/error.h"
#include "tests/app/document/document_test_support.h"
#include "tests/support/scratch_folder.h"

namespace {

// The chain: a map, then A fed by the map, B by the map and A, C by B.
struct stored_chain {
    // The tests hand the same builder to this constructor and to build(), so the group and the
    // modules placed in it share one.
    explicit stored_chain(dg_mod_builder* builder) { group->set_builder(builder); }

    // Makes the modules in chain order, links them and turns the group into a document tree that
    // the caller owns. A module that cannot be made gives null, which callers must check. The
    // checks are EXPECT ones because the fatal ASSERT macros return without a value and so do not
    // compile in a function that returns one.
    kel_owned<kel_data_tree> build(dg_mod_builder* builder) {
        struct placed {
            dg_family family;
            dg_module_type type;
            const char* name;
            const char* label;
            tq_icon_position at;
        };
        const placed chain[] = {
            {dg_family::map, dg_module_type::none, "Carte é", nullptr, {40, 50}},
            {dg_family::processing, dg_module_type::calculator, "Relay A", "prix é", {40, 120}},
            {dg_family::processing, dg_module_type::calculator, "Relay B", "b", {200, 300}},
            {dg_family::processing, dg_module_type::calculator, "Relay C", "c", {10, 20}},
        };
        std::vector<dg_mod_gen*> made;
        for (const placed& p : chain) {
            dg_mod_gen* m = builder->create_module(p.family, p.type, group.get());
            EXPECT_NE(m, nullptr);
            if (!m) return nullptr;
            kel_string name(p.name);
            EXPECT_TRUE(m->set_name(&name));
            // Only relays carry a label and a factor. The cast also keeps the map's null label
            // from being assigned to a string.
            if (auto* relay = dynamic_cast<labelled_relay*>(m)) {
                relay->label = p.label;
                // The module is not yet in the list, so the size is its index: 1 for Relay A gives
                // 2.5, 2 for B gives 5 and 3 for C gives 7.5, the factors labels_of() later
                // prints.
                relay->factor = 2.5 * static_cast<double>(made.size());
            }
            // The tree builder's callback looks positions up with at(), which throws for a module
            // not entered here, so the entry must be made for each module before the tree is
            // built.
            positions[m] = p.at;
            made.push_back(m);
        }
        // The map is linked to B before A is, which matches the source order "1,2" that the tests
        // expect for B.
        EXPECT_TRUE(link_modules(made[0], made[1]));
        EXPECT_TRUE(link_modules(made[0], made[2]));
        EXPECT_TRUE(link_modules(made[1], made[2]));
        EXPECT_TRUE(link_modules(made[2], made[3]));
        kel_string perspective("layout2|name=doc_pane;caption=é;state=2044");
        return kel_owned<kel_data_tree>(tq_build_document_tree(
            group.get(), [this](dg_mod_gen* m) -> std::optional<tq_icon_position> { return positions.at(m); },
            &perspective));
    }

    kel_owned<dg_mod_group> group = kel_make<dg_mod_group>();
    std::map<dg_mod_gen*, tq_icon_position> positions;
};

enum class variant { as_written, version_41, no_version, mac_charset, user_lib_root, no_icon_pairs, two_pairs_missing };

// Changes the tree before it is written, so the file itself has the older or damaged form. A
// failed ASSERT in here leaves only this function; the calling test goes on.
void apply(variant v, kel_data_tree* root) {
    switch (v) {
        case variant::as_written:
            break;
        case variant::version_41:
            ASSERT_TRUE(root->set_child_text("version", "4.1", kel_charset_win));
            break;
        case variant::no_version:
            // With no version the reader is expected to treat the document as older than 4.1: the
            // same position conversion, with one more warning ahead of the 4.1 one.
            ASSERT_TRUE(root->delete_child(root->find_child_named("version")));
            break;
        case variant::mac_charset:
            // This changes only the charset the document declares. The bytes follow the charset
            // given to write_file(), so the test has to choose the Mac one there as well.
            ASSERT_TRUE(root->set_child_text("charset", "mac", kel_charset_win));
            break;
        case variant::user_lib_root:
            root->set_name("user_lib");
            break;
        case variant::no_icon_pairs:
            ASSERT_TRUE(root->delete_child(root->find_child_named("icon_positions")));
            break;
        case variant::two_pairs_missing: {
            kel_data_tree* pairs = root->find_child_named("icon_positions");
            // A position takes two children, x and y, so four deletions remove two pairs.
            // child_at() counts from 1, which makes child_at(child_count()) the last child; the
            // count is read again each time because it shrinks. The pairs lost are those of Relay
            // B and Relay C.
            for (int i = 0; i < 4; ++i) ASSERT_TRUE(pairs->delete_child(pairs->child_at(pairs->child_count())));
            break;
        }
    }
}

// The blank goes in front of a key only when text is already there, so an empty list gives the
// empty string the table uses for "no warnings".
std::string joined(const std::vector<const char*>& keys) {
    std::string text;
    for (const char* k : keys) text += std::string(text.empty() ? "" : " ") + k;
    return text;
}

// Gives one entry per module in group order, so a comparison also checks the order.
// std::to_string() prints six decimals, hence "2.500000" for 2.5; the map is no relay and shows
// its name alone.
std::string labels_of(dg_mod_group* group) {
    std::string text;
    for (dg_mod_gen* m : group->modules()) {
        text += utf8_of(m->get_name());
        if (auto* relay = dynamic_cast<labelled_relay*>(m))
            text += "(" + relay->label + " " + std::to_string(relay->factor) + ")";
        text += ";";
    }
    return text;
}

kel_data_tree* child(kel_data_tree* root, const char* name) { return root ? root->find_child_named(name) : nullptr; }

// Each form goes through the whole circle: build a tree, alter it, write it, read it into a group,
// save that group and read the result once more. The first read is checked against the table, the
// second against the first save, so a conversion that is not stable shows up even when its first
// result is right.
TEST(document_file, read_saved_and_read_again_in_every_stored_form) {
    struct form {
        variant v;
        const char* name;
        const char* warnings;
        const char* positions;
    };
    // Stored positions: (40,50) (40,120) (200,300) (10,20). Below version 5
    // each becomes (x + 30, trunc((300 - y) x 1.2 + 30)).
    const form forms[] = {
        {variant::as_written, "5.6", "", "40,50 40,120 200,300 10,20"},
        {variant::version_41, "4.1", "warning_v40_v50", "70,330 70,246 230,30 40,366"},
        {variant::no_version, "no version", "warning_v37_v40 warning_v40_v50", "70,330 70,246 230,30 40,366"},
        {variant::mac_charset, "mac", "", "40,50 40,120 200,300 10,20"},
        {variant::user_lib_root, "user_lib", "", "40,50 40,120 200,300 10,20"},
        {variant::no_icon_pairs, "no pairs", "", "80,30 80,60 80,90 80,120"},
        {variant::two_pairs_missing, "two missing", "", "40,50 40,120 80,30 80,60"},
    };
    document_factory factory;
    scratch_folder folder;
    for (const form& f : forms) {
        SCOPED_TRACE(f.name);
        stored_chain chain(&factory.builder);
        kel_owned<kel_data_tree> stored = chain.build(&factory.builder);
        ASSERT_TRUE(stored);
        apply(f.v, stored.get());
        kel_owned<kel_path> first = native_path(folder / "first.tq");
        kel_error write_error;
        // Must agree with the charset field that apply() set, or the reader would decode the
        // accented names with the wrong table.
        const std::int16_t charset = f.v == variant::mac_charset ? kel_charset_mac : kel_charset_win;
        ASSERT_TRUE(stored->write_file(first.get(), &write_error, charset));
        if (f.v == variant::mac_charset) {
            // The Mac charset writes é as 0x8E and ends lines with CR alone.
            const std::string bytes = read_bytes(folder / "first.tq");
            EXPECT_NE(bytes.find("Carte \x8E"), std::string::npos);
            EXPECT_EQ(bytes.find("\r\n"), std::string::npos);
        }

        tq_document_group read(&factory.builder);
        kel_error error;
        const tq_document_load load = read.read(first.get(), &error);
        ASSERT_TRUE(load.loaded) << utf8_of(kel_owned<kel_string>(error.make_text_report(nullptr)).get());
        // The order of the keys counts: a document without a version passes the older conversion
        // step first, so "warning_v37_v40" comes before "warning_v40_v50".
        EXPECT_EQ(joined(load.warnings), f.warnings);
        // The same text is expected for each form, so é must come back alike from the Windows and
        // the Mac bytes.
        EXPECT_EQ(labels_of(read.group()), "Carte é;Relay A(prix é 2.500000);Relay B(b 5.000000);Relay C(c 7.500000);");
        // Each entry lists the 1-based positions of a module's sources, "-" for none: the map has
        // none, A is fed by 1, B by 1 and 2, C by 3.
        EXPECT_EQ(links_of(read.group()), "-;1;1,2;3");
        // Modules without a stored pair are stacked at x 80, 30 apart from y 30. The count runs
        // over those modules only: with two pairs missing, the third and fourth modules get
        // (80,30) and (80,60), not (80,90) and (80,120).
        EXPECT_EQ(positions_of(read), f.positions);
        EXPECT_EQ(utf8_of(read.perspective()), "layout2|name=doc_pane;caption=é;state=2044");

        // Saved as this program writes it, and read again: the same.
        kel_owned<kel_data_tree> saved(read.build_tree());
        ASSERT_TRUE(saved);
        // Whatever version and charset were read, or none at all, the saved tree carries the
        // current ones.
        EXPECT_EQ(utf8_of(child(saved.get(), "version")->get_string()), "5.6");
        EXPECT_EQ(utf8_of(child(saved.get(), "charset")->get_string()), "win");
        kel_owned<kel_path> second = native_path(folder / "second.tq");
        ASSERT_TRUE(tq_write_document_file(saved.get(), second.get(), &error));
        tq_document_group again(&factory.builder);
        const tq_document_load reread = again.read(second.get(), &error);
        ASSERT_TRUE(reread.loaded);
        // The saved file is in the current form, so reading it must start no conversion and give
        // no warning.
        EXPECT_TRUE(reread.warnings.empty());
        kel_owned<kel_data_tree> resaved(again.build_tree());
        ASSERT_TRUE(resaved);
        EXPECT_TRUE(resaved->equals(saved.get()));
        EXPECT_TRUE(child(resaved.get(), "module_group")->equals(child(saved.get(), "module_group")));
        // Converting twice would show here: the map stored at (40,50) in a 4.1 document is read as
        // (70,330), and a second pass would move it to (100,-6).
        EXPECT_EQ(positions_of(again), f.positions);
        EXPECT_EQ(links_of(again.group()), "-;1;1,2;3");
    }
}

// One module that cannot be made refuses the document as a whole, instead of opening it with a gap
// in the chain.
TEST(document_file, a_module_code_this_build_cannot_make_fails_the_whole_load) {
    document_factory factory;
    scratch_folder folder;
    stored_chain chain(&factory.builder);
    kel_owned<kel_data_tree> stored = chain.build(&factory.builder);
    ASSERT_TRUE(stored);
    // The third module becomes a processing type the factory does not make.
    kel_data_tree* third = child(stored.get(), "module_group")->child_at(3);
    // Only the subtype is changed, so the rest of the tree stays a valid document and the refusal
    // can come from this code alone.
    ASSERT_TRUE(third->set_child_integer("mod_subtype", 509));
    kel_owned<kel_path> path = native_path(folder / "unknown.tq");
    kel_error error;
    ASSERT_TRUE(stored->write_file(path.get(), &error, kel_charset_win));

    tq_document_group read(&factory.builder);
    const tq_document_load load = read.read(path.get(), &error);
    EXPECT_FALSE(load.loaded);
    EXPECT_TRUE(load.warnings.empty());
    // The first two modules are of kinds the builder can make, yet none of them may remain in the
    // target after the failure.
    EXPECT_EQ(read.group()->count(), 0u);
    const std::string report = utf8_of(kel_owned<kel_string>(error.make_text_report(nullptr)).get());
    // The group's own messages first, then the verdict.
    EXPECT_NE(report.find("type=103/509"), std::string::npos) << report;
    // This check is needed ahead of the order check: find() gives npos, the largest value, for a
    // text that is absent, so a missing verdict would otherwise pass as coming last.
    EXPECT_NE(report.find("This file is not in Ostrel diagram format"), std::string::npos) << report;
    EXPECT_LT(report.find("Error while loading the group"), report.find("This file is not in Ostrel diagram format"))
        << report;
}

// A target that cannot make one module, as an icon whose module fails.
class refusing_group : public tq_document_group {
public:
    using tq_document_group::tq_document_group;
    // Returning null is how a target declines a module during loading; any other model goes on to
    // the base class. The name is compared because the model comes from the loaded document.
    dg_mod_gen* add_module_like(dg_mod_gen* model, tq_icon_position at) override {
        if (utf8_of(model->get_name()) == "Relay A") return nullptr;
        return tq_document_group::add_module_like(model, at);
    }
};

// Unlike an unknown module code, a refusal by the target does not fail the load: the other modules
// and the links between them still arrive.
TEST(document_file, a_module_the_target_cannot_make_is_left_out_with_its_links) {
    document_factory factory;
    stored_chain chain(&factory.builder);
    kel_owned<kel_data_tree> stored = chain.build(&factory.builder);
    ASSERT_TRUE(stored);
    refusing_group read(&factory.builder);
    kel_error error;
    // The tree is loaded directly, without a file, and into the refusing target instead of a plain
    // document group.
    ASSERT_TRUE(tq_load_document(stored.get(), &factory.builder, read, &error).loaded);
    EXPECT_EQ(labels_of(read.group()), "Carte é;Relay B(b 5.000000);Relay C(c 7.500000);");
    // B keeps its own position and only the link from the map.
    EXPECT_EQ(positions_of(read), "40,50 200,300 10,20");
    // The positions are those of the reduced group: without Relay A, B is the second module, so
    // C's source reads 2 where the full chain gives 3.
    EXPECT_EQ(links_of(read.group()), "-;1;2");
}

TEST(document_file, files_that_are_not_documents_are_refused) {
    scratch_folder folder;
    document_factory factory;
    struct refused {
        const char* name;
        const char* content;  // null: no file
        const char* message;
    };
    // A missing file must be reported by its name. The other two can be read as trees but fail on
    // content: the first has a foreign root, the second the right root and a version but no module
    // group.
    const refused cases[] = {
        {"missing.tq", nullptr, "missing.tq"},
        {"other_root.tq", "0  multimap untyped_list \"\"\r\n", "This file is not in Ostrel diagram format"},
        {"no_group.tq", "0  diagram untyped_list \"\"\r\n1    version string \"5.6\"\r\n",
         "This file is not in Ostrel diagram format"},
    };
    for (const refused& r : cases) {
        SCOPED_TRACE(r.name);
        if (r.content) folder.write(r.name, r.content);
        kel_owned<kel_path> path = native_path(folder / r.name);
        tq_document_group read(&factory.builder);
        kel_error error;
        EXPECT_FALSE(read.read(path.get(), &error).loaded);
        const std::string report = utf8_of(kel_owned<kel_string>(error.make_text_report(nullptr)).get());
        EXPECT_NE(report.find(r.message), std::string::npos) << report;
    }
}

TEST(document_file, titles_backup_names_and_kinds_of_path) {
    // The kinds exclude one another, so one value fixes the answers of both path tests: "other"
    // expects false from each.
    enum kind { document, map, other };
    struct named {
        const char* path;
        const char* title;
        const char* backup;
        kind is;
    };
    // A long path is titled by its last two components after "....", a path of two components is
    // shown whole and a single one loses its slash. The backup name replaces only the last
    // extension, so "atlas.v2.tq" gives "atlas.v2_backup.tq", and a name without extension just
    // gains the ending. Extensions are recognised in either case, but the backup's own is written
    // in lower case.
    const named cases[] = {
        {"/home/ana/maps/europe/world.tq", ".... europe/world.tq", "/home/ana/maps/europe/world_backup.tq", document},
        {"/maps/world.tq", "/maps/world.tq", "/maps/world_backup.tq", document},
        {"/world.tq", "world.tq", "/world_backup.tq", document},
        {"/maps/WORLD.TQ", "/maps/WORLD.TQ", "/maps/WORLD_backup.tq", document},
        {"/maps/atlas.v2.tq", "/maps/atlas.v2.tq", "/maps/atlas.v2_backup.tq", document},
        {"/maps/world", "/maps/world", "/maps/world_backup.tq", other},
        {"/maps/world.doc", "/maps/world.doc", "/maps/world_backup.tq", other},
        {"/maps/nc.shp", "/maps/nc.shp", "/maps/nc_backup.tq", map},
        {"/maps/REGIONS.TAB", "/maps/REGIONS.TAB", "/maps/REGIONS_backup.tq", map},
        {"/maps/r.mif", "/maps/r.mif", "/maps/r_backup.tq", map},
        {"/maps/r.vxf", "/maps/r.vxf", "/maps/r_backup.tq", map},
        {"/maps/r.num", "/maps/r.num", "/maps/r_backup.tq", map},
        {"/maps/r.svg", "/maps/r.svg", "/maps/r_backup.tq", map},
        {"/maps/r.dbf", "/maps/r.dbf", "/maps/r_backup.tq", other},
    };
    for (const named& c : cases) {
        SCOPED_TRACE(c.path);
        kel_owned<kel_path> path = native_path(c.path);
        kel_owned<kel_string> title(tq_document_title(path.get()));
        EXPECT_EQ(utf8_of(title.get()), c.title);
        kel_owned<kel_path> backup(tq_backup_path(path.get()));
        ASSERT_TRUE(backup);
        EXPECT_STREQ(backup->get_native_text(), c.backup);
        EXPECT_EQ(tq_is_document_path(path.get()), c.is == document);
        EXPECT_EQ(tq_is_map_path(path.get()), c.is == map);
    }
    // A drive letter counts as a component.
    kel_owned<kel_path> drive = kel_make<kel_path>();
    ASSERT_TRUE(drive && drive->set_windows_text("C:\\world.tq"));
    // If the drive were not counted, one component would be left and the title would be plain
    // "world.tq", as for "/world.tq" in the table.
    EXPECT_EQ(utf8_of(kel_owned<kel_string>(tq_document_title(drive.get())).get()), "/C:/world.tq");
}

// Saving may change the caller's path, so what follows a save has to use the path as it then
// stands.
TEST(document_file, saving_puts_on_the_extension_and_drops_the_backup_only_on_success) {
    document_factory factory;
    scratch_folder folder;
    stored_chain chain(&factory.builder);
    kel_owned<kel_data_tree> tree = chain.build(&factory.builder);
    ASSERT_TRUE(tree);

    // world.doc is saved as world.tq, which the caller's path then names.
    folder.write("world_backup.tq", "rescue");
    kel_owned<kel_path> path = native_path(folder / "world.doc");
    // The backup name does not depend on the extension given: "world.doc" leads to
    // "world_backup.tq", the same file that saving as "world.tq" has to remove.
    ASSERT_TRUE(tq_write_backup(tree.get(), path.get()));
    kel_error error;
    ASSERT_TRUE(tq_save_document(tree.get(), path.get(), &error));
    EXPECT_EQ(std::string(path->get_native_text()), folder / "world.tq");
    // The exact listing shows three things at once: the backup is gone, no "world.doc" was made
    // and no temporary file is left.
    EXPECT_EQ(folder.listing(), "world.tq;");
    tq_document_group read(&factory.builder);
    EXPECT_TRUE(read.read(path.get(), &error).loaded);

    // A save that cannot write leaves the backup and says where it failed,
    // in one message.
    folder.write("gone_backup.tq", "rescue");
    // The folder "missing" is never created, so the document has no place to be written.
    kel_owned<kel_path> lost = native_path(folder / "missing/gone.tq");
    kel_owned<kel_path> beside = native_path(folder / "gone.tq");
    kel_error failed;
    EXPECT_FALSE(tq_save_document(tree.get(), lost.get(), &failed));
    kel_owned<kel_string> message(tq_save_failure_text(&failed));
    EXPECT_NE(utf8_of(message.get()).find("gone.tq"), std::string::npos) << utf8_of(message.get());
    EXPECT_EQ(read_bytes(folder / "gone_backup.tq"), "rescue");
}

}  // namespace
