// Display images and the toolkit's images: the same pixels and mask colour
// in either form, so that a picture handed over as a toolkit image (page
// printing's) becomes an image object's display image, and the screen
// device draws display images.
#pragma once

#include <memory>

#include "geometry/devices/screen_device.h"

class wxImage;

// The toolkit image's colours and mask colour; null for an image that is
// not valid.
std::shared_ptr<kel_display_image> kel_display_image_of(const wxImage& image);
// A toolkit image of the display image (not valid for an empty one).
wxImage kel_wx_image_of(const kel_display_image& image);
