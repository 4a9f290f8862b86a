// Devices that write every call they receive as one line of text, for
// fast headless tests of drawing rules: a screen device and a painter.
#pragma once

#include <sstream>
#include <string>
#include <vector>

#include "base/graphics/color.h"
#include "base/graphics/graphic_attributes.h"
#include "geometry/devices/painter.h"
#include "geometry/devices/screen_device.h"

namespace recording {

// Turns device and painter calls into lines of text, which a test then compares with the lines it
// expects. Both recorders append to their own public vector of calls in the order received, so the
// order of pens, clips and shapes can be checked as well as their values. Nothing is drawn. The
// little state kept beside the lines is what callers read back or are answered: the logical
// function, the images and the answer to a clip.
inline std::string color_text(const kel_screen_color& c) {
    return std::to_string(c.red) + "," + std::to_string(c.green) + "," + std::to_string(c.blue);
}

// Each point brings its own leading space, so callers append the result straight to a word:
// "polygon" with (0,0) and (10,0) gives "polygon 0,0 10,0". An empty span leaves the bare word.
inline std::string points_text(std::span<const kel_screen_point> points) {
    std::string s;
    for (const kel_screen_point& p : points) s += " " + std::to_string(p.x) + "," + std::to_string(p.y);
    return s;
}

}  // namespace recording

// Lines such as "pen solid 2 255,0,0 round" (" butt" for butt ends), "brush none",
// "polygon 0,0 10,0 10,10", "rings | 0,0 ... | 2,2 ...", "clip 0,0 ...",
// "clip rings | ...", "unclip", "font Face 12 bold",
// "text colour 0,0,0", "text 10,20 Paris", "turned text 10,20 30 Paris".
class recording_screen : public kel_screen_device {
public:
    void set_pen(const kel_screen_pen& pen) override {
        // A transparent pen draws nothing, so its width, colour and join are left out and all such
        // pens give the same line.
        if (pen.style == kel_pen_style::transparent) {
            calls.push_back("pen none");
            return;
        }
        std::string s = "pen " + style_name(pen.style) + " " + std::to_string(pen.width) + " " +
                        recording::color_text(pen.color) + " " + join_name(pen.join);
        // Only butt ends are marked; a line without the word means some other cap.
        if (pen.cap == kel_pen_cap::butt) s += " butt";
        if (pen.style == kel_pen_style::user_dash) {
            s += " dashes";
            for (std::int8_t d : pen.dashes) s += " " + std::to_string(int(d));
        }
        calls.push_back(s);
    }
    void set_brush(const kel_screen_brush& brush) override {
        // The colour is written for a solid brush alone, so brushes that are not solid compare
        // equal whatever colour they hold.
        calls.push_back(brush.solid ? "brush " + recording::color_text(brush.color) : "brush none");
    }
    kel_logical_function get_logical_function() const override { return function; }
    void set_logical_function(kel_logical_function f) override {
        // Kept as well as recorded, so that a caller that saves the function, changes it and puts
        // it back reads the value set last. Any function other than invert is written as copy.
        function = f;
        calls.push_back(f == kel_logical_function::invert ? "function invert" : "function copy");
    }
    void set_clipping_polygon(std::span<const kel_screen_point> points) override {
        calls.push_back("clip" + recording::points_text(points));
    }
    void set_clipping_rings(std::span<const std::span<const kel_screen_point>> rings) override {
        std::string s = "clip rings";
        // The bar opens each ring, so ring borders stay visible: two rings of one point give "clip
        // rings | 0,0 | 2,2", and an empty ring leaves a bar with no points.
        for (std::span<const kel_screen_point> ring : rings) s += " |" + recording::points_text(ring);
        calls.push_back(s);
    }
    void destroy_clipping_region() override { calls.push_back("unclip"); }
    void draw_polygon(std::span<const kel_screen_point> points) override {
        calls.push_back("polygon" + recording::points_text(points));
    }
    void draw_rings(std::span<const std::span<const kel_screen_point>> rings) override {
        std::string s = "rings";
        for (std::span<const kel_screen_point> ring : rings) s += " |" + recording::points_text(ring);
        calls.push_back(s);
    }
    void draw_lines(std::span<const kel_screen_point> points) override {
        calls.push_back("lines" + recording::points_text(points));
    }
    void draw_line(std::int32_t x1, std::int32_t y1, std::int32_t x2, std::int32_t y2) override {
        calls.push_back("line " + std::to_string(x1) + "," + std::to_string(y1) + " " + std::to_string(x2) + "," +
                        std::to_string(y2));
    }
    void draw_ellipse(std::int32_t x, std::int32_t y, std::int32_t w, std::int32_t h) override {
        calls.push_back("ellipse " + std::to_string(x) + "," + std::to_string(y) + " " + std::to_string(w) + "x" +
                        std::to_string(h));
    }
    void draw_rectangle(std::int32_t x, std::int32_t y, std::int32_t w, std::int32_t h) override {
        calls.push_back("rectangle " + std::to_string(x) + "," + std::to_string(y) + " " + std::to_string(w) + "x" +
                        std::to_string(h));
    }
    // "image x,y WxH"; the image drawn is kept in images.
    void draw_image(const kel_display_image& image, std::int32_t x, std::int32_t y, std::int32_t w,
                    std::int32_t h) override {
        calls.push_back("image " + std::to_string(x) + "," + std::to_string(y) + " " + std::to_string(w) + "x" +
                        std::to_string(h));
        // The address is stored, not a copy, so the image must still be alive when a test looks
        // into it.
        images.push_back(&image);
    }

    // Borrowed pointers in the order of the "image" lines. A test that clears the calls between
    // steps must clear these too if it matches them by position.
    std::vector<const kel_display_image*> images;

    // Bold comes before italic when both are set, as in "font Face 12 bold italic".
    void set_font(const kel_screen_font& font) override {
        calls.push_back("font " + font.face_name + " " + std::to_string(font.point_size) + (font.bold ? " bold" : "") +
                        (font.italic ? " italic" : ""));
    }
    void set_text_foreground(const kel_screen_color& color) override {
        calls.push_back("text colour " + recording::color_text(color));
    }
    void draw_text(std::string_view text, std::int32_t x, std::int32_t y) override {
        calls.push_back("text " + std::to_string(x) + "," + std::to_string(y) + " " + std::string(text));
    }
    void draw_rotated_text(std::string_view text, std::int32_t x, std::int32_t y, double angle) override {
        std::ostringstream s;
        // The stream writes a whole angle as "30", where std::to_string would give "30.000000".
        s << "turned text " << x << "," << y << " " << angle << " " << text;
        calls.push_back(s.str());
    }

    // The calls that start with the word.
    std::vector<std::string> starting(const std::string& word) const {
        std::vector<std::string> out;
        for (const std::string& c : calls)
            if (c.compare(0, word.size(), word) == 0) out.push_back(c);
        return out;
    }

    std::vector<std::string> calls;
    // Starts as copy without a line in the calls; assigning it directly leaves no line either.
    kel_logical_function function = kel_logical_function::copy;

private:
    static std::string style_name(kel_pen_style s) {
        // There is no default label, so a compiler that checks switches over enums can point out a
        // new style. The "?" below is reached by a value outside the listed ones.
        switch (s) {
            case kel_pen_style::solid:
                return "solid";
            case kel_pen_style::dot:
                return "dot";
            case kel_pen_style::long_dash:
                return "long_dash";
            case kel_pen_style::short_dash:
                return "short_dash";
            case kel_pen_style::dot_dash:
                return "dot_dash";
            case kel_pen_style::user_dash:
                return "user_dash";
            case kel_pen_style::transparent:
                // Not reached from set_pen, which returns early for this style.
                return "none";
        }
        return "?";
    }
    static std::string join_name(kel_pen_join j) {
        switch (j) {
            case kel_pen_join::bevel:
                return "bevel";
            case kel_pen_join::miter:
                return "miter";
            case kel_pen_join::round:
                return "round";
        }
        return "?";
    }
};

// A painter that records the primitives a shape's drawing asks for:
// "object", "clip n", "gradient", "hatch r,g,b", "unclip",
// "shape closed|open n fill r,g,b|none stroke w r,g,b dash|none",
// "end x,y id name".
class recording_painter : public kel_painter {
public:
    using kel_painter::kel_painter;

    void begin_object(const kel_bounds& box) override {
        // The base's own begin still runs, before the line is recorded. The end below does not
        // call the base.
        kel_painter::begin_object(box);
        calls.push_back("object");
    }
    void end_object(const kel_vector& anchor, const kel_string* id, const kel_string* name) override {
        std::ostringstream s;
        // Only the presence of id and name is written, not their text.
        s << "end " << anchor.x << "," << anchor.y << (id ? " id" : "") << (name ? " name" : "");
        calls.push_back(s.str());
    }
    bool keeps_anchor() const override { return true; }
    bool begin_clip(std::span<const kel_vector> points) override {
        // Recorded whatever the answer, so a refused clip shows in the calls too.
        calls.push_back("clip " + std::to_string(points.size()));
        return clip_answer;
    }
    void end_clip() override { calls.push_back("unclip"); }
    void fill_gradient(const kel_ggrad&) override { calls.push_back("gradient"); }
    void fill_hatch(const kel_ghatch&, const kel_color& c) override {
        calls.push_back("hatch " + std::to_string(c.red) + "," + std::to_string(c.green) + "," +
                        std::to_string(c.blue));
    }
    // A null fill or stroke is written as "none". A closed square in red with a black dashed
    // outline of width 2 reads "shape closed 4 fill 255,0,0 stroke 2 0,0,0 dash". A stroke that is
    // given must carry a colour, since its pointer is followed unchecked.
    void draw_shape(std::span<const kel_vector> points, bool closed, const kel_color* fill,
                    const kel_stroke_style* stroke) override {
        std::ostringstream s;
        s << "shape " << (closed ? "closed " : "open ") << points.size() << " fill ";
        if (fill)
            s << int(fill->red) << "," << int(fill->green) << "," << int(fill->blue);
        else
            s << "none";
        s << " stroke ";
        if (stroke)
            s << stroke->width << " " << int(stroke->color->red) << "," << int(stroke->color->green) << ","
              << int(stroke->color->blue) << (stroke->dash ? " dash" : "");
        else
            s << "none";
        calls.push_back(s.str());
    }

    // What begin_clip returns. A test sets it to false to follow the drawing of a shape whose clip
    // is refused.
    bool clip_answer = true;
    std::vector<std::string> calls;
};
