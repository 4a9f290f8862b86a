// The controller's side of the partner links: starting and stopping the
// STAR link, the timer that serves pending requests on the interface
// thread, and the answer to each request.
#include <wx/timer.h>

#include "app/diagram/diagram.h"
#include "app/document/doc_pane.h"
#include "app/frame/controller.h"
#include "app/frame/main_frame.h"
#include "app/partner/star_link.h"
#include "app/partner/star_requests.h"
#include "base/io/path.h"
#include "base/system/ipc.h"
#include "base/text/string.h"
#include "engine/group/mod_group.h"

namespace {

constexpr int serving_period_ms = 50;

// Serves the transport's pending requests from the interface thread. A
// request that opens a document waits for its worker in a modal loop, in
// which this timer fires again: requests are then left waiting, so that
// they are served one at a time.
class serving_timer : public wxTimer {
public:
    void Notify() override {
        if (serving_) return;
        serving_ = true;
        (void)kel_ipc_dispatch_pending();
        serving_ = false;
    }

private:
    bool serving_ = false;
};

// The application's documents as a STAR request needs them.
class controller_documents : public tq_star_documents {
public:
    explicit controller_documents(tq_auimain_handler& controller) : controller_(controller) {}
    bool is_document_open(const kel_path* path) override { return controller_.is_document_open(path); }
    bool open_document(kel_path* path, std::string* report) override {
        tq_auimain* frame = controller_.open_document(path);
        if (!frame) return false;
        dg_mod_group* group = frame->doc && frame->doc->handler() ? frame->doc->handler()->group() : nullptr;
        kel_owned<kel_string> html(group ? group->error_report_html() : nullptr);
        if (html && report) {
            const char* text = html->get_text(kel_charset_win);
            *report = text ? text : "";
        }
        return true;
    }

private:
    tq_auimain_handler& controller_;
};

}  // namespace

struct tq_auimain_handler::star_serving : public kel_struct_ipc_observer {
    explicit star_serving(tq_auimain_handler& c) : controller(c) {}
    void handle_request(const kel_string* name, kel_ipc* link) override { controller.on_request(name, link); }

    tq_auimain_handler& controller;
    kel_owned<kel_star_ipc> link;
    serving_timer timer;
};

bool tq_auimain_handler::start_star_link() {
    if (star_) return true;
    if (!kel_ipc_init()) return false;
    auto* serving = new (std::nothrow) star_serving(*this);
    if (!serving) return false;
    serving->link = kel_make<kel_star_ipc>();
    if (serving->link) {
        serving->link->set_observer(serving);
        serving->link->set_server_names(tq_star_service, tq_star_topic);
    }
    if (!serving->link || !serving->link->start()) {
        delete serving;
        return false;
    }
    star_ = serving;
    star_->timer.Start(serving_period_ms);
    return true;
}

void tq_auimain_handler::stop_star_link() {
    if (!star_) return;
    star_->timer.Stop();
    if (star_->link) star_->link->stop();
    delete star_;
    star_ = nullptr;
    kel_ipc_shutdown();
}

kel_star_ipc* tq_auimain_handler::star_link() const { return star_ ? star_->link.get() : nullptr; }

void tq_auimain_handler::on_request(const kel_string* name, kel_ipc* link) {
    auto* star = dynamic_cast<kel_star_ipc*>(link);
    if (!star || star->link_name() != "kel_star_ipc") return;
    std::string method;
    if (name) {
        kel_string copy;
        if (copy.assign(name)) {
            const char* text = copy.get_text(kel_charset_win);
            method = text ? text : "";
        }
    }
    controller_documents documents(*this);
    tq_serve_star_request(method, *star, documents);
}

bool tq_auimain_handler::validate_specific_data(kel_data_tree* node) { return tq_validate_specific_data(node); }
