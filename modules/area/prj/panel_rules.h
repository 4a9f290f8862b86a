// What the representation panels' handlers decide without windows: the
// named enable rules of a panel and the enabled state of its controls, and
// the reading of typed numbers.
//
// Rules. A rule names window ids with +1 (enabled when the rule is
// applied) or -1 (disabled); an inverse has the same ids with opposite
// signs. Rules are applied by name in a fixed order, a later rule winning
// for an id that two name. tq_control_states keeps the resulting state of
// every id a rule touched (an id no rule named is enabled) and the names
// applied since the window last took them, so that the window applies the
// very same rules (dg_panel_handler::apply_status) to its controls. An
// unknown name does nothing.
//
// Numbers. A typed field holds a number only when its whole text is one:
// blanks around it are allowed, anything else after the digits is not
// ("2.5" is no integer, "90abc" no number). Decimal numbers take a point
// or a comma.
#pragma once

#include <cstdint>
#include <initializer_list>
#include <map>
#include <string>
#include <utility>
#include <vector>

struct tq_rule {
    std::string name;
    std::vector<std::pair<std::int32_t, std::int32_t>> ids;  // id, +1 or -1
};

class tq_rule_book {
public:
    void add(const char* name, std::initializer_list<std::int32_t> enabled,
             std::initializer_list<std::int32_t> disabled = {});
    // The same from id lists made at run time.
    void add_ids(const char* name, const std::vector<std::int32_t>& enabled,
                 const std::vector<std::int32_t>& disabled = {});
    // The rule's ids with opposite signs under a new name; nothing when the
    // rule is unknown.
    void add_inverse(const char* name, const char* of);
    const tq_rule* find(const std::string& name) const;
    // In the order added.
    const std::vector<tq_rule>& rules() const { return rules_; }

private:
    std::vector<tq_rule> rules_;
};

class tq_control_states {
public:
    explicit tq_control_states(const tq_rule_book* book = nullptr) : book_(book) {}
    void set_book(const tq_rule_book* book) { book_ = book; }

    void apply(const char* name);
    bool enabled(std::int32_t id) const;
    // The names applied since the last call, in order.
    std::vector<std::string> take_applied() { return std::exchange(applied_, {}); }

private:
    const tq_rule_book* book_ = nullptr;
    std::map<std::int32_t, bool> enabled_;
    std::vector<std::string> applied_;
};

// Whole-text readers (see the top of this file); the value only on true.
[[nodiscard]] bool tq_panel_parse_double(const std::string& text, double& value);
[[nodiscard]] bool tq_panel_parse_long(const std::string& text, std::int32_t& value);
// The short form of kel_string::set_double ("1.5", "0", "1e-05").
std::string tq_short_number(double value);
