// The module factory: codes to classes and names, registration, modules
// that are not available, and failed constructions.
#include <gtest/gtest.h>

#include <string>

#include "base/text/intern.h"
#include "engine/factory/module_factory.h"
#include "tests/engine/test_modules.h"
#include "tests/geometry/test_objects.h"

namespace factory_test {

namespace {

// Its constructor runs to the end but leaves valid false, which is how the tests provoke a failed
// construction. The page family passed to the base matches the code it is registered under below.
class broken_module : public test_module {
public:
    explicit broken_module(dg_mod_group* group)
        : test_module(group, source_ports(), dg_family::page, dg_module_type::none) {
        valid = false;
    }
};

// Gives a test a builder with two classes: one for the map family, one for processing with the
// calculator type. Other codes the table knows stay without a class, so the tests can tell an
// unknown code from one that is merely not registered.
struct factory_with_inputs {
    factory_with_inputs() {
        EXPECT_TRUE(builder.register_module(dg_family::map, dg_module_type::none, tq_make_module<test_source>));
        EXPECT_TRUE(
            builder.register_module(dg_family::processing, dg_module_type::calculator, tq_make_module<test_relay>));
    }
    tq_mod_builder builder;
};

TEST(module_factory, codes_choose_classes_by_family_and_processing_types) {
    // A row with made false and a key is a code the table can name but this builder cannot make;
    // with a null key the table has no name for it either.
    struct code_case {
        std::uint16_t family, type;
        bool made;
        const char* key;
    };
    // 101/0 and 101/777 give the same class because the map family ignores the type. In family 103
    // the type decides: 501 is made, while 0, 509 and 516 are unknown.
    const code_case cases[] = {
        {101, 0, true, "mod_map_key"},
        {101, 777, true, "mod_map_key"},
        {103, 501, true, "mod_calc_key"},
        {103, 0, false, nullptr},
        {103, 509, false, nullptr},
        {103, 516, false, nullptr},
        {104, 618, false, nullptr},
        {104, 615, false, "mod_seaurchin_key"},
        {106, 0, false, nullptr},
        {108, 0, false, "mod_test_proj_key"},
        {110, 3, false, "mod_datcdrom_key"},
        {112, 9, false, "mod_datstar_key"},
        {113, 0, false, nullptr},
        {100, 0, false, nullptr},
    };
    factory_with_inputs f;
    for (const code_case& c : cases) {
        SCOPED_TRACE(std::to_string(c.family) + "/" + std::to_string(c.type));
        // A new group for each row, so the count must be exactly 1 after a success and 0 after a
        // refusal.
        owned_group g;
        // Brace initialisation turns a raw number into the enum even when no enumerator has that
        // value, which the unknown codes need.
        const dg_family family{c.family};
        const dg_module_type type{c.type};
        dg_mod_gen* m = f.builder.create_module(family, type, g.get());
        EXPECT_EQ(m != nullptr, c.made);
        EXPECT_EQ(g->count(), c.made ? 1u : 0u);
        if (m) {
            EXPECT_EQ(m->group(), g.get());
            EXPECT_EQ(dg_code(m->family()), c.family);
            EXPECT_NE(m->output_type(), dg_data_type::none) << "the ports are declared";
        }
        // The comparison is between pointers, not texts: the key has to be the very string the
        // intern table returns for the same characters.
        const kel_string* key = f.builder.module_name_key(family, type);
        if (c.key) {
            EXPECT_EQ(key, kel_intern_string(c.key)) << "the shared interned key";
        } else {
            EXPECT_EQ(key, nullptr);
            EXPECT_EQ(f.builder.module_name(family, type), nullptr);
        }
    }
    EXPECT_EQ(utf8(f.builder.module_name(dg_family::representation, dg_module_type::sea_urchins)), "Sea urchins");
    EXPECT_EQ(utf8(f.builder.module_name(dg_family::processing, dg_module_type::clustering)), "HAC");
    EXPECT_EQ(utf8(f.builder.module_name(dg_family::page, dg_module_type{42})), "Displaying");
}

TEST(module_factory, a_known_module_that_is_not_built_is_reported_as_not_available) {
    tq_mod_builder builder;
    kel_error report;
    EXPECT_EQ(builder.create_module(dg_family::page, dg_module_type::none, nullptr, &report), nullptr);
    EXPECT_EQ(utf8(report.details), "The module 'Displaying' (105/0) is not available in this version\n");
    EXPECT_FALSE(builder.is_available(dg_family::page, dg_module_type::none));

    // One error object serves both calls, so has_detail must still be false after the second.
    // Unlike 105/0 above, neither code writes a detail; the null result is all the caller gets.
    kel_error silent;
    EXPECT_EQ(builder.create_module(dg_family::processing, dg_module_type{509}, nullptr, &silent), nullptr);
    EXPECT_FALSE(silent.has_detail) << "an unknown code is the caller's to report";
    EXPECT_EQ(builder.create_module(dg_family::projection_test, dg_module_type::none, nullptr, &silent), nullptr);
    EXPECT_FALSE(silent.has_detail) << "that family only names its module";
}

TEST(module_factory, registration_takes_only_codes_that_have_a_class) {
    tq_mod_builder builder;
    // Three refusals with different reasons: a code the table does not know, a family that has a
    // name but takes no class, and a valid code with a null maker.
    EXPECT_FALSE(builder.register_module(dg_family::processing, dg_module_type{509}, tq_make_module<test_relay>));
    EXPECT_FALSE(builder.register_module(dg_family::projection_test, dg_module_type::none, tq_make_module<test_relay>));
    EXPECT_FALSE(builder.register_module(dg_family::processing, dg_module_type::calculator, nullptr));
    EXPECT_TRUE(builder.register_module(dg_family::data, dg_module_type{5}, tq_make_module<test_relay>));
    EXPECT_TRUE(builder.is_available(dg_family::data, dg_module_type::none)) << "any type stands for the family";
    EXPECT_FALSE(builder.is_available(dg_family::processing, dg_module_type::quantization));
}

TEST(module_factory, a_module_without_group_belongs_to_the_caller) {
    // Declared before the module, so the builder outlives it when the test ends.
    factory_with_inputs f;
    kel_owned<dg_mod_gen> m(f.builder.create_module(dg_family::map, dg_module_type::none, nullptr));
    ASSERT_TRUE(m);
    EXPECT_EQ(m->group(), nullptr);
}

TEST(module_factory, a_failed_construction_gives_no_module_and_leaves_the_group) {
    tq_mod_builder builder;
    ASSERT_TRUE(builder.register_module(dg_family::page, dg_module_type::none, tq_make_module<broken_module>));
    owned_group g;
    EXPECT_EQ(builder.create_module(dg_family::page, dg_module_type::none, g.get()), nullptr);
    EXPECT_EQ(g->count(), 0u);
}

// A panel maker for the registry; the factory hands it what it got.
dg_param* made_in = nullptr;
// Notes the frame in made_in and returns the same address as the panel. The result may only be
// compared, never dereferenced, since no panel exists behind it.
dg_panel* fake_panel(dg_param* frame, dg_mod_gen*, dg_diagicon*) {
    made_in = frame;
    return reinterpret_cast<dg_panel*>(frame);
}

TEST(module_factory, parameter_panels_come_from_the_registry_of_the_table_codes) {
    factory_with_inputs f;
    EXPECT_FALSE(f.builder.register_panel(dg_family::processing, dg_module_type::length, fake_panel))
        << "the length module has no window";
    EXPECT_FALSE(f.builder.register_panel(dg_family::partner_map, dg_module_type::none, fake_panel));
    EXPECT_FALSE(f.builder.register_panel(dg_family::map, dg_module_type::none, nullptr));
    // Registered under type 7 but looked up below for a module created with type none: for this
    // family the panel, like the class, is kept for the family as a whole.
    EXPECT_TRUE(f.builder.register_panel(dg_family::map, static_cast<dg_module_type>(7), fake_panel))
        << "any type stands for the family";
    owned_group g;
    dg_mod_gen* map = f.builder.create_module(dg_family::map, dg_module_type::none, g.get());
    dg_mod_gen* relay = f.builder.create_module(dg_family::processing, dg_module_type::calculator, g.get());
    ASSERT_TRUE(map && relay);
    // The factory only hands the frame on: a stand-in address does.
    alignas(16) static char frame_stand_in[16];
    auto* frame = reinterpret_cast<dg_param*>(frame_stand_in);
    EXPECT_EQ(f.builder.create_param_dialog(frame, map, nullptr), reinterpret_cast<dg_panel*>(frame));
    EXPECT_EQ(made_in, frame);
    // Cleared so that a wrong call of fake_panel for the relay would show up in the check after
    // it.
    made_in = nullptr;
    EXPECT_EQ(f.builder.create_param_dialog(frame, relay, nullptr), nullptr) << "no panel registered: no window";
    EXPECT_EQ(made_in, nullptr);
    // The map module has a panel maker, so the null result here comes from the missing frame
    // alone.
    EXPECT_EQ(f.builder.create_param_dialog(nullptr, map, nullptr), nullptr);
}

TEST(module_factory, panels_follow_the_table) {
    // The question is static and needs no builder: the answer depends on the code, not on what was
    // registered. Page has a panel here although no test class is registered for it, and the
    // unknown code 103/509 answers false.
    EXPECT_TRUE(tq_mod_builder::has_parameter_panel(dg_family::map, dg_module_type::none));
    EXPECT_TRUE(tq_mod_builder::has_parameter_panel(dg_family::page, dg_module_type::none));
    EXPECT_FALSE(tq_mod_builder::has_parameter_panel(dg_family::processing, dg_module_type::length));
    EXPECT_FALSE(tq_mod_builder::has_parameter_panel(dg_family::partner_map, dg_module_type::none));
    EXPECT_TRUE(tq_mod_builder::has_parameter_panel(dg_family::partner_data, dg_module_type::none));
    EXPECT_FALSE(tq_mod_builder::has_parameter_panel(dg_family::processing, dg_module_type{509}));
}

}  // namespace

}  // namespace factory_test
