/*
 * Turns the module's last classification tree into report lines. A first pass over the merged
 * nodes stores their cumulative rates, which the parameter block prints later, so it must run
 * before any text is written. All blocks then go into one text stream, which is cut into lines at
 * the end. Nodes are numbered from 1: the first N are the individuals in row order, and the merged
 * nodes follow up to the root.
 */
#include "modules/statistics/cah/cah_report.h"

#include <sstream>

#include "base/text/messages.h"
#include "base/text/string.h"
#include "modules/statistics/cah/cah_panel_model.h"
#include "modules/statistics/cah/mod_cah.h"
#include "modules/statistics/factor/factor_labels.h"

namespace {

constexpr char tab = '\t';
constexpr char eol = '\n';

std::string number(double value) {
    kel_string s;
    (void)s.set_double(value);
    return s.to_utf8();
}

std::string text(const char* key) { return kel_message_utf8(key); }

}  // namespace

std::vector<std::string> tq_cah_report_lines(tq_mod_cah& module, const tq_cah_report_choices& choices) {
    // Everything below indexes nodes from the root down, so a module without a complete tree gives
    // no lines at all.
    if (!module.has_tree()) return {};
    kel_cah_tree& tree = module.tree();
    const std::uint32_t n = tree.individuals();
    const std::uint32_t p = tree.variables();
    const std::uint32_t root = tree.size();
    const double inertia = tree.total_inertia();

    double running = 0;
    // Rates add up from the root down to node n + 1: level rates 0.5, 0.3 and 0.2 become
    // cumulative rates 0.5, 0.8 and 1.0.
    for (std::uint32_t k = root; k > n; --k) {
        kel_cah_node& node = tree.at(k);
        running += node.level_rate;
        node.cumulative_rate = running;
    }
    // The total equals the cumulative rate of node n + 1, the divisor of the scaled column below.
    const double sum = running;

    const tq_factor_labels labels = tq_read_factor_labels(module, module.individual_positions(), p);
    const std::string no_son = text("cah_no_son");
    // Class number 0 marks a node that is not one of the cut's classes; it shows the same mark as
    // a missing son.
    const auto class_of = [&](const kel_cah_node& node) {
        return node.class_number == 0 ? no_son : std::to_string(node.class_number);
    };

    std::ostringstream out;
    out << text("cah_user_choice") << eol << eol << tab << text("uid_tqcah_type") << tab << tab
        << text(tq_cah_criterion_key(choices.criterion_item)) << eol;
    if (choices.centre) out << tab << text("cah_center_matrix") << eol;
    out << tab << text("uid_tqcah_class_nb_lab") << tab << tab << choices.class_number << eol << eol << eol;
    if (labels.some_unavailable) {
        out << text("unavail_id_list") << eol << eol;
        for (const std::string& id : labels.unavailable_ids) out << tab << id << eol;
        out << eol << eol;
    }
    out << text("cah_inertia") << tab << tab << number(inertia) << eol << eol << eol;

    out << text("cah_hierarchie_classes") << eol << eol << tab << text("cah_class_number") << tab << text("cah_node")
        << tab << text("cah_son1") << tab << text("cah_son2") << tab << text("cah_leaf_nb") << tab << text("cah_id")
        << eol;
    const std::string two_spaces = text("two_spaces");
    // The unsigned counter ends at 0 without wrapping, because nodes start at 1; leaves are listed
    // too, unlike in the parameter block.
    for (std::uint32_t k = root; k >= 1; --k) {
        const kel_cah_node& node = tree.at(k);
        out << tab << class_of(node) << tab << k << tab;
        if (node.first_son != 0)
            out << node.first_son << tab << node.second_son;
        else
            out << no_son << tab << no_son;
        out << tab << node.element_count() << tab;
        // Leaf numbers are 1-based rows, hence the - 1. A leaf without an identifier is left out
        // here but still counted in the element count before it.
        for (const std::uint32_t leaf : node.elements())
            if (leaf >= 1 && leaf <= labels.identifiers.size() && !labels.identifiers[leaf - 1].empty())
                out << labels.identifiers[leaf - 1] << two_spaces;
        out << eol;
    }
    out << eol << eol;

    // The tree's own criterion decides, not the one in the choices. The test on the sum also
    // prevents a division by zero.
    const bool scaled = tree.criterion() != tq_cah_criterion::ward && sum != 0;
    out << text("cah_hierarchie_param") << eol << eol << tab << text("cah_node") << tab << text("cah_son_dist") << tab
        << text("cah_inert_rate") << tab << text("cah_sum_inert_rate");
    if (scaled) out << tab << text("cah_sum_mill_inert_rate");
    out << eol;
    for (std::uint32_t k = root; k > n; --k) {
        const kel_cah_node& node = tree.at(k);
        out << tab << k << tab << number(node.level * 1000) << tab << number(node.level_rate * 1000) << tab
            << number(node.cumulative_rate * 1000);
        // With rates summing to 2, a cumulative rate of 1.5 prints 750; the last line reaches
        // 1000.
        if (scaled) out << tab << number(node.cumulative_rate * 1000 / sum);
        out << eol;
    }
    out << eol << eol;

    out << text("cah_interpretation_help") << eol << eol << tab << text("cah_class_number") << tab << text("cah_node")
        << tab << text("cah_weight") << tab << text("cah_contrib") << tab << text("cah_d2_Gc_G");
    // The tab comes first even when a variable has no name, so headings stay above their columns.
    for (std::uint32_t v = 0; v < p; ++v) {
        out << tab;
        if (choices.from_factor_analysis)
            out << text("axis") << v + 1;
        else if (v < labels.variables.size())
            out << labels.variables[v];
    }
    out << eol;
    for (std::uint32_t k = root; k >= 1; --k) {
        const kel_cah_node& node = tree.at(k);
        out << tab << class_of(node) << tab << k << tab << number(node.weight * 1000) << tab
            << number(node.contribution * 1000) << tab << number(node.centre_deviation * 100);
        // A node with fewer than p coordinates prints 0 for the rest, which keeps each line at p
        // columns.
        for (std::uint32_t v = 0; v < p; ++v)
            out << tab << number(v < node.coordinates.size() ? node.coordinates[v] * 1000 : 0);
        out << eol;
    }

    std::vector<std::string> lines;
    std::string all = out.str();
    std::size_t start = 0;
    // Each line ends with the separator, so nothing is left over after the last one; two
    // separators in a row give an empty line.
    for (std::size_t at = all.find(eol); at != std::string::npos; at = all.find(eol, start)) {
        lines.push_back(all.substr(start, at - start));
        start = at + 1;
    }
    return lines;
}
