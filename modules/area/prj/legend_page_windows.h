// The legend pages as windows, built from a member of the family
// (prj/legend_pages.h): each page only builds its controls (labels are
// message keys, translated with the parameter window); the page classes of
// a member (tqfil_caption_pan ...) are the family's pages given that
// member. tq_legend_view copies a tq_legend_state into the controls and
// back. GUI thread only.
#pragma once

#include <wx/panel.h>

#include "modules/area/prj/legend_pages.h"

class kel_fontsel_panel;
class wxBoxSizer;
class wxCheckBox;
class wxGrid;
class wxRadioBox;
class wxSpinCtrl;
class wxTextCtrl;

// Every page: a panel named "panel" with tab traversal and no border,
// its controls in a vertical box sizer, fitted to it.
class tq_legend_page : public wxPanel {
public:
    tq_legend_page() = default;
    tq_legend_page(wxWindow* parent, wxWindowID id, const wxPoint& position, const wxSize& size, long style);

protected:
    wxBoxSizer* column_ = nullptr;
};

class tq_caption_page : public tq_legend_page {
public:
    tq_caption_page(wxWindow* parent, wxWindowID id, const tq_legend_member& member,
                    const wxPoint& position = wxDefaultPosition, const wxSize& size = wxDefaultSize,
                    long style = wxTAB_TRAVERSAL | wxBORDER_NONE);
};
class tq_captext_page : public tq_legend_page {
public:
    tq_captext_page(wxWindow* parent, wxWindowID id, const tq_legend_member& member,
                    const wxPoint& position = wxDefaultPosition, const wxSize& size = wxDefaultSize,
                    long style = wxTAB_TRAVERSAL | wxBORDER_NONE);
};
class tq_capfont_page : public tq_legend_page {
public:
    tq_capfont_page(wxWindow* parent, wxWindowID id, const tq_legend_member& member,
                    const wxPoint& position = wxDefaultPosition, const wxSize& size = wxDefaultSize,
                    long style = wxTAB_TRAVERSAL | wxBORDER_NONE);

    // The page's font chooser (a child window: the page's, not owned).
    kel_fontsel_panel* font_panel = nullptr;
};
class tq_capsize_page : public tq_legend_page {
public:
    tq_capsize_page(wxWindow* parent, wxWindowID id, const tq_legend_member& member,
                    const wxPoint& position = wxDefaultPosition, const wxSize& size = wxDefaultSize,
                    long style = wxTAB_TRAVERSAL | wxBORDER_NONE);
};
class tq_capclass_text_page : public tq_legend_page {
public:
    tq_capclass_text_page(wxWindow* parent, wxWindowID id, const tq_legend_member& member,
                          const wxPoint& position = wxDefaultPosition, const wxSize& size = wxDefaultSize,
                          long style = wxTAB_TRAVERSAL | wxBORDER_NONE);
};
class tq_cap_symbol_page : public tq_legend_page {
public:
    tq_cap_symbol_page(wxWindow* parent, wxWindowID id, const tq_legend_member& member,
                       const wxPoint& position = wxDefaultPosition, const wxSize& size = wxDefaultSize,
                       long style = wxTAB_TRAVERSAL | wxBORDER_NONE);
};

// The outline member's page in place of sizes and presentation: automatic
// size and size, then the symbol and spacing radio boxes side by side.
class tq_capsymb_page : public tq_legend_page {
public:
    tq_capsymb_page(wxWindow* parent, wxWindowID id, const tq_legend_member& member,
                    const wxPoint& position = wxDefaultPosition, const wxSize& size = wxDefaultSize,
                    long style = wxTAB_TRAVERSAL | wxBORDER_NONE);
};

// The proportional legend's pages (members with the optional parts):
// presentation, and the steps with the twelve value fields.
class tq_capprop_page : public tq_legend_page {
public:
    tq_capprop_page(wxWindow* parent, wxWindowID id, const tq_legend_member& member,
                    const wxPoint& position = wxDefaultPosition, const wxSize& size = wxDefaultSize,
                    long style = wxTAB_TRAVERSAL | wxBORDER_NONE);
};
class tq_capprop_values_page : public tq_legend_page {
public:
    tq_capprop_values_page(wxWindow* parent, wxWindowID id, const tq_legend_member& member,
                           const wxPoint& position = wxDefaultPosition, const wxSize& size = wxDefaultSize,
                           long style = wxTAB_TRAVERSAL | wxBORDER_NONE);
};

// The charts' element legend (members with `elem_page`): a label, the
// symbol shape in one row and the invert check box; then the texts page,
// the automatic check box above a grid 150 high (one row, two columns of
// 100, rows 25 high, no row labels).
class tq_capelem_page : public tq_legend_page {
public:
    tq_capelem_page(wxWindow* parent, wxWindowID id, const tq_legend_member& member,
                    const wxPoint& position = wxDefaultPosition, const wxSize& size = wxDefaultSize,
                    long style = wxTAB_TRAVERSAL | wxBORDER_NONE);
};
class tq_capelem_text_page : public tq_legend_page {
public:
    tq_capelem_text_page(wxWindow* parent, wxWindowID id, const tq_legend_member& member,
                         const wxPoint& position = wxDefaultPosition, const wxSize& size = wxDefaultSize,
                         long style = wxTAB_TRAVERSAL | wxBORDER_NONE);
};

// ---- the members' pages
#define TQ_LEGEND_MEMBER_PAGE(name, family_page, member)                                       \
    class name : public family_page {                                                          \
    public:                                                                                    \
        name(wxWindow* parent, wxWindowID id, const wxPoint& position = wxDefaultPosition,     \
             const wxSize& size = wxDefaultSize, long style = wxTAB_TRAVERSAL | wxBORDER_NONE) \
            : family_page(parent, id, member(), position, size, style) {}                      \
    }
TQ_LEGEND_MEMBER_PAGE(tqfil_caption_pan, tq_caption_page, tq_legend_member_fill);
TQ_LEGEND_MEMBER_PAGE(tqfil_captext_pan, tq_captext_page, tq_legend_member_fill);
TQ_LEGEND_MEMBER_PAGE(tqfil_capfont_pan, tq_capfont_page, tq_legend_member_fill);
TQ_LEGEND_MEMBER_PAGE(tqfil_capsize_pan, tq_capsize_page, tq_legend_member_fill);
TQ_LEGEND_MEMBER_PAGE(tqfil_capclass_text_pan, tq_capclass_text_page, tq_legend_member_fill);
TQ_LEGEND_MEMBER_PAGE(tqfil_cap_symbol_pan, tq_cap_symbol_page, tq_legend_member_fill);
TQ_LEGEND_MEMBER_PAGE(tqdrs_caption_pan, tq_caption_page, tq_legend_member_dress);
TQ_LEGEND_MEMBER_PAGE(tqdrs_captext_pan, tq_captext_page, tq_legend_member_dress);
TQ_LEGEND_MEMBER_PAGE(tqdrs_capfont_pan, tq_capfont_page, tq_legend_member_dress);
TQ_LEGEND_MEMBER_PAGE(tqdrs_capsymb_pan, tq_capsymb_page, tq_legend_member_dress);
TQ_LEGEND_MEMBER_PAGE(tqval_caption_pan, tq_caption_page, tq_legend_member_value);
TQ_LEGEND_MEMBER_PAGE(tqval_captext_pan, tq_captext_page, tq_legend_member_value);
TQ_LEGEND_MEMBER_PAGE(tqval_capfont_pan, tq_capfont_page, tq_legend_member_value);
TQ_LEGEND_MEMBER_PAGE(tqval_capsize_pan, tq_capsize_page, tq_legend_member_value);
TQ_LEGEND_MEMBER_PAGE(tqsurch_caption_pan, tq_caption_page, tq_legend_member_surch);
TQ_LEGEND_MEMBER_PAGE(tqsurch_captext_pan, tq_captext_page, tq_legend_member_surch);
TQ_LEGEND_MEMBER_PAGE(tqsurch_capfont_pan, tq_capfont_page, tq_legend_member_surch);
TQ_LEGEND_MEMBER_PAGE(tqsurch_capsize_pan, tq_capsize_page, tq_legend_member_surch);
TQ_LEGEND_MEMBER_PAGE(tqvec_caption_pan, tq_caption_page, tq_legend_member_vec);
TQ_LEGEND_MEMBER_PAGE(tqvec_captext_pan, tq_captext_page, tq_legend_member_vec);
TQ_LEGEND_MEMBER_PAGE(tqvec_capfont_pan, tq_capfont_page, tq_legend_member_vec);
TQ_LEGEND_MEMBER_PAGE(tqvec_capsize_pan, tq_capsize_page, tq_legend_member_vec);
TQ_LEGEND_MEMBER_PAGE(tqvec_capprop_pan, tq_capprop_page, tq_legend_member_vec);
TQ_LEGEND_MEMBER_PAGE(tqvec_capprop_elem_pan, tq_capprop_values_page, tq_legend_member_vec);
TQ_LEGEND_MEMBER_PAGE(tqcld_caption_pan, tq_caption_page, tq_legend_member_cld);
TQ_LEGEND_MEMBER_PAGE(tqcld_captext_pan, tq_captext_page, tq_legend_member_cld);
TQ_LEGEND_MEMBER_PAGE(tqcld_capfont_pan, tq_capfont_page, tq_legend_member_cld);
TQ_LEGEND_MEMBER_PAGE(tqcld_capsize_pan, tq_capsize_page, tq_legend_member_cld);
TQ_LEGEND_MEMBER_PAGE(tqcld_capelem_pan, tq_cap_symbol_page, tq_legend_member_cld);
TQ_LEGEND_MEMBER_PAGE(tqcld_capelem_text_pan, tq_capclass_text_page, tq_legend_member_cld);

TQ_LEGEND_MEMBER_PAGE(tq3d_caption_pan, tq_caption_page, tq_legend_member_3d);
TQ_LEGEND_MEMBER_PAGE(tq3d_captext_pan, tq_captext_page, tq_legend_member_3d);
TQ_LEGEND_MEMBER_PAGE(tq3d_capfont_pan, tq_capfont_page, tq_legend_member_3d);
TQ_LEGEND_MEMBER_PAGE(tq3d_capsize_pan, tq_capsize_page, tq_legend_member_3d);
TQ_LEGEND_MEMBER_PAGE(tq3d_capclass_text_pan, tq_capclass_text_page, tq_legend_member_3d);
TQ_LEGEND_MEMBER_PAGE(tq3d_cap_symbol_pan, tq_cap_symbol_page, tq_legend_member_3d);

// The controls of a member's pages inside a panel, found by id.
class tq_legend_view {
public:
    tq_legend_view(wxWindow* panel, const tq_legend_member& member);

    // Every control but the class grid.
    void show(const tq_legend_state& state);
    // Reads every control (the font chooser's fields committed first).
    void read(tq_legend_state& state) const;
    // The class grid, its rows rebuilt (at load).
    void show_grid(const tq_legend_state& state);

    wxCheckBox* show_caption = nullptr;
    wxCheckBox* back_square = nullptr;
    wxTextCtrl* title = nullptr;
    wxTextCtrl* caption_text = nullptr;
    wxCheckBox* prec_auto = nullptr;
    wxTextCtrl* prec_before = nullptr;
    wxTextCtrl* prec_after = nullptr;
    wxRadioBox* halign = nullptr;
    wxSpinCtrl* col_nb = nullptr;
    wxRadioBox* right_pos = nullptr;
    kel_fontsel_panel* font = nullptr;
    wxCheckBox* auto_height = nullptr;
    wxTextCtrl* height = nullptr;
    wxRadioBox* space = nullptr;
    wxCheckBox* auto_strings = nullptr;
    wxRadioBox* text_type = nullptr;
    wxGrid* strings_grid = nullptr;
    wxCheckBox* invert = nullptr;
    wxRadioBox* symbol = nullptr;
    // The optional proportional parts (null for members without them).
    wxTextCtrl* prop_title = nullptr;
    wxRadioBox* pres = nullptr;
    wxCheckBox* empty_symb = nullptr;
    wxCheckBox* prop_invert = nullptr;
    wxSpinCtrl* steps = nullptr;
    wxCheckBox* auto_values = nullptr;
    std::array<wxTextCtrl*, tq_prop_value_count> values{};

private:
    const tq_legend_member* member_;
};
