// The code page of the texts of a dBase file, and their conversion to and
// from the system's strings.
//
// A file names its code page by the language driver byte of its header
// (offset 29) or by a ".cpg" file beside it, which wins when both are
// present; a file that names none is read in code page 1252, the system's
// default charset. Code pages that have a built-in charset (1252, 437, Mac
// Roman, ISO-8859-1) and UTF-8 are converted directly, any other through
// the C library's iconv.
//
// Number fields (types N and F) hold their value as text, padded to the
// field's width and decimals ("       0.114000000000000"); the readers show
// and join such a value in its shortest form ("0.114"), as
// kel_dbf_number_text gives it.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

class kel_string;

inline constexpr int kel_code_page_utf8 = 65001;
inline constexpr int kel_code_page_default = 1252;

// The code page a language driver byte stands for; 0 when the byte names
// none (0) or is not known.
int kel_dbf_code_page_of_driver(std::uint8_t driver);

// The code page named by the text of a ".cpg" file ("UTF-8", "1252",
// "ANSI 1251", "ISO-8859-1", "88591", "CP437" ...); 0 when not understood.
// The ISO-8859 pages are given as 28590 + their part number.
int kel_dbf_code_page_of_cpg(const char* text, std::size_t length);

// Whether a field of that type character holds a number as text (N, F).
[[nodiscard]] constexpr bool kel_dbf_is_number_type(char type) {
    return type == 'N' || type == 'F' || type == 'n' || type == 'f';
}

// The text of a number field, blanks cut at both ends. A text with a
// fraction or an exponent that reads wholly as a finite number becomes the
// shortest plain text that reads back as the same double, with a point
// ("0.999000000000000" gives "0.999", "37009.000" gives "37009", "1.5E+3"
// gives "1500", "-0.000" gives "0"); any other text stays as it is (whole
// numbers keep their digits, so a long code is never rounded; "----",
// "*****" and other non-numbers are not numbers).
std::string kel_dbf_number_text(std::string_view field);

// Converts between the bytes of one code page and kel_string. One codec
// serves one reader or writer and is not shared between threads.
class kel_dbf_codec {
public:
    explicit kel_dbf_codec(int code_page = kel_code_page_default);
    ~kel_dbf_codec();
    kel_dbf_codec(const kel_dbf_codec&) = delete;
    kel_dbf_codec& operator=(const kel_dbf_codec&) = delete;

    // A code page the codec cannot convert is replaced by the default.
    void set_code_page(int code_page);
    int code_page() const { return code_page_; }

    // The bytes as text in the charset, replacing the target's text. A
    // byte sequence that is not valid in the code page is read as code
    // page 1252. False only when memory runs out.
    [[nodiscard]] bool decode(const unsigned char* bytes, std::size_t length, std::int16_t charset, kel_string* target);
    // The text in the code page into `out` (replaced); a character the code
    // page lacks becomes "?" (a blank for the built-in charsets). False when
    // memory runs out.
    [[nodiscard]] bool encode(kel_string* text, std::string& out);

private:
    void close_converters();
    // iconv through UTF-8; false when the converter fails.
    bool convert(void* converter, const char* in, std::size_t length, std::string& out);

    int code_page_ = kel_code_page_default;
    std::int16_t charset_ = 3;  // built-in charset of the code page, 0 for none
    void* to_utf8_ = nullptr;   // iconv_t, only for code pages without a built-in charset
    void* from_utf8_ = nullptr;
    std::string scratch_;
};
