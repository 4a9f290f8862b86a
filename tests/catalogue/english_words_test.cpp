// Every word of the English table is one the word list allows: a word an
// English dictionary holds, a name (format, product, person, place), or,
// for the key named beside it, a stored name of a module. The list is made
// by catalogue/tools/english_words.py from Hunspell's dictionaries; a new
// word that is spelt right goes in by running it again.
#include <gtest/gtest.h>

#include <cctype>
#include <fstream>
#include <set>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "catalogue/catalogue_tables.h"
#include "tests/support/fixtures.h"

namespace {

// The words the list allows everywhere, and (word, key) pairs allowed in
// one text only.
struct word_list {
    std::set<std::string> everywhere;
    std::set<std::pair<std::string, std::string>> in_key;

    bool allows(const std::string& word, const std::string& key) const {
        return everywhere.count(word) || in_key.count({word, key});
    }
};

word_list load_word_list() {
    word_list list;
    const std::string path = ostrel_test::fixture_file("catalogue/english_words.txt");
    std::ifstream in(path);
    for (std::string line; std::getline(in, line);) {
        if (line.empty() || line[0] == '#') continue;
        const auto blank = line.find(' ');
        if (blank == std::string::npos)
            list.everywhere.insert(line);
        else
            list.in_key.insert({line.substr(0, blank), line.substr(blank + 1)});
    }
    (void)ostrel_test::fixture_loaded(list.everywhere.size() > 1000, path);
    return list;
}

// The length of the printf directive at the start of s ("%s", "%-5.2ld",
// "%%"), 0 when s starts with none: the same cut as the list's script.
std::size_t directive_length(std::string_view s) {
    if (s.size() < 2 || s[0] != '%') return 0;
    if (s[1] == '%') return 2;
    std::size_t j = 1;
    auto skip = [&](std::string_view set) {
        while (j < s.size() && set.find(s[j]) != std::string_view::npos) ++j;
    };
    skip("-+ #0");
    skip("0123456789*");
    if (j < s.size() && s[j] == '.') {
        ++j;
        skip("0123456789");
    }
    skip("hlLzjt");
    return j < s.size() && std::string_view("diouxXeEfFgGcsp").find(s[j]) != std::string_view::npos ? j + 1 : 0;
}

bool letter(char c) { return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z'); }

// The words of a text in lower case: runs of letters with inner
// apostrophes, a possessive "'s" dropped, directives left out.
std::vector<std::string> words_of(std::string_view text) {
    std::vector<std::string> words;
    for (std::size_t i = 0; i < text.size();) {
        if (const std::size_t d = directive_length(text.substr(i))) {
            i += d;
            continue;
        }
        if (!letter(text[i])) {
            ++i;
            continue;
        }
        std::string word;
        while (i < text.size() &&
               (letter(text[i]) || (text[i] == '\'' && i + 1 < text.size() && letter(text[i + 1]) && !word.empty()))) {
            word += static_cast<char>(std::tolower(static_cast<unsigned char>(text[i])));
            ++i;
        }
        if (word.size() > 2 && word.compare(word.size() - 2, 2, "'s") == 0) word.resize(word.size() - 2);
        words.push_back(word);
    }
    return words;
}

TEST(CatalogueEnglishWords, TextsAreCutIntoWordsAsTheListsScriptCutsThem) {
    const std::pair<const char*, std::vector<std::string>> cases[] = {
        {"Cannot open '%s' for reading", {"cannot", "open", "for", "reading"}},
        {"Shape %ld of %ld cannot be read", {"shape", "of", "cannot", "be", "read"}},
        {"\"%s\" has a surface loss of %f %%.\n", {"has", "a", "surface", "loss", "of"}},
        {"Venmark's web servers doesn't", {"venmark", "web", "servers", "doesn't"}},
        {"New\tCtrl-N", {"new", "ctrl", "n"}},
        {"No1: arctan2(x1,x2) 'print'", {"no", "arctan", "x", "x", "print"}},
        {"%-5.2lf%d", {}},
    };
    for (const auto& [text, expected] : cases) EXPECT_EQ(words_of(text), expected) << text;
}

// The misspellings the table once held are not in the list, and a module's
// stored name is allowed in its own text only.
TEST(CatalogueEnglishWords, TheListRefusesKnownMisspellings) {
    const word_list list = load_word_list();
    for (const char* wrong :
         {"lanscape",     "clic",      "additionnal", "occured",    "choosen",  "polygone", "supress",
          "informations", "datas",     "nul",         "esult",      "beacuse",  "scrach",   "explicitely",
          "uncomplete",   "plateform", "gradiant",    "hierarchie", "reducted", "symboles"})
        EXPECT_FALSE(list.allows(wrong, "err_in_module")) << wrong;
    EXPECT_TRUE(list.allows("datas", "mod_dat_key"));
    EXPECT_FALSE(list.allows("datas", "dtt_err_load"));
    EXPECT_TRUE(list.allows("landscape", "pagesetup_lanscape"));
}

TEST(CatalogueEnglishWords, EveryWordIsKnown) {
    const word_list list = load_word_list();
    std::size_t words = 0;
    for (std::size_t i = 0; i < kel_catalogue_english.count; ++i) {
        const std::string key = kel_catalogue_english.entries[i].key;
        for (const std::string& word : words_of(kel_catalogue_english.entries[i].text)) {
            ++words;
            EXPECT_TRUE(list.allows(word, key))
                << "\"" << word << "\" in " << key << ": mend the text, or run catalogue/tools/english_words.py "
                << "(a name goes in catalogue/tools/english_names.txt first)";
        }
    }
    EXPECT_GT(words, 8000u);
}

}  // namespace
