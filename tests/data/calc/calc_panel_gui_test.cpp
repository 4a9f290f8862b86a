// The formula composer on the virtual display, driven as a user drives it:
// formulas typed into the field, entries picked in the lists, threshold
// numbers typed into the grid. The inputs are described by hand here (the
// engine fills them from a module's parents: see the input family's
// composer test). Each light is checked by its picture and its tooltip.
#include <wx/aui/auibook.h>
#include <wx/grid.h>
#include <wx/listbox.h>
#include <wx/statbmp.h>
#include <wx/textctrl.h>
#include <wx/tooltip.h>

#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "base/containers/typed_array.h"
#include "data/calc/calc_panel.h"
#include "geometry/screen/wxwin.h"
#include "tests/data/sheet/sheet_gui_support.h"
#include "tests/view/view_test_support.h"

namespace calc_panel_gui_test {

namespace {

using sheet_test::click_at;
using sheet_test::dialog_answerer;
using sheet_test::press;
using sheet_test::settle;
using sheet_test::type_text;
using sheet_test::utf8;

// The last two fields steer what the tests expect: values decides whether statistics such as A_avg
// can be used in a formula, and available is the count from which the "Last n values" templates
// work out their threshold.
kel_calc_input input(const char* name, bool values, std::uint32_t available) { return {name, values, available}; }

// Fixture of the composer tests. A test calls open, often several times, and then acts through the
// helpers, which send real keys and clicks or a handmade list event and let the window settle
// before anything is checked. The fixture owns the inputs and thresholds the panel points to, so
// they must outlive the panel.
struct composer : ::testing::Test {
    wxFrame* frame = nullptr;
    kel_calc_panel* panel = nullptr;
    // The panel is given the address of this vector, so a test can change it in place and call a
    // fill method again without another set_inputs.
    kel_calc_inputs inputs;
    // One text per input, counted from 1: "A_11" as entry 1 gives the first grid row the number 11
    // and the variable A_11.
    kel_owned<kel_array> thresholds = kel_make<kel_array>();

    void TearDown() override { close(); }

    // A shown frame holding a panel over the inputs, filled as an owner
    // fills it.
    void open(kel_calc_inputs given, const std::vector<const char*>& entries = {}) {
        // The old window has to go before the inputs and thresholds its panel points to are
        // replaced below.
        close();
        inputs = std::move(given);
        thresholds = kel_make<kel_array>();
        std::uint32_t n = 0;
        for (const char* e : entries) ASSERT_TRUE(thresholds->set_text(++n, e, 3));
        frame = new wxFrame(nullptr, wxID_ANY, "composer", wxPoint(0, 0), wxSize(420, 380));
        panel = new kel_calc_panel(frame, wxID_ANY);
        auto* sizer = new wxBoxSizer(wxVERTICAL);
        sizer->Add(panel, 1, wxEXPAND);
        frame->SetSizer(sizer);
        // Both setters come before the fills, which build the lists and the grid from the inputs
        // and thresholds handed over here.
        panel->set_inputs(&inputs);
        panel->set_thresholds(thresholds.get());
        panel->fill_formula_templates();
        panel->fill_variable_names();
        panel->fill_threshold_grid();
        (void)kel_wxwin_translate_labels(frame);
        frame->Show();
        frame->Raise();
        settle(100);
    }
    void close() {
        // Destroy on a top-level window only queues it for deletion, hence the settle at the end.
        // With the pointers cleared, a second close does nothing to a window, which TearDown
        // relies on after a test that has closed its own.
        if (frame) frame->Destroy();
        frame = nullptr;
        panel = nullptr;
        settle(20);
    }

    wxTextCtrl* field() const { return panel->formula_field(); }
    std::string formula() const { return utf8(field()->GetValue()); }

    // Replaces the formula by typing it; an empty text only clears it.
    void type_formula(const std::string& text) {
        // Keys go to the window that has the focus, so the field takes it first. Selecting
        // everything and pressing Delete then makes the typed text replace the old formula instead
        // of extending it.
        field()->SetFocus();
        settle(20);
        field()->SelectAll();
        press(WXK_DELETE);
        if (!text.empty()) type_text(text.c_str());
        settle(30);
    }

    // Picks the entry as a click does: selected, then the selection event.
    void pick(wxListBox* list, const std::string& entry) {
        // The comparison minds case, and a label that is not in the list ends the pick here,
        // before an index of -1 could be used.
        const int n = list->FindString(wxString::FromUTF8(entry), true);
        ASSERT_NE(n, wxNOT_FOUND) << entry;
        list->SetSelection(n);
        // SetSelection sends no event of its own in wxWidgets, so the panel would not notice the
        // pick. The event carries the list's id, index and text as a real one does, and
        // ProcessEvent runs the handlers before it returns.
        wxCommandEvent event(wxEVT_LISTBOX, list->GetId());
        event.SetEventObject(list);
        event.SetInt(n);
        event.SetString(list->GetString(static_cast<unsigned>(n)));
        list->GetEventHandler()->ProcessEvent(event);
        settle(20);
    }

    std::vector<std::string> entries(const wxListBox* list) const {
        std::vector<std::string> out;
        for (unsigned i = 0; i < list->GetCount(); ++i) out.push_back(utf8(list->GetString(i)));
        return out;
    }

    std::string cell(int row, int col) const { return utf8(panel->thresholds_grid()->GetCellValue(row, col)); }

    // Types into a cell of the thresholds grid and presses Enter.
    void type_in_cell(int row, int col, const char* text) {
        // Pages count from 0, and 4 is Thresholds, the last of the five. The grid must be on the
        // visible page for a mouse click to reach it.
        panel->book()->SetSelection(4);
        settle(60);
        wxGrid* grid = panel->thresholds_grid();
        const wxRect r = grid->CellToRect(row, col);
        int x = 0, y = 0;
        // CellToRect answers in the grid's unscrolled coordinates. They are shifted by the scroll
        // position and then turned into screen coordinates through the inner grid window, which
        // leaves out the row and column labels.
        grid->CalcScrolledPosition(r.x + r.width / 2, r.y + r.height / 2, &x, &y);
        click_at(grid->GetGridWindow()->ClientToScreen(wxPoint(x, y)));
        // Typing on the clicked cell opens its editor, and Enter ends the edit, which is when the
        // panel accepts or refuses the number.
        type_text(text);
        press(WXK_RETURN);
        settle(60);
    }

    // The light: what the panel says, its picture's centre and its tooltip.
    void expect_light(kel_calc_light light, const std::string& tooltip, const std::string& what) {
        EXPECT_EQ(panel->light(), light) << what;
        const wxImage picture = panel->validity_light()->GetBitmap().ConvertToImage();
        // The size is asserted first, so the centre pixel read below lies inside the picture.
        ASSERT_EQ(picture.GetWidth(), kel_calc_panel::light_width) << what;
        ASSERT_EQ(picture.GetHeight(), kel_calc_panel::light_height) << what;
        const int x = picture.GetWidth() / 2, y = picture.GetHeight() / 2;
        const int red = picture.GetRed(x, y), green = picture.GetGreen(x, y), blue = picture.GetBlue(x, y);
        // The limits leave room for shading: grey needs three equal channels above 100, which
        // rules out black, while a coloured light needs one channel above 150 and the other two
        // below 60.
        switch (light) {
            case kel_calc_light::neutral:
                EXPECT_TRUE(red == green && green == blue && red > 100) << what;
                break;
            case kel_calc_light::green:
                EXPECT_TRUE(green > 150 && red < 60 && blue < 60) << what;
                break;
            case kel_calc_light::red:
                EXPECT_TRUE(red > 150 && green < 60 && blue < 60) << what;
                break;
        }
        // A light without a tooltip counts as an empty text, which is what a newly opened panel is
        // expected to have.
        const wxToolTip* tip = panel->validity_light()->GetToolTip();
        EXPECT_EQ(tip ? utf8(tip->GetTip()) : std::string(), tooltip) << what;
    }
};

// These are the English texts of the tooltip, so a test that calls expect_light with them has to
// run with the English catalogue.
constexpr const char* correct = "Correct formula";
constexpr const char* not_correct = "Incorrect formula";

TEST_F(composer, typed_formulas_light_the_lamp_by_two_test_passes) {
    struct light_case {
        int inputs;  // 0, 1 or 2
        bool values;
        const char* formula;
        kel_calc_light light;
    };
    // A formula of blanks is red, not neutral. A/(A-1) stays green although one value makes it
    // fail, while 1/(A-A) fails for every value and is red. Names depend on the panel: C is
    // unknown with two inputs, and A_12 is unknown because row 1 holds A_11.
    const light_case cases[] = {
        {1, true, "   ", kel_calc_light::red},
        {1, true, "A+", kel_calc_light::red},
        {1, true, "A+1", kel_calc_light::green},
        {0, false, "NB_PI*2", kel_calc_light::green},
        {0, false, "A", kel_calc_light::red},
        {1, true, "A/(A-1)", kel_calc_light::green},  // fails for 1 only
        {1, true, "1/(A-A)", kel_calc_light::red},
        {1, true, "A_avg>1", kel_calc_light::green},
        {1, false, "A_avg>1", kel_calc_light::red},
        {2, true, "A_quart_sup<B_sum", kel_calc_light::green},
        {2, true, "A<C", kel_calc_light::red},
        {1, true, "A>A_11", kel_calc_light::green},  // the threshold variable of row 1
        {1, true, "A>A_12", kel_calc_light::red},
    };
    // Each case opens a new panel, since a used one keeps the tooltip of its last formula and
    // could not pass the first check.
    for (const light_case& c : cases) {
        kel_calc_inputs given;
        for (int i = 0; i < c.inputs; ++i) given.push_back(input(i ? "second" : "first", c.values, 10));
        open(std::move(given), {"A_11", "B_3"});
        const std::string what = std::string("\"") + c.formula + "\" over " + std::to_string(c.inputs) + " inputs" +
                                 (c.values ? "" : " without values");
        // Nothing typed yet: neutral, without tooltip.
        expect_light(kel_calc_light::neutral, "", what);
        type_formula(c.formula);
        // This shows that the keys arrived as typed, so a wrong light below is not due to a lost
        // key.
        EXPECT_EQ(formula(), c.formula) << what;
        expect_light(c.light, c.light == kel_calc_light::green ? correct : not_correct, what);
        // Emptied again: neutral, the tooltip as it was.
        type_formula("");
        expect_light(kel_calc_light::neutral, c.light == kel_calc_light::green ? correct : not_correct, what);
    }
}

TEST_F(composer, lists_and_grid_follow_the_inputs) {
    open({input("births", true, 100), input("deaths", true, 100)}, {"A_11", "B_5"});
    EXPECT_EQ(entries(panel->operator_list()),
              (std::vector<std::string>{"+", "-", "*", "/", "%", "=", "<>", "<", ">", "<=", ">=", "^", "!"}));
    EXPECT_EQ(entries(panel->logic_list()), (std::vector<std::string>{" and ", " or "}));
    const std::vector<std::string> functions = entries(panel->function_list());
    // The list shows functions with their argument names; picking one appends a shorter text, as
    // the pick list test shows.
    ASSERT_EQ(functions.size(), 22u);
    EXPECT_EQ(functions.front(), "abs(x)");
    EXPECT_EQ(functions[5], "arctan2(x1,x2)");
    EXPECT_EQ(functions.back(), "tanhyp(x)");
    EXPECT_EQ(panel->single_templates()->GetCount(), 11u);
    EXPECT_EQ(panel->pair_templates()->GetCount(), 8u);
    const std::vector<std::string> variables = entries(panel->variable_list());
    // Two inputs with eight names each: the letter itself and seven statistics. The threshold
    // variables A_11 and B_5 are not among them; they are picked from the grid.
    ASSERT_EQ(variables.size(), 16u);
    EXPECT_EQ(
        std::vector<std::string>(variables.begin(), variables.begin() + 8),
        (std::vector<std::string>{"A", "A_min", "A_max", "A_avg", "A_med", "A_sum", "A_quart_inf", "A_quart_sup"}));
    EXPECT_EQ(variables[8], "B");
    wxGrid* grid = panel->thresholds_grid();
    ASSERT_EQ(grid->GetNumberRows(), 2);
    EXPECT_EQ(utf8(grid->GetColLabelValue(2)), "Threshold Nb");
    // A row holds the input's letter, its name, the threshold number and the variable made from
    // letter and number, here "A_" and "11".
    EXPECT_EQ((std::vector<std::string>{cell(0, 0), cell(0, 1), cell(0, 2), cell(0, 3)}),
              (std::vector<std::string>{"A", "births", "11", "A_11"}));
    EXPECT_EQ((std::vector<std::string>{cell(1, 0), cell(1, 1), cell(1, 2), cell(1, 3)}),
              (std::vector<std::string>{"B", "deaths", "5", "B_5"}));
    // Only the number can be edited; letter, name and variable follow from the input and the
    // number.
    EXPECT_TRUE(grid->IsReadOnly(0, 0) && grid->IsReadOnly(0, 1) && grid->IsReadOnly(0, 3));
    EXPECT_FALSE(grid->IsReadOnly(0, 2));

    // Fewer inputs: the pair templates stay as they were; none at all: so
    // do the single ones.
    inputs = {input("births", true, 100)};
    panel->fill_formula_templates();
    EXPECT_EQ(panel->pair_templates()->GetCount(), 8u);
    inputs.clear();
    panel->fill_formula_templates();
    EXPECT_EQ(panel->single_templates()->GetCount(), 11u);
    // A panel over one input never had pair templates.
    open({input("births", true, 100)});
    // The panel is new, so this 0 also shows that the 8 seen above were left over from the earlier
    // fill and not made for a single input.
    EXPECT_EQ(panel->pair_templates()->GetCount(), 0u);
    EXPECT_EQ(cell(0, 2), "") << "no threshold entry";
    // Without a number the variable is just its prefix.
    EXPECT_EQ(cell(0, 3), "A_");
}

TEST_F(composer, templates_write_the_formula_and_row_one_threshold) {
    struct template_case {
        std::uint32_t available;
        const char* label;
        const char* formula;
        const char* number;  // row 1's threshold number afterwards
    };
    // "Last n" takes n from the available count: 25 - 10 = 15, so A>A_15 lets the whole numbers 16
    // to 25 through, ten of them. With 7 available, fewer than the 10 asked for, the number is 1,
    // and 100 - 100 gives 0. "First n" uses n + 1 with "<", so 10 gives 11. Templates on the
    // average or quartiles leave the 4 in place.
    const template_case cases[] = {
        {25, "Last 10 values of A", "A>A_15", "15"},
        {7, "Last 10 values of A", "A>A_1", "1"},
        {100, "Last 10 values of A", "A>A_90", "90"},
        {100, "Last 50 values of A", "A>A_50", "50"},
        {100, "Last 100 values of A", "A>A_0", "0"},
        {100, "First 10 values of A", "A<A_11", "11"},
        {100, "First 100 values of A", "A<A_101", "101"},
        {100, "A>average of A", "A>A_avg", "4"},
        {100, "lower quartile<A<upper quartile", "(A>A_quart_inf) & (A<A_quart_sup)", "4"},
    };
    for (const template_case& c : cases) {
        // The second input has another count, 3, and its own threshold, so a template that used
        // the wrong input or wrote to the wrong row would show.
        open({input("births", true, c.available), input("deaths", true, 3)}, {"A_4", "B_2"});
        const std::string what = std::string(c.label) + " over " + std::to_string(c.available);
        pick(panel->single_templates(), c.label);
        EXPECT_EQ(formula(), c.formula) << what;
        EXPECT_EQ(cell(0, 2), c.number) << what;
        EXPECT_EQ(cell(0, 3), std::string("A_") + c.number) << what;
        EXPECT_EQ(cell(1, 3), "B_2") << what;
        // Green also shows that the new threshold variable is known to the check: a formula naming
        // A_15 while the row still held A_4 would be red.
        expect_light(kel_calc_light::green, correct, what);
    }

    // A typed threshold number gives way to the first template's.
    open({input("births", true, 100), input("deaths", true, 100)}, {"A_4", "B_2"});
    type_in_cell(0, 2, "5");
    // Asserted so that the 11 below is known to replace a typed number and not the one the panel
    // was opened with.
    ASSERT_EQ(cell(0, 2), "5");
    pick(panel->single_templates(), "First 10 values of A");
    EXPECT_EQ(formula(), "A<A_11");
    EXPECT_EQ(cell(0, 2), "11");
    EXPECT_EQ(cell(0, 3), "A_11");

    // Pair templates name A and B whatever the inputs are called; a
    // template clears the other list's selection.
    pick(panel->pair_templates(), "A equal to B +/-10%");
    // The 10% margin becomes two factors: for B = 100, A has to lie between 90 and 110, both ends
    // excluded.
    EXPECT_EQ(formula(), "(A>B*0.9) & (A<B*1.1)");
    EXPECT_EQ(panel->single_templates()->GetSelection(), wxNOT_FOUND);
    expect_light(kel_calc_light::green, correct, "pair");
    pick(panel->pair_templates(), "ratio A/B>80%");
    EXPECT_EQ(formula(), "A/B>0.8");
    pick(panel->single_templates(), "A>upper quartile");
    EXPECT_EQ(formula(), "A>A_quart_sup");
    EXPECT_EQ(panel->pair_templates()->GetSelection(), wxNOT_FOUND);
}

TEST_F(composer, pick_lists_append_and_clear_each_other) {
    open({input("births", true, 100)}, {"A_11"});
    // The lists append to what the field holds, so each pick below builds on this A.
    type_formula("A");
    expect_light(kel_calc_light::green, correct, "A");
    pick(panel->operator_list(), "%");
    EXPECT_EQ(formula(), "A%");
    expect_light(kel_calc_light::red, not_correct, "the calculator has no %");
    type_formula("A");
    pick(panel->operator_list(), "+");
    pick(panel->function_list(), "random()");
    // random() takes no arguments and is appended whole. arctan2(x1,x2) is cut after its opening
    // bracket, so that the arguments can be picked next, and the light stays red while the call is
    // open.
    EXPECT_EQ(formula(), "A+random()");
    expect_light(kel_calc_light::green, correct, "A+random()");
    pick(panel->operator_list(), "*");
    pick(panel->function_list(), "arctan2(x1,x2)");
    EXPECT_EQ(formula(), "A+random()*arctan2(");
    expect_light(kel_calc_light::red, not_correct, "open call");
    pick(panel->variable_list(), "A_quart_sup");
    EXPECT_EQ(formula(), "A+random()*arctan2(A_quart_sup");
    pick(panel->logic_list(), " and ");
    EXPECT_EQ(panel->operator_list()->GetSelection(), wxNOT_FOUND);
    // The logic list shows words but appends the calculator's signs: " and " becomes " & " and "
    // or " becomes " | ".
    EXPECT_EQ(formula(), "A+random()*arctan2(A_quart_sup & ");
    pick(panel->operator_list(), "<");
    EXPECT_EQ(panel->logic_list()->GetSelection(), wxNOT_FOUND);
    pick(panel->logic_list(), " or ");
    EXPECT_EQ(formula(), "A+random()*arctan2(A_quart_sup & < | ");

    // A click on a cell of the variable column appends it; other columns
    // append nothing.
    type_formula("A>");
    panel->book()->SetSelection(4);
    settle(60);
    wxGrid* grid = panel->thresholds_grid();
    // Clicks the middle of a cell as type_in_cell does, but types nothing, so what changes in the
    // formula comes from the click alone.
    auto click_cell = [&](int row, int col) {
        const wxRect r = grid->CellToRect(row, col);
        int x = 0, y = 0;
        grid->CalcScrolledPosition(r.x + r.width / 2, r.y + r.height / 2, &x, &y);
        click_at(grid->GetGridWindow()->ClientToScreen(wxPoint(x, y)));
    };
    click_cell(0, 1);
    EXPECT_EQ(formula(), "A>");
    click_cell(0, 3);
    EXPECT_EQ(formula(), "A>A_11");
    expect_light(kel_calc_light::green, correct, "A>A_11");
}

TEST_F(composer, threshold_numbers_must_be_whole_unsigned_numbers) {
    open({input("births", true, 100), input("deaths", true, 100)}, {"A_11", "B_5"});
    type_formula("A>A_12");
    expect_light(kel_calc_light::red, not_correct, "no A_12 yet");
    // The answerer has to be in place before a number is refused: the message is a modal dialog,
    // and without an answer the test would wait on it. It also records the texts and titles
    // checked below.
    dialog_answerer answers([](wxDialog*) { return wxID_OK; });
    // Signs, fractions and trailing letters are refused even where a number could be read from the
    // front, as in 12abc. The last entry is all digits but lies above 4294967295, the largest
    // 32-bit unsigned number.
    for (const char* refused : {"abc", "-3", "2.5", "12abc", "+7", "99999999999"}) {
        // Emptied for each entry, so that exactly one message has to come from the entry just
        // typed.
        answers.messages.clear();
        answers.titles.clear();
        type_in_cell(0, 2, refused);
        ASSERT_EQ(answers.messages.size(), 1u) << refused;
        EXPECT_EQ(utf8(answers.messages[0]), "The threshold number should be an integer") << refused;
        EXPECT_EQ(utf8(answers.titles[0]), "Message") << refused;
        EXPECT_EQ(cell(0, 2), "11") << refused << ": the previous number stays";
        EXPECT_EQ(cell(0, 3), "A_11") << refused;
    }
    answers.messages.clear();
    type_in_cell(0, 2, "12");
    EXPECT_TRUE(answers.messages.empty());
    EXPECT_EQ(cell(0, 2), "12");
    EXPECT_EQ(cell(0, 3), "A_12");
    EXPECT_EQ(cell(1, 3), "B_5");
    // The formula has not been retyped since it was red: accepting the number 12 makes the panel
    // check it again.
    expect_light(kel_calc_light::green, correct, "A_12 now exists");

    // The screen, kept for a look when asked.
    if (const char* folder = std::getenv("OSTREL_KEEP_RENDERS")) {
        type_formula("A>A_12 & B<B_avg");
        panel->book()->SetSelection(4);
        settle(150);
        const std::string shot = (std::filesystem::path(folder) / "calc_panel_thresholds.png").string();
        // import is ImageMagick's screen grabber. A missing tool or a failed grab gives a non-zero
        // status and fails the test, but only when the variable is set.
        EXPECT_EQ(std::system(("import -window root " + shot + " >/dev/null 2>&1").c_str()), 0);
        // Back to the first page, so that the second picture shows the templates and not the
        // thresholds.
        panel->book()->SetSelection(0);
        pick(panel->single_templates(), "Last 10 values of A");
        settle(150);
        const std::string templates = (std::filesystem::path(folder) / "calc_panel_templates.png").string();
        EXPECT_EQ(std::system(("import -window root " + templates + " >/dev/null 2>&1").c_str()), 0);
    }
}

TEST_F(composer, label_and_captions_are_translated) {
    struct language_case {
        const char* code;
        const char* label;
        std::vector<std::string> captions;
        // Null where the first template's text is not checked.
        const char* first_template;
        const char* number_column;
    };
    const language_case cases[] = {
        {"en",
         "Formula :",
         {"Formulas", "Operators", "Functions", "Variables", "Thresholds"},
         "A>average of A",
         "Threshold Nb"},
        {"fr", "Formule :", {"Formules", "Opérateurs", "Fonctions", "Variables", "Seuils"}, nullptr, "Nb de seuils"},
        {"pt", "Fórmula :", {"Fórmulas", "Operadores", "Funções", "Variáveis", "Limiares"}, nullptr, "Nº de limiares"},
    };
    for (const language_case& c : cases) {
        // The language is chosen before open, because the captions, templates and column titles
        // are written while the panel is filled.
        view_test::language language(c.code);
        open({input("births", true, 100)});
        EXPECT_EQ(utf8(panel->FindWindow(kel_calc_panel::id_formula_label)->GetLabel()), c.label) << c.code;
        std::vector<std::string> captions;
        for (size_t i = 0; i < panel->book()->GetPageCount(); ++i)
            captions.push_back(utf8(panel->book()->GetPageText(i)));
        EXPECT_EQ(captions, c.captions) << c.code;
        EXPECT_EQ(utf8(panel->thresholds_grid()->GetColLabelValue(2)), c.number_column) << c.code;
        if (c.first_template) {
            EXPECT_EQ(utf8(panel->single_templates()->GetString(0)), c.first_template);
        }
        // No key is left for the user to see.
        for (const std::string& text : captions) EXPECT_NE(text.rfind("uid_", 0), 0u) << c.code;
        // rfind with position 0 gives 0 only for a text that starts with "uid_". The catalogue
        // answers an unknown key with the key itself, so a missing translation would show up here.
        for (wxWindow* child : panel->GetChildren()) EXPECT_NE(utf8(child->GetLabel()).rfind("uid_", 0), 0u) << c.code;
        for (const std::string& entry : entries(panel->single_templates()))
            EXPECT_NE(entry.rfind("uid_", 0), 0u) << c.code;
        // A template picked in the language gives the same formula.
        pick(panel->single_templates(), utf8(panel->single_templates()->GetString(8)));
        // The template is picked by position, as its label changes with the language. Entry 8
        // stands for the last 10 values: 100 - 10 = 90.
        EXPECT_EQ(formula(), "A>A_90") << c.code;
        // Closed here so that the window is gone before the language object leaves its scope.
        close();
    }
}

TEST(composer_window, made_by_class_name_is_an_empty_panel) {
    // wxWidgets finds the class by name in its run-time class table and default-constructs it; the
    // result is null if the class is not registered there.
    wxObject* made = wxCreateDynamicObject("kel_calc_panel");
    ASSERT_NE(made, nullptr);
    auto* panel = dynamic_cast<kel_calc_panel*>(made);
    ASSERT_NE(panel, nullptr);
    EXPECT_EQ(panel->formula_field(), nullptr);
    panel->check_formula();  // without controls: nothing
    // The panel was never given a parent, so no other window will delete it.
    delete panel;
}

}  // namespace

}  // namespace calc_panel_gui_test
