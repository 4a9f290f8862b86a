// The text filter: the key indexes of the inputs, the conditions and the
// kept objects (mod_filter.h).

#include <algorithm>
#include <cstdint>
#include <new>
#include <string>
#include <unordered_map>
#include <vector>

#include "base/containers/typed_array.h"
#include "base/graphics/graphic_attributes.h"
#include "base/text/charset_tables.h"
#include "base/text/string.h"
#include "geometry/objects/vect_list.h"
#include "geometry/objects/vect_object.h"
#include "modules/operations/filter/mod_filter.h"

namespace filter_conditions {

// The object's identifier text (which may be empty); null without one.
const kel_string* identifier_of(const kel_vect_object* object) {
    const kel_gid* id = object ? object->get_id() : nullptr;
    return id ? id->text : nullptr;
}

const kel_string* name_of(const kel_vect_object* object) {
    const kel_gname* name = object ? object->get_name() : nullptr;
    return name ? name->text : nullptr;
}

std::string id_utf8(const kel_string* id) { return id ? id->to_utf8() : std::string(); }

// A missing array counts as empty, so a map without data columns matches one whose columns hold
// nothing.
std::uint32_t count_of(const kel_array* array) { return array ? array->count() : 0; }

// The included data of two maps are the same: the codes and texts of their
// data columns, item by item.
bool same_included_data(const kel_vect_list& first, const kel_vect_list& other) {
    const std::uint32_t codes = count_of(first.info_codes);
    const std::uint32_t texts = count_of(first.info_texts);
    // Codes and texts form pairs, so their numbers must also agree within one map. This is what
    // lets a single index walk both arrays of both maps below.
    if (count_of(other.info_codes) != codes || count_of(other.info_texts) != texts || codes != texts) return false;
    for (std::uint32_t i = 1; i <= codes; ++i) {
        if (first.info_codes->get_int(i) != other.info_codes->get_int(i)) return false;
        const kel_string* a = first.info_texts->get_string(i);
        const kel_string* b = other.info_texts->get_string(i);
        // A null text equals only another null text, not an empty one. The first test also ensures
        // that b is not null when a is compared with it.
        if ((a == nullptr) != (b == nullptr) || (a && !a->equals(b))) return false;
    }
    return true;
}

// A copy of the first input's text for the output; null when memory runs
// out.
kel_string* copy_text(const kel_string* text) {
    kel_string* copy = kel_create<kel_string>();
    // A null or empty source gives an empty string, not null, so that callers can take null as a
    // sign of failure alone.
    if (copy && text && text->length() > 0 && !copy->assign(text)) {
        kel_object::discard(copy);
        return nullptr;
    }
    return copy;
}

}  // namespace filter_conditions

tq_filter_key tq_filter_normalise(const kel_string* text) {
    tq_filter_key key;
    if (!text || text->length() == 0) return key;
    kel_owned<kel_string> work = kel_make<kel_string>();
    if (!work || !work->assign(text)) return key;
    // The conversion comes first, so that texts stored in different charsets end up as comparable
    // code units before case, accents and outer blanks are taken away.
    work->convert_to_charset(kel_charset_unicode);
    work->to_lower();
    work->strip_accents();
    work->trim();
    const std::uint32_t* units = work->code_units();
    if (units) key.assign(units, units + work->length());
    return key;
}

tq_filter_key tq_filter_normalise(std::string_view utf8) {
    if (utf8.empty()) return {};
    kel_owned<kel_string> text = kel_make<kel_string>();
    // A string_view need not end in a zero byte, hence the detour through std::string. The text
    // then takes the same path as the map's own, so typed values and map texts are normalised
    // alike.
    if (!text || !text->set_utf8(std::string(utf8).c_str())) return {};
    return tq_filter_normalise(text.get());
}

bool tq_filter_key_selected(tq_filter_operator op, const tq_filter_key& k, const tq_filter_key& v,
                            const tq_filter_key& s) {
    // std::u32string compares code unit by code unit, a proper beginning
    // first.
    switch (op) {
        case tq_filter_operator::equal:
            return k == v;
        case tq_filter_operator::different:
            return k != v;
        case tq_filter_operator::less:
            return k < v;
        case tq_filter_operator::less_equal:
            return k <= v;
        case tq_filter_operator::greater:
            return k > v;
        case tq_filter_operator::greater_equal:
            return k >= v;
        case tq_filter_operator::inside:
            // Both bounds belong to the range. With bounds "b" and "d" the key "d" is inside but
            // "da" is not, since a proper beginning sorts before the longer key. Bounds given in
            // reverse order select nothing here and every key under outside.
            return v <= k && k <= s;
        case tq_filter_operator::outside:
            return k < v || k > s;
        case tq_filter_operator::starts_with:
            // An empty value is the beginning and the end of every key, so it selects them all.
            return k.starts_with(v);
        case tq_filter_operator::ends_with:
            return k.ends_with(v);
        case tq_filter_operator::none:
            break;
    }
    return false;
}

tq_filter_id_set tq_mod_filter::select_by_condition(std::uint16_t input, tq_filter_operator op,
                                                    const tq_filter_key& value, const tq_filter_key& upper) const {
    tq_filter_id_set selected;
    // Inputs are numbered from 1, and 0 is refused before the subtraction below could wrap around.
    if (input == 0 || input > key_indexes_.size() || op == tq_filter_operator::none) return selected;
    // Each distinct text is tested once, however many objects carry it.
    for (const auto& [key, objects] : key_indexes_[input - 1]) {
        if (!tq_filter_key_selected(op, key, value, upper)) continue;
        // The set holds identifiers and not objects, so that conditions on different inputs can be
        // joined. They are kept as written, in UTF-8: only the compared texts are normalised.
        for (const kel_vect_object* object : objects)
            selected.insert(filter_conditions::id_utf8(filter_conditions::identifier_of(object)));
    }
    return selected;
}

// Indexes every input by its normalised texts. False with input_error set
// when an input does not fit; the messages of other projections or
// included data are recorded here.
bool tq_mod_filter::index_inputs(bool& input_error) {
    using namespace filter_conditions;
    input_error = false;
    const std::vector<tq_mod_gen*> inputs(parent_modules().begin(), parent_modules().end());
    // The assignment yields true, so its negation sets the flag and returns false in one
    // statement. The same form is used for every refusal below.
    if (inputs.empty()) return !(input_error = true);
    const tq_results_view first = inputs.front()->results();
    const kel_vect_list* first_map = first.map().list();
    if (!first_map || !first.entities().filled()) return !(input_error = true);

    std::uint64_t total = 0;
    for (tq_mod_gen* input : inputs) total += input->results().map().size();
    // One step per object over all inputs: maps of 300 and 100 objects give a step of 0.25, so the
    // first ends at 75. The substitute total avoids a division by zero when the maps are empty.
    const double step = 100.0 / double(total ? total : 1000000);
    std::uint64_t walked = 0;
    // Counts an object and asks for a stop in one call. A stop ends the indexing in the same way
    // as an unfit input.
    auto advance = [&]() {
        progress = double(++walked) * step;
        return !is_stop_requested();
    };

    for (tq_mod_gen* input : inputs) {
        const tq_results_view in = input->results();
        const kel_vect_list* map = in.map().list();
        if (!map || !in.entities().filled()) return !(input_error = true);
        tq_filter_key_index index;
        switch (input->output_type()) {
            case dg_data_type::map: {
                input_type_ = dg_data_type::map;
                // A map input brings no texts of its own to compare, so the names of its objects
                // take their place.
                if (compared_ == tq_filter_compared::data) compared_ = tq_filter_compared::name;
                output_map_ = true;
                if (map->projection_key != first_map->projection_key) {
                    add_error("err_not_same_proj");
                    return !(input_error = true);
                }
                if (!same_included_data(*first_map, *map)) {
                    add_error("err_not_same_datainmap");
                    return !(input_error = true);
                }
                index.reserve(map->count());
                for (const kel_vect_object* object : *map) {
                    if (!advance()) return !(input_error = true);
                    const kel_string* id = identifier_of(object);
                    // Selection works through identifiers, so an object without one could never be
                    // found again and is left out of the index.
                    if (!id) continue;
                    if (compared_ == tq_filter_compared::identifier) {
                        index[tq_filter_normalise(id)].push_back(object);
                    } else if (const kel_string* name = name_of(object)) {
                        // An object without a name enters no index, so no condition on this input
                        // selects it, not even "different".
                        index[tq_filter_normalise(name)].push_back(object);
                    }
                }
                break;
            }
            case dg_data_type::qualitative:
            case dg_data_type::text: {
                // Classes, flags and texts go by map position, so the data inputs must share the
                // very same map object, not just an equal one.
                if (map != first_map) return !(input_error = true);
                compared_ = tq_filter_compared::data;
                const bool qualitative = input->output_type() == dg_data_type::qualitative;
                const tq_texts_view texts = in.texts();
                if (!texts.filled() || texts.empty() || !texts.has_flags()) return !(input_error = true);
                const tq_classes_view classes = qualitative ? in.classes() : tq_classes_view();
                if (qualitative && (!classes.filled() || classes.size() != map->count())) return !(input_error = true);
                input_type_ = input->output_type();
                // The keys of the texts, each normalised once.
                std::vector<tq_filter_key> keys(texts.size());
                for (std::uint32_t i = 0; i < texts.size(); ++i) keys[i] = tq_filter_normalise(texts[i]);
                index.reserve(texts.size());
                std::uint32_t p = 0;
                for (const kel_vect_object* object : *map) {
                    if (!advance()) return !(input_error = true);
                    const tq_map_position at(++p);
                    // Objects past the flags or the texts have no text.
                    if (!texts.is_available(at) || !identifier_of(object)) continue;
                    // For text data the object's position is also the number of its text, while
                    // for qualitative data the class is: object 7 of class 2 uses keys[1] in the
                    // second case and keys[6] in the first.
                    std::uint32_t text = p;
                    if (qualitative) {
                        const std::int32_t c = classes[at];
                        if (c < 1 || std::uint32_t(c) > texts.size()) continue;
                        text = std::uint32_t(c);
                    } else if (p > texts.size()) {
                        continue;
                    }
                    index[keys[text - 1]].push_back(object);
                }
                break;
            }
            // An input of another type still adds an empty index, which keeps the numbering. If no
            // input has a usable type, input_type_ stays none and compute_conditions refuses the
            // run.
            default:
                break;
        }
        // One index per input position, so that conditions find theirs.
        key_indexes_.push_back(std::move(index));
    }
    return true;
}

bool tq_mod_filter::compute_conditions() {
    using namespace filter_conditions;
    // The indexes hold plain pointers to objects of the input maps, so they are rebuilt on each
    // run.
    key_indexes_.clear();
    input_type_ = dg_data_type::none;
    progress = 0;
    bool input_error = false;
    try {
        (void)index_inputs(input_error);
    } catch (const std::bad_alloc&) {
        input_error = true;
    }
    if (!input_error && input_type_ == dg_data_type::none) input_error = true;
    if (input_error) {
        add_error("err_mod_input_not_set");
        return false;
    }
    // The first condition is compulsory, while later ones without an operator are just skipped.
    if (conditions_[0].op == tq_filter_operator::none) {
        add_error("err_filter_no_oper");
        return false;
    }
    const std::vector<tq_mod_gen*> inputs(parent_modules().begin(), parent_modules().end());
    for (tq_filter_condition& condition : conditions_)
        if (condition.input == 0 || condition.input > inputs.size()) condition.input = 1;

    // The first input gives the data of the output, the last input's map
    // the objects walked.
    const tq_results_view first = inputs.front()->results();
    const kel_vect_list* first_map = first.map().list();
    const kel_vect_list* walked = inputs.back()->results().map().list();
    // Data is written only when no input is a map: a map output consists of the cloned objects
    // alone.
    const bool data_out = !output_map_ && input_type_ != dg_data_type::map;
    const bool qualitative = input_type_ == dg_data_type::qualitative;
    const tq_texts_view first_texts = first.texts();
    const tq_classes_view first_classes = first.classes();

    if (!start_output_map(first_map)) {
        add_error("err_mod_input_not_set");
        return false;
    }

    std::vector<tq_filter_id_set> sets;
    std::vector<const kel_string*> out_texts;
    std::vector<std::int32_t> out_classes;
    std::vector<std::uint8_t> out_flags;
    std::vector<const kel_string*> class_names;
    try {
        for (std::size_t n = 0; n < conditions_.size(); ++n) {
            const tq_filter_condition& c = conditions_[n];
            // Unused conditions must add no set, as an empty set would reject every object under
            // "all". The first condition always adds one, so all_of never runs over an empty list,
            // which would keep everything.
            if (c.op == tq_filter_operator::none) continue;
            sets.push_back(
                select_by_condition(c.input, c.op, tq_filter_normalise(c.value), tq_filter_normalise(c.upper)));
        }
        std::unordered_map<tq_filter_key, std::int32_t> class_numbers;
        std::uint32_t p = 0;
        for (const kel_vect_object* object : *walked) {
            const tq_map_position at(++p);
            const kel_string* id = identifier_of(object);
            if (!id) continue;
            const std::string key = id_utf8(id);
            const auto in_set = [&key](const tq_filter_id_set& s) { return s.count(key) != 0; };
            // With the sets {A, B} and {B, C}, "all" keeps B, while any other join keeps A, B and
            // C.
            const bool kept = join_ == tq_filter_join::all ? std::all_of(sets.begin(), sets.end(), in_set)
                                                           : std::any_of(sets.begin(), sets.end(), in_set);
            if (!kept) continue;
            if (!keep_clone(object)) throw std::bad_alloc();
            // From here on each kept object adds exactly one flag, so the flags stay in step with
            // the clones in the output map.
            if (!data_out) continue;
            if (!qualitative) {
                // An object past the texts has none: it is kept without.
                const bool has_text = first_texts.contains(at);
                out_texts.push_back(has_text ? first_texts[at] : nullptr);
                out_flags.push_back(has_text ? 0 : 1);
                continue;
            }
            // A position beyond the classes reads as 0, which falls under the test for objects
            // without a class.
            const std::int32_t c = first_classes.value_or(at, 0);
            if (c < 1 || std::uint32_t(c) > first_texts.size()) {
                out_classes.push_back(0);
                out_flags.push_back(1);
                continue;
            }
            // A plain number indexes the texts from 0, whereas a tq_map_position counts from 1.
            const kel_string* name = first_texts[std::uint32_t(c - 1)];
            tq_filter_key name_key;
            if (name && name->length() > 0) name_key.assign(name->code_units(), name->code_units() + name->length());
            // The charset number closes the key, so equal code units in different charsets stay
            // separate classes. The name is not normalised here, so "Lyon" and "lyon" stay
            // separate too.
            name_key.push_back(char32_t(name ? name->charset_id() : 0));
            // Classes are renumbered in the order in which kept objects first show them, and names
            // no kept object uses disappear. Kept classes 5, 2, 5 with different names become 1,
            // 2, 1. Two old classes with an identical name merge into one, as emplace then returns
            // the number already given.
            auto [it, added] = class_numbers.emplace(std::move(name_key), std::int32_t(class_names.size() + 1));
            if (added) class_names.push_back(name);
            out_classes.push_back(it->second);
            out_flags.push_back(0);
        }
    } catch (const std::bad_alloc&) {
        add_error("err_mod_input_not_set");
        return false;
    }
    if (out_map()->count() == 0) {
        add_error("err_filter_empty");
        return false;
    }
    // The entity list is derived from the kept clones, so it has to wait until the output map is
    // complete.
    build_entities_from_map();
    if (!data_out) return true;

    const auto kept = static_cast<std::uint32_t>(out_flags.size());
    output_unavailable = new_array<std::uint8_t>(kept);
    if (!output_unavailable) {
        add_error("err_mod_input_not_set");
        return false;
    }
    std::copy(out_flags.begin(), out_flags.end(), output_unavailable);
    unavailable_count = kept;
    // Qualitative output has one text per class, text output one per kept object, where a null
    // entry becomes an empty string in copy_text.
    const std::vector<const kel_string*>& texts_out = qualitative ? class_names : out_texts;
    const auto text_total = static_cast<std::uint32_t>(texts_out.size());
    output_texts = new_array<kel_string*>(text_total);
    // No texts at all is a valid outcome, for instance when no kept object has a class, so a null
    // array counts as a failure only when texts are due.
    if (!output_texts && text_total > 0) {
        add_error("err_mod_input_not_set");
        return false;
    }
    for (std::uint32_t i = 0; i < text_total; ++i) {
        output_texts[i] = copy_text(texts_out[i]);
        // The count grows with each slot written, so after a failure it does not reach slots that
        // were never filled.
        text_count = i + 1;
        if (!output_texts[i]) {
            add_error("err_mod_input_not_set");
            return false;
        }
    }
    if (!qualitative) return true;
    output_classes = new_array<std::int32_t>(kept);
    if (!output_classes) {
        add_error("err_mod_input_not_set");
        return false;
    }
    std::copy(out_classes.begin(), out_classes.end(), output_classes);
    class_count = kept;
    std::int32_t lowest = 100000;
    std::int32_t highest = -100000;
    for (std::uint32_t i = 0; i < kept; ++i) {
        // The indexes are 1-based positions in the output map, not in the input. Strict comparison
        // keeps the first: classes 1, 2, 1 give a minimum index of 1 and a maximum index of 2.
        if (out_classes[i] < lowest) {
            lowest = out_classes[i];
            minimum_index = std::int32_t(i + 1);
        }
        if (out_classes[i] > highest) {
            highest = out_classes[i];
            maximum_index = std::int32_t(i + 1);
        }
    }
    return true;
}
