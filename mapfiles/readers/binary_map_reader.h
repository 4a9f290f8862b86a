// What the binary map readers (VXF, WMF) share: the file held in a binary
// store between open_file and close_file, and the check's read of the
// file's first bytes from a store in memory.
#pragma once

#include "base/system/object.h"
#include "mapfiles/import/map_reader.h"

class kel_bstore;

class kel_binary_map_reader : public kel_map_reader {
public:
    ~kel_binary_map_reader() override;

    // The file in a binary store; false when it does not open.
    [[nodiscard]] bool open_file(kel_map_request& request) override;
    // Closes the store; harmless when none is open.
    void close_file() override;

protected:
    kel_bstore* opened_store() const { return store_.get(); }
    // A store in memory over the probe's first bytes, for the format's own
    // read on a file it refuses at its head (answer_from_head_read); null
    // when it cannot be made.
    static kel_owned<kel_bstore> head_store(const kel_map_probe& probe);

private:
    kel_owned<kel_bstore> store_;
};
