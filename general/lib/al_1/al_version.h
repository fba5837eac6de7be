// The runtime's version items, its identification texts and the printed
// version banner of the service programs and tools.
#pragma once

#include <cstdio>

// The version item NUMBER ("unknown" for one not defined).
const char* version_info_item(int number);
// The runtime's identification texts and configuration listing, each
// ended by an empty entry.
const char* const* version_ident_texts();
const char* const* version_config_spec();
// The banner on standard output (flag 1 product, flag 2 database version),
// from TEXTS (identification texts ended by an empty entry) or, without
// them, the short form.
void print_version_banner(int flags, const char* const* texts);
void print_version_info(const char* const* texts);
void print_version_all(const char* const* texts);
// The configuration listing to OUT when CONFIGSPEC is exactly "PRINT".
void print_config_spec(const char* const* list, std::FILE* out);
