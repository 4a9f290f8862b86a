// Turns a drawing movie into an SVG picture, so that an SVG renderer
// (rsvg-convert) can draw what the SWF device wrote and the pixels can be
// compared with the other devices. Built on the tests' own SWF reader
// (tests/base/graphics/swf_reader.h); it shares nothing with the writer.
//
// What it understands is what a drawing movie holds: DefineShape3 shapes
// with solid fills and line styles, sprites, PlaceObject2 with depths,
// matrices and clip depths (a mask clips the depths above it up to its clip
// depth). Every frame's placements are shown at once. A fill is drawn from
// the edges that carry it on either side, as closed loops with the even-odd
// rule (the devices' shapes never overlap themselves with one fill); a line
// of width 0 is a hairline of one pixel, as players draw it.
#pragma once

#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "tests/base/graphics/swf_reader.h"

namespace swf_svg {

class converter {
public:
    explicit converter(const swf_read::movie& m) : movie_(m) {
        for (const swf_read::tag& t : m.tags) {
            if (t.code == 32) {
                const swf_read::shape s = swf_read::read_shape3(t);
                shapes_[s.id] = s;
            } else if (t.code == 39) {
                const swf_read::sprite s = swf_read::read_sprite(t);
                sprites_[s.id] = s;
            }
        }
    }

    std::string svg() {
        const double w = movie_.frame.xmax / 20.0, h = movie_.frame.ymax / 20.0;
        std::ostringstream body;
        timeline(movie_.tags, body, 0);
        std::ostringstream out;
        out << "<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"" << w << "\" height=\"" << h << "\" viewBox=\"0 0 "
            << movie_.frame.xmax << " " << movie_.frame.ymax << "\">\n"
            << "<defs>" << defs_.str() << "</defs>\n"
            << body.str() << "</svg>\n";
        return out.str();
    }

private:
    struct item {
        std::uint16_t character = 0, clip_depth = 0;
        swf_read::matrix m;
        bool has_matrix = false;
    };

    static std::string transform(const item& it) {
        if (!it.has_matrix) return "";
        std::ostringstream s;
        s << " transform=\"matrix(" << it.m.sx << " " << it.m.r0 << " " << it.m.r1 << " " << it.m.sy << " " << it.m.tx
          << " " << it.m.ty << ")\"";
        return s.str();
    }

    // The placements of a timeline by depth, drawn in depth order with the
    // masks applied.
    void timeline(const std::vector<swf_read::tag>& tags, std::ostringstream& out, int level) {
        std::map<std::uint16_t, item> list;
        for (const swf_read::tag& t : tags) {
            if (t.code != 26) continue;
            const swf_read::place p = swf_read::read_place2(t);
            item& it = list[p.depth];
            if (p.has_character) it.character = p.character;
            if (p.has_matrix) {
                it.m = p.m;
                it.has_matrix = true;
            }
            if (p.has_clip) it.clip_depth = p.clip_depth;
        }
        std::uint16_t clip_until = 0;
        bool clipping = false;
        for (const auto& [depth, it] : list) {
            if (clipping && depth > clip_until) {
                out << "</g>\n";
                clipping = false;
            }
            if (it.clip_depth) {
                if (clipping) out << "</g>\n";
                const std::string id = "m" + std::to_string(next_id_++);
                defs_ << "<clipPath id=\"" << id << "\" clip-rule=\"evenodd\">";
                // A clip path holds shapes alone: the mask's shapes, each
                // with the mask's own placement (the sprites inside a mask
                // are placed as they are).
                mask_transform_ = transform(it);
                character(it.character, defs_, level + 1, true);
                defs_ << "</clipPath>\n";
                out << "<g clip-path=\"url(#" << id << ")\">\n";
                clipping = true;
                clip_until = it.clip_depth;
                continue;
            }
            out << "<g" << transform(it) << ">\n";
            character(it.character, out, level + 1, false);
            out << "</g>\n";
        }
        if (clipping) out << "</g>\n";
    }

    void character(std::uint16_t id, std::ostringstream& out, int level, bool as_mask) {
        if (level > 16) return;
        if (auto s = shapes_.find(id); s != shapes_.end()) {
            shape(s->second, out, as_mask);
        } else if (auto sp = sprites_.find(id); sp != sprites_.end()) {
            if (as_mask) {
                for (const swf_read::tag& t : sp->second.tags)
                    if (t.code == 26) {
                        const swf_read::place p = swf_read::read_place2(t);
                        if (p.has_character) character(p.character, out, level + 1, true);
                    }
            } else {
                timeline(sp->second.tags, out, level);
            }
        }
    }

    static std::string color(const swf_read::rgba& c) {
        std::ostringstream s;
        s << "rgb(" << int(c.r) << "," << int(c.g) << "," << int(c.b) << ")";
        return s.str();
    }

    // The path data of the edges of one style: a move starts a subpath
    // where the pen is.
    void shape(const swf_read::shape& s, std::ostringstream& out, bool as_mask) {
        std::map<std::uint32_t, std::string> fills, lines;
        std::map<std::uint32_t, std::pair<std::int32_t, std::int32_t>> fill_at, line_at;
        std::uint32_t f0 = 0, f1 = 0, ls = 0;
        std::int32_t x = 0, y = 0;
        auto edge = [&](std::map<std::uint32_t, std::string>& paths,
                        std::map<std::uint32_t, std::pair<std::int32_t, std::int32_t>>& at, std::uint32_t style,
                        const swf_read::shape_record& r) {
            if (!style) return;
            std::string& d = paths[style];
            auto pos = at.find(style);
            if (pos == at.end() || pos->second != std::make_pair(x, y))
                d += "M" + std::to_string(x) + " " + std::to_string(y) + " ";
            if (r.kind == swf_read::shape_record::line)
                d += "L" + std::to_string(r.x) + " " + std::to_string(r.y) + " ";
            else
                d += "Q" + std::to_string(r.cx) + " " + std::to_string(r.cy) + " " + std::to_string(r.x) + " " +
                     std::to_string(r.y) + " ";
            at[style] = {r.x, r.y};
        };
        for (const swf_read::shape_record& r : s.records) {
            if (r.kind == swf_read::shape_record::style) {
                if (r.set_fill0) f0 = r.fill0;
                if (r.set_fill1) f1 = r.fill1;
                if (r.set_line) ls = r.line_style;
                if (r.move) {
                    x = r.x;
                    y = r.y;
                }
                continue;
            }
            edge(fills, fill_at, f0 ? f0 : f1, r);
            if (f0 && f1 && f0 != f1) edge(fills, fill_at, f1, r);
            if (!as_mask) edge(lines, line_at, ls, r);
            x = r.x;
            y = r.y;
        }
        for (const auto& [style, d] : fills) {
            if (style > s.fills.size()) continue;
            if (as_mask) {
                out << "<path" << mask_transform_ << " d=\"" << d << "\"/>";
                continue;
            }
            out << "<path fill-rule=\"evenodd\" fill=\"" << color(s.fills[style - 1].color) << "\" d=\"" << d
                << "\"/>\n";
        }
        for (const auto& [style, d] : lines) {
            if (style > s.lines.size()) continue;
            const swf_read::line_style& l = s.lines[style - 1];
            // Twips: 20 to the pixel; 0 is a hairline.
            const int width = l.width == 0 ? 20 : l.width;
            out << "<path fill=\"none\" stroke=\"" << color(l.color) << "\" stroke-width=\"" << width
                << "\" stroke-linecap=\"round\" stroke-linejoin=\"round\" d=\"" << d << "\"/>\n";
        }
    }

    const swf_read::movie& movie_;
    std::map<std::uint16_t, swf_read::shape> shapes_;
    std::map<std::uint16_t, swf_read::sprite> sprites_;
    std::ostringstream defs_;
    std::string mask_transform_;
    int next_id_ = 0;
};

inline std::string to_svg(const swf_read::movie& m) { return converter(m).svg(); }

}  // namespace swf_svg
