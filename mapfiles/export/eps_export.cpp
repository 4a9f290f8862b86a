// The EPS page export: document structuring comments and the prolog of
// short procedure names around the objects' PostScript drawing.
#include <cmath>
#include <string>

#include "base/io/ascii_rw.h"
#include "base/io/path.h"
#include "base/system/date.h"
#include "base/text/charset_tables.h"
#include "geometry/devices/device_kind.h"
#include "geometry/devices/ps_painter.h"
#include "geometry/viewmodel/view_model.h"
#include "mapfiles/export/export_support.h"
#include "mapfiles/export/page_export.h"

bool export_view_as_eps(kel_view_model& view, std::uint32_t width, std::uint32_t height, kel_path& path,
                        kel_eps_variant variant, const kel_list& layers) {
    kel_export_detail::view_borrow borrow(view);
    if (path.get_component_count() == 0 || !path.replace_extension_text(".eps", kel_charset_win)) return false;

    kel_date now;
    const char* date = now.format("(%d/%o/%y)\n", "fr");
    const std::string box = "0 0 " + std::to_string(width) + " " + std::to_string(height) + "\n";

    kel_ascii_rw writer;
    // Every line break is a line feed of the text itself, in both variants.
    writer.set_end_of_line_option(false);
    writer.set_charset(static_cast<std::int16_t>(variant));
    if (!writer.open_write(&path)) return false;

    std::string head = "%!PS-Adobe-3.0 EPSF-3.0\n%%Creator: (Ostrel)\n%%CreationDate: ";
    head += date ? date : "\n";
    head += "%%BoundingBox: " + box;
    head += "%%DocumentData: Clean7Bit\n%%EndComments\n%%BeginDefaults\n%%PageBoundingBox: " + box;
    head += "%%EndDefaults\n%%BeginProlog\n";
    head += kel_eps_prolog;
    head += "%%EndProlog\n%%Page: 1 1\nsave\n% -------- BEGIN OF DRAWING\n";
    writer.write_text(head.c_str());

    kel_bounds world;
    const bool drawn = kel_export_detail::draw_page(view, width, height, path, layers, kel_device_ref(&writer), world);
    writer.write_text("% -------- END OF DRAWING\nrestore\n%%EOF\n");
    if (!drawn) {
        // Nothing under the target name: an existing file stays as it was.
        writer.abandon();
        return false;
    }
    return writer.close() && path.is_file() &&
           kel_export_detail::write_world_beside(path, ".psw", world, false, width, height);
}
