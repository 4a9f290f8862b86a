#include "modules/symbols/mod_symbqual.h"

void tq_mod_symbqual::build_legend() { clear_legend(); }
