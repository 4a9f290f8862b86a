#include "geometry/projections/latlong_proj.h"

#include <cstdint>
#include <cstring>
#include <new>
#include <string>

#include "base/containers/hash_table.h"
#include "base/text/messages.h"

kel_hash_table* kel_latlong_proj_registry = nullptr;

namespace {

// A code's bytes with their NUL.
std::uint32_t key_length(const char* code) { return static_cast<std::uint32_t>(std::strlen(code)) + 1; }

const kel_string* text_of(const std::string& key) { return kel_message_text(key.c_str()); }

}  // namespace

kel_latlong_proj::kel_latlong_proj(const char* code, const kel_string* parameter_notes, const kel_string* name,
                                   const kel_string* comment, const char* /*picture_key*/, kel_proj_operation forward,
                                   kel_proj_operation inverse)
    : code_(code),
      name_(name),
      parameter_notes_(parameter_notes),
      comment_(comment),
      forward_(forward),
      inverse_(inverse) {
    for (double& r : reserved) r = -1.0;
    kel_hash_table* registry = kel_latlong_proj_registry;
    if (!registry || !code) return;
    const std::uint32_t length = key_length(code);
    // The registry owns what it holds: an entry this one displaces goes.
    auto* previous = static_cast<kel_latlong_proj*>(registry->get(code, length));
    (void)registry->insert(code, length, this);
    if (previous && previous != this) {
        previous->code_ = nullptr;  // so that its destructor leaves the new entry in place
        delete previous;
    }
}

kel_latlong_proj::~kel_latlong_proj() {
    kel_hash_table* registry = kel_latlong_proj_registry;
    if (registry && code_) {
        const std::uint32_t length = key_length(code_);
        if (registry->get(code_, length) == this) registry->remove(code_, length);
    }
    code_ = nullptr;
    name_ = nullptr;
    parameter_notes_ = nullptr;
    comment_ = nullptr;
    forward_ = nullptr;
    inverse_ = nullptr;
}

void kel_latlong_proj::forward_points(kel_proj_params& params, std::span<kel_vector> points) const {
    kel_proj_apply(forward_, params, points);
}

bool kel_latlong_proj::inverse_points(kel_proj_params& params, std::span<kel_vector> points) const {
    if (!inverse_) return false;
    kel_proj_apply(inverse_, params, points);
    return true;
}

void kel_latlong_proj_build_catalogue() {
    if (kel_latlong_proj_registry) return;
    kel_hash_table* registry = kel_create<kel_hash_table>(false);
    // Entries built without a registry would belong to no one: build none.
    if (!registry) return;
    kel_latlong_proj_registry = registry;
    for (const kel_proj_formula& formula : kel_proj_formulas()) {
        const std::string code = formula.code;
        const kel_string* comment = text_of("pj_comm_" + code);
        const kel_string* name = text_of("pj_" + code);
        const kel_string* notes = text_of("pj_para_" + code);
        const std::string picture = "pj_image_" + code;
        // The constructor registers the entry, which the registry then owns;
        // one the table could not take is dropped.
        auto* entry = new (std::nothrow)
            kel_latlong_proj(formula.code, notes, name, comment, picture.c_str(), formula.forward, formula.inverse);
        if (entry && kel_latlong_proj_find(formula.code) != entry) delete entry;
    }
}

void kel_latlong_proj_free_registry() {
    kel_hash_table* registry = kel_latlong_proj_registry;
    if (!registry) return;
    // Detached first, so that the entries' destructors leave it alone while
    // it is walked.
    kel_latlong_proj_registry = nullptr;
    for (kel_hash_entry* e = registry->first_entry(); e; e = registry->next_entry(e))
        delete static_cast<kel_latlong_proj*>(e->value);
    registry->remove_all();
    kel_object::discard(registry);
}

kel_latlong_proj* kel_latlong_proj_find(const char* code) {
    kel_hash_table* registry = kel_latlong_proj_registry;
    if (!registry || !code) return nullptr;
    return static_cast<kel_latlong_proj*>(registry->get(code, key_length(code)));
}
