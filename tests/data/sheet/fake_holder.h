// A data-table holder whose rows, values and classes a test sets: one value
// type, values per row (or missing), class labels and thresholds, and a
// record of what the views wrote into it. As key holder it keeps its rows
// in the order given and lists its ids as row keys.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "base/containers/typed_array.h"
#include "base/io/path.h"
#include "base/table_model/dt_holder.h"
#include "base/text/string.h"

// value_type decides which of the parallel stores holds a row's value, and present decides whether
// there is one at all. The test fills the stores through the set_ methods for single rows; the
// code under test goes through the overrides, which also keep the record of calls.
class fake_holder : public kel_dt_holder {
public:
    // All rows start out missing.
    fake_holder(const std::string& name, std::int16_t type, std::uint32_t rows) {
        value_type = type;
        kel_string text(name.c_str(), kel_charset_win);
        (void)set_name(&text);
        resize(rows);
    }

    // Keeps the stores at one length, which the row checks against row_total rely on. Added rows
    // are missing and surviving rows keep their values; labels, thresholds and ids are left alone.
    void resize(std::uint32_t rows) {
        row_total = rows;
        ints.resize(rows, 0);
        reals.resize(rows, 0.0);
        bytes.resize(rows, 0);
        texts.resize(rows);
        paths.resize(rows);
        present.resize(rows, false);
    }

    // ---- values set by the test (1-based rows)
    void set_int(std::uint32_t r, std::int32_t v) { ints[r - 1] = v, present[r - 1] = true; }
    // Like its neighbours, it needs r between 1 and row_total and a store that fits the value
    // type. It bypasses set_value, so preparing data leaves no trace in written_rows.
    void set_real(std::uint32_t r, double v) { reals[r - 1] = v, present[r - 1] = true; }
    void set_byte(std::uint32_t r, std::uint8_t v) { bytes[r - 1] = v, present[r - 1] = true; }
    void set_text(std::uint32_t r, const std::string& v) { texts[r - 1] = v, present[r - 1] = true; }
    void set_path_text(std::uint32_t r, const std::string& native_text) {
        paths[r - 1] = native_text, present[r - 1] = true;
    }
    // The stored value stays, but get_value no longer gives it out.
    void set_missing(std::uint32_t r) { present[r - 1] = false; }
    void set_flag(kel_dt_column_flag flag, bool on) { set_column_flag(flag, on); }

    // ---- kel_dt_holder
    std::uint32_t get_row_count() override { return row_total; }
    // The pointer leads into this holder. For numbers it holds until the stores are resized; for
    // types 5 and 17 the object is replaced by the next such read, so two texts cannot be held
    // side by side.
    const void* get_value(std::uint32_t r) override {
        // Counted before the checks, so reads of missing or outside rows are included.
        ++reads;
        if (r < 1 || r > row_total || !present[r - 1]) return nullptr;
        switch (value_type) {
            case 2:
            case 11:
                return &reals[r - 1];
            case 3:
            case 18:
                return &bytes[r - 1];
            case 5:
                string_value_.reset(kel_create<kel_string>(texts[r - 1].c_str(), kel_charset_win));
                return string_value_.get();
            case 17:
                path_value_ = kel_make<kel_path>();
                if (!path_value_ || !path_value_->set_native_text(paths[r - 1].c_str())) return nullptr;
                return path_value_.get();
            // The remaining types, such as class numbers and characters, share the 32-bit store.
            default:
                return &ints[r - 1];
        }
    }
    // v must point to the form get_value returns for this type: double, byte, kel_string, kel_path
    // or 32-bit integer. The contents are copied, so v may go away afterwards.
    void set_value(std::uint32_t r, const void* v) override {
        // Recorded first, so a write to a row that does not exist still shows up in the test.
        written_rows.push_back(r);
        if (r < 1 || r > row_total) return;
        if (!v) {
            present[r - 1] = false;
            return;
        }
        present[r - 1] = true;
        switch (value_type) {
            case 2:
            case 11:
                reals[r - 1] = *static_cast<const double*>(v);
                break;
            case 3:
            case 18:
                bytes[r - 1] = *static_cast<const std::uint8_t*>(v);
                break;
            case 5:
                texts[r - 1] = static_cast<const kel_string*>(v)->to_utf8();
                break;
            case 17: {
                kel_path copy;
                (void)copy.assign(static_cast<const kel_path*>(v));
                const char* t = copy.get_native_text();
                // A std::string cannot be built from a null pointer, so no native text is stored
                // as an empty one.
                paths[r - 1] = t ? t : "";
                break;
            }
            default:
                ints[r - 1] = *static_cast<const std::int32_t*>(v);
                break;
        }
    }
    void commit_values() override {
        // Counted before the callback, which therefore sees the current commit included. The check
        // is needed because calling an empty std::function throws.
        ++commits;
        if (on_commit) on_commit();
    }
    std::int16_t get_class_count() override {
        if (value_type == 9 || value_type == 12)
            return thresholds.empty() ? 0 : static_cast<std::int16_t>(thresholds.size() - 1);
        // For types other than 9 and 12 the labels alone set the count. With thresholds it is one
        // less than their number, 6 giving 5, and none gives 0 instead of -1.
        return static_cast<std::int16_t>(labels.size());
    }
    // Makes a new string per call and keeps no pointer to it. A number without a label gives an
    // empty text, not null, while types 9 and 12 get a made-up label for whatever number is asked.
    kel_string* get_class_label(std::int16_t n) override {
        std::string text;
        if (value_type == 9 || value_type == 12)
            text = "Class Nb " + std::to_string(n);
        else if (n >= 1 && static_cast<std::size_t>(n) <= labels.size())
            text = labels[n - 1];
        return kel_create<kel_string>(text.c_str(), kel_charset_win);
    }
    void set_class_label(std::int16_t n, const kel_string* text) override {
        if (n < 1 || !text) return;
        // Skipped classes get empty labels: setting class 5 when there are 2 also creates 3 and 4.
        if (static_cast<std::size_t>(n) > labels.size()) labels.resize(n);
        labels[n - 1] = text->to_utf8();
    }
    double get_threshold(std::int16_t k) override {
        return k >= 1 && static_cast<std::size_t>(k) <= thresholds.size() ? thresholds[k - 1] : 0.0;
    }
    void set_threshold(std::int16_t k, double v) override {
        // Noted before the range check, so a call with k below 1 is recorded although it changes
        // nothing.
        threshold_calls.emplace_back(k, v);
        if (k < 1) return;
        // Thresholds in between become 0.0: setting the 8th when there are 6 also adds the 7th.
        if (static_cast<std::size_t>(k) > thresholds.size()) thresholds.resize(k, 0.0);
        thresholds[k - 1] = v;
    }
    // As key holder: the rows keep their order; the row keys are the ids.
    bool sort_rows_by(kel_dt_holder* other) override {
        // Moves no rows. The old keys are cleared even when another holder is given, and in that
        // case none are written.
        ++sorts;
        kel_array* keys = get_row_keys();
        keys->clear();
        if (other != this) return true;
        for (std::uint32_t r = 1; r <= row_total; ++r) {
            // Rows beyond the given ids use their number, so row 3 with two ids gets the key "3".
            const std::string id = r <= ids.size() ? ids[r - 1] : std::to_string(r);
            kel_string text(id.c_str());  // as map objects carry them
            (void)keys->set_string_copy(r, &text);
        }
        return true;
    }

    std::uint32_t row_total = 0;
    std::vector<std::int32_t> ints;
    std::vector<double> reals;
    std::vector<std::uint8_t> bytes;
    std::vector<std::string> texts, paths;
    // The only mark of a missing value; the stores hold ordinary zeros or empty texts for such
    // rows.
    std::vector<bool> present;
    std::vector<std::string> labels;
    // Threshold k is at k - 1. Types 9 and 12 take their class count from here and ignore labels.
    std::vector<double> thresholds;
    std::vector<std::string> ids;  // the row keys of a key holder
    // What the views did.
    std::vector<std::uint32_t> written_rows;
    std::vector<std::pair<std::int16_t, double>> threshold_calls;
    int commits = 0;
    int sorts = 0;
    std::uint64_t reads = 0;
    std::function<void()> on_commit;

private:
    // Keeps alive the text that get_value last returned, since callers get a bare pointer;
    // path_value_ does the same for paths.
    kel_owned<kel_string> string_value_;
    kel_owned<kel_path> path_value_;
};

// A key holder of texts "id-name" with the ids as row keys.
inline fake_holder* make_key_holder(std::uint32_t rows, const std::string& name = "key") {
    // Nothing here releases the holder, so the caller has to. Type 5 is what makes set_text below
    // fill the store that is read.
    auto* key = new fake_holder(name, 5, rows);
    for (std::uint32_t r = 1; r <= rows; ++r) {
        key->ids.push_back("e" + std::to_string(r));
        // Row 2 gets the key "e2" and the text "e2-entity 2", so a test can tell the two apart.
        key->set_text(r, "e" + std::to_string(r) + "-entity " + std::to_string(r));
    }
    return key;
}
