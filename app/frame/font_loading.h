// tq_loadfont: the first start's build of the font catalogue, on a thread
// of its own while the start-up waits in a wait dialog. Phase 0 scans the
// font folders (status "tqmain_scanfont", progress 10), phase 1 writes the
// cache and the font preview images (status "tqmain_savefont", the
// writer's progress), phase 2 is done (progress 100, status cleared,
// finished with success). A failed scan or write leaves the catalogue as
// far as it got; the next start then finds the cache missing and builds
// it again.
//
// The body runs on its own thread; the phase is an atomic value and the
// status goes through the job's status lock, so the waiting GUI thread
// reads both at any time.
#pragma once

#include <atomic>

#include "base/system/thread.h"

class wxWindow;

class tq_loadfont : public kel_thread {
public:
    enum class phase_id : int { scanning = 0, writing = 1, done = 2 };

    tq_loadfont() = default;
    ~tq_loadfont() override;

    double get_progress() const override;
    phase_id phase() const { return phase_.load(); }

protected:
    void run() override;

private:
    void enter(phase_id phase, const char* status_key);

    std::atomic<phase_id> phase_{phase_id::scanning};
};

// Start-up's font step: when the font cache is missing, a tq_loadfont
// thread builds the catalogue while a wait dialog (no parent, no stop)
// holds the start-up; afterwards the thread is asked to stop, waited for
// and deleted. True when the thread ran.
bool tq_build_font_catalogue_when_missing(wxWindow* parent);
