// kel_star_ipc: the server link of the STAR partner application, a
// structured link (base/system/struct_ipc.h) over the DDE kind of the
// transport, served under the service "Ostrel", topic "STAR". STAR sends
// one command per exchange, with its data, and reads the reply:
//
//   "open_diag"  an XML document, read into the open request (root
//                "specific_data", one node per element, an element's
//                attributes in its xmltag list); open_pending is set
//   "close_diag" one text line: a document path ("/" or "\"), kept as
//                the close path in the Windows style; an empty line sets
//                close_all
//   any other    accepted without reading anything
//
// Every request first resets the link (the tree, the close path and both
// flags); the reply text stays from one request to the next until
// something replaces it. The reply is the reply text in charset 3 (win)
// followed by one NUL.
//
// Errors (set_error): "ERR<code> : <catalogue text>"; a code outside the
// table stops after " : ". Reading raises 2001 (XML not readable; the
// request is refused) and 3001 (close line not readable).
//
// Interface thread only, like the transport's serving.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "base/system/struct_ipc.h"

class kel_data_tree;
class kel_path;
class kel_string;

// The reply codes of the STAR link.
enum tq_star_error : std::int16_t {
    tq_star_unknown_function = 1000,
    tq_star_cannot_open = 2000,
    tq_star_bad_xml = 2001,
    tq_star_bad_request = 2002,
    tq_star_already_open = 2003,
    tq_star_recalc = 2010,
    tq_star_not_saved = 3000,
    tq_star_read_error = 3001,
    tq_star_not_open = 3010,
    tq_star_not_saved_quit = 4000,
};

// The service and topic STAR connects to.
inline constexpr const char* tq_star_service = "Ostrel";
inline constexpr const char* tq_star_topic = "STAR";

class kel_star_ipc : public kel_struct_ipc {
public:
    // Kind 1, link name "kel_star_ipc", an empty reply text.
    kel_star_ipc();
    ~kel_star_ipc() override;

    std::uint32_t get_dde_format() override { return 1; }
    const char* get_channel_name() override { return "NOTUSED"; }

    [[nodiscard]] std::vector<unsigned char> write_record(const std::string& method) override;
    [[nodiscard]] bool read_record(const std::string& method, const void* data, std::uint32_t length) override;

    // The reply text of the code (above).
    void set_error(std::int16_t code);
    // The status setter of the link sets the error reply of the code.
    void set_status(std::int16_t code) override;
    // A copy of the text becomes the reply text (null: nothing changes).
    void set_reply_text(const kel_string* text);
    void set_reply(const char* win_text);
    // Drops the open request and the close path, clears both flags; the
    // reply text stays.
    void reset();

    // The reply text as 8-bit text in charset 3.
    std::string reply() const;
    kel_data_tree* open_request() const { return open_request_; }
    bool open_pending() const { return open_pending_; }
    kel_path* close_path() const { return close_path_; }
    bool close_all() const { return close_all_; }

private:
    std::string reply_;  // charset 3 bytes
    kel_data_tree* open_request_ = nullptr;
    kel_path* close_path_ = nullptr;
    bool open_pending_ = false;
    bool close_all_ = false;
};

// The catalogue key of a reply code; null for a code outside the table.
const char* tq_star_error_key(std::int16_t code);
