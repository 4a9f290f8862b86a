/*
 * Holds the table of licence pages against the English, French and Portuguese catalogues. Each
 * page's two ids must be unique across the whole table, then its key is looked up in each language
 * and the opening of the text found is checked piece by piece. One page is left out of the text
 * check, and one may be missing from Portuguese.
 */
#include "app/update/licence_pages.h"

#include <gtest/gtest.h>

#include <set>
#include <string>

#include "catalogue/catalogue_tables.h"

namespace {

const char* find(const kel_catalogue_table& table, const std::string& key) {
    for (std::size_t i = 0; i < table.count; ++i)
        if (key == table.entries[i].key) return table.entries[i].text;
    return nullptr;
}

// Every library page's text, in each language, opens with the library's
// line, a rule as long, its address and the licence heading.
TEST(LicencePages, EveryLibraryTextHasItsHeaderInEachLanguage) {
    struct language {
        const kel_catalogue_table& table;
        std::string lead, heading;
    };
    // The Portuguese heading is two literals because a hex escape takes in every hex digit after
    // it: written as one, the A would become part of \x87.
    const language languages[] = {
        {kel_catalogue_english, "This software uses the library ", "LICENCE:"},
        {kel_catalogue_french, "Ce logiciel utilise la biblioth\xC3\xA8que ", "LICENCE :"},
        {kel_catalogue_portuguese, "Este software usa a biblioteca ",
         "LICEN\xC3\x87"
         "A:"},
    };
    std::set<int> ids;
    for (const tq_licence_page& page : tq_licence_pages) {
        // Both kinds of id go into one set, so a panel id equal to another page's text id fails
        // too.
        EXPECT_TRUE(ids.insert(page.panel_id).second && ids.insert(page.text_id).second) << page.label;
        if (page.key == std::string("lic_venmark")) continue;
        for (const language& l : languages) {
            const char* text = find(l.table, page.key);
            if (!text && &l.table == &kel_catalogue_portuguese && page.key == std::string("lic_xerces")) continue;
            ASSERT_TRUE(text) << page.key;
            const std::string s = text;
            const std::size_t first_end = s.find('\n');
            ASSERT_NE(first_end, std::string::npos) << page.key;
            const std::string first = s.substr(0, first_end);
            EXPECT_EQ(first.rfind(l.lead, 0), 0u) << s;
            // size() counts bytes but the rule is counted in characters, so the two-byte è of the
            // French line takes one off.
            const std::size_t characters = first.size() - (first.find("\xC3") != std::string::npos ? 1 : 0);
            const std::string rest = s.substr(first_end + 1);
            EXPECT_EQ(rest.rfind(std::string(characters, '=') + "\nURL: http", 0), 0u) << s;
            EXPECT_NE(rest.find("\n" + l.heading + "\n\n"), std::string::npos) << s;
        }
    }
    EXPECT_EQ(std::string(tq_licence_pages[8].label) + "/" + tq_licence_pages[8].key, "GDAL/OGR/lic_mitab");
    EXPECT_EQ(std::string(tq_licence_pages[10].label) + "/" + tq_licence_pages[10].key, "SQLite/lic_metakit");
}

}  // namespace
