// The generator of xcs_iso_tables.inc, shared by the tool that writes the
// file and the test that checks the file against it.
#pragma once

#include <string>

// The text of xcs_iso_tables.inc, derived from the converter library's code
// tables and the C library's simple Unicode case mappings (the C.UTF-8
// locale); empty when a part or the locale is missing.
std::string xcs_iso_tables_source();
