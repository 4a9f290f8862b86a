/*
 * Sets the caller's flag byte to 1 on a libharu error; later calls here do not clear it.
 */
#include "base/graphics/pdf_error.h"

#include <hpdf_types.h>

#include <type_traits>

static_assert(std::is_same_v<decltype(&kel_pdf_error_hook), HPDF_Error_Handler>,
              "the hook must have the type of libharu's error handler");

void kel_pdf_error_hook(HPDF_STATUS, HPDF_STATUS, void* user_data) {
    if (user_data) *static_cast<unsigned char*>(user_data) = 1;
}
