// The catalogue of built-in projections: one entry per projection code,
// with its catalogue texts (name, comment, parameter notes) and its
// forward and optional inverse operation (geometry/projections/
// proj_formulas.h). The entries live in one process-wide registry keyed
// by code, built once at start-up after the message catalogue, whose texts
// they hold without owning, and released at shutdown before it.
//
// The registry owns its entries. Built and released on the GUI thread; the
// entries are constant in between and may be read from any thread.
#pragma once

#include <span>

#include "base/graphics/vector.h"
#include "geometry/projections/proj_formulas.h"
#include "geometry/projections/proj_params.h"

class kel_hash_table;
class kel_string;

class kel_latlong_proj {
public:
    static constexpr int reserved_count = 10;

    // Sets every field (the reserved values to -1.0, not set); the code is a
    // constant text that outlives the entry. When the registry exists and
    // the code is not null, the registry takes the entry under its code (an
    // entry already registered under that code is deleted): such an entry
    // must come from new and is deleted by the registry. The picture key is
    // accepted and not kept.
    kel_latlong_proj(const char* code, const kel_string* parameter_notes, const kel_string* name,
                     const kel_string* comment, const char* picture_key, kel_proj_operation forward,
                     kel_proj_operation inverse);
    kel_latlong_proj(const kel_latlong_proj&) = delete;
    kel_latlong_proj& operator=(const kel_latlong_proj&) = delete;
    // Leaves the catalogue's texts alone; an entry still registered under
    // its code leaves the registry.
    virtual ~kel_latlong_proj();

    const char* code() const { return code_; }
    const kel_string* name() const { return name_; }
    const kel_string* parameter_notes() const { return parameter_notes_; }
    const kel_string* comment() const { return comment_; }
    kel_proj_operation forward() const { return forward_; }
    kel_proj_operation inverse() const { return inverse_; }
    bool has_inverse() const { return inverse_ != nullptr; }

    // The operations over a run of points, in order; failures go to the
    // error code of `params`. Without an inverse, inverse_points leaves the
    // points alone and answers false.
    void forward_points(kel_proj_params& params, std::span<kel_vector> points) const;
    [[nodiscard]] bool inverse_points(kel_proj_params& params, std::span<kel_vector> points) const;

    // Kept for the projection's own use; nothing reads or changes them.
    double reserved[reserved_count];

private:
    const char* code_;                   // constant text, not owned; the registry key
    const kel_string* name_;             // text of "pj_<code>", owned by the catalogue
    const kel_string* parameter_notes_;  // text of "pj_para_<code>"
    const kel_string* comment_;          // text of "pj_comm_<code>"
    kel_proj_operation forward_;
    kel_proj_operation inverse_;
};

// The registry: code bytes with their NUL -> kel_latlong_proj*. Null
// before the catalogue is built and after it is released.
extern kel_hash_table* kel_latlong_proj_registry;

// Builds the registry and its 39 entries with the texts of the current
// message catalogue (a key it lacks stands for its text). Does nothing
// when the registry already exists. When the registry cannot be created
// nothing is built; an entry that cannot be allocated is left out.
void kel_latlong_proj_build_catalogue();
// Deletes every entry and the registry; nothing when there is none.
void kel_latlong_proj_free_registry();
// The entry of a code (case-sensitive); null when absent or before the
// build.
kel_latlong_proj* kel_latlong_proj_find(const char* code);
