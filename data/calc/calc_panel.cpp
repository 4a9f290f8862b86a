/*
 * Builds a panel for writing a calculator formula: a text field with a lamp beside it, above a
 * tabbed book of lists and a threshold grid. Picking a template replaces the formula, while
 * picking an operator, function, variable or threshold name appends to it. Each change of the text
 * raises a text event that leads to check_formula, which runs the formula in a throwaway
 * calculator and sets the lamp. The grid's variable column feeds that check, so it has to be up to
 * date before the text changes. The controls must be created before the fill methods run, and
 * those read the input list.
 */
#include "data/calc/calc_panel.h"

#include <wx/aui/auibook.h>
#include <wx/grid.h>
#include <wx/image.h>
#include <wx/listbox.h>
#include <wx/msgdlg.h>
#include <wx/sizer.h>
#include <wx/statbmp.h>
#include <wx/stattext.h>
#include <wx/textctrl.h>
#include <wx/weakref.h>

#include <array>
#include <cmath>
#include <memory>
#include <string>
#include <vector>

#include "base/containers/typed_array.h"
#include "base/text/string.h"
#include "data/calc/calc.h"
#include "geometry/screen/gtk_windows.h"
#include "geometry/screen/message_box.h"
#include "geometry/screen/window_fit.h"
#include "geometry/screen/wx_text.h"

// Run-time creation through wxWidgets uses the default constructor, which builds no controls;
// create has to follow before the panel is used.
wxIMPLEMENT_DYNAMIC_CLASS(kel_calc_panel, wxPanel);

namespace {

// A template: the key of its label, the key of its formula, and for the
// first/last templates the threshold number (first: the number itself;
// last: how many values from the top).
enum class kel_template_kind : std::uint8_t { plain, first, last };

// The label is both what the list shows and what a selection is matched against, so the catalogue
// texts of the labels within one table must differ: the first match wins. The number is ignored
// for plain templates.
struct calc_template {
    const char* label_key;
    const char* formula_key;
    kel_template_kind kind;
    std::uint32_t number;
};

// Table order is list order. The three last templates share one formula key because their number
// is worked out at selection and added to the end of the text; the first templates each have a
// complete formula of their own.
constexpr std::array<calc_template, 11> single_template_table = {{
    {"uid_calcpan_form_A>avg_lib", "uid_calcpan_form_A>avg", kel_template_kind::plain, 0},
    {"uid_calcpan_form_A<avg_lib", "uid_calcpan_form_A<avg", kel_template_kind::plain, 0},
    {"uid_calcpan_form_A<qinf_lib", "uid_calcpan_form_A<qinf", kel_template_kind::plain, 0},
    {"uid_calcpan_form_qinf<A<qsup_lib", "uid_calcpan_form_qinf<A<qsup", kel_template_kind::plain, 0},
    {"uid_calcpan_form_A>qsup_lib", "uid_calcpan_form_A>qsup", kel_template_kind::plain, 0},
    {"uid_calcpan_form_A_first10_lib", "uid_calcpan_form_A_first10", kel_template_kind::first, 11},
    {"uid_calcpan_form_A_first50_lib", "uid_calcpan_form_A_first50", kel_template_kind::first, 51},
    {"uid_calcpan_form_A_first100_lib", "uid_calcpan_form_A_first100", kel_template_kind::first, 101},
    {"uid_calcpan_form_A_last10_lib", "uid_calcpan_form_A_last", kel_template_kind::last, 10},
    {"uid_calcpan_form_A_last50_lib", "uid_calcpan_form_A_last", kel_template_kind::last, 50},
    {"uid_calcpan_form_A_last100_lib", "uid_calcpan_form_A_last", kel_template_kind::last, 100},
}};

// These formulas involve a second input, so the list is filled only from two inputs on. All are
// plain: the catalogue text goes into the field unchanged.
constexpr std::array<calc_template, 8> pair_template_table = {{
    {"uid_calcpan_form_A=B_lib", "uid_calcpan_form_A=B", kel_template_kind::plain, 0},
    {"uid_calcpan_form_A=B+/-10%_lib", "uid_calcpan_form_A=B+/-10%", kel_template_kind::plain, 0},
    {"uid_calcpan_form_A<>B_lib", "uid_calcpan_form_A<>B", kel_template_kind::plain, 0},
    {"uid_calcpan_form_A>B_lib", "uid_calcpan_form_A>B", kel_template_kind::plain, 0},
    {"uid_calcpan_form_A>=B_lib", "uid_calcpan_form_A>=B", kel_template_kind::plain, 0},
    {"uid_calcpan_form_A<B_lib", "uid_calcpan_form_A<B", kel_template_kind::plain, 0},
    {"uid_calcpan_form_A<=B_lib", "uid_calcpan_form_A<=B", kel_template_kind::plain, 0},
    {"uid_calcpan_form_A/B>80%_lib", "uid_calcpan_form_A/B>80%", kel_template_kind::plain, 0},
}};

// The catalogue text of an operator is both its row in the list and the text appended to the
// formula, unlike the two logical operators, which have separate label keys.
constexpr std::array<const char*, 13> operator_keys = {
    "uid_calcpan_oper_+",  "uid_calcpan_oper_-",  "uid_calcpan_oper_*", "uid_calcpan_oper_/", "uid_calcpan_oper_%",
    "uid_calcpan_oper_=",  "uid_calcpan_oper_<>", "uid_calcpan_oper_<", "uid_calcpan_oper_>", "uid_calcpan_oper_<=",
    "uid_calcpan_oper_>=", "uid_calcpan_oper_^",  "uid_calcpan_oper_!",
};

constexpr std::array<const char*, 22> panel_function_keys = {
    "uid_calcpan_funct_abs",   "uid_calcpan_funct_acos",  "uid_calcpan_funct_round", "uid_calcpan_funct_asin",
    "uid_calcpan_funct_atan",  "uid_calcpan_funct_atan2", "uid_calcpan_funct_cos",   "uid_calcpan_funct_cosh",
    "uid_calcpan_funct_equal", "uid_calcpan_funct_exp",   "uid_calcpan_funct_ln",    "uid_calcpan_funct_log10",
    "uid_calcpan_funct_ceil",  "uid_calcpan_funct_floor", "uid_calcpan_funct_max",   "uid_calcpan_funct_min",
    "uid_calcpan_funct_rand",  "uid_calcpan_funct_root",  "uid_calcpan_funct_sin",   "uid_calcpan_funct_sinh",
    "uid_calcpan_funct_tan",   "uid_calcpan_funct_tanh",
};

// The statistics variables an input holding values gets, after its letter.
constexpr std::array<const char*, 7> suffix_keys = {
    "calc_suffix_min", "calc_suffix_max",       "calc_suffix_avg",       "calc_suffix_med",
    "calc_suffix_sum", "calc_suffix_quart_inf", "calc_suffix_quart_sup",
};

// Headings in the order of threshold_column; a column moved in one must be moved in the other,
// since the cells are addressed by the enum and the headings by index.
constexpr std::array<const char*, 4> column_keys = {
    "uid_calcpan_thresh_data",
    "uid_calcpan_thresh_dataname",
    "uid_calcpan_thresh_number",
    "uid_calcpan_thresh_var",
};

enum threshold_column : int { column_letter = 0, column_name = 1, column_number = 2, column_variable = 3 };

// Input 0 gives "A", input 1 gives "B". The same letter starts the statistics and threshold names,
// so the lists, the grid and the check must all take it from here.
wxString letter_of(std::size_t input) { return wxString(wxUniChar(static_cast<unsigned>('A' + input))); }

// A threshold number: the whole text is an unsigned decimal number that
// fits 32 bits (no sign, blank, point or trailing letter).
bool parse_threshold_number(const wxString& text, std::uint32_t& number) {
    kel_string s;
    if (!s.set_utf8(text.utf8_str().data())) return false;
    // The digit test comes before the conversion so that a sign, a blank or a decimal point is
    // refused whatever the conversion would accept; empty text is refused by its length.
    if (s.length() == 0 || !s.is_all_digits()) return false;
    return s.parse_ulong(number);
}

// A 14 x 29 picture: a round lamp of the colour with a darker rim, on a
// transparent ground.
wxBitmap lamp_picture(unsigned char red, unsigned char green, unsigned char blue) {
    const int width = kel_calc_panel::light_width;
    const int height = kel_calc_panel::light_height;
    wxImage image(width, height);
    image.InitAlpha();
    // Pixel centres lie on whole coordinates, hence the minus one: 14 by 29 gives the centre (6.5,
    // 14) and the radius 6. The width sets the radius, so the lamp is a circle in the middle of a
    // taller picture.
    const double cx = (width - 1) / 2.0;
    const double cy = (height - 1) / 2.0;
    const double radius = width / 2.0 - 1.0;
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x) {
            // With radius 6, pixels further than 6 from the centre are transparent, those between
            // 4.5 and 6 form the rim at half the colour (230 becomes 115), and the rest take the
            // full colour.
            const double d = std::hypot(x - cx, y - cy);
            if (d > radius) {
                image.SetRGB(x, y, 0, 0, 0);
                image.SetAlpha(x, y, 0);
            } else if (d > radius - 1.5) {
                image.SetRGB(x, y, red / 2, green / 2, blue / 2);
                image.SetAlpha(x, y, 255);
            } else {
                image.SetRGB(x, y, red, green, blue);
                image.SetAlpha(x, y, 255);
            }
        }
    return wxBitmap(image);
}

// Empty when there is no list or no selection; append ignores an empty text, so handlers can pass
// the result on without a test.
wxString selected_text(const wxListBox* list) {
    const int n = list ? list->GetSelection() : wxNOT_FOUND;
    return n == wxNOT_FOUND ? wxString() : list->GetString(static_cast<unsigned>(n));
}

// Used on the neighbouring list so that only the list picked last shows a selection. Setting a
// selection from code raises no list event, so this does not run the other list's handler.
void clear_selection(wxListBox* list) {
    if (list && list->GetSelection() != wxNOT_FOUND) list->SetSelection(wxNOT_FOUND);
}

}  // namespace

kel_calc_panel::kel_calc_panel() = default;

// The result of create is dropped here. A caller that must know whether the window was made uses
// the default constructor and calls create itself.
kel_calc_panel::kel_calc_panel(wxWindow* parent, wxWindowID id, const wxPoint& position, const wxSize& size,
                               long style) {
    (void)create(parent, id, position, size, style);
}

kel_calc_panel::~kel_calc_panel() = default;

bool kel_calc_panel::create(wxWindow* parent, wxWindowID id, const wxPoint& position, const wxSize& size, long style) {
    if (!wxPanel::Create(parent, id, position, size, style, "panel")) return false;
    // The pictures are drawn before the controls because the lamp control is constructed with one
    // of them.
    light_pictures_[static_cast<int>(kel_calc_light::neutral)] = lamp_picture(192, 192, 192);
    light_pictures_[static_cast<int>(kel_calc_light::green)] = lamp_picture(0, 200, 0);
    light_pictures_[static_cast<int>(kel_calc_light::red)] = lamp_picture(230, 0, 0);
    create_controls();
    return true;
}

void kel_calc_panel::create_controls() {
    auto* main = new wxBoxSizer(wxVERTICAL);
    SetSizer(main);

    auto* row = new wxBoxSizer(wxHORIZONTAL);
    main->Add(row, 0, wxEXPAND, 0);
    row->Add(new wxStaticText(this, id_formula_label, "uid_calcpan_formula_lab"), 0, wxALIGN_CENTER_VERTICAL | wxALL,
             2);
    formula_text_ = new wxTextCtrl(this, id_formula, wxEmptyString, wxDefaultPosition, wxDefaultSize, 0);
    row->Add(formula_text_, 1, wxALIGN_CENTER_VERTICAL | wxALL, 2);
    validity_light_ =
        new wxStaticBitmap(this, id_light, light_pictures_[0], wxDefaultPosition, wxSize(light_width, light_height), 0);
    row->Add(validity_light_, 0, wxALIGN_CENTER_VERTICAL, 0);

    composer_book_ = new wxAuiNotebook(this, id_book, wxDefaultPosition, wxDefaultSize,
                                       wxAUI_NB_TOP | wxAUI_NB_TAB_MOVE | wxAUI_NB_SCROLL_BUTTONS);
    main->Add(composer_book_, 1, wxEXPAND | wxALL, 2);

    // A page holding list boxes one below the other.
    auto page = [this](wxWindowID id, const char* caption) {
        auto* panel = new wxPanel(composer_book_, id, wxDefaultPosition, wxDefaultSize, wxTAB_TRAVERSAL);
        panel->SetSizer(new wxBoxSizer(wxVERTICAL));
        composer_book_->AddPage(panel, caption, false);
        return panel;
    };
    // Each list as tall as its rows (up to ten), at least `height`.
    auto list = [](wxPanel* page_panel, wxWindowID id, int height) {
        auto* box = new wxListBox(page_panel, id, wxDefaultPosition, wxSize(-1, height), 0, nullptr, wxLB_SINGLE);
        // Drops the minimum size taken from the constructor's size, so that the sizer goes by the
        // list's best size, which follows its contents.
        box->SetMinSize(wxDefaultSize);
        page_panel->GetSizer()->Add(box, 1, wxEXPAND | wxRIGHT | wxTOP | wxBOTTOM, 2);
        return box;
    };
    wxPanel* templates = page(id_templates_page, "uid_calcpan_linkform");
    single_templates_ = list(templates, id_single_templates, 100);
    pair_templates_ = list(templates, id_pair_templates, 100);
    wxPanel* operators = page(id_operators_page, "uid_calcpan_linkoper");
    operator_list_ = list(operators, id_operators, 100);
    logic_list_ = list(operators, id_logic, 100);
    function_list_ = list(page(id_functions_page, "uid_calcpan_linkfunct"), id_functions, 200);
    variable_list_ = list(page(id_variables_page, "uid_calcpan_linkvar"), id_variables, 200);

    wxPanel* thresholds = page(id_thresholds_page, "uid_calcpan_linkthresh");
    auto* across = new wxBoxSizer(wxHORIZONTAL);
    thresholds->GetSizer()->Add(across, 1, wxEXPAND, 0);
    thresholds_grid_ = new wxGrid(thresholds, id_thresholds, wxDefaultPosition, wxDefaultSize, wxHSCROLL | wxVSCROLL);
    // The single row is only a start: fill_threshold_grid deletes the rows present and adds one
    // per input.
    thresholds_grid_->CreateGrid(1, 4, wxGrid::wxGridSelectCells);
    thresholds_grid_->SetDefaultColSize(50);
    thresholds_grid_->SetDefaultRowSize(25);
    thresholds_grid_->SetColLabelSize(25);
    thresholds_grid_->SetRowLabelSize(0);
    across->Add(thresholds_grid_, 1, wxEXPAND | wxALL, 2);

    // Command events travel up from the child controls, so the panel can bind them all on itself
    // and tell the lists apart by id. The grid events are bound without an id, and their handlers
    // check the source instead.
    Bind(wxEVT_TEXT, &kel_calc_panel::on_formula_changed, this, id_formula);
    Bind(wxEVT_LISTBOX, &kel_calc_panel::on_template_selected, this, id_single_templates);
    Bind(wxEVT_LISTBOX, &kel_calc_panel::on_pair_template_selected, this, id_pair_templates);
    Bind(wxEVT_LISTBOX, &kel_calc_panel::on_operator_selected, this, id_operators);
    Bind(wxEVT_LISTBOX, &kel_calc_panel::on_logic_selected, this, id_logic);
    Bind(wxEVT_LISTBOX, &kel_calc_panel::on_function_selected, this, id_functions);
    Bind(wxEVT_LISTBOX, &kel_calc_panel::on_variable_selected, this, id_variables);
    Bind(wxEVT_GRID_CELL_CHANGING, &kel_calc_panel::on_threshold_changing, this);
    Bind(wxEVT_GRID_CELL_CHANGED, &kel_calc_panel::on_threshold_changed, this);
    Bind(wxEVT_GRID_SELECT_CELL, &kel_calc_panel::on_threshold_cell_selected, this);

    fill_lists();
    // Measured again once the window is on the screen, in the theme's
    // style (a list measured before is shorter than it shows).
    composer_book_->Bind(wxEVT_PAINT, [this](wxPaintEvent& event) {
        event.Skip();
        // The flag is set before the measuring starts, so later paints, including those the
        // resizing causes, do not start it again.
        if (book_measured_shown_) return;
        book_measured_shown_ = true;
        // The pages not shown are styled out of sight first: GTK measures
        // only what it shows.
        const wxWeakRef<kel_calc_panel> self(this);
        // One count per page plus one for this handler: five pages start at 6. The extra one keeps
        // the count above zero until the loop has ended, even if a page reports back at once.
        const auto pending = std::make_shared<std::size_t>(composer_book_->GetPageCount() + 1);
        // Runs once per page and once at the end; only the call that brings the count to zero
        // resizes. The weak reference covers a panel destroyed before the last page reports, and
        // the shared count outlives this handler.
        const auto one_done = [self, pending] {
            if (--*pending > 0 || !self) return;
            self->hold_book_size();
            kel_wxwin_fit_to_content(self.get());
        };
        for (std::size_t i = 0; i < composer_book_->GetPageCount(); ++i)
            kel_gtk_show_out_of_sight(composer_book_->GetPage(i), 1, nullptr, one_done);
        // Gives back the handler's own count; without it the total would stay at 1 and the book
        // would never be resized.
        one_done();
    });
    // No inputs yet: input_count answers 0 and the fill methods add no input rows until the panel
    // is given its inputs.
    inputs_ = nullptr;
    threshold_entries_ = nullptr;
    main->Fit(this);
    main->SetSizeHints(this);
}

// ---- lists

void kel_calc_panel::hold_book_size() {
    // The book as large as its largest page below its tabs: the toolkit's
    // book counts neither, and cut the lists of its pages.
    wxSize largest(0, 0);
    for (std::size_t i = 0; i < composer_book_->GetPageCount(); ++i) {
        wxWindow* page = composer_book_->GetPage(i);
        // The best size is cached, so it is dropped first; otherwise rows added since the last
        // measure would not count.
        page->InvalidateBestSize();
        largest.IncTo(page->GetBestSize());
    }
    // Width and height are taken separately: pages of 200 by 300 and 250 by 180 under tabs 30 high
    // give 250 by 330.
    composer_book_->SetMinSize(wxSize(largest.x, largest.y + composer_book_->GetTabCtrlHeight()));
}

void kel_calc_panel::fill_lists() {
    operator_list_->Clear();
    for (const char* key : operator_keys) operator_list_->Append(kel_wx_catalogue_text(key));
    logic_list_->Clear();
    logic_list_->Append(kel_wx_catalogue_text("uid_calcpan_oper_and_lib"));
    logic_list_->Append(kel_wx_catalogue_text("uid_calcpan_oper_or_lib"));
    function_list_->Clear();
    for (const char* key : panel_function_keys) function_list_->Append(kel_wx_catalogue_text(key));
    for (int c = 0; c < static_cast<int>(column_keys.size()); ++c)
        thresholds_grid_->SetColLabelValue(c, kel_wx_catalogue_text(column_keys[c]));
    thresholds_grid_->AutoSizeColumns(true);
    hold_book_size();
}

// A null input list counts as empty, so a loop bounded by this count may dereference inputs_
// inside its body.
std::size_t kel_calc_panel::input_count() const { return inputs_ ? inputs_->size() : 0; }

void kel_calc_panel::fill_formula_templates() {
    const std::size_t inputs = input_count();
    if (inputs == 0) return;
    single_templates_->Clear();
    for (const calc_template& t : single_template_table) single_templates_->Append(kel_wx_catalogue_text(t.label_key));
    if (inputs < 2) return;
    pair_templates_->Clear();
    for (const calc_template& t : pair_template_table) pair_templates_->Append(kel_wx_catalogue_text(t.label_key));
    hold_book_size();
}

void kel_calc_panel::fill_variable_names() {
    variable_list_->Clear();
    for (std::size_t i = 0; i < input_count(); ++i) {
        const wxString letter = letter_of(i);
        variable_list_->Append(letter);
        for (const char* key : suffix_keys) variable_list_->Append(letter + kel_wx_catalogue_text(key));
    }
    hold_book_size();
}

void kel_calc_panel::fill_threshold_grid() {
    wxGrid* grid = thresholds_grid_;
    if (grid->GetNumberRows() > 0) grid->DeleteRows(0, grid->GetNumberRows());
    const std::size_t inputs = input_count();
    if (inputs > 0) grid->AppendRows(static_cast<int>(inputs));
    for (std::size_t i = 0; i < inputs; ++i) {
        const int r = static_cast<int>(i);
        grid->SetCellValue(r, column_letter, letter_of(i));
        grid->SetCellValue(r, column_name, wxString::FromUTF8((*inputs_)[i].name));
        wxString number;
        // The entries are numbered from 1, the inputs from 0. A missing entry leaves the number
        // blank, and the variable then reads "A_".
        const kel_string* entry =
            threshold_entries_ ? threshold_entries_->get_string(static_cast<std::uint32_t>(i + 1)) : nullptr;
        if (entry) {
            const wxString text = kel_wx_text(entry);
            // Only what follows the first underscore is kept: "A_25" gives 25, and a text without
            // an underscore is taken whole. The letter comes from the row, not from the entry.
            const int underscore = text.Find('_');
            number = underscore == wxNOT_FOUND ? text : text.Mid(static_cast<size_t>(underscore) + 1);
        }
        grid->SetCellValue(r, column_number, number);
        grid->SetCellValue(r, column_variable, grid->GetCellValue(r, column_letter) + "_" + number);
        // Only the number stays editable. Read-only stops the user's typing, not SetCellValue, so
        // the variable name can still be rebuilt from code.
        grid->SetReadOnly(r, column_letter);
        grid->SetReadOnly(r, column_name);
        grid->SetReadOnly(r, column_variable);
    }
    grid->AutoSizeColumns(true);
}

// Rebuilds every name from its letter and number, as in A and 11 giving "A_11". It is needed after
// a number is written from code, because SetCellValue raises no cell-changed event.
void kel_calc_panel::update_threshold_variables() {
    wxGrid* grid = thresholds_grid_;
    for (int r = 0; r < grid->GetNumberRows(); ++r)
        grid->SetCellValue(r, column_variable,
                           grid->GetCellValue(r, column_letter) + "_" + grid->GetCellValue(r, column_number));
}

// ---- the check

void kel_calc_panel::show_light(kel_calc_light light) {
    light_ = light;
    // The enum value is the index into the pictures, so create must have drawn them before a lamp
    // is shown.
    validity_light_->SetBitmap(light_pictures_[static_cast<int>(light)]);
    if (light == kel_calc_light::green)
        validity_light_->SetToolTip(kel_wx_catalogue_text("uid_calcpan_formula_greenlight"));
    else if (light == kel_calc_light::red)
        validity_light_->SetToolTip(kel_wx_catalogue_text("uid_calcpan_formula_redlight"));
}

// An empty field is neutral, not wrong. Otherwise the lamp is green when the formula computes with
// at least one of two trial values, and red when it does not or when memory runs out.
void kel_calc_panel::check_formula() {
    if (!formula_text_) return;
    const wxString typed = formula_text_->GetValue();
    if (typed.empty()) {
        show_light(kel_calc_light::neutral);
        return;
    }
    // A new calculator for each check, because variables are never removed from one: after a
    // threshold goes from 25 to 30, a formula still naming A_25 has to fail as an unknown name.
    kel_owned<kel_calc> calc = kel_make<kel_calc>();
    kel_string formula;
    if (!calc || !formula.set_utf8(typed.utf8_str().data())) {
        show_light(kel_calc_light::red);
        return;
    }
    // Every variable the inputs give.
    std::vector<std::string> names;
    for (std::size_t i = 0; i < input_count(); ++i) {
        const wxString letter = letter_of(i);
        names.emplace_back(letter.utf8_str().data());
        for (int r = 0; r < thresholds_grid_->GetNumberRows(); ++r)
            names.emplace_back(thresholds_grid_->GetCellValue(r, column_variable).utf8_str().data());
        // Statistics names are defined only for an input holding values. For another input they
        // stay unknown to the calculator, so a formula using them turns the lamp red.
        if ((*inputs_)[i].holds_values)
            for (const char* key : suffix_keys)
                names.emplace_back((letter + kel_wx_catalogue_text(key)).utf8_str().data());
    }
    kel_calc_light light = kel_calc_light::red;
    // Every variable gets the same trial value, first 1, then 2. The second try saves formulas
    // that fail at one value only: 1/(A-1) divides by zero at 1 but gives 1 at 2, so the lamp is
    // green.
    for (const double v : {1.0, 2.0}) {
        bool stored = true;
        for (const std::string& name : names) {
            const kel_string text(name.c_str());
            // The call stands before the "and" so that it runs for each name even after an earlier
            // failure. Names met twice are simply overwritten.
            stored = calc->set_variable(&text, v) && stored;
        }
        calc->evaluate(&formula);
        // Both flags are needed: a formula of blanks sets formula_error but leaves has_error
        // clear, while a division by zero is reported through has_error.
        if (stored && !calc->formula_error && !calc->has_error) {
            light = kel_calc_light::green;
            break;
        }
    }
    show_light(light);
}

// ---- picking

void kel_calc_panel::append(const wxString& text) {
    // Appending raises the text event, so each pick is followed by a check without calling it
    // here.
    if (!text.empty()) formula_text_->AppendText(text);
}

std::uint32_t kel_calc_panel::first_available_count() const {
    return input_count() > 0 ? (*inputs_)[0].available_count : 0;
}

void kel_calc_panel::set_first_threshold(std::uint32_t number) {
    if (thresholds_grid_->GetNumberRows() < 1) return;
    // Writing the cell from code skips both the number check and the changed handler, so the names
    // are rebuilt by hand on the next line. The formula is not checked here; the caller sets the
    // text afterwards.
    thresholds_grid_->SetCellValue(0, column_number, wxString::Format("%u", number));
    update_threshold_variables();
}

void kel_calc_panel::on_formula_changed(wxCommandEvent&) { check_formula(); }

void kel_calc_panel::on_template_selected(wxCommandEvent&) {
    const wxString label = selected_text(single_templates_);
    for (const calc_template& t : single_template_table) {
        if (label != kel_wx_catalogue_text(t.label_key)) continue;
        wxString formula = kel_wx_catalogue_text(t.formula_key);
        if (t.kind == kel_template_kind::first) {
            set_first_threshold(t.number);
        } else if (t.kind == kel_template_kind::last) {
            const std::uint32_t available = first_available_count();
            // The comparison keeps the unsigned subtraction from wrapping. With 250 available
            // values and the last 10 wanted, n is 240; with only 6 available, or no input at all,
            // n is 1.
            const std::uint32_t n = available < t.number ? 1 : available - t.number;
            // The number ends the formula and also becomes the first row's threshold, so 240 gives
            // a formula ending in 240 and the variable A_240.
            formula << n;
            set_first_threshold(n);
        }
        // Replaces whatever was typed. It comes after the threshold is set because the text event
        // runs the check at once, and the check reads the variable names from the grid.
        formula_text_->SetValue(formula);
        break;
    }
    clear_selection(pair_templates_);
}

void kel_calc_panel::on_pair_template_selected(wxCommandEvent&) {
    const wxString label = selected_text(pair_templates_);
    for (const calc_template& t : pair_template_table)
        if (label == kel_wx_catalogue_text(t.label_key)) {
            formula_text_->SetValue(kel_wx_catalogue_text(t.formula_key));
            break;
        }
    clear_selection(single_templates_);
}

void kel_calc_panel::on_operator_selected(wxCommandEvent&) {
    append(selected_text(operator_list_));
    clear_selection(logic_list_);
}

void kel_calc_panel::on_logic_selected(wxCommandEvent&) {
    const wxString label = selected_text(logic_list_);
    // The list shows the label texts, while the formula gets the operator's own text from another
    // key, so the row cannot be appended as it stands.
    if (label == kel_wx_catalogue_text("uid_calcpan_oper_and_lib"))
        append(kel_wx_catalogue_text("uid_calcpan_oper_and"));
    else if (label == kel_wx_catalogue_text("uid_calcpan_oper_or_lib"))
        append(kel_wx_catalogue_text("uid_calcpan_oper_or"));
    clear_selection(operator_list_);
}

void kel_calc_panel::on_function_selected(wxCommandEvent&) {
    const wxString label = selected_text(function_list_);
    // This label goes in whole; the general rule below would cut it after an opening parenthesis.
    if (label == kel_wx_catalogue_text("uid_calcpan_funct_rand")) {
        append(label);
        return;
    }
    // Keeps the text up to and including the first parenthesis, leaving the arguments to be typed:
    // a label "F(x, y)" appends "F(". A label without one is appended whole.
    const int open = label.Find('(');
    append(open == wxNOT_FOUND ? label : label.Left(static_cast<size_t>(open) + 1));
}

void kel_calc_panel::on_variable_selected(wxCommandEvent&) { append(selected_text(variable_list_)); }

// ---- thresholds

void kel_calc_panel::on_threshold_changing(wxGridEvent& event) {
    event.Skip();
    // Grid events are bound for the whole panel, so those from another grid or another column pass
    // through untouched.
    if (event.GetEventObject() != thresholds_grid_ || event.GetCol() != column_number) return;
    std::uint32_t number = 0;
    if (parse_threshold_number(event.GetString(), number)) return;
    // The veto keeps the cell's old text, so the changed handler does not run and the variable
    // name stays in step with the number.
    event.Veto();
    kel_wxwin_message_box(kel_wx_catalogue_text("err_threshold_number_not_integer"), "Message", wxOK, this);
}

void kel_calc_panel::on_threshold_changed(wxGridEvent& event) {
    event.Skip();
    if (event.GetEventObject() != thresholds_grid_ || event.GetCol() != column_number) return;
    const int r = event.GetRow();
    // Only the edited row needs a new name. The check follows explicitly because the formula's
    // text has not changed, yet a name it uses may have appeared or gone: 25 edited to 30 replaces
    // A_25 with A_30.
    thresholds_grid_->SetCellValue(
        r, column_variable,
        thresholds_grid_->GetCellValue(r, column_letter) + "_" + thresholds_grid_->GetCellValue(r, column_number));
    check_formula();
}

// Moving to a cell of the variable column, by mouse or by keyboard, appends its name to the
// formula; the other columns only take the selection.
void kel_calc_panel::on_threshold_cell_selected(wxGridEvent& event) {
    event.Skip();
    if (event.GetEventObject() != thresholds_grid_ || event.GetCol() != column_variable) return;
    append(thresholds_grid_->GetCellValue(event.GetRow(), column_variable));
}
