// The client info file and its server copy: the text written from the
// install context, the reader that fills a context from it, and the rule
// that decides how much of the server's state a new run takes over. Pure
// functions over texts and records, so that they are tested and fuzzed
// natively.
#pragma once

#include <string>
#include <string_view>

#include "qap.h"

namespace qap::info {

// The lines of the info file of CTX, ended by the empty line; KEYS is the
// selected-key slot 0. Passwords are never written; a text value ends at
// its first line break, so that no value adds a line of its own.
std::string write(const QapData& ctx, std::string_view keys);

// Reads the lines of an info file into CTX (which the caller has reset):
// only the keys the Part reads back, texts cut to their field, numbers
// taken only when the value is one decimal integer in range.
void read(std::string_view contents, QapData* ctx);
// Reads one line of an info file (without its line feed) into CTX.
void read_line(std::string_view line, QapData* ctx);
// The value of "GenParams.szSelectedKeys" (the last such line), or false.
bool selected_keys(std::string_view contents, std::string* value);

// The kind of takeover for the server copy's InstallStatus: 0 gives 20
// (nothing), 2000 and 4000 give 30, any other value 10.
int takeover_kind(int install_status);
// Takes over the fields of kind KIND from SERVER into CTX.
void take_over(int kind, const QapData& server, QapData* ctx);

// The lines of the version table and of the two demo company lists,
// written from the library-wide lists.
void write_version_lines(const QapData& ctx, std::string* out);
void write_demo_company_lines(const QapData& ctx, std::string* out);
void write_demo_company2_lines(const QapData& ctx, std::string* out);

}  // namespace qap::info
