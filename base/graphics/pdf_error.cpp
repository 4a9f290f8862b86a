#include "base/graphics/pdf_error.h"

void HPDF_STDCALL kel_pdf_error_hook(HPDF_STATUS, HPDF_STATUS, void* user_data) {
    if (user_data) *static_cast<unsigned char*>(user_data) = 1;
}
