#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <thread>
#include <vector>

#include "base/containers/list.h"
#include "base/text/error.h"
#include "base/text/messages.h"
#include "base/text/string.h"
#include "catalogue/local.h"

namespace {

const kel_catalogue_entry test_entries[] = {
    {"", ""},
    {"err_in_module", "An error occurred in module '%s'"},
    {"err_save_long", "Error storing the long integer '%ld'"},
    {"dup", "first"},
    {"dup", "second"},
    {"accents", "\xC3\xA9t\xC3\xA9 \xE2\x82\xAC"},  // "été €" in UTF-8
};
const kel_catalogue_table test_table{test_entries, sizeof test_entries / sizeof test_entries[0]};

std::string text_of(kel_string* s) { return s ? s->get_text(3) : "<null>"; }

TEST(Catalogue, LookupAndFallback) {
    kel_owned<kel_local> local = kel_make<kel_local>(test_table);
    ASSERT_TRUE(local);
    EXPECT_EQ(local->entry_count(), 5u);  // the repeated key once

    EXPECT_EQ(text_of(local->get_text("err_in_module")), "An error occurred in module '%s'");
    // The first text given for a key stays.
    EXPECT_EQ(text_of(local->get_text("dup")), "first");
    kel_string* present = local->get_text("err_save_long");
    EXPECT_EQ(local->add_text("err_save_long", "other"), present);
    EXPECT_EQ(text_of(present), "Error storing the long integer '%ld'");

    // Texts are code page 1252 strings.
    kel_string* accents = local->get_text("accents");
    EXPECT_EQ(accents->charset_id(), 3);
    EXPECT_EQ(text_of(accents), "\xE9t\xE9 \x80");

    // A null key is the empty key.
    kel_string* empty = local->get_text(nullptr);
    EXPECT_EQ(empty, local->get_text(""));
    EXPECT_EQ(empty->length(), 0u);

    // An unknown key answers with itself and is remembered.
    kel_string* unknown = local->get_text("no_such_key");
    EXPECT_EQ(text_of(unknown), "no_such_key");
    EXPECT_EQ(local->entry_count(), 6u);
    EXPECT_EQ(local->get_text("no_such_key"), unknown);
    EXPECT_EQ(local->entry_count(), 6u);
    // Added texts after construction also keep their first text.
    kel_string* added = local->add_text("late", "one");
    EXPECT_EQ(local->add_text("late", "two"), added);
    EXPECT_EQ(text_of(local->get_text("late")), "one");

    kel_owned<kel_string> key = kel_make<kel_string>();
    key->set_text("err_in_module", 3);
    EXPECT_EQ(local->get_text_for_key_string(key.get()), local->get_text("err_in_module"));

    kel_owned<kel_string> copy(local->new_text_copy("dup"));
    ASSERT_TRUE(copy);
    copy->set_text("changed", 3);
    EXPECT_EQ(text_of(local->get_text("dup")), "first");
    kel_owned<kel_string> copy_of_unknown(local->new_text_copy("still_unknown"));
    EXPECT_EQ(text_of(copy_of_unknown.get()), "still_unknown");
}

TEST(Catalogue, CurrentCatalogueAndTheErrorList) {
    ASSERT_EQ(kel_local::current.load(), nullptr);
    kel_owned<kel_local> first = kel_make<kel_local>(test_table);
    kel_owned<kel_local> second = kel_make<kel_local>(test_table);
    ASSERT_TRUE(first && second);
    EXPECT_EQ(kel_local::current.load(), first.get());

    // The error list reaches the current catalogue.
    EXPECT_EQ(kel_message_text("err_save_long"), first->get_text("err_save_long"));
    kel_error e;
    e.add_error("err_save_long", 7);
    e.add_error("err_in_module", "Quantities");
    ASSERT_EQ(e.messages->count(), 2u);
    EXPECT_EQ(text_of(static_cast<kel_string*>(e.messages->first_node()->data)), "Error storing the long integer '7'");
    EXPECT_EQ(text_of(static_cast<kel_string*>(e.messages->last_node()->data)),
              "An error occurred in module 'Quantities'");

    second.reset();
    EXPECT_EQ(kel_local::current.load(), first.get());
    first.reset();
    EXPECT_EQ(kel_local::current.load(), nullptr);
    // With no catalogue, keys answer with themselves.
    kel_string copy;
    copy.assign(kel_message_text("err_save_long"));
    EXPECT_EQ(text_of(&copy), "err_save_long");

    // The next catalogue built becomes current.
    kel_owned<kel_local> third = kel_make<kel_local>(test_table);
    EXPECT_EQ(kel_local::current.load(), third.get());
}

TEST(Catalogue, LanguageChoice) {
    EXPECT_EQ(&kel_local::table_for_language("fr"), &kel_catalogue_french);
    EXPECT_EQ(&kel_local::table_for_language("pt"), &kel_catalogue_portuguese);
    EXPECT_EQ(&kel_local::table_for_language("en"), &kel_catalogue_english);
    EXPECT_EQ(&kel_local::table_for_language("de"), &kel_catalogue_english);
    EXPECT_EQ(&kel_local::table_for_language("fra"), &kel_catalogue_english);
    EXPECT_EQ(&kel_local::table_for_language(nullptr), &kel_catalogue_english);
    EXPECT_EQ(std::strlen(kel_local::get_language_code()), 2u);

    // The default catalogue holds the build language's table, each key
    // with the first text its table gives it.
    kel_owned<kel_local> local = kel_make<kel_local>();
    ASSERT_TRUE(local);
    const kel_catalogue_table& table = kel_local::table_for_language(kel_local::get_language_code());
    ASSERT_GT(table.count, 0u);
    for (std::size_t i = 0; i < table.count; ++i) {
        const kel_catalogue_entry& entry = table.entries[i];
        kel_owned<kel_string> expected = kel_make<kel_string>();
        ASSERT_TRUE(expected->set_utf8(entry.text));
        expected->convert_to_charset(3);
        kel_string* got = local->get_text(entry.key);
        ASSERT_TRUE(got) << entry.key;
        bool first_of_key = true;
        for (std::size_t j = 0; j < i && first_of_key; ++j)
            first_of_key = std::strcmp(table.entries[j].key, entry.key) != 0;
        if (first_of_key) {
            EXPECT_TRUE(got->equals(expected.get())) << entry.key;
        }
    }
    EXPECT_EQ(local->get_text(nullptr)->length(), 0u);
}

// Worker threads look texts up (present and absent keys) while others do
// the same: every thread sees one stored string per key.
TEST(Catalogue, LookupsFromManyThreads) {
    kel_owned<kel_local> local = kel_make<kel_local>(test_table);
    ASSERT_TRUE(local);
    const int threads = 6, keys = 300;
    std::vector<std::vector<kel_string*>> seen(threads, std::vector<kel_string*>(keys));
    std::vector<std::thread> workers;
    for (int t = 0; t < threads; ++t)
        workers.emplace_back([&, t] {
            for (int k = 0; k < keys; ++k) {
                const std::string key = "missing_" + std::to_string(k);
                seen[t][k] = local->get_text(key.c_str());
                if (local->get_text("err_in_module")->length() == 0) seen[t][k] = nullptr;
            }
        });
    for (std::thread& w : workers) w.join();
    EXPECT_EQ(local->entry_count(), 5u + keys);
    for (int k = 0; k < keys; ++k) {
        ASSERT_TRUE(seen[0][k]);
        EXPECT_EQ(text_of(seen[0][k]), "missing_" + std::to_string(k));
        for (int t = 1; t < threads; ++t) EXPECT_EQ(seen[t][k], seen[0][k]);
    }
}

}  // namespace

namespace {

// The error list with the build's own catalogue: the texts of the
// English table, and the position keys the readers add.
TEST(Catalogue, ErrorListWithTheEnglishTable) {
    if (std::strcmp(kel_local::get_language_code(), "en") != 0) GTEST_SKIP() << "not an English build";
    kel_owned<kel_local> local = kel_make<kel_local>();
    ASSERT_TRUE(local);
    kel_error e;
    e.add_error("err_save_long", 7);
    e.add_detail_line("line_position", 12);
    ASSERT_EQ(e.messages->count(), 1u);
    EXPECT_EQ(text_of(static_cast<kel_string*>(e.messages->first_node()->data)), "Error storing the long integer '7'");
    EXPECT_EQ(text_of(e.details), "Line number in the file = 12\n");
    kel_owned<kel_string> html(e.make_html_report(nullptr));
    EXPECT_NE(text_of(html.get()).find("Additional information : <br>Line number"), std::string::npos);
    // The data tree's keys without text answer with themselves.
    e.add_error("dtt_bad_dateval");
    EXPECT_EQ(text_of(static_cast<kel_string*>(e.messages->last_node()->data)), "dtt_bad_dateval");
}

// Every text of the three tables formats safely with arguments of any
// type in any order: no directive reads what was not passed.
TEST(Catalogue, EveryTextFormatsSafely) {
    kel_owned<kel_string> name = kel_make<kel_string>();
    name->set_text("name", 3);
    for (const kel_catalogue_table* table :
         {&kel_catalogue_english, &kel_catalogue_french, &kel_catalogue_portuguese}) {
        kel_owned<kel_local> local = kel_make<kel_local>(*table);
        ASSERT_TRUE(local);
        for (std::size_t i = 0; i < table->count; ++i) {
            kel_owned<kel_string> copy = kel_make<kel_string>();
            copy->assign(local->get_text(table->entries[i].key));
            char out[kel_error::max_message + 1];
            const char* text = copy->get_text(3);
            kel_format_message(out, sizeof out, text, {name.get(), 1, 2.5, "x", 'c', -3, 7u, 0.25});
            kel_format_message(out, sizeof out, text, {3.5, "y"});
            kel_format_message(out, sizeof out, text, {});
        }
    }
}

}  // namespace
