// Feeds arbitrary bytes to the formula calculator as a formula and checks
// what it promises about its answer and flags. The first byte picks how the
// bytes become text: 8-bit text in charset 3, or UTF-8 (ill-formed UTF-8 is
// then skipped). Each formula is evaluated twice on the same calculator, so
// that assignments of the first run are read by the second.
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>

#include "base/containers/list.h"
#include "base/text/charset_tables.h"
#include "base/text/string.h"
#include "catalogue/local.h"
#include "data/calc/calc.h"

namespace {

void check(kel_calc& calc, double result) {
    if (calc.formula_error && !calc.has_detail) std::abort();
    if (calc.has_error) {
        if (result != 0) std::abort();
        if (calc.messages->count() != 1) std::abort();
    } else if (!calc.formula_error) {
        // A success is a finite value within the usable range.
        if (!std::isfinite(result) || std::fabs(result) >= kel_calc::overflow_limit) std::abort();
        if (calc.has_detail) std::abort();
    }
    if (calc.error_position > kel_calc::max_formula) std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    if (!kel_create_charset_tables()) std::abort();
    // The catalogue gives the function names and the messages; it lives as
    // long as the process.
    if (!kel_create<kel_local>(kel_catalogue_english)) std::abort();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size == 0) return 0;
    const bool as_utf8 = data[0] & 1;
    const std::string bytes(reinterpret_cast<const char*>(data + 1), size - 1);
    auto formula = kel_make<kel_string>();
    if (!formula) return 0;
    if (!(as_utf8 ? formula->set_utf8(bytes.c_str()) : formula->set_text(bytes.c_str(), kel_charset_win))) return 0;
    auto calc = kel_make<kel_calc>();
    if (!calc) std::abort();
    for (const char* name : {"A", "B", "C", "A_AVG"}) {
        auto text = kel_make<kel_string>(name);
        if (!text || !calc->set_variable(text.get(), double(std::strlen(name)) - 1.5)) std::abort();
    }
    for (int round = 0; round < 2; ++round) check(*calc, calc->evaluate(formula.get()));
    return 0;
}
