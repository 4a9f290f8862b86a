/*
 * Keeps named sets of control ids to enable or disable, tracks the state that results from
 * applying them, and reads and writes the numbers of typed fields. A rule book must be filled
 * before its rules are applied, because states look rules up by name at that moment. The number
 * readers check the whole text themselves before handing it to kel_string for conversion.
 */
#include "modules/area/prj/panel_rules.h"

#include <cctype>

#include "base/text/string.h"

void tq_rule_book::add(const char* name, std::initializer_list<std::int32_t> enabled,
                       std::initializer_list<std::int32_t> disabled) {
    tq_rule rule{name, {}};
    for (std::int32_t id : enabled) rule.ids.emplace_back(id, 1);
    // Disabled ids follow the enabled ones, so an id given in both lists ends up disabled.
    for (std::int32_t id : disabled) rule.ids.emplace_back(id, -1);
    rules_.push_back(std::move(rule));
}

void tq_rule_book::add_ids(const char* name, const std::vector<std::int32_t>& enabled,
                           const std::vector<std::int32_t>& disabled) {
    tq_rule rule{name, {}};
    for (std::int32_t id : enabled) rule.ids.emplace_back(id, 1);
    for (std::int32_t id : disabled) rule.ids.emplace_back(id, -1);
    rules_.push_back(std::move(rule));
}

// The ids are copied as they are now, so the source rule must have been added before.
void tq_rule_book::add_inverse(const char* name, const char* of) {
    const tq_rule* source = find(of);
    if (!source) return;
    tq_rule rule{name, source->ids};
    for (auto& entry : rule.ids) entry.second = -entry.second;
    rules_.push_back(std::move(rule));
}

// The first rule of that name wins. The pointer refers into the vector, so it may dangle once
// another rule is added.
const tq_rule* tq_rule_book::find(const std::string& name) const {
    for (const tq_rule& rule : rules_)
        if (rule.name == name) return &rule;
    return nullptr;
}

void tq_control_states::apply(const char* name) {
    const tq_rule* rule = book_ ? book_->find(name) : nullptr;
    if (!rule) return;
    // Ids outside the rule keep the state that earlier rules gave them.
    for (const auto& [id, sign] : rule->ids) enabled_[id] = sign > 0;
    applied_.emplace_back(name);
}

bool tq_control_states::enabled(std::int32_t id) const {
    const auto found = enabled_.find(id);
    return found == enabled_.end() || found->second;
}

namespace {

// The text without its surrounding blanks.
std::string trimmed(const std::string& text) {
    // An all-blank text becomes empty, which the readers then reject for want of digits.
    std::size_t first = 0, last = text.size();
    while (first < last && (text[first] == ' ' || text[first] == '\t')) ++first;
    while (last > first && (text[last - 1] == ' ' || text[last - 1] == '\t')) --last;
    return text.substr(first, last - first);
}

// The cast matters: std::isdigit is undefined for negative char values other than EOF.
bool is_digit(char c) { return std::isdigit(static_cast<unsigned char>(c)) != 0; }

}  // namespace

bool tq_panel_parse_double(const std::string& text, double& value) {
    const std::string t = trimmed(text);
    std::size_t i = 0;
    if (i < t.size() && (t[i] == '+' || t[i] == '-')) ++i;
    std::size_t digits = 0;
    while (i < t.size() && is_digit(t[i])) ++i, ++digits;
    if (i < t.size() && (t[i] == '.' || t[i] == ',')) {
        ++i;
        while (i < t.size() && is_digit(t[i])) ++i, ++digits;
    }
    // Digits count on either side of the separator, so ".5" and "5." pass this check and "." does
    // not.
    if (digits == 0) return false;
    if (i < t.size() && (t[i] == 'e' || t[i] == 'E')) {
        ++i;
        if (i < t.size() && (t[i] == '+' || t[i] == '-')) ++i;
        std::size_t exponent_digits = 0;
        while (i < t.size() && is_digit(t[i])) ++i, ++exponent_digits;
        // An exponent mark needs digits: "1e5" goes on, "1e" fails.
        if (exponent_digits == 0) return false;
    }
    if (i != t.size()) return false;
    const kel_string number(t.c_str(), kel_charset_win);
    return number.parse_double(value);
}

bool tq_panel_parse_long(const std::string& text, std::int32_t& value) {
    const std::string t = trimmed(text);
    std::size_t i = 0;
    if (i < t.size() && (t[i] == '+' || t[i] == '-')) ++i;
    const std::size_t start = i;
    while (i < t.size() && is_digit(t[i])) ++i;
    if (i == start || i != t.size()) return false;
    const kel_string number(t.c_str(), kel_charset_win);
    // The scan above sets no limit on length, so the conversion's own result decides here.
    return number.parse_long(value);
}

std::string tq_short_number(double value) {
    kel_string text;
    if (!text.set_double(value)) return {};
    return text.to_utf8();
}
