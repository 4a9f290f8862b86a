// GTK's printer dialog and printer list, the page size, the print.
#include "mapfiles/pagesetup/printing.h"

#include <gtk/gtk.h>
#include <gtk/gtkunixprint.h>
#include <wx/dcprint.h>
#include <wx/gtk/print.h>
#include <wx/paper.h>
#include <wx/print.h>
#include <wx/window.h>

#include <cmath>
#include <memory>

namespace {

// Shows GTK's print dialog, lists printers and prints a wxPrintout. The GtkPrintSettings inside
// the wxPrintData carry the choices from step to step: a confirmed dialog writes them, and the
// output file functions and the print read them. kel_run_print looks the printer up by name, then
// sends a virtual one to print_to_file and a real one to wxPrinter. In print_to_file, GTK calls
// back into file_print to begin, draw each page and end. A replacement dialog or runner is held in
// a function's static for the life of the process; an empty one means the built-in way.
kel_printer_dialog& current_dialog() {
    static kel_printer_dialog dialog;
    return dialog;
}

kel_print_runner& current_runner() {
    static kel_print_runner runner;
    return runner;
}

// A point is 1/72 inch: 595 points at 600 dots per inch give 4958.33, rounded to 4958.
int pixels_of(double points, int resolution) { return static_cast<int>(std::lround(points * resolution / 72.0)); }

gboolean collect_printer(GtkPrinter* printer, gpointer data) {
    static_cast<std::vector<std::string>*>(data)->push_back(gtk_printer_get_name(printer));
    return FALSE;  // go on
}

GtkWindow* gtk_window_of(wxWindow* window) {
    if (!window) return nullptr;
    GtkWidget* widget = static_cast<GtkWidget*>(window->GetHandle());
    GtkWidget* top = widget ? gtk_widget_get_toplevel(widget) : nullptr;
    // GTK returns the widget itself when it sits in no window, so the type has to be checked. A
    // null result leaves the GTK dialog without a parent.
    return top && GTK_IS_WINDOW(top) ? GTK_WINDOW(top) : nullptr;
}

// Holds copies, so an entry can be used after GTK has let go of its printer object.
struct printer_entry {
    std::string name;
    bool is_virtual = false;
    bool is_default = false;
};

gboolean collect_entry(GtkPrinter* printer, gpointer data) {
    static_cast<std::vector<printer_entry>*>(data)->push_back({gtk_printer_get_name(printer),
                                                               gtk_printer_is_virtual(printer) != FALSE,
                                                               gtk_printer_is_default(printer) != FALSE});
    return FALSE;
}

std::vector<printer_entry> printer_entries() {
    std::vector<printer_entry> entries;
    // TRUE makes GTK wait until the printers have been reported. The callback writes into this
    // local vector, which must not be gone when it runs.
    gtk_enumerate_printers(collect_entry, &entries, nullptr, TRUE);
    return entries;
}

// A printout printed into a PDF file through GTK's own export: what its
// "Print to File" printer does, which GTK runs only from its dialog. As the
// toolkit's printer does, the printout draws on the toolkit's printer
// context over GTK's print context of the page.
struct file_print {
    wxPrintout& printout;
    wxPrintData& data;
    int min_page = 1, max_page = 1;
    // Made in begin and dropped in end. Null means begin could not set up the context, and draw
    // then does nothing.
    std::unique_ptr<wxPrinterDC> dc;
    // True once one page has reported that it was drawn; print_to_file needs it to call the print
    // a success.
    bool drew = false;

    static void begin(GtkPrintOperation* operation, GtkPrintContext* context, gpointer user) {
        auto* self = static_cast<file_print*>(user);
        auto* native = dynamic_cast<wxGtkPrintNativeData*>(self->data.GetNativeData());
        if (!native) return;
        // Must come before the wxPrinterDC is made, because that context draws on the print
        // context found in the native data.
        native->SetPrintContext(context);
        self->dc = std::make_unique<wxPrinterDC>(self->data);
        if (!self->dc->IsOk()) {
            self->dc.reset();
            return;
        }
        wxPrintout& p = self->printout;
        // The printout gets its context, resolutions and page sizes before OnPreparePrinting,
        // which may lay out pages from them. GetPageInfo follows, as the page count can depend on
        // that layout.
        p.SetPPIScreen(wxGetDisplayPPI());
        p.SetPPIPrinter(self->dc->GetResolution(), self->dc->GetResolution());
        p.SetDC(self->dc.get());
        int w = 0, h = 0;
        self->dc->GetSize(&w, &h);
        p.SetPageSizePixels(w, h);
        p.SetPaperRectPixels(wxRect(0, 0, w, h));
        int mw = 0, mh = 0;
        self->dc->GetSizeMM(&mw, &mh);
        p.SetPageSizeMM(mw, mh);
        p.OnPreparePrinting();
        int from = 0, to = 0;
        p.GetPageInfo(&self->min_page, &self->max_page, &from, &to);
        // A reversed range shrinks to one page: 3 to 2 becomes 3 to 3.
        if (self->max_page < self->min_page) self->max_page = self->min_page;
        p.OnBeginPrinting();
        // GTK counts pages from 0 and the printout from min_page. Pages 2 to 5 are announced as 4,
        // and draw turns GTK's page 3 back into 5.
        gtk_print_operation_set_n_pages(operation, self->max_page - self->min_page + 1);
    }
    static void draw(GtkPrintOperation*, GtkPrintContext*, gint page_nr, gpointer user) {
        auto* self = static_cast<file_print*>(user);
        if (!self->dc) return;
        wxPrintout& p = self->printout;
        const int page = self->min_page + page_nr;
        if (page == self->min_page && !p.OnBeginDocument(self->min_page, self->max_page)) return;
        if (p.HasPage(page)) {
            self->dc->StartPage();
            // OnPrintPage must stand first: with drew on the left, the || would skip the call for
            // the pages after the first one drawn.
            self->drew = p.OnPrintPage(page) || self->drew;
            self->dc->EndPage();
        }
        if (page == self->max_page) p.OnEndDocument();
    }
    static void end(GtkPrintOperation*, GtkPrintContext*, gpointer user) {
        auto* self = static_cast<file_print*>(user);
        self->printout.OnEndPrinting();
        // The printout holds a bare pointer to the context, so it is cleared before the context is
        // destroyed. The print context in the native data belongs to GTK's operation and is
        // cleared as well.
        self->printout.SetDC(nullptr);
        self->dc.reset();
        if (auto* native = dynamic_cast<wxGtkPrintNativeData*>(self->data.GetNativeData()))
            native->SetPrintContext(nullptr);
    }
};

kel_print_result print_to_file(wxWindow* parent, wxPrintout& printout, wxPrintData& data) {
    GtkPrintSettings* settings = nullptr;
    // Brings the GTK settings up to date with the toolkit's fields before they are read.
    data.ConvertToNative();
    if (auto* native = dynamic_cast<wxGtkPrintNativeData*>(data.GetNativeData())) settings = native->GetPrintConfig();
    // Without GTK settings the uri stays null, so the test below also guards the later uses of
    // settings.
    const char* uri = settings ? gtk_print_settings_get(settings, GTK_PRINT_SETTINGS_OUTPUT_URI) : nullptr;
    const char* format = settings ? gtk_print_settings_get(settings, GTK_PRINT_SETTINGS_OUTPUT_FILE_FORMAT) : nullptr;
    // GTK exports PDF only.
    if (!uri || (format && std::string(format) != "pdf")) return kel_print_result::failed;
    // The export wants a file name, not a URI. A URI that names no local file gives null and fails
    // the print.
    gchar* file = g_filename_from_uri(uri, nullptr, nullptr);
    if (!file) return kel_print_result::failed;

    GtkPrintOperation* operation = gtk_print_operation_new();
    gtk_print_operation_set_print_settings(operation, settings);
    GtkPageSetup* setup = gtk_page_setup_new();
    gtk_page_setup_set_orientation(setup, gtk_print_settings_get_orientation(settings));
    // The paper size is a copy to be freed here. When the settings hold none, the new page setup
    // keeps its default paper.
    if (GtkPaperSize* paper = gtk_print_settings_get_paper_size(settings)) {
        gtk_page_setup_set_paper_size_and_default_margins(setup, paper);
        gtk_paper_size_free(paper);
    }
    gtk_print_operation_set_default_page_setup(operation, setup);
    g_object_unref(setup);
    gtk_print_operation_set_export_filename(operation, file);
    g_free(file);

    // The callbacks use this object on the stack. That works because the run below is not allowed
    // to be asynchronous and returns after the end of the print.
    file_print job{printout, data, 1, 1, nullptr, false};
    g_signal_connect(operation, "begin-print", G_CALLBACK(file_print::begin), &job);
    g_signal_connect(operation, "draw-page", G_CALLBACK(file_print::draw), &job);
    g_signal_connect(operation, "end-print", G_CALLBACK(file_print::end), &job);
    GError* error = nullptr;
    const GtkPrintOperationResult result =
        gtk_print_operation_run(operation, GTK_PRINT_OPERATION_ACTION_EXPORT, gtk_window_of(parent), &error);
    // The error's text is not used; the result code already tells of the failure.
    if (error) g_error_free(error);
    g_object_unref(operation);
    if (result == GTK_PRINT_OPERATION_RESULT_CANCEL) return kel_print_result::cancelled;
    // GTK can report success for a file in which no page was drawn, so drew is asked too.
    return result == GTK_PRINT_OPERATION_RESULT_APPLY && job.drew ? kel_print_result::printed
                                                                  : kel_print_result::failed;
}

}  // namespace

kel_printer_dialog kel_set_printer_dialog(kel_printer_dialog dialog) {
    // The old function is moved out before the new one goes in, so a caller can hand the returned
    // value back later to restore it.
    kel_printer_dialog previous = std::move(current_dialog());
    current_dialog() = std::move(dialog);
    return previous;
}

kel_printer_answer kel_show_printer_dialog(wxWindow* parent, wxPrintDialogData& data) {
    if (current_dialog()) return current_dialog()(parent, data);
    return kel_show_gtk_printer_dialog(parent, data);
}

// The answer starts unconfirmed and is returned that way on a cancel or without GTK data; the
// dialog's choices are stored on OK alone.
kel_printer_answer kel_show_gtk_printer_dialog(wxWindow* parent, wxPrintDialogData& data) {
    kel_printer_answer answer;
    wxPrintData& print_data = data.GetPrintData();
    print_data.ConvertToNative();
    auto* native = dynamic_cast<wxGtkPrintNativeData*>(print_data.GetNativeData());
    if (!native) return answer;
    GtkPrintSettings* settings = native->GetPrintConfig();

    GtkWidget* dialog = gtk_print_unix_dialog_new(nullptr, gtk_window_of(parent));
    GtkPrintUnixDialog* print_dialog = GTK_PRINT_UNIX_DIALOG(dialog);
    if (settings) {
        gtk_print_unix_dialog_set_settings(print_dialog, settings);
        GtkPageSetup* setup = gtk_page_setup_new();
        gtk_page_setup_set_orientation(setup, gtk_print_settings_get_orientation(settings));
        if (GtkPaperSize* paper = gtk_print_settings_get_paper_size(settings)) {
            gtk_page_setup_set_paper_size_and_default_margins(setup, paper);
            gtk_paper_size_free(paper);
        }
        gtk_print_unix_dialog_set_page_setup(print_dialog, setup);
        g_object_unref(setup);
    }
    // Puts paper and orientation into the dialog itself; they come back through its page setup,
    // not its settings.
    gtk_print_unix_dialog_set_embed_page_setup(print_dialog, TRUE);
    gtk_print_unix_dialog_set_manual_capabilities(print_dialog, GTK_PRINT_CAPABILITY_GENERATE_PDF);

    if (gtk_dialog_run(GTK_DIALOG(dialog)) == GTK_RESPONSE_OK) {
        GtkPrintSettings* chosen = gtk_print_unix_dialog_get_settings(print_dialog);
        // The page setup still belongs to the dialog, so it is not released here and must be read
        // before the dialog is destroyed. The settings above are a new reference, released below.
        GtkPageSetup* page = gtk_print_unix_dialog_get_page_setup(print_dialog);
        // kel_run_print later finds the printer by this name.
        if (GtkPrinter* printer = gtk_print_unix_dialog_get_selected_printer(print_dialog))
            gtk_print_settings_set_printer(chosen, gtk_printer_get_name(printer));
        if (page) {
            gtk_print_settings_set_orientation(chosen, gtk_page_setup_get_orientation(page));
            gtk_print_settings_set_paper_size(chosen, gtk_page_setup_get_paper_size(page));
        }
        native->SetPrintConfig(chosen);
        g_object_unref(chosen);
        // Must precede GetQuality below, or the page would be measured at the resolution of the
        // earlier quality.
        print_data.ConvertFromNative();
        answer.confirmed = true;
        if (page) {
            const int resolution = kel_print_resolution(print_data.GetQuality());
            // GTK's paper width and height already follow the orientation, so nothing is swapped
            // here, unlike in kel_printer_page_pixels.
            answer.page_pixels = wxSize(pixels_of(gtk_page_setup_get_paper_width(page, GTK_UNIT_POINTS), resolution),
                                        pixels_of(gtk_page_setup_get_paper_height(page, GTK_UNIT_POINTS), resolution));
        }
    }
    gtk_widget_destroy(dialog);
    return answer;
}

std::vector<std::string> kel_installed_printers() {
    std::vector<std::string> names;
    gtk_enumerate_printers(collect_printer, &names, nullptr, TRUE);
    return names;
}

int kel_print_resolution(int quality) {
    if (quality > 0) return quality;
    // Lower values count as high quality. Without this, -5 would shift by -1, which C++ leaves
    // undefined; instead it becomes -1 and gives 8 * 150 = 1200.
    if (quality < -4) quality = -1;
    // high -1, medium -2, low -3, draft -4
    return (1 << (quality + 4)) * 150;
}

wxSize kel_printer_page_pixels(const wxPrintData& data) {
    wxSize tenths_of_mm;
    if (const wxPrintPaperType* paper = wxThePrintPaperDatabase->FindPaperType(data.GetPaperId()))
        tenths_of_mm = paper->GetSize();
    else
        tenths_of_mm = data.GetPaperSize() * 10;  // given in millimetres
    // One side of zero or less is enough to make the whole size unknown.
    if (tenths_of_mm.x <= 0 || tenths_of_mm.y <= 0) return wxSize();
    if (data.GetOrientation() == wxLANDSCAPE) tenths_of_mm = wxSize(tenths_of_mm.y, tenths_of_mm.x);
    const int resolution = kel_print_resolution(data.GetQuality());
    // An inch is 254 tenths of a millimetre. A4, 2100 x 2970 tenths, gives 4961 x 7016 pixels at
    // 600 dots per inch, and 7016 x 4961 in landscape.
    auto pixels = [resolution](int tenths) { return static_cast<int>(std::lround(tenths / 254.0 * resolution)); };
    return wxSize(pixels(tenths_of_mm.x), pixels(tenths_of_mm.y));
}

namespace {

// The pointer is borrowed from the print data and must not be released. A change made through it
// changes the data, which kel_set_print_output_file relies on.
GtkPrintSettings* settings_of(wxPrintData& data) {
    data.ConvertToNative();
    auto* native = dynamic_cast<wxGtkPrintNativeData*>(data.GetNativeData());
    return native ? native->GetPrintConfig() : nullptr;
}

}  // namespace

std::string kel_print_output_file(wxPrintData& data) {
    GtkPrintSettings* settings = settings_of(data);
    const char* uri = settings ? gtk_print_settings_get(settings, GTK_PRINT_SETTINGS_OUTPUT_URI) : nullptr;
    // Gives null for a URI that is not a local file, which ends as an empty name; g_free accepts
    // that null.
    gchar* file = uri ? g_filename_from_uri(uri, nullptr, nullptr) : nullptr;
    std::string out = file ? file : "";
    g_free(file);
    return out;
}

bool kel_set_print_output_file(wxPrintData& data, const std::string& native) {
    GtkPrintSettings* settings = settings_of(data);
    // GLib needs an absolute name here. A relative one gives null, so the result is false and the
    // earlier output file stays.
    gchar* uri = settings ? g_filename_to_uri(native.c_str(), nullptr, nullptr) : nullptr;
    if (!uri) return false;
    gtk_print_settings_set(settings, GTK_PRINT_SETTINGS_OUTPUT_URI, uri);
    g_free(uri);
    return true;
}

kel_print_runner kel_set_print_runner(kel_print_runner runner) {
    kel_print_runner previous = std::move(current_runner());
    current_runner() = std::move(runner);
    return previous;
}

kel_print_result kel_run_print(wxWindow* parent, wxPrintout& printout, wxPrintDialogData& data) {
    // A runner in place takes over before the printers are looked up, so it also works where none
    // is installed.
    if (current_runner()) return current_runner()(parent, printout, data);
    // GTK prints without its dialog only to a printer it finds among the
    // real ones (a file printer is passed over, and an unknown name waits
    // for ever): the file printer is run here, a printer GTK lacks fails.
    const std::string name = data.GetPrintData().GetPrinterName().utf8_string();
    const std::vector<printer_entry> printers = printer_entries();
    const printer_entry* chosen = nullptr;
    // An empty name stands for the default real printer; a given name must match exactly and may
    // be a virtual one. The search does not stop at a match, so the last one counts. chosen points
    // into printers, which must stay unchanged while it is used.
    for (const printer_entry& p : printers)
        if (name.empty() ? p.is_default && !p.is_virtual : p.name == name) chosen = &p;
    if (!chosen) return kel_print_result::failed;
    if (chosen->is_virtual) return print_to_file(parent, printout, data.GetPrintData());
    wxPrinter printer(&data);
    if (printer.Print(parent, &printout, false)) return kel_print_result::printed;
    // Print returns false for a cancel and for a failure alike. The last error is shared by all
    // wxPrinter objects, so it is read before another print can replace it.
    return wxPrinter::GetLastError() == wxPRINTER_CANCELLED ? kel_print_result::cancelled : kel_print_result::failed;
}
