// What an open source of a kel_data_import holds: the line reader of a
// text file, the shapelib handle of a dBase file, the three ODBC handles,
// the workbook of an Excel file, the OGR dataset of a MapInfo table.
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
