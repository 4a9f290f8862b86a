/*
 * Turns key presses into a growing search prefix for a list. kel_type_ahead_key filters the key
 * through kel_type_ahead_unit and hands the unit to add, so a refused key leaves both prefix and
 * clock untouched.
 */
#include "widgets/lists/type_ahead.h"

#include "base/text/charset_tables.h"
#include "base/text/string.h"

bool kel_type_ahead_unit(int key_code, std::uint32_t unicode_key, std::uint32_t* unit) {
    if (key_code >= kel_key_numpad0 && key_code <= kel_key_numpad9) {
        *unit = static_cast<std::uint32_t>('0' + (key_code - kel_key_numpad0));
        return true;
    }
    const kel_charset_tables* tables = kel_charset_tables_global;
    // Without the charset table only keypad digits can type.
    if (unicode_key == 0 || !tables || !tables->has_table(kel_charset_win)) return false;
    const kel_charset_convtable* win = tables->get_table(kel_charset_win);
    // A character the charset lacks comes back as a blank, which is no
    // letter.
    const std::uint32_t own = win->from_common(unicode_key);
    if (!win->is_letter(own) && !win->is_digit(own)) return false;
    *unit = own;
    return true;
}

bool kel_type_ahead_key(kel_type_ahead* typing, int key_code, std::uint32_t unicode_key, bool shortcut,
                        const kel_string** prefix) {
    std::uint32_t unit = 0;
    if (shortcut || !typing || !kel_type_ahead_unit(key_code, unicode_key, &unit)) return false;
    *prefix = typing->add(unit);
    // True means the key was consumed; *prefix may still be null when add failed.
    return true;
}

kel_type_ahead::kel_type_ahead() : clock_(kel_make<kel_clock>()), prefix_(kel_make<kel_string>()) {
    if (prefix_) prefix_->set_charset_id(kel_charset_win);
}

const kel_string* kel_type_ahead::add(std::uint32_t unit) {
    if (!valid()) return nullptr;
    const kel_clock now;
    bool ahead = false;
    const std::uint32_t elapsed = clock_->ms_until(now, &ahead);
    // If the clock restarted at 0 ms, a key at 600 joins the prefix, and one at 1100 starts a new
    // one although only 500 ms passed since the last key.
    if (ahead || elapsed > window_ms) {
        if (!prefix_->set_code_unit(unit, kel_charset_win)) return nullptr;
        clock_->restart();
        return prefix_.get();
    }
    if (!prefix_->append_code_unit(unit, kel_charset_win)) return nullptr;
    return prefix_.get();
}
