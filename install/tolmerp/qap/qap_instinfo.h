// The install description file of the media (install.info): reading single
// values, and building the adapted copy the server-side import reads.
// Everything but the final file write and upload runs over a media
// reader, so that it is tested and fuzzed over files held in memory.
#pragma once

#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "qap.h"

namespace qap::instinfo {

// Gives the media file REL (a name relative to CdDir, "/"-separated):
// 1 with its contents, 0 when it does not exist (or is a directory), -1 a
// read error.
using Media = std::function<int(const std::string& rel, std::string* contents)>;
// The media of CTX on this machine's file system.
Media disk_media(const QapData* ctx);

// QapReadInstallInfo over MEDIA: 0 with VALUE (and VALUE2 when WIDTH2 is
// above 0), 1 without an N-th line (ErrorNr 1), -1 on error. VALUE holds
// at most WIDTH - 1 bytes, VALUE2 WIDTH2 - 1.
int read_value(const Media& media, int n, std::string_view key, int width, std::string* value,
               int width2, std::string* value2, QapData* ctx);

// The lines of the server copy; an empty text counts as removed.
using Lines = std::vector<std::string>;

int load(const Media& media, bool demo, bool update, Lines* lines, QapData* ctx);
int add_env_pacc_lines(Lines* lines, QapData* ctx);
void filter(Lines* lines, const QapData* ctx);
void clean_descriptions(Lines* lines);
std::string fix_company_lines(Lines* lines, std::string_view demo_model, const QapData* ctx);
void add_dbprefix(Lines* lines, const QapData* ctx);
// The text of the server copy from LINES and the working package
// combination PACC.
std::string server_text(const Lines& lines, std::string_view pacc, const QapData* ctx);
// The upload directory of the server copy.
std::string upload_dir(const QapData* ctx);

// The whole preparation over MEDIA (QapPrepareInstallInfo): 0 or -1.
int prepare(const Media& media, int* tools, bool keep_all, bool demo, bool update,
            std::string_view demo_model, QapData* ctx);

// The database parameter VALUE of NAME in record 0, 0, 0, 0 of the
// database parameter file; false while that file has no such record.
bool db_parameter(const QapData* ctx, std::string_view name, std::string* value);
// Replaces the database parameter file as the source of db_parameter
// (tests); null gives back the file.
void set_db_parameter_source(std::function<bool(std::string_view, std::string*)> source);
// The "*date____" value: the setting QAP_INSTALL_DATE_VALUE, cut to 44
// characters and at a line break; empty by default.
std::string date_value();

}  // namespace qap::instinfo
