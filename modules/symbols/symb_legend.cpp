#include "modules/symbols/mod_symb.h"

void tq_mod_symb::build_legend() { tq_mod_prj::build_legend(); }
