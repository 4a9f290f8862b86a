// Typing the first letters of a name to jump to it in a list (the font and
// symbol choosers). A prefix is whatever is typed within one second of its
// first key: a key that comes later than that after the first key, or when
// the clock lies ahead of now, starts a new prefix; the clock restarts only
// with the first key of a prefix.
//
// Keys: a numeric-keypad digit stands for its digit; otherwise the key's
// character, in the Windows charset (code page 1252), counts when that
// charset's table says it is a letter or a digit (accented letters
// included). Any other key (arrows, blanks, punctuation, keys without a
// character) is not part of typing and goes on to the list's own handling.
//
// Headless; the windows pass the toolkit's key code and character.
#pragma once

#include <cstdint>

#include "base/system/object.h"

class kel_clock;
class kel_string;

// The toolkit's numeric-keypad digit codes, 0 to 9.
inline constexpr int kel_key_numpad0 = 324;
inline constexpr int kel_key_numpad9 = 333;

// The code unit (charset 3) a key types, when it types a letter or a digit:
// the keypad digits by their code, other keys by their Unicode character
// (0 for none). False for any other key.
[[nodiscard]] bool kel_type_ahead_unit(int key_code, std::uint32_t unicode_key, std::uint32_t* unit);

class kel_type_ahead;

// A key pressed in a list with type-ahead: when it types (no shortcut
// modifier held, and see kel_type_ahead_unit), its unit is added to
// `typing` and *prefix is the prefix afterwards. False, with nothing added,
// for a key that goes on to the list's own handling, or without `typing`.
[[nodiscard]] bool kel_type_ahead_key(kel_type_ahead* typing, int key_code, std::uint32_t unicode_key, bool shortcut,
                                      const kel_string** prefix);

class kel_type_ahead {
public:
    static constexpr std::uint32_t window_ms = 1000;

    // The clock set to now and an empty prefix; invalid when either cannot
    // be made.
    kel_type_ahead();

    // Adds a code unit (charset 3) typed now; the prefix afterwards (owned
    // by this object), null when it cannot be grown.
    const kel_string* add(std::uint32_t unit);
    const kel_string* prefix() const { return prefix_.get(); }

    bool valid() const { return clock_ && prefix_; }

private:
    kel_owned<kel_clock> clock_;
    kel_owned<kel_string> prefix_;
};
