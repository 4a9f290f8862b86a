// A module made by the factory carries the name of its kind from the
// start: its diagram icon takes that name as its label, so a module with
// none would show an empty or numbered label until it first runs.
#include <gtest/gtest.h>

#include <string>

#include "base/system/object.h"
#include "base/text/string.h"
#include "engine/factory/module_factory.h"
#include "engine/module/mod_gen.h"
#include "tests/support/test_environment.h"

namespace {

std::string text_of(const kel_string* s) {
    if (!s) return "<none>";
    kel_string copy;
    copy.assign(s);
    return copy.get_utf8();
}

TEST(ModuleNames, EveryModuleTheFactoryMakesStartsWithItsKindsName) {
    tq_mod_builder& factory = ostrel_test::factory();
    int made = 0;
    for (int family = 101; family <= 112; ++family) {
        const int first = family == 103 ? 501 : family == 104 ? 601 : 0;
        const int last = family == 103 ? 533 : family == 104 ? 617 : 0;
        for (int type = first; type <= last; ++type) {
            const auto f = static_cast<dg_family>(family);
            const auto t = static_cast<dg_module_type>(type);
            if (!factory.is_available(f, t)) continue;
            SCOPED_TRACE(std::to_string(family) + "/" + std::to_string(type));
            kel_owned<dg_mod_gen> module(factory.create_module(f, t, nullptr, nullptr));
            ASSERT_TRUE(module);
            EXPECT_EQ(text_of(module->get_name()), text_of(factory.module_name(f, t)));
            ++made;
        }
    }
    // Map and data of this family at least; more when other families link.
    EXPECT_GE(made, 2);
}

}  // namespace
