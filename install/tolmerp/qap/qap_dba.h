// The database administration parameters: the records of the parameter
// file the server writes (DbaGetParameters.dat), the change file the host
// sends back, the evaluation of an administration action's results and
// the split of a server path into the local and default copies. Pure
// functions over texts, so that they are tested and fuzzed natively.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

namespace qap::dba {

// The byte between the fields of a record.
constexpr char kSep = '\x01';

// One record: database type, four numbers, name, value.
struct Record {
  std::string_view type;
  int32_t group = 0, subgroup = 0, index = 0, subindex = 0;
  std::string_view name, value;
};

// One line (its line feed cut; a CR before it is cut too) as a record:
// seven fields, or six with an empty value. A line with fewer or more
// fields, or whose numbers are not decimal 32-bit integers, is no record.
bool parse_record(std::string_view line, Record* record);

// Visits the records of CONTENTS whose type equals TYPE (exactly), in file
// order; lines are cut at 1023 bytes, the rest of a longer line dropped.
// PUMP (when given) is called after each line.
void scan(std::string_view contents, std::string_view type,
          const std::function<void(const Record&)>& fn, const std::function<void()>& pump = {});

// The value of the last record with these numbers and NAME (exact). False,
// *VALUE empty, when there is none.
bool find_value(std::string_view contents, std::string_view type, int32_t group, int32_t subgroup,
                int32_t index, int32_t subindex, std::string_view name, std::string* value,
                const std::function<void()>& pump = {});
// The number of "NAME" records (any case) of GROUP and SUBGROUP with
// sub-index 0.
int count_parameters(std::string_view contents, std::string_view type, int32_t group,
                     int32_t subgroup, const std::function<void()>& pump = {});
// The index of the first record (file order) of GROUP and SUBGROUP whose
// index is greater than *INDEX; false when there is none.
bool next_index(std::string_view contents, std::string_view type, int32_t group, int32_t subgroup,
                int32_t* index, const std::function<void()>& pump = {});

// A record line of the parameter file, and the change file's line (the
// same without the type). False when a text field holds the separator or
// a line break: such a record would be read back as two, or misplaced.
bool record_line(std::string_view type, int32_t group, int32_t subgroup, int32_t index,
                 int32_t subindex, std::string_view name, std::string_view value, std::string* full,
                 std::string* change);

// A log line the evaluation asks for: WARNING with NUMBER and TEXT (no
// text when HAS_TEXT is false).
struct Warning {
  int number;
  std::string text;
  bool has_text;
};
// What QapDbaStartAction makes of the parameter file after an action of
// TYPE: the result (0, -1, -2), ErrorNr (0 untouched), the message number
// and text, the last log record and the WARNING lines in order.
struct Evaluation {
  int result = 0;
  int error_nr = 0;
  int message_number = 0;
  std::string message_text;
  std::string log_record;
  std::vector<Warning> warnings;
};
Evaluation evaluate(std::string_view contents, std::string_view type, int action_type,
                    const std::function<void()>& pump = {});

// The directory below <QorPath>/lib an action of type 16 prepares, by the
// start of the database type; empty for other types.
std::string database_dir(std::string_view db_type);

// Splits a server PATH at its last "/" or "\": false when it has none, when
// that separator is its first character, or when the name after it is
// empty, "." or ".." (a name that would leave the support directory).
bool split_path(std::string_view path, std::string* dir, std::string* name);

}  // namespace qap::dba
