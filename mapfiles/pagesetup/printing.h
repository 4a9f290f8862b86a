// Printing for the page setup under GTK: the printer dialog, the printers
// installed, the page size a printer gives, and the print itself.
//
// The printer dialog is GTK's own: the toolkit's print dialog cannot be
// confirmed on its own under GTK (it tries to print a document it does not
// have and reports a cancel) and hands back no usable device context. On
// confirmation the print data holds the printer, paper, orientation,
// copies, collation and colour chosen (the GTK settings ride along inside
// the toolkit's print data, an output file of "Print to File" included),
// and the answer carries the size in pixels of the page the toolkit's
// printer context will draw on: the paper in points times the resolution
// of the print quality over 72.
//
// Both the dialog and the print run through replaceable functions, so that
// tests answer them without the display's dialogs (as the file tool's
// chooser is replaced).
//
// GUI thread only.
#pragma once

#include <wx/cmndata.h>
#include <wx/gdicmn.h>

#include <functional>
#include <string>
#include <vector>

class wxPrintout;
class wxWindow;

struct kel_printer_answer {
    bool confirmed = false;
    wxSize page_pixels;  // 0 x 0 when not known
};

using kel_printer_dialog = std::function<kel_printer_answer(wxWindow* parent, wxPrintDialogData& data)>;

// Puts a dialog in the place of GTK's (an empty one puts GTK's back); the
// previous one, empty for GTK's.
kel_printer_dialog kel_set_printer_dialog(kel_printer_dialog dialog);
// Through the dialog in place.
kel_printer_answer kel_show_printer_dialog(wxWindow* parent, wxPrintDialogData& data);
// GTK's print dialog, modal.
kel_printer_answer kel_show_gtk_printer_dialog(wxWindow* parent, wxPrintDialogData& data);

// The names of the printers GTK knows, "Print to File" among them.
std::vector<std::string> kel_installed_printers();

// The dots per inch the toolkit's printer context uses for a print
// quality: the value itself when positive, else 1200, 600, 300 or 150 for
// high, medium, low and draft.
int kel_print_resolution(int quality);
// The page in pixels the printer context of the print data will have: the
// paper of its identifier (or its own paper size when it has none), turned
// for landscape, at kel_print_resolution; 0 x 0 without a paper size.
wxSize kel_printer_page_pixels(const wxPrintData& data);

// The native name of the file GTK's "Print to File" writes for the print
// data; empty when the data names no output file.
std::string kel_print_output_file(wxPrintData& data);
// Aims the print data's output file at the native name; false when the
// data carries no GTK settings.
bool kel_set_print_output_file(wxPrintData& data, const std::string& native);

enum class kel_print_result : std::uint8_t { printed, cancelled, failed };

using kel_print_runner =
    std::function<kel_print_result(wxWindow* parent, wxPrintout& printout, wxPrintDialogData& data)>;

// Puts a runner in the place of the toolkit's printer; the previous one.
kel_print_runner kel_set_print_runner(kel_print_runner runner);
// Prints without showing a dialog, through the runner in place (the
// toolkit's printer by default): printed, cancelled by the user, or failed.
kel_print_result kel_run_print(wxWindow* parent, wxPrintout& printout, wxPrintDialogData& data);
