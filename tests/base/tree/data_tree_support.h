// Shared set-up of the data tree tests: the colour pool, the type table,
// and message texts for the keys whose arguments the tests read (line
// positions, node names), so that reports show them.
#pragma once

#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

#include "base/containers/list_view.h"
#include "base/graphics/color.h"
#include "base/text/error.h"
#include "base/text/messages.h"
#include "base/text/string.h"
#include "base/tree/data_tree.h"
#include "tests/support/kel_values.h"

namespace dt_test {

inline const kel_string* message_text(const char* key) {
    static std::map<std::string, kel_string*>* texts = [] {
        auto* m = new std::map<std::string, kel_string*>;
        const char* const pairs[][2] = {
            {"line_position", "line_position %ld"},        {"dtt_stop_line_nb", "dtt_stop_line_nb %d"},
            {"dtt_err_collapse", "dtt_err_collapse '%s'"}, {"dtt_error_save", "dtt_error_save '%s'"},
            {"err_open_read", "err_open_read '%s'"},       {"err_open_write", "err_open_write '%s'"},
        };
        for (auto& p : pairs) {
            auto* s = new kel_string();
            s->set_text(p[1], 3);
            (*m)[p[0]] = s;
        }
        return m;
    }();
    auto it = texts->find(key ? key : "");
    return it == texts->end() ? nullptr : it->second;
}

class data_tree_test : public ::testing::Test {
public:
    static void SetUpTestSuite() {
        ASSERT_TRUE(kel_color_pool_init());
        ASSERT_TRUE(kel_data_tree_init_types());
        // Built now, not at a first use that may come while a test makes
        // allocations fail.
        message_text("");
        kel_set_message_provider(&message_text);
    }
    static void TearDownTestSuite() {
        kel_set_message_provider(nullptr);
        kel_color_pool_cleanup();
    }
};

using tree_ptr = kel_owned<kel_data_tree>;

inline tree_ptr node(const char* name) {
    tree_ptr n = kel_make<kel_data_tree>();
    n->set_name(name);
    return n;
}

inline kel_data_tree* add(kel_data_tree* parent, const char* name) {
    kel_data_tree* c = kel_create<kel_data_tree>();
    c->set_name(name);
    EXPECT_TRUE(parent->add_child(c));
    return c;
}

using ostrel_test::utf8_of;
using ostrel_test::utf8_text;

// The lines of the subtree as UTF-8 texts.
inline std::vector<std::string> lines_of(kel_data_tree* tree, kel_error* error = nullptr) {
    kel_owned<kel_list> lines = kel_make<kel_list>(false);
    kel_owned<kel_error> own = kel_make<kel_error>();
    std::vector<std::string> out;
    const bool ok = tree->write_lines(lines.get(), error ? error : own.get());
    for (kel_string* s : kel_list_view<kel_string>(lines.get())) {
        out.push_back(utf8_of(s));
        kel_object::discard(s);
    }
    if (!ok) out.push_back("<failed>");
    return out;
}

// The tree read from lines given as bytes of charset 3.
inline tree_ptr read_lines(const std::vector<std::string>& texts, kel_error* error, bool collapse = true) {
    kel_owned<kel_list> lines = kel_make<kel_list>(false);
    for (const std::string& t : texts) {
        kel_string* s = kel_create<kel_string>();
        s->set_text(t.c_str(), 3);
        EXPECT_TRUE(lines->append(s));
    }
    return tree_ptr(kel_data_tree_parse_lines(lines.get(), error, collapse));
}

// Every message, then the details, one per line.
inline std::string report(const kel_error* error) {
    std::string out;
    for (kel_string* message : kel_list_view<kel_string>(error->messages)) out += utf8_of(message) + "\n";
    out += "--\n";
    out += utf8_of(error->details);
    return out;
}

// What a read of the text form gave, as text: the report; then the tree's
// lines (its text form in UTF-8) and, node after node as a walk meets them
// (an element's attributes before its children), each node's line number,
// level and name; "no tree" for a read that failed.
inline std::string read_dump(kel_data_tree* tree, const kel_error* error) {
    std::string out = report(error) + "\n==\n";
    if (!tree) return out + "no tree\n";
    for (const std::string& line : lines_of(tree)) out += line + "\n";
    out += "==\n";
    std::vector<const kel_data_tree*> pending{tree};
    while (!pending.empty()) {
        const kel_data_tree* node = pending.back();
        pending.pop_back();
        out += std::to_string(node->line_number) + " " + std::to_string(node->level) + " " + utf8_of(node->name) + "\n";
        std::vector<const kel_data_tree*> next;
        if (const kel_data_tree* attributes = node->get_xmltag()) next.push_back(attributes);
        for (kel_list_node* n = node->first_node(); n; n = node->next_node(n))
            next.push_back(kel_data_tree::of_node(n));
        pending.insert(pending.end(), next.rbegin(), next.rend());
    }
    return out;
}

}  // namespace dt_test
