// The error hook handed to libharu with every PDF document the export
// creates: each error libharu raises on the document marks the export's
// failure flag.
#pragma once

#include <hpdf_types.h>

// Stores 1 into the byte that `user_data` points to (the export's failure
// flag, 0 while no error was reported). The error and detail numbers are
// not read; nothing is written anywhere else and the hook cannot fail. A
// null `user_data` is ignored.
void HPDF_STDCALL kel_pdf_error_hook(HPDF_STATUS error_no, HPDF_STATUS detail_no, void* user_data);
