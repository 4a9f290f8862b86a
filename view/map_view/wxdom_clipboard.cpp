// The picture copy of map objects: the metafile and the PNG, built without
// the display (view/map_view/object_picture.h), offered together as one
// clipboard entry under their MIME types "image/x-emf" and "image/png", so
// that each program that pastes takes the form it reads. The entry is
// handed to the clipboard manager (Flush) so that it outlives the program
// where the desktop runs one. The objects themselves are copied for this
// program's own paste by the view's internal copy buffer, not through the
// system clipboard.
#include <wx/clipbrd.h>
#include <wx/dataobj.h>

#include <memory>

#include "view/map_view/object_picture.h"
#include "view/map_view/wxdom.h"

namespace {

constexpr const char* metafile_type = "image/x-emf";
constexpr const char* png_type = "image/png";

wxCustomDataObject* bytes_object(const char* type, const std::vector<std::uint8_t>& bytes) {
    auto* object = new wxCustomDataObject(wxDataFormat(type));
    object->SetData(bytes.size(), bytes.data());
    return object;
}

}  // namespace

void kel_wxdom::copy_objects_as_metafile(const kel_vect_list& objects) {
    kel_object_picture picture;
    if (!kel_make_object_picture(objects, picture)) return;
    auto entry = std::make_unique<wxDataObjectComposite>();
    entry->Add(bytes_object(metafile_type, picture.metafile), true);
    if (!picture.png.empty()) entry->Add(bytes_object(png_type, picture.png));
    wxClipboardLocker clipboard;
    if (!clipboard) return;
    // The clipboard owns the entry from here on, whatever the result.
    if (wxTheClipboard->SetData(entry.release())) (void)wxTheClipboard->Flush();
}
