// The library's small XML reader. It takes a whole document as one string
// and cuts it into a flat, 1-based table of pieces: runs of text and markup
// tags. It then pairs start and end tags by name, gives every piece a
// nesting depth and collects its complaints as plain English texts. It
// builds no tree, validates nothing, decodes no entities and gives comments
// and character data sections no special treatment: a caller walks the
// table using each tag's kind, name, attributes and partner.
//
// Hostile input gives errors, never a crash: the document length, the
// number of pieces and the nesting depth are bounded, and the work grows
// linearly with the document.
#pragma once

#include <cstdint>

#include "base/containers/table.h"
#include "base/containers/typed_array.h"
#include "base/system/object.h"

class kel_string;

class kel_xml_tag : public kel_object {
public:
    enum kind_code : std::uint8_t {
        kind_text = 0,         // text piece, or markup with empty text
        kind_start = 1,        // start tag (or empty-element tag)
        kind_end = 2,          // end tag
        kind_declaration = 3,  // text starting with '!', '%' or '?'
    };

    // Valid when the three attribute arrays were created.
    kel_xml_tag();
    ~kel_xml_tag() override;

    // Replaces the text (ownership passes), deleting the previous one.
    void set_text(kel_string* new_text);
    void set_position(std::int32_t new_line, std::int32_t new_column) {
        line = new_line;
        column = new_column;
    }
    void set_markup(bool markup) { is_markup = markup; }
    // The kind from the text: markup with non-empty text starting with '!',
    // '%' or '?' is a declaration, '/' an end tag, anything else a start
    // tag; everything else stays a text piece.
    void classify();
    // Fills the name and the attributes from the text, and makes an
    // empty-element tag its own partner. False when memory runs out.
    [[nodiscard]] bool parse_attributes();
    // Empties the attributes, deletes the name, forgets the partner.
    void clear_attributes();
    // The value of the first attribute of that name that has a value; null
    // when there is none.
    kel_string* get_attribute(const kel_string* attribute_name) const;
    // The same for an ASCII name.
    kel_string* get_attribute(const char* attribute_name) const;
    std::uint32_t attribute_count() const { return attribute_names ? attribute_names->count() : 0; }

    // Text piece: its characters. Markup: everything between '<' and '>'
    // (quotes included) without leading and trailing blanks.
    kel_string* text = nullptr;
    // Start and end tags: the tag name (without '/'); null otherwise.
    kel_string* name = nullptr;
    std::int32_t start = 0;   // markup: 0-based index of its '<'
    std::int32_t end = 0;     // markup: 0-based index of its '>'
    std::int32_t line = 0;    // markup: line of its '<'
    std::int32_t column = 0;  // markup: column of its '<'
    // Entry i of each (1-based): the name of attribute i, its value (null
    // for an attribute written without one) and the quote that enclosed
    // the value (34, also for an unquoted value, or 39). Strings owned.
    kel_array* attribute_names = nullptr;
    kel_array* attribute_values = nullptr;
    kel_array* attribute_quotes = nullptr;
    bool is_markup = false;
    std::uint8_t kind = kind_text;
    // The matching end tag of a start tag and back; an empty-element tag is
    // its own partner. Not owned.
    kel_xml_tag* partner = nullptr;
    // Position in the table when it was added (not renumbered afterwards).
    std::int32_t index = 0;
    // Number of start/end pairs that enclose the piece.
    std::int32_t depth = 0;

private:
    void delete_attributes();
};

class kel_xml : public virtual kel_object {
public:
    // Limits against hostile input. Beyond them parse stops with an error
    // text and returns false.
    static constexpr std::uint32_t max_length = 32u * 1024u * 1024u;  // code units
    static constexpr std::uint32_t max_pieces = 2u * 1024u * 1024u;
    static constexpr std::int32_t max_depth = 1000;

    kel_xml();
    ~kel_xml() override;

    // Starts a new document (ownership of the string passes; null gives an
    // empty document): deletes the previous text, every piece and every
    // error text; line and column 1.
    void set_text(kel_string* new_text);
    // Builds the piece table from the text. True when every start and end
    // tag found its partner (and no limit was passed).
    [[nodiscard]] bool parse();
    // Deletes every text piece whose text is blank and closes the gaps;
    // the index fields of the remaining pieces keep their values.
    void drop_blank_text();

    std::uint32_t count() const { return tags ? tags->count() : 0; }
    // The piece at the 1-based position; null outside 1..count.
    kel_xml_tag* tag_at(std::uint32_t position) const {
        return tags ? static_cast<kel_xml_tag*>(tags->get(position)) : nullptr;
    }
    std::uint32_t error_count() const { return errors ? errors->count() : 0; }
    // The 1-based error text; null outside 1..error_count.
    kel_string* error_at(std::uint32_t position) const { return errors ? errors->get_string(position) : nullptr; }

    kel_string* text = nullptr;  // the document; its charset is that of every piece
    kel_table* tags = nullptr;   // owned pieces in document order
    std::int32_t line = 1;
    std::int32_t column = 1;
    kel_array* errors = nullptr;  // owned error texts, in the order found

private:
    void delete_pieces();
    void delete_errors();
    // Applies the line counting to the unit at the 0-based index.
    void count_position(std::uint32_t at);
    bool append_piece(kel_xml_tag* piece);
    bool add_text_piece(std::uint32_t first, std::uint32_t last);
    // Reads the markup tag whose '<' stands at the 0-based index; returns
    // the index of its last character.
    std::uint32_t read_tag(std::uint32_t at, bool& ok);
    bool match_tags();
    bool compute_depths();
    void add_error_text(const char* message);
    void add_position_text(const char* prefix, const kel_string* name, const char* middle, std::int32_t at_line,
                           std::int32_t at_column);

    bool previous_cr_ = false;
    bool out_of_memory_ = false;
};
