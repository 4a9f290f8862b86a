// The program: the application shell with every module family built, and
// the toolkit's entry point.
#include <wx/app.h>

#include "app/frame/application.h"
#include "engine/module/panel_paths.h"
#include "modules/area/area_modules.h"
#include "modules/charts/charts_modules.h"
#include "modules/input/input_modules.h"
#include "modules/labels/labels_modules.h"
#include "modules/operations/operations_modules.h"
#include "modules/spatial/spatial_modules.h"
#include "modules/statistics/statistics_modules.h"
#include "modules/symbols/symbols_modules.h"

// Outside an anonymous namespace: the toolkit's macro below defines the
// accessor wxGetApp() with it, which nothing here calls.
class ostrel_app final : public tq_app {
public:
    ostrel_app()
        : tq_app({tq_register_input_modules, tq_register_operations_modules, tq_register_area_modules,
                  tq_register_symbols_modules, tq_register_charts_modules, tq_register_labels_modules,
                  tq_register_statistics_modules, tq_register_spatial_modules}) {}

protected:
    void preferences_opened(kel_prefman* store) override { tq_input_set_preferences(store); }
};

wxIMPLEMENT_APP(ostrel_app);
