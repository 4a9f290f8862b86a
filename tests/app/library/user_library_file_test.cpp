// The user library file written and read back, in the win and mac
// charsets; the file name a new library gets; the names preference key;
// the contents of the standard libraries.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "app/library/user_library_file.h"
#include "base/text/charset_tables.h"
#include "base/text/error.h"
#include "tests/app/document/document_test_support.h"
#include "tests/support/scratch_folder.h"

namespace {

// A library group: a map, then two relays labelled with accented texts.
struct library_group {
    // The modules are added in the order map, Prix, Taux, and the tests rely on that order when
    // they compare the text read back. The accented names and label give the charset conversion
    // something to change.
    explicit library_group(dg_mod_builder* builder) {
        group->set_builder(builder);
        add(builder, dg_family::map, "Carte é", "");
        add(builder, dg_family::processing, "Prix", "coût é");
        add(builder, dg_family::processing, "Taux", "b");
    }
    // A function apart from the constructor because the ASSERT macros leave with a return
    // statement that a constructor does not allow. A failed ASSERT ends only this call, not the
    // test that makes the group.
    void add(dg_mod_builder* builder, dg_family family, const char* name, const char* label) {
        // The family alone picks the type: a map is created without one, the processing modules as
        // calculators.
        const dg_module_type type = family == dg_family::map ? dg_module_type::none : dg_module_type::calculator;
        dg_mod_gen* m = builder->create_module(family, type, group.get());
        ASSERT_NE(m, nullptr);
        kel_string text(name);
        ASSERT_TRUE(m->set_name(&text));
        // Only a relay carries a label; for the map the cast gives null and the text passed is
        // dropped.
        if (auto* relay = dynamic_cast<labelled_relay*>(m)) relay->label = label;
    }
    // Made by its initializer, so the group is there when the constructor body hands it the
    // builder and adds modules.
    kel_owned<dg_mod_group> group = kel_make<dg_mod_group>();
};

// Writes names in group order, with a label in brackets for relays only: the group above gives
// "Carte é;Prix(coût é);Taux(b);". A relay with an empty label would still show "()", so a lost
// label is visible.
std::string library_labels(dg_mod_group* group) {
    std::string text;
    for (dg_mod_gen* m : group->modules()) {
        text += utf8_of(m->get_name());
        if (auto* relay = dynamic_cast<labelled_relay*>(m)) text += "(" + relay->label + ")";
        text += ";";
    }
    return text;
}

// Children are numbered from 1 and the count is itself a valid index, hence the inclusive end.
std::vector<std::string> library_child_names(kel_data_tree* root) {
    std::vector<std::string> names;
    for (std::uint32_t i = 1; i <= root->child_count(); ++i) names.push_back(utf8_of(root->child_at(i)->name));
    return names;
}

}  // namespace

// The codes are compared as whole lists, so a module that is added, dropped or moved fails the
// test, not just a wrong number. The family is checked apart, as the lists hold the type codes
// alone.
TEST(UserLibraryFile, StandardLibrariesListTheirModulesInOrder) {
    std::vector<int> operators, displayers;
    for (const tq_library_code& c : tq_operator_codes()) {
        EXPECT_EQ(c.family, dg_family::processing);
        operators.push_back(dg_code(c.type));
    }
    for (const tq_library_code& c : tq_displayer_codes()) {
        EXPECT_EQ(c.family, dg_family::representation);
        displayers.push_back(dg_code(c.type));
    }
    EXPECT_EQ(operators, (std::vector<int>{515, 505, 506, 511, 519, 507, 530, 528, 531, 514, 517, 508, 504, 521,
                                           510, 529, 533, 502, 501, 503, 513, 522, 512, 526, 520, 518, 527, 532}));
    EXPECT_EQ(displayers,
              (std::vector<int>{603, 602, 601, 608, 609, 605, 606, 612, 613, 611, 607, 610, 604, 614, 615, 616, 617}));
}

// An accented letter loses its accent and case, and any other refused character becomes one
// underscore, without merging neighbours. "Été 2010!" gives e, t, e, then "_" for the space, 2010,
// and "_" for the mark; the two dots of "a/b..c" give "__". The ß has no plain letter here and
// gives a single "_", although it takes two bytes in UTF-8.
TEST(UserLibraryFile, FileNamesKeepLowerLettersAndDigitsOnly) {
    const struct {
        const char* typed;
        const char* base;
    } cases[] = {
        {"Été 2010!", "ete_2010_"}, {"ABC", "abc"}, {"a/b..c", "a_b__c"},
        {"Ça  va", "ca__va"},       {"", ""},       {"über-Große", "uber_gro_e"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.typed);
        const kel_string typed(c.typed);
        EXPECT_EQ(tq_library_file_base(&typed), c.base);
    }
    // A null name is accepted and gives the same empty base as an empty one.
    EXPECT_EQ(tq_library_file_base(nullptr), "");
}

TEST(UserLibraryFile, TheFirstFreeNameIsTakenAndNoneAfterTheHundredth) {
    scratch_folder folder;
    kel_owned<kel_path> at = native_path(folder.path());
    // Reduces a path to its last component, counted from 1, and a null path to "-", so that
    // running out of names can be told from any real file name.
    auto name_of = [](kel_path* path) {
        return path ? utf8_of(path->get_component(path->get_component_count())) : "-";
    };
    // The caller owns the returned path. The temporary owner lives until the end of the full
    // expression, long enough for the name to be read from it.
    EXPECT_EQ(name_of(kel_owned<kel_path>(tq_free_library_file(at.get(), "lib")).get()), "lib");
    (void)folder.write("lib", "x");
    EXPECT_EQ(name_of(kel_owned<kel_path>(tq_free_library_file(at.get(), "lib")).get()), "lib1");
    // A folder of that name is not overwritten either.
    std::filesystem::create_directory(folder / "lib1");
    EXPECT_EQ(name_of(kel_owned<kel_path>(tq_free_library_file(at.get(), "lib")).get()), "lib2");
    // With lib a file and lib1 a folder, this fills lib2 to lib98 and leaves lib99 as the only
    // free name. The plain name and the numbers 1 to 99 make the hundred.
    for (int n = 2; n <= 98; ++n) (void)folder.write("lib" + std::to_string(n), "x");
    EXPECT_EQ(name_of(kel_owned<kel_path>(tq_free_library_file(at.get(), "lib")).get()), "lib99");
    (void)folder.write("lib99", "x");
    // Once all hundred names are taken the result is null, not a name already in use.
    EXPECT_EQ(tq_free_library_file(at.get(), "lib"), nullptr);
    // Looking for a free name must leave the existing files as they are.
    EXPECT_EQ(read_bytes(folder / "lib"), "x");
}

TEST(UserLibraryFile, TheNamesKeyHoldsALibraryNameOfAnyLength) {
    // With the 21 characters of the prefix the key comes to 621, and the comparison would show any
    // cut.
    const std::string long_name(600, 'n');
    const kel_string name(long_name.c_str());
    EXPECT_EQ(tq_library_names_key(&name), "tq_main_libwithnames_" + long_name);
    const kel_string accented("tq_userlib_é");
    // The é goes in as two UTF-8 bytes and stands in the key as the single byte E9, so keys are
    // built in the win charset.
    EXPECT_EQ(tq_library_names_key(&accented), "tq_main_libwithnames_tq_userlib_\xE9");
}

TEST(UserLibraryFile, WrittenInWinOrMacAndReadBackWithModulesAndNames) {
    document_factory factory;
    scratch_folder folder;
    for (const std::int16_t charset : {kel_charset_win, kel_charset_mac}) {
        SCOPED_TRACE(charset);
        library_group lib(&factory.builder);
        const kel_string name("tq_userlib_ete_2010_"), display("Été 2010!");
        // The tree is built anew in each round, because the mac round changes its charset node.
        // The caller owns it.
        kel_owned<kel_data_tree> root(tq_build_user_library_tree(lib.group.get(), &name, &display));
        ASSERT_TRUE(root);
        EXPECT_EQ(utf8_of(root->name), "userlib");
        EXPECT_EQ(library_child_names(root.get()),
                  (std::vector<std::string>{"charset", "version", "module_group", "libname", "libdispname"}));
        // Both rounds use the same path, so the mac file replaces the win file of the first round.
        kel_owned<kel_path> file = native_path(folder / "ete_2010_");
        kel_error error;
        if (charset == kel_charset_win) {
            ASSERT_TRUE(tq_write_user_library(root.get(), file.get(), &error));
            const std::string bytes = read_bytes(folder / "ete_2010_");
            EXPECT_NE(bytes.find("\"win\"\r\n"), std::string::npos);
            // É and é are the single bytes C9 and E9 in the win charset, so finding them shows the
            // text was not written as UTF-8.
            EXPECT_NE(bytes.find("\xC9t\xE9 2010!"), std::string::npos);
        } else {
            // An older file: the "charset" node says mac and the texts are
            // in the Mac charset (é is 0x8E).
            ASSERT_TRUE(root->set_child_text("charset", "mac", kel_charset_win));
            // The charset passed here must match the node set just above, as the reader has only
            // the file to tell it how to decode the texts.
            ASSERT_TRUE(root->write_file(file.get(), &error, kel_charset_mac));
            ASSERT_NE(read_bytes(folder / "ete_2010_").find("Carte \x8E"), std::string::npos);
        }

        tq_user_library_content read = tq_read_user_library(file.get(), &factory.builder, &error);
        ASSERT_TRUE(read.read);
        ASSERT_TRUE(read.group);
        // The expected texts are the same for both charsets: the encoding of the file must not
        // show in what is read.
        EXPECT_EQ(library_labels(read.group.get()), "Carte é;Prix(coût é);Taux(b);");
        EXPECT_EQ(utf8_of(read.name.get()), "tq_userlib_ete_2010_");
        EXPECT_EQ(utf8_of(read.display_name.get()), "Été 2010!");
    }
}

TEST(UserLibraryFile, ARefusedGroupStillGivesTheNamesAndAnUnreadableFileNothing) {
    document_factory factory;
    scratch_folder folder;
    tq_mod_builder other;  // makes no module at all
    // The group is built with the factory's builder, so the file does hold modules; only the
    // reading below uses the builder that refuses them.
    library_group lib(&factory.builder);
    const kel_string name("tq_userlib_x"), display("X");
    kel_owned<kel_data_tree> root(tq_build_user_library_tree(lib.group.get(), &name, &display));
    ASSERT_TRUE(root);
    kel_owned<kel_path> file = native_path(folder / "x");
    kel_error error;
    ASSERT_TRUE(tq_write_user_library(root.get(), file.get(), &error));
    tq_user_library_content read = tq_read_user_library(file.get(), &other, &error);
    // A file counts as read when its tree could be read, even if no group came of it, so callers
    // must check the group separately.
    EXPECT_TRUE(read.read);
    EXPECT_FALSE(read.group);
    EXPECT_EQ(utf8_of(read.name.get()), "tq_userlib_x");
    EXPECT_EQ(utf8_of(read.display_name.get()), "X");

    (void)folder.write("garbage", "this is no tree\n");
    // A file that is no tree and a file that does not exist must end alike: not read, with neither
    // group nor name.
    for (const char* bad : {"garbage", "missing"}) {
        SCOPED_TRACE(bad);
        kel_owned<kel_path> path = native_path(folder / bad);
        kel_error ignored;
        tq_user_library_content none = tq_read_user_library(path.get(), &factory.builder, &ignored);
        EXPECT_FALSE(none.read);
        EXPECT_FALSE(none.group);
        EXPECT_FALSE(none.name);
    }
}

TEST(UserLibraryFile, AFailedWriteKeepsTheOldFileAndNamesIt) {
    document_factory factory;
    scratch_folder folder;
    library_group lib(&factory.builder);
    const kel_string name("tq_userlib_x"), display("X");
    kel_owned<kel_data_tree> root(tq_build_user_library_tree(lib.group.get(), &name, &display));
    ASSERT_TRUE(root);
    // The library's file is a folder now (as when the user replaced it):
    // nothing can be written there, whoever runs the test.
    std::filesystem::create_directory(folder / "x");
    (void)folder.write("x/keep", "old");
    kel_owned<kel_path> file = native_path(folder / "x");
    kel_error error;
    // The write must both return false and fill in the error, since the report is made from the
    // error alone.
    EXPECT_FALSE(tq_write_user_library(root.get(), file.get(), &error));
    EXPECT_TRUE(error.has_error);
    kel_owned<kel_string> report(error.make_text_report(nullptr));
    EXPECT_NE(utf8_of(report.get()).find("x"), std::string::npos);
    // The file inside the folder is still whole, so the failed write did not clear its target away
    // first.
    EXPECT_EQ(read_bytes(folder / "x/keep"), "old");
}
