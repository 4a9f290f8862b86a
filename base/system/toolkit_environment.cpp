#include "base/system/toolkit_environment.h"

#include <cstdlib>

void kel_prepare_toolkit_environment() {
    // overwrite = 0: the user's own setting stands.
    (void)setenv("GDK_GL", "disable", 0);
}
