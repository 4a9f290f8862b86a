// The error hook handed to libharu with every PDF document the export
// creates: each error libharu raises on the document marks the export's
// failure flag.
//
// The hook has the shape of libharu's error handler (two status numbers,
// which libharu types as unsigned long, and the user data), so this header
// needs none of libharu's; the source checks that the two agree.
#pragma once

// Stores 1 into the byte that `user_data` points to (the export's failure
// flag, 0 while no error was reported). The error and detail numbers are
// not read; nothing is written anywhere else and the hook cannot fail. A
// null `user_data` is ignored.
void kel_pdf_error_hook(unsigned long error_no, unsigned long detail_no, void* user_data);
