// Naming a layer of a view from a test's own text, for the tests of the
// layer windows and those of the page that builds layers of its own. A
// layer the name cannot be set on keeps the name it had (the test that
// needs it checks it).
#pragma once

#include "base/text/string.h"
#include "geometry/objects/layer_objects.h"

namespace layers_test {

inline void name_layer(kel_vlayer* layer, const char* name) {
    kel_string text(name);
    layer->set_name(&text);
}

}  // namespace layers_test
