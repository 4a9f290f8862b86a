// Data tree files: the lines of a tree written through the text writer
// (which replaces the old file only once every line is on disk), and read
// back line by line.
#include "base/containers/list_view.h"
#include "base/io/ascii_rw.h"
#include "base/io/path.h"
#include "base/text/error.h"
#include "base/text/intern.h"
#include "base/text/string.h"
#include "base/tree/data_tree.h"
#include "base/tree/data_tree_internal.h"

namespace {

void free_lines(kel_list* lines) { kel_discard_items<kel_string>(lines); }

}  // namespace

bool kel_data_tree::file_lines(kel_list* lines, std::int16_t charset, std::int16_t& file_charset, kel_error* error) {
    file_charset = charset_for_file(charset);

    // A file written in another charset than asked says so in its
    // "charset" node, so that its readers decode it.
    kel_data_tree* marker = file_charset != charset ? find_child_named("charset") : nullptr;
    kel_string* kept = nullptr;
    if (marker) {
        kel_string* renamed = kel_create<kel_string>();
        if (!renamed || !renamed->set_text(kel_charset_name(file_charset), kel_charset_win)) {
            if (renamed) kel_object::discard(renamed);
            return false;
        }
        kept = static_cast<kel_string*>(marker->value_);
        marker->value_ = renamed;
    }
    const bool built = write_lines(lines, error);
    if (marker) {
        kel_object::discard(static_cast<kel_string*>(marker->value_));
        marker->value_ = kept;
        if (marker->display_) marker->display_->clear();
    }
    if (!built) free_lines(lines);
    return built;
}

bool kel_data_tree::write_file(kel_path* path, kel_error* error, std::int16_t charset) {
    kel_owned<kel_list> lines = kel_make<kel_list>(false);
    if (!lines || !path) return false;
    std::int16_t file_charset = charset;
    if (!file_lines(lines.get(), charset, file_charset, error)) return false;

    kel_owned<kel_ascii_rw> writer = kel_make<kel_ascii_rw>();
    if (!writer || !writer->open_write(path)) {
        if (error) error->add_error("err_open_write", path->build_string(kel_path::slash_style));
        free_lines(lines.get());
        return false;
    }
    writer->set_charset(file_charset);
    bool ok = true;
    for (kel_list_node* node = lines->first_node(); ok && node; node = lines->next_node(node))
        ok = writer->write_string(kel_list_item<kel_string>(node));
    // Closing commits the file only when every write went through.
    ok = writer->close() && ok;
    if (!ok && error) error->add_error("error_writing");
    free_lines(lines.get());
    return ok;
}

kel_data_tree* kel_data_tree_read_file(kel_path* path, kel_error* error) {
    kel_owned<kel_ascii_rw> reader = kel_make<kel_ascii_rw>();
    kel_owned<kel_string> line = kel_make<kel_string>();
    if (!reader || !line || !path) return nullptr;
    if (!reader->open_read(path)) {
        if (error) error->add_error("err_open_read", path->build_string(kel_path::slash_style));
        return nullptr;
    }
    // Each line is read into its node as it comes, through one string. The
    // load's messages are given once the whole file was read: a file whose
    // reading fails says only that.
    kel_owned<kel_error> load = error ? kel_make<kel_error>() : nullptr;
    kel_dt_detail::tree_builder builder(load.get(), true);
    while (reader->read_line(line.get())) builder.add(line.get());
    const bool read_failed = reader->io_failed();
    (void)reader->close();  // a reader's close adds nothing to io_failed
    if (read_failed) {
        if (error) error->add_error("error_read");
        return nullptr;
    }
    kel_data_tree* tree = builder.finish();
    if (error && load) error->add_record(load.get());
    return tree;
}
