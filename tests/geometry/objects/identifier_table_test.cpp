// The identifier table a map keeps: what it holds for every kind of
// identifier, and that it follows every change of the list and of its
// objects' identifiers.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "base/containers/hash_bytes.h"
#include "base/text/string.h"
#include "geometry/objects/identifier_table.h"
#include "geometry/objects/vect_list.h"
#include "tests/geometry/object_checks.h"
#include "tests/geometry/test_objects.h"

namespace {

using geometry_test::owned_list;

// An object with the identifier (UTF-8 in the charset), "" for an empty
// one; none without identifier.
test_box* make_object(const char* id, std::int16_t charset = kel_charset_unicode) {
    test_box* o = kel_create<test_box>(0.0, 0.0, 1.0, 1.0);
    if (o && id) {
        kel_string text(id, charset);
        o->set_id(&text);
    }
    return o;
}

void rename(kel_vect_object* o, const char* id) {
    kel_string text(id);
    o->set_id(&text);
}

// Each position as the objects tell it: "-" without identifier, "''" for
// an empty one, else the UTF-8 form and the charset.
std::vector<std::string> walked(const kel_vect_list& list) {
    std::vector<std::string> out;
    for (const kel_vect_object* o : list) {
        const kel_gid* id = o ? o->get_id() : nullptr;
        if (!id || !id->text)
            out.push_back("-");
        else if (id->text->length() == 0)
            out.push_back("''");
        else
            out.push_back(id->text->to_utf8() + "@" + std::to_string(id->text->charset_id()));
    }
    return out;
}

// The same from the table, checking each key's bytes and hash against
// the object's text.
std::vector<std::string> tabled(const kel_vect_list& list) {
    const kel_identifier_table* table = list.identifiers();
    if (!table) return {"no table"};
    std::vector<std::string> out;
    std::size_t p = 0;
    for (const kel_vect_object* o : list) {
        if (p >= table->size()) return {"too short"};
        if (!table->identified(p)) {
            out.push_back("-");
        } else if (!table->has_key(p)) {
            out.push_back("''");
        } else {
            std::string utf8;
            table->append_utf8(p, utf8);
            out.push_back(utf8 + "@" + std::to_string(table->charset(p)));
            const kel_string* text = o->entity_key();
            EXPECT_TRUE(text && table->raw(p) ==
                                    std::string_view(static_cast<const char*>(text->key_bytes()), text->key_size()))
                << p;
            EXPECT_EQ(table->hash(p), kel_hash_bytes(std::string_view(reinterpret_cast<const char*>(table->units(p)),
                                                                      4 * std::size_t(table->length(p)))));
        }
        ++p;
    }
    if (p != table->size()) return {"too long"};
    return out;
}

}  // namespace

// Linking makes the table, which then serves without being made again;
// every change of the list or of an identifier of one of its objects is
// seen by the next reader, and a change of an object in no table moves
// nothing.
TEST(IdentifierTable, FollowsEveryChangeOfTheListAndItsIdentifiers) {
    owned_list l;
    std::vector<test_box*> o;
    for (const char* id : {"a", "b", static_cast<const char*>(nullptr), "", "a"}) {
        o.push_back(make_object(id));
        l->append(o.back());
    }
    // "é" in two charsets: the same character, other units.
    o.push_back(make_object("\xC3\xA9", kel_charset_win));
    l->append(o.back());
    ASSERT_TRUE(l->link_entities(nullptr));
    const kel_identifier_table* made = l->identifiers();
    ASSERT_TRUE(made);
    const kel_identifier_table::stamp linked = made->made_at();
    EXPECT_EQ(tabled(*l.list), walked(*l.list));
    EXPECT_EQ(l->identifiers()->made_at(), linked);
    // Given back by a reader, the table is made again as it was, at the
    // stamp the list tells without making it.
    l->release_identifiers();
    EXPECT_EQ(l->identifiers_stamp(), linked);
    EXPECT_EQ(tabled(*l.list), walked(*l.list));
    EXPECT_EQ(l->identifiers()->made_at(), linked);

    // An object outside every table changes nothing.
    kel_owned<test_box> alone(make_object("x"));
    const std::uint64_t before = kel_identifier_generation();
    rename(alone.get(), "y");
    alone->remove_id();
    EXPECT_EQ(kel_identifier_generation(), before);
    EXPECT_EQ(l->identifiers()->made_at(), linked);

    owned_list other;
    other->append(make_object("z"));
    const std::pair<const char*, std::function<void()>> changes[] = {
        {"renamed", [&] { rename(o[1], "c"); }},
        {"identifier removed", [&] { o[0]->remove_id(); }},
        {"identifier given", [&] { rename(o[2], "b"); }},
        {"emptied", [&] { rename(o[4], ""); }},
        {"style copied", [&] { o[3]->copy_style_from(o[1]); }},
        {"style removed", [&] { o[1]->remove_style(); }},
        {"cleared", [&] { o[5]->clear(); }},
        {"appended", [&] { l->append(make_object("d")); }},
        {"put in front", [&] { (void)l->insert_after(nullptr, make_object("e")); }},
        {"moved", [&] { ASSERT_TRUE(l->move_node(l->first_node(), 3)); }},
        {"run moved", [&] { l->move_run(l->first_node(), l->first_node(), l->last_node(), true, true); }},
        {"removed",
         [&] {
             kel_vect_object* first = l->first_object();
             l->remove_node(l->first_node());
             kel_object::discard(first);
         }},
        {"taken", [&] { other->append_node(l->take_first_node()); }},
        {"swapped", [&] { l->swap_nodes(*other.list); }},
        {"swapped back", [&] { l->swap_nodes(*other.list); }},
        {"emptied list",
         [&] {
             kel_owned<kel_vect_list> keep(kel_make<kel_vect_list>());
             keep->swap_nodes(*l.list);
             other->append_all(keep.get());
             keep->remove_all();
         }},
        {"refilled", [&] { l->append(make_object("f")); }},
    };
    for (const auto& [name, change] : changes) {
        SCOPED_TRACE(name);
        const kel_identifier_table::stamp read = l->identifiers()->made_at();
        change();
        EXPECT_NE(l->identifiers_stamp(), read);
        EXPECT_EQ(tabled(*l.list), walked(*l.list));
        EXPECT_EQ(tabled(*other.list), walked(*other.list));
    }
}

// An object in two lists: renaming it reaches the tables of both.
TEST(IdentifierTable, AnObjectSharedByTwoListsReachesBoth) {
    owned_list owner;
    test_box* shared = make_object("a");
    owner->append(shared);
    owner->append(make_object("b"));
    kel_owned<kel_vect_list> borrower(kel_make<kel_vect_list>());
    borrower->append_all(owner.list.get());
    ASSERT_TRUE(owner->link_entities(nullptr));
    ASSERT_TRUE(borrower->identifiers());
    rename(shared, "c");
    EXPECT_EQ(tabled(*owner.list), (std::vector<std::string>{"c@1", "b@1"}));
    EXPECT_EQ(tabled(*borrower), (std::vector<std::string>{"c@1", "b@1"}));
    borrower->remove_all();
}

// The linking tells the table when no two keys have the same units: only
// when no key repeats and every key has one charset ("é" in two charsets
// is two entities, but one text of units for the classing).
TEST(IdentifierTable, KeysAreKnownDistinctOnlyWithoutRepeatsInOneCharset) {
    struct distinct_case {
        const char* name;
        std::vector<std::pair<const char*, std::int16_t>> ids;
        bool distinct;
    };
    const distinct_case cases[] = {
        {"unique", {{"a", kel_charset_unicode}, {"b", kel_charset_unicode}, {"", kel_charset_unicode}}, true},
        {"repeated", {{"a", kel_charset_unicode}, {"b", kel_charset_unicode}, {"a", kel_charset_unicode}}, false},
        {"two charsets", {{"\xC3\xA9", kel_charset_unicode}, {"\xC3\xA9", kel_charset_win}}, false},
    };
    for (const distinct_case& c : cases) {
        SCOPED_TRACE(c.name);
        owned_list l;
        for (const auto& [id, charset] : c.ids) l->append(make_object(id, charset));
        ASSERT_TRUE(l->link_entities(nullptr));
        ASSERT_TRUE(l->identifiers());
        EXPECT_EQ(l->identifiers()->keys_distinct(), c.distinct);
        // Made again after a reader gave it back, nothing changed: what
        // the linking learnt still holds.
        l->release_identifiers();
        ASSERT_TRUE(l->identifiers());
        EXPECT_EQ(l->identifiers()->keys_distinct(), c.distinct);
        if (c.distinct) {
            // A table made again by a reader knows nothing of repeats.
            rename(kel_vect_list::get_node_data(l->first_node()), "z");
            EXPECT_FALSE(l->identifiers()->keys_distinct());
            l->release_identifiers();
            EXPECT_FALSE(l->identifiers()->keys_distinct());
        }
    }
    // The units of "é" agree in both charsets: the case above is the one
    // it means.
    kel_string unicode("\xC3\xA9", kel_charset_unicode), win("\xC3\xA9", kel_charset_win);
    ASSERT_EQ(unicode.length(), 1u);
    EXPECT_EQ(unicode.code_units()[0], win.code_units()[0]);
}
