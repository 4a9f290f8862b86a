// What an open source of a kel_data_import holds: the line reader of a
// text file, the shapelib handle of a dBase file, the three ODBC handles,
// the workbook of an Excel file, the OGR dataset of a MapInfo table; and
// the steps of each kind of source (the table is kel_data_import::kind_of).
// Texts of a dBase file are converted from the code page it names (its
// ".cpg" file, else its language driver byte; 1252 when it names none). Only
// the source of the opened type is in use at a time. Private to the
// description's own files.
#pragma once

#include <memory>

#include "base/charsets/dbf_code_page.h"
#include "base/io/ascii_rw.h"
#include "base/system/object.h"
#include "data/excel/workbook.h"
#include "data/sources/data_import.h"

struct kel_data_import::source_handles {
    kel_owned<kel_ascii_rw> text;
    void* dbase = nullptr;                       // DBFHandle
    std::unique_ptr<kel_dbf_codec> dbase_texts;  // its code page
    void* environment = nullptr;                 // SQLHENV
    void* connection = nullptr;                  // SQLHDBC
    void* statement = nullptr;                   // SQLHSTMT
    std::unique_ptr<xls_workbook> workbook;
    void* mapinfo = nullptr;  // GDALDatasetH
};

struct kel_data_import::source_kind {
    kel_source_type type;
    bool (kel_data_import::*open)();
    void (kel_data_import::*close)();
    // The preview of the first rows; null for a kind that has none.
    bool (kel_data_import::*read_first_rows)(std::uint32_t count);
    bool (kel_data_import::*read_selected)(const kel_hash_table* ids, std::uint32_t id_column);
};
