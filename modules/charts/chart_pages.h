// The chart windows' own pages, built from a chart member
// (charts/chart_panel.h): "Parameters", "Colors" and "Sizes". The legend
// pages are the legend family's (prj/legend_page_windows.h) given the
// member's legend. Each page only builds its controls (labels are message
// keys, translated with the parameter window); it handles no event and
// enables, disables, shows or hides nothing. GUI thread only.
#pragma once

#include "modules/area/prj/legend_page_windows.h"
#include "modules/charts/chart_panel.h"

class wxSpinCtrl;

// A spin control's value as typed: GTK's value is the last one committed,
// the text holds what is typed (the value when the text is no number).
long tq_chart_spin_typed(const wxSpinCtrl& spin);
// The spin shows `kept`, set only when its value or text differ.
void tq_chart_spin_show(wxSpinCtrl& spin, long kept);

class tq_chart_param_page : public tq_legend_page {
public:
    tq_chart_param_page(wxWindow* parent, wxWindowID id, const tq_chart_member& member,
                        const wxPoint& position = wxDefaultPosition, const wxSize& size = wxDefaultSize,
                        long style = wxTAB_TRAVERSAL | wxBORDER_NONE);
};

// The strip and the stroke colour are made first, then placed.
class tq_chart_colour_page : public tq_legend_page {
public:
    tq_chart_colour_page(wxWindow* parent, wxWindowID id, const tq_chart_member& member,
                         const wxPoint& position = wxDefaultPosition, const wxSize& size = wxDefaultSize,
                         long style = wxTAB_TRAVERSAL | wxBORDER_NONE);
};

class tq_chart_size_page : public tq_legend_page {
public:
    tq_chart_size_page(wxWindow* parent, wxWindowID id, const tq_chart_member& member,
                       const wxPoint& position = wxDefaultPosition, const wxSize& size = wxDefaultSize,
                       long style = wxTAB_TRAVERSAL | wxBORDER_NONE);
};

// A window's page classes: `name` is `family_page` given the member
// function's member.
#define TQ_CHART_MEMBER_PAGE(name, family_page, member)                                        \
    class name : public family_page {                                                          \
    public:                                                                                    \
        name(wxWindow* parent, wxWindowID id, const wxPoint& position = wxDefaultPosition,     \
             const wxSize& size = wxDefaultSize, long style = wxTAB_TRAVERSAL | wxBORDER_NONE) \
            : family_page(parent, id, member, position, size, style) {}                        \
    }
