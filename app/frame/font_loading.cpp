/*
 * Builds the font catalogue on a worker thread while the caller sits in a modal wait dialog. The
 * worker publishes its phase through an atomic value, which get_progress turns into a percentage;
 * while the cache is being written, the figure comes from the catalogue writer's own counter
 * instead.
 */
#include "app/frame/font_loading.h"

#include <memory>

#include "base/graphics/font_catalogue.h"
#include "base/text/string.h"
#include "catalogue/local.h"
#include "engine/gui/wait_dialog.h"

// The thread runs a method of this object, so the destructor blocks until it has ended.
tq_loadfont::~tq_loadfont() {
    request_stop(false);
    wait_for_end();
}

double tq_loadfont::get_progress() const {
    switch (phase_.load()) {
        case phase_id::scanning:
            return 10;
        case phase_id::writing:
            return kel_font_catalogue_progress.load();
        case phase_id::done:
            break;
    }
    return 100;
}

void tq_loadfont::enter(phase_id phase, const char* status_key) {
    phase_ = phase;
    kel_local* catalogue = kel_local::current.load();
    if (const kel_string* text = catalogue && status_key ? catalogue->get_text(status_key) : nullptr)
        (void)set_status(text);
    else
        clear_status();
}

void tq_loadfont::run() {
    start();
    enter(phase_id::scanning, "tqmain_scanfont");
    (void)kel_font_catalogue_scan_all();
    // The counter is global, so it is cleared before the phase changes; in the other order a
    // reader could see a value left by an earlier write.
    kel_font_catalogue_progress = 0;
    enter(phase_id::writing, "tqmain_savefont");
    (void)kel_font_catalogue_write_cache();
    enter(phase_id::done, nullptr);
    finish(1);
}

bool tq_build_font_catalogue_when_missing(wxWindow* parent) {
    if (!kel_font_cache_missing()) return false;
    auto fonts = std::make_unique<tq_loadfont>();
    if (!fonts->launch()) return false;
    {
        auto* wait = new kel_wxwait(parent, fonts.get(), nullptr, 0, false, 0);
        (void)wait->show_modal();
        wait->Destroy();
    }
    fonts->request_stop(false);
    fonts->wait_for_end();
    return true;
}
