// The objects one feature of a map file gives, appended to the map list:
// a kel_vpoint per vertex of a point run, a kel_vpoly per line or ring,
// each carrying the feature's identifier and name (copies; the strings stay
// the caller's). The readers that walk features part by part (shapefiles,
// MapInfo tables) hand each part's vertices over as x and y runs.
//
// The texts are made once per feature: the objects after the first hold
// the first one's identifier and name records (a builder serving several
// features, whose strings change between them, is told of each with
// next_feature). Records are never changed in place, so what each object
// reads is what a copy of its own would hold. Given a table of name
// records (kel_name_records), a feature whose name an earlier feature had
// takes that feature's record instead of a new one: a map whose names
// repeat makes no record it would let go at once.
//
// A call that fails (a vertex that is not a finite number, or memory
// running out) returns false; the objects appended before it stay in the
// list, and not_finite() says whether a coordinate was the cause. A run
// with a non-finite vertex appends nothing.
#pragma once

#include <cstddef>
#include <span>

class kel_name_records;
class kel_string;
class kel_vect_list;
class kel_vect_object;

class kel_feature_objects {
public:
    // The list, the strings and the table (when given) are borrowed for the
    // builder's life.
    kel_feature_objects(kel_vect_list* list, const kel_string* id, const kel_string* name,
                        kel_name_records* names = nullptr)
        : list_(list), id_(id), name_(name), names_(names) {}

    // One point per vertex.
    [[nodiscard]] bool points(std::span<const double> xs, std::span<const double> ys);
    // One polyline or polygon of all the vertices (closed when the last
    // repeats the first); nothing for an empty run.
    [[nodiscard]] bool line(std::span<const double> xs, std::span<const double> ys);
    bool not_finite() const { return not_finite_; }
    // The objects appended from now on belong to a new feature: they take
    // the strings' texts as they are then.
    void next_feature() { first_ = nullptr; }

private:
    [[nodiscard]] bool all_finite(std::span<const double> xs, std::span<const double> ys);
    [[nodiscard]] bool append(kel_vect_object* object);

    kel_vect_list* list_;
    const kel_string* id_;
    const kel_string* name_;
    kel_name_records* names_;
    const kel_vect_object* first_ = nullptr;  // the first object appended, whose texts the others share
    bool not_finite_ = false;
};
