// Every module's parameter window, as a new user opens it on a module just
// dropped in a document: stepped through each of its pages (the page list
// of a representation window, every book of the others), it keeps one size,
// so that its buttons never move under the pointer; on every page each
// control shows whole and lies inside its window; a page list shows all its
// titles.
#include <gtest/gtest.h>
#include <wx/bookctrl.h>
#include <wx/listbox.h>

#include <string>
#include <vector>

#include "app/diagram/diagicon.h"
#include "app/diagram/diagram.h"
#include "app/document/doc_pane.h"
#include "app/frame/controller.h"
#include "app/frame/main_frame.h"
#include "engine/factory/module_factory.h"
#include "engine/gui/param_window.h"
#include "geometry/screen/window_fit.h"
#include "modules/area/prj/param_prj.h"
#include "tests/app/frame/frame_test_support.h"
#include "tests/support/button_press.h"
#include "tests/support/gui_wait.h"
#include "tests/support/test_environment.h"
#include "tests/support/window_faults.h"

namespace {

using test_gui::settle;

std::string size_text(const wxSize& s) { return std::to_string(s.x) + " x " + std::to_string(s.y); }

// Every code of the factory with a parameter window, in code order.
std::vector<std::pair<dg_family, dg_module_type>> codes_with_windows() {
    std::vector<std::pair<dg_family, dg_module_type>> codes;
    const auto add = [&](dg_family family, dg_module_type type) {
        if (tq_mod_builder::has_parameter_panel(family, type) && ostrel_test::factory().is_available(family, type))
            codes.emplace_back(family, type);
    };
    for (const dg_family family :
         {dg_family::map, dg_family::data, dg_family::page, dg_family::partner_map, dg_family::partner_data})
        add(family, dg_module_type::none);
    for (int type = 501; type <= 533; ++type) add(dg_family::processing, static_cast<dg_module_type>(type));
    for (int type = 601; type <= 617; ++type) add(dg_family::representation, static_cast<dg_module_type>(type));
    return codes;
}

// Every book control inside the window.
void books_in(wxWindow* window, std::vector<wxBookCtrlBase*>& books) {
    if (auto* book = dynamic_cast<wxBookCtrlBase*>(window)) books.push_back(book);
    for (wxWindow* child : window->GetChildren())
        if (!child->IsTopLevel()) books_in(child, books);
}

// What a window showed on one page: its size, and its faults.
struct page_look {
    std::string page;
    wxSize size;
    std::vector<std::string> faults;
};

class window_pages {
public:
    explicit window_pages(dg_param* window) : window_(window) {}

    void look(const std::string& page) {
        settle(60);
        const wxRect work = kel_wxwin_work_area(window_);
        looks.push_back({page, window_->GetSize(), test_gui::window_faults(window_, work)});
    }

    // Each page of the representation page list, then of each book.
    void step_through() {
        look("first shown");
        if (auto* list = dynamic_cast<wxListBox*>(window_->FindWindow(tq_param_prj_page_list))) {
            if (list->GetCountPerPage() < static_cast<int>(list->GetCount()))
                looks.back().faults.push_back("the page list shows " + std::to_string(list->GetCountPerPage()) +
                                              " of its " + std::to_string(list->GetCount()) + " titles");
            for (unsigned i = 0; i < list->GetCount(); ++i) {
                test_gui::choose_list_row(list, int(i));
                look("page " + list->GetString(i).Strip(wxString::both).utf8_string());
            }
        }
        std::vector<wxBookCtrlBase*> books;
        books_in(window_, books);
        for (wxBookCtrlBase* book : books) {
            for (std::size_t i = 0; i < book->GetPageCount(); ++i) {
                book->SetSelection(i);
                look("book page " + book->GetPageText(i).utf8_string());
            }
            book->SetSelection(0);
        }
    }

    std::vector<page_look> looks;

private:
    dg_param* window_;
};

TEST(ParameterWindows, EachKeepsOneSizeOverItsPagesAndShowsEveryControlWhole) {
    kel_wxwin_window_rules rules;
    frame_test::app_context_for_test context;
    tq_app().builder = &ostrel_test::factory();
    tq_auimain_handler controller;
    frame_test::shown_frame document(controller, wxSize(1000, 700));
    ASSERT_NE(document.frame, nullptr);

    const auto codes = codes_with_windows();
    ASSERT_GE(codes.size(), 40u) << "parameter windows found";
    std::string faults;
    std::size_t looked = 0;
    int x = 40;
    for (const auto& [family, type] : codes) {
        tq_diagicon* icon = document.add(family, type, x, 40);
        x += 10;
        const std::string code = std::to_string(dg_code(family)) + "/" + std::to_string(static_cast<int>(type));
        if (!icon) {
            faults += code + ": no module\n";
            continue;
        }
        const std::string name = code + " " + diagram_test::text_of(icon->module()->get_name());
        dg_param* window = icon->open_parameters();
        if (!window) {
            faults += name + ": no window\n";
            continue;
        }
        settle(150);
        window_pages pages(window);
        pages.step_through();
        looked += pages.looks.size();
        const wxSize first = pages.looks.front().size;
        for (const page_look& look : pages.looks) {
            if (look.size != first)
                faults += name + ", " + look.page + ": " + size_text(look.size) + " where the first page was " +
                          size_text(first) + "\n";
            for (const std::string& fault : look.faults) faults += name + ", " + look.page + ": " + fault + "\n";
        }
        icon->close_parameters();
        settle(30);
    }
    EXPECT_TRUE(faults.empty()) << faults;
    EXPECT_GE(looked, 150u) << "pages looked at";
}

}  // namespace
