// The window of a module whose run failed says why as soon as it opens:
// the principal components of a table with a constant column, the
// triangle with two of its three inputs, the classification of one entity
// and the regression on a constant X each open with the error band showing
// the module's report (the cause and the engine's message naming the
// module), and the regression shows no numbers.
#include <gtest/gtest.h>
#include <wx/html/htmlwin.h>
#include <wx/textctrl.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "engine/factory/module_factory.h"
#include "engine/gui/module_diagram.h"
#include "engine/gui/module_icon.h"
#include "engine/gui/param_window.h"
#include "modules/operations/operations_modules.h"
#include "modules/operations/regress/param_regress.h"
#include "modules/statistics/statistics_modules.h"
#include "tests/engine/gui/diagram_test_support.h"
#include "tests/engine/gui/shown_diagram.h"
#include "tests/modules/operations/test_parents.h"
#include "tests/support/gui_wait.h"
#include "tests/support/scratch_folder.h"

namespace failed_panels_gui_test {

struct failing_case {
    const char* what;
    dg_module_type type;
    // One column per parent, all on the first parent's map.
    std::vector<std::vector<double>> columns;
    std::vector<std::vector<std::uint8_t>> flags;
    // What the module's compute, or the engine, says of the cause.
    const char* cause;
};

const failing_case cases[] = {
    {"principal components of a constant column",
     dg_module_type::principal_components,
     {{1, 2, 3, 4}, {5, 5, 5, 5}},
     {},
     "Cannot scale the matrix because the standard deviation of an input data is zero."},
    {"triangle with two of its three inputs",
     dg_module_type::triangle_diagram,
     {{20, 30, 50}, {30, 30, 40}},
     {},
     "The module is not completely connected"},
    {"classification of one entity",
     dg_module_type::clustering,
     {{1, 2, 3}, {4, 5, 6}},
     {{1, 0, 1}, {1, 0, 1}},
     "Only one entity ('c2') has a value in every input: a classification needs at least two"},
    {"regression on a constant X", dg_module_type::regression, {{7, 7, 7}, {1, 2, 3}}, {}, "Variance is zero"},
};

TEST(FailedPanels, OpenWithTheModulesErrorsAndNoMadeUpNumbers) {
    scratch_folder scratch;
    for (const failing_case& c : cases) {
        SCOPED_TRACE(c.what);
        tq_mod_builder builder;
        ASSERT_TRUE(builder.register_module(dg_family::data, dg_module_type::none, tq_make_module<map_sharing_parent>));
        ASSERT_TRUE(tq_register_statistics_modules(builder));
        ASSERT_TRUE(tq_register_operations_modules(builder));
        diagram_window::shown_diagram diagram;
        ASSERT_NO_FATAL_FAILURE(diagram.show(builder, wxPoint(760, 0), wxSize(400, 300)));
        dg_diagicon* icon = diagram.add(dg_family::processing, c.type, 240, 100);
        ASSERT_NE(icon, nullptr);
        std::vector<map_sharing_parent*> parents;
        for (std::size_t k = 0; k < c.columns.size(); ++k) {
            dg_diagicon* data = diagram.add(dg_family::data, dg_module_type::none, 40, 30 + 80 * int(k));
            ASSERT_NE(data, nullptr);
            auto* parent = static_cast<map_sharing_parent*>(data->module());
            parent->values = c.columns[k];
            if (k < c.flags.size()) parent->flags = c.flags[k];
            if (k == 0) {
                for (std::size_t i = 1; i <= c.columns[0].size(); ++i) parent->ids.push_back("c" + std::to_string(i));
            } else {
                parent->map_from = parents.front();
            }
            parents.push_back(parent);
            ASSERT_TRUE(data->connect_to(icon));
        }
        ASSERT_TRUE(diagram.wait());
        dg_mod_gen* module = icon->module();
        ASSERT_TRUE(module->has_failed());
        EXPECT_TRUE(icon->failed);

        dg_param* frame = icon->open_parameters();
        ASSERT_NE(frame, nullptr);
        test_gui::settle(150);
        if (std::getenv("OSTREL_KEEP_RENDERS")) {
            const wxImage screen = diagram_test::grab_screen(scratch / "screen.png");
            const wxRect place = frame->GetScreenRect().Intersect(wxRect(0, 0, screen.GetWidth(), screen.GetHeight()));
            if (screen.IsOk())
                diagram_test::keep_render(
                    screen.GetSubImage(place),
                    (std::string("failed_panel_") + std::to_string(dg_code(c.type)) + ".png").c_str());
        }
        ASSERT_NE(frame->errors, nullptr);
        EXPECT_TRUE(frame->errors->IsShown());
        const std::string said = frame->errors->ToText().utf8_string();
        EXPECT_NE(said.find(c.cause), std::string::npos) << said;
        EXPECT_NE(said.find("An error occurred in module '" + module->get_name()->to_utf8() + "'"), std::string::npos)
            << said;
        if (c.type == dg_module_type::regression) {
            auto* panel = dynamic_cast<tq_param_regress*>(frame->panel);
            ASSERT_NE(panel, nullptr);
            EXPECT_TRUE(panel->text->GetValue().empty()) << panel->text->GetValue();
        }
        frame->Destroy();
        test_gui::settle(30);
    }
}

}  // namespace failed_panels_gui_test
