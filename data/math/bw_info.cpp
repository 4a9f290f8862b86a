#include "data/math/bw_info.h"

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <new>

#include "base/tree/data_tree.h"

namespace {

// Ascending, with any NaN after every number, so that the order stays a
// strict weak one whatever the data hold.
bool ascending(double a, double b) {
    if (std::isnan(a)) return false;
    if (std::isnan(b)) return true;
    return a < b;
}

// The 0-based position of the order statistic at p among n sorted values:
// n p - 0.5, raised to 0 and capped at the last value.
double quantile_position(std::size_t n, double p) { return std::clamp(double(n) * p - 0.5, 0.0, double(n - 1)); }

// The statistic at p: the value at its position when that is a whole
// number, else the linear interpolation between the two values around it
// (equal neighbours give their value exactly).
double quantile(std::span<const double> sorted, double p) {
    const double position = quantile_position(sorted.size(), p);
    const auto below = static_cast<std::size_t>(std::floor(position));
    const double h = position - double(below);
    if (h == 0 || below + 1 >= sorted.size()) return sorted[below];
    const double a = sorted[below], b = sorted[below + 1];
    if (a == b) return a;
    return (1 - h) * a + h * b;
}

}  // namespace

kel_bw_info::kel_bw_info() {
    exception_names_ = kel_make<kel_array>();
    if (!exception_names_) valid = false;
}

void kel_bw_info::set_dad_name(const kel_string* name) {
    if (!name) return;
    if (!dad_name_) dad_name_ = kel_make<kel_string>();
    if (dad_name_) dad_name_->assign(name);
}

void kel_bw_info::reset(std::uint32_t n) {
    data_count_ = n;
    exception_names_->clear();
    exception_values_.clear();
    exception_values_.shrink_to_fit();
    exception_positions_.clear();
    exception_positions_.shrink_to_fit();
}

bool kel_bw_info::compute_statistics(std::span<const double> values) {
    const std::size_t n = data_count_;
    if (n == 0 || values.size() < n) return false;
    std::vector<std::uint32_t> order;
    std::vector<double> sorted;
    // The values in ascending order, equal ones in their own order: sorted
    // beside their positions, which break the ties, so that the sort reads
    // no value through its position.
    struct placed {
        double value;
        std::uint32_t position;
    };
    std::vector<placed> by_value;
    try {
        order.resize(n);
        sorted.resize(n);
        by_value.resize(n);
    } catch (const std::bad_alloc&) {
        return false;
    }
    for (std::size_t i = 0; i < n; ++i) by_value[i] = {values[i], static_cast<std::uint32_t>(i)};
    std::sort(by_value.begin(), by_value.end(), [](const placed& a, const placed& b) {
        if (ascending(a.value, b.value)) return true;
        if (ascending(b.value, a.value)) return false;
        return a.position < b.position;
    });
    for (std::size_t i = 0; i < n; ++i) {
        order[i] = by_value[i].position;
        sorted[i] = by_value[i].value;
    }

    double sum = 0;
    for (double v : sorted) sum += v;
    const double average = sum / double(n);
    double squares = 0;
    for (double v : sorted) squares += (v - average) * (v - average);

    minimum_ = sorted.front();
    maximum_ = sorted.back();
    extent_ = maximum_ - minimum_;
    sum_ = sum;
    average_ = average;
    variance_ = squares / double(n);
    standard_deviation_ = std::sqrt(variance_);
    lower_quartile_ = quantile(sorted, 0.25);
    median_ = quantile(sorted, 0.5);
    upper_quartile_ = quantile(sorted, 0.75);
    sorted_values_ = std::move(sorted);
    sorted_positions_ = std::move(order);
    return true;
}

bool kel_bw_info::compute_box_plot(std::span<const double> values) {
    if (!compute_statistics(values)) return false;
    const double step = 1.5 * (upper_quartile_ - lower_quartile_);
    const std::size_t n = sorted_values_.size();

    // A walk from the outside in: every value beyond the fence is an
    // exception, the first one within it ends the walk and gives the whisker,
    // which never reaches into the box (it stays at the quartile when no data
    // value lies between the quartile and the fence). The data value next to
    // the quartile on the box's side always ends the walk, so no value is
    // listed twice; a value that compares with nothing is never an
    // exception.
    const auto low_end = static_cast<std::size_t>(std::ceil(quantile_position(n, 0.25)));
    for (std::size_t i = 0; i <= low_end; ++i) {
        const double v = sorted_values_[i];
        if (!(v < lower_quartile_ - step) || i == low_end) {
            lower_whisker_ = v > lower_quartile_ ? lower_quartile_ : v;
            break;
        }
        add_exception(sorted_positions_[i], v);
    }
    const auto high_end = static_cast<std::size_t>(std::floor(quantile_position(n, 0.75)));
    for (std::size_t i = n; i-- > high_end;) {
        const double v = sorted_values_[i];
        if (!(v > upper_quartile_ + step) || i == high_end) {
            upper_whisker_ = v < upper_quartile_ ? upper_quartile_ : v;
            break;
        }
        add_exception(sorted_positions_[i], v);
    }
    return true;
}

void kel_bw_info::add_exception(std::uint32_t position, double value) {
    exception_positions_.push_back(position);
    exception_values_.push_back(value);
}

kel_owned<kel_data_tree> kel_bw_info::to_data_tree() const {
    kel_owned<kel_data_tree> node(kel_create<kel_data_tree>());
    if (!node || !node->set_list_type(kel_dt_untyped_list)) return {};
    bool ok = true;
    if (dad_name_) ok = node->set_child_string("dad_name", dad_name_.get()) && ok;
    ok = node->set_child_integer("data_count", static_cast<std::int32_t>(data_count_)) && ok;
    ok = node->set_child_integer("unavail_count", static_cast<std::int32_t>(unavail_count_)) && ok;
    const std::pair<const char*, double> numbers[] = {
        {"min", minimum_},
        {"max", maximum_},
        {"extent", extent_},
        {"sum", sum_},
        {"average", average_},
        {"variance", variance_},
        {"st_dev", standard_deviation_},
        {"median", median_},
        {"quart_inf", lower_quartile_},
        {"quart_sup", upper_quartile_},
        {"whisk_inf", lower_whisker_},
        {"whisk_sup", upper_whisker_},
    };
    for (const auto& [key, value] : numbers) ok = node->set_child_double(key, value) && ok;

    // The three exception lists, one item of default name per exception; a
    // missing name is written as the empty text.
    const std::size_t count = exception_values_.size();
    auto add_list = [&](const char* key, kel_dt_type type, auto&& fill) {
        kel_data_tree* list = node->child_for(key);
        if (!list || !list->set_list_type(type)) return false;
        for (std::size_t e = 0; e < count; ++e) {
            kel_owned<kel_data_tree> item(kel_create<kel_data_tree>());
            if (!item || !fill(*item, e) || !list->add_child(item.get())) return false;
            (void)item.release();
        }
        return true;
    };
    if (count > 0) {
        ok = ok && add_list("except_pt", kel_dt_double_list,
                            [&](kel_data_tree& item, std::size_t e) { return item.set_double(exception_values_[e]); });
        ok = ok && add_list("except_idx", kel_dt_integer_list, [&](kel_data_tree& item, std::size_t e) {
                 return item.set_integer(static_cast<std::int32_t>(exception_positions_[e]));
             });
        ok = ok && add_list("except_names", kel_dt_string_list, [&](kel_data_tree& item, std::size_t e) {
                 const kel_string* text = exception_names_->get_string(static_cast<std::uint32_t>(e + 1));
                 return text ? item.set_string(text) : item.set_text("", kel_charset_win);
             });
    }
    if (!ok) return {};
    return node;
}

bool kel_bw_info::from_data_tree(const kel_data_tree* node) {
    if (!node) return true;
    auto child = [&](const char* key, kel_dt_type type) -> kel_data_tree* {
        kel_data_tree* c = node->find_child_named(key);
        return c && c->is_type(type) ? c : nullptr;
    };
    if (kel_data_tree* c = child("dad_name", kel_dt_string)) set_dad_name(c->get_string());
    if (kel_data_tree* c = child("data_count", kel_dt_integer))
        data_count_ = static_cast<std::uint32_t>(c->get_integer());
    if (kel_data_tree* c = child("unavail_count", kel_dt_integer))
        unavail_count_ = static_cast<std::uint32_t>(c->get_integer());
    const std::pair<const char*, double*> numbers[] = {
        {"min", &minimum_},
        {"max", &maximum_},
        {"extent", &extent_},
        {"sum", &sum_},
        {"average", &average_},
        {"variance", &variance_},
        {"st_dev", &standard_deviation_},
        {"median", &median_},
        {"quart_inf", &lower_quartile_},
        {"quart_sup", &upper_quartile_},
        {"whisk_inf", &lower_whisker_},
        {"whisk_sup", &upper_whisker_},
    };
    for (const auto& [key, field] : numbers)
        if (kel_data_tree* c = child(key, kel_dt_double)) *field = c->get_double();

    kel_data_tree* points = child("except_pt", kel_dt_double_list);
    kel_data_tree* positions = child("except_idx", kel_dt_integer_list);
    kel_data_tree* names = child("except_names", kel_dt_string_list);
    if (!points || !positions || !names) return true;
    const std::uint32_t count = points->child_count();
    if (positions->child_count() != count || names->child_count() != count) return true;

    std::vector<double> values;
    std::vector<std::uint32_t> places;
    try {
        values.resize(count);
        places.resize(count);
    } catch (const std::bad_alloc&) {
        return true;
    }
    kel_owned<kel_array> texts = kel_make<kel_array>();
    if (!texts) return true;
    for (std::uint32_t e = 1; e <= count; ++e) {
        kel_data_tree* point = points->child_at(e);
        kel_data_tree* position = positions->child_at(e);
        kel_data_tree* name = names->child_at(e);
        values[e - 1] = point->is_type(kel_dt_double) ? point->get_double() : 0.0;
        places[e - 1] = position->is_type(kel_dt_integer) ? static_cast<std::uint32_t>(position->get_integer()) : 0;
        const kel_string* text = name->is_type(kel_dt_string) ? name->get_string() : nullptr;
        const bool stored = text ? texts->set_string_copy(e, text) : texts->set_text(e, "", kel_charset_win);
        if (!stored) return true;
    }
    exception_values_ = std::move(values);
    exception_positions_ = std::move(places);
    exception_names_ = std::move(texts);
    return true;
}
