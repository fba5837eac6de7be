// The single-byte code pages of the library, in the order of their tables
// in mbx_sbcs_tables.inc, with the names the C library's iconv gives them
// (for the table generator and the test that checks the tables).
#pragma once

namespace mbxlate {

struct SbcsName {
  const char* name;        // converter name
  const char* iconv_name;  // the same code page in iconv
};

inline constexpr SbcsName kSbcsIconvNames[] = {
    {"ISO88591", "ISO-8859-1"},  {"ISO88592", "ISO-8859-2"},  {"ISO88593", "ISO-8859-3"},
    {"ISO88594", "ISO-8859-4"},  {"ISO88595", "ISO-8859-5"},  {"ISO88596", "ISO-8859-6"},
    {"ISO88597", "ISO-8859-7"},  {"ISO88598", "ISO-8859-8"},  {"ISO88599", "ISO-8859-9"},
    {"ISO8859A", "ISO-8859-10"}, {"ISO8859B", "ISO-8859-11"}, {"ISO8859D", "ISO-8859-13"},
    {"ISO8859E", "ISO-8859-14"}, {"ISO8859F", "ISO-8859-15"}, {"CP437", "CP437"},
    {"CP850", "CP850"},          {"CP874", "CP874"},          {"CP1250", "CP1250"},
    {"CP1251", "CP1251"},        {"CP1252", "CP1252"},        {"CP1253", "CP1253"},
    {"CP1254", "CP1254"},        {"CP1255", "CP1255"},        {"CP1256", "CP1256"},
    {"CP1257", "CP1257"},        {"CP1258", "CP1258"},
};

}  // namespace mbxlate
