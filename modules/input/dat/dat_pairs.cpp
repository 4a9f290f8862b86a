/*
 * Turns rows keyed "first>second" into pairs of entity positions and keeps one row per pair. The
 * constructor groups entities sharing an identifier, add expands a key into pairs of group
 * members, and kept sorts and thins them. Call kept once, after the last add, since it moves the
 * pairs out.
 */
#include "modules/input/dat/dat_pairs.h"

#include <algorithm>
#include <string>

#include "base/text/string.h"

tq_dat_pair_rows::tq_dat_pair_rows(const std::vector<const kel_string*>& ids, bool first_wins)
    : first_wins_(first_wins) {
    tq_utf8_texts texts;
    texts.reserve(ids.size(), ids.size() * 12);
    for (const kel_string* id : ids) texts.add(id);
    const std::vector<std::string_view> views = texts.views();
    // The entities ordered by their identifiers' texts, each text a group.
    for (std::uint32_t i = 0; i < ids.size(); ++i)
        if (ids[i]) by_text_.push_back(i);
    // Stability keeps equal identifiers in entity order. For A, B, null, A, by_text_ becomes 0, 3,
    // 1 and group_start_ 0, 2, 3; the null entity joins no group.
    std::stable_sort(by_text_.begin(), by_text_.end(),
                     [&](std::uint32_t x, std::uint32_t y) { return views[x] < views[y]; });
    ids_.reserve(by_text_.size());
    for (std::uint32_t at = 0; at < by_text_.size(); ++at) {
        if (at > 0 && views[by_text_[at]] == views[by_text_[at - 1]]) continue;
        group_start_.push_back(at);
        // Numbers start at 1 because find returns 0 for an unknown key. put copies the text, so
        // the local buffer may go.
        ids_.put(views[by_text_[at]], static_cast<std::uint32_t>(group_start_.size()), true);
    }
    group_start_.push_back(static_cast<std::uint32_t>(by_text_.size()));
}

bool tq_dat_pair_rows::add(std::string_view key, std::uint32_t row, bool has_value, double value) {
    bool named = false;
    // Identifiers may contain '>' themselves, so "a>b>c" is tried as "a" with "b>c", then "a>b"
    // with "c"; both splits count if both match.
    for (std::size_t at = key.find('>'); at != std::string_view::npos; at = key.find('>', at + 1)) {
        const std::uint32_t firsts = ids_.find(key.substr(0, at));
        if (firsts == 0) continue;
        const std::uint32_t seconds = ids_.find(key.substr(at + 1));
        if (seconds == 0) continue;
        named = true;
        for (std::uint32_t i = group_start_[firsts - 1]; i < group_start_[firsts]; ++i)
            for (std::uint32_t j = group_start_[seconds - 1]; j < group_start_[seconds]; ++j)
                pairs_.push_back({by_text_[i], by_text_[j], row, has_value, value});
    }
    return named;
}

std::vector<tq_dat_pair_rows::pair> tq_dat_pair_rows::kept() {
    const auto before = [](const pair& x, const pair& y) {
        if (x.first != y.first) return x.first < y.first;
        if (x.second != y.second) return x.second < y.second;
        return x.row < y.row;
    };
    // A file written pair after pair in the map's order needs no sort.
    if (!std::is_sorted(pairs_.begin(), pairs_.end(), before)) std::sort(pairs_.begin(), pairs_.end(), before);
    std::size_t kept = 0;
    for (std::size_t i = 0; i < pairs_.size();) {
        std::size_t end = i + 1;
        while (end < pairs_.size() && pairs_[end].first == pairs_[i].first && pairs_[end].second == pairs_[i].second)
            ++end;
        // For rows 2, 5 and 9 of one pair, keeps 2 if the first wins, otherwise 9, even when that
        // row has no value. Writing in place works because kept never passes i.
        pairs_[kept++] = pairs_[first_wins_ ? i : end - 1];
        i = end;
    }
    pairs_.resize(kept);
    return std::move(pairs_);
}
