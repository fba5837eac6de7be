/*
 * Saves and restores the two error values of a scope, and turns database error numbers into text.
 * AlErrorKeeper copies errno and the last-error value when it is built and writes them back when
 * it is destroyed or when restore is called, so a function can declare one first and then make
 * calls that change either value. The database lookup is independent of that: it picks one of four
 * forms by the range of the number, searches a constant table where needed and writes into the
 * caller's buffer or a shared static one.
 */
#include "al_errtext.h"

#include <cerrno>
#include <cstdio>

// errno is read first, so the call that fetches the last-error value cannot disturb it. The
// members are initialised in the order of their declaration in the class, so that order matters
// too.
AlErrorKeeper::AlErrorKeeper() : errno_(errno), last_error_(al_get_last_error()) {}

AlErrorKeeper::~AlErrorKeeper() { restore(); }

// Const because the saved values stay as they are; it can be called repeatedly, and the destructor
// writes the same values once more.
void AlErrorKeeper::restore() const {
  al_set_last_error(last_error_);
  // Written last, so that nothing done while setting the last-error value can change errno
  // afterwards.
  errno = errno_;
}

// ---- the database error texts ----

namespace {

// One row of the lookup table. The rows are not sorted by number (401 stands before 306), so the
// search has to be linear, and moving rows that share a number changes which text is found.
struct DbError {
  int number;
  const char* text;
};
// Searched in order: of two rows with one number the first counts.
constexpr DbError kDbErrors[] = {
    {100, "Duplicate value"},
    {101, "Table is not open"},
    {102, "Illegal argument"},
    {103, "Illegal key description"},
    {106, "Table is not exclusively locked"},
    {107, "Record is locked"},
    {108, "Key already exists"},
    {110, "End of file reached"},
    {111, "No record found"},
    {112, "No current record"},
    {113, "Table is locked"},
    {201, "Record changed after delayed lock"},
    {202, "Database is locked"},
    {203, "Action not allowed within transaction"},
    {204, "Transaction is read only"},
    {205, "Out of range"},
    {206, "Record is not locked"},
    {207, "Error of audit trailer"},
    {208, "Permission denied"},
    {213, "Transaction is started but not updated"},
    {214, "Unallowed operation for mapping company numbers"},
    {215, "Illegal state"},
    {220, "Corrupt object model"},
    {221, "Object action not allowed"},
    {222, "Corrupt object instance"},
    {251, "The audit server setup is not correct"},
    {252, "An audit file is corrupt"},
    {253, "Audit file is locked by another user"},
    {254, "Commit transaction has failed in the audit server"},
    {301, "Query not correct"},
    {302, "SQL syntax not correct"},
    {303, "Reference in query not found"},
    {304, "General SQL error"},
    {305, "Wrong row returned"},
    {401, "A configuration file is corrupt"},
    {402, "Configuration error detected"},
    {306, "SQL: Division by zero"},
    {307, "SQL: String truncation"},
    {308, "SQL: Index outside dimensions of array"},
    {309, "SQL: Substring error"},
    {317, "SQL: Trim error"},
    {310, "SQL: Cardinality violation"},
    {311, "SQL: File IO error"},
    {312, "SQL: Invalid parameter type"},
    {313, "Query time out error"},
    {315, "String data, length mismatch"},
    {316, "Bound RAW value of zero length"},
    {319, "SQL: Invalid escape character"},
    {325, "SQL: Invalid escape sequence"},
    {501, "Memory error"},
    {502, "Already logged on"},
    {503, "Illegal address"},
    {504, "Undefined column"},
    {505, "No server specified in tabledef or server cannot be started"},
    {506, "Table does not exist"},
    {507, "Table already exists"},
    {508, "Not logged on to a database"},
    {509, "Bad memory cursor; bad table pointer specified"},
    {510, "Database not on"},
    {511, "Version of client versus server not correct"},
    {512, "Corrupted data dictionary"},
    {217, "Role file corrupt"},
    {513, "Data dictionary not found"},
    {514, "Security error; probably no permission"},
    {525, "No resource available"},
    {516, "Error during making/filling rollback segments; probably disk full"},
    {517, "General error for delayed locking"},
    {518, "Invalid session code specified"},
    {519, "No company number specified or illegal company number"},
    {520, "Error during buffered updates"},
    {521, "Shared memory not loaded"},
    {522, "Database driver lost connection to the database"},
    {523, "Database full, please contact your system administrator"},
    {540, "Database logon denied, please contact your system administrator"},
    {526, "Invalid BLOB locator used"},
    {600, "E_BDB_REFERENCE_START"},
    {600, "General reference error"},
    {601, "Reference table is locked"},
    {602, "Reference is not defined"},
    {604, "Cannot update reference"},
    {605, "Cannot delete record, because reference exists"},
    {606, "Reference does not exist"},
    {607, "Reference table not found"},
    {608, "No reference counter present"},
    {609, "Error when updating reference counter"},
    {649, "E_BDB_REFERENCE_END"},
    {700, "Error when setting locale"},
    {710, "The requested mapping for the conversion to unicode is not available in the driver"},
    {850, "Current transaction is aborted by database"},
    {899, "E_BDB_FATAL_END"},
    {555, "Snapshot too old, can not continue with fetch"},
};

}  // namespace

// The result is BUFFER, or the static buffer when BUFFER is null or SIZE is zero. The static one
// is overwritten by the next such call, so its text must be used or copied before then. Texts that
// do not fit are cut and still terminated; the static buffer holds 63 characters.
const char* al_db_error_text_of(int number, char* buffer, unsigned long size) {
  static char shared[64];
  if (!buffer || !size) {
    buffer = shared;
    size = sizeof shared;
  }
  if (number == 0) {
    buffer[0] = '\0';
  } else if (number > 1000) {
    std::snprintf(buffer, size, "database error %d", number - 1000);
  } else {
    const char* text = nullptr;
    for (const DbError& row : kDbErrors)
      if (row.number == number) {
        text = row.text;
        break;
      }
    if (text)
      std::snprintf(buffer, size, "%s", text);
    else
      std::snprintf(buffer, size, "bdb_errno %d", number);
  }
  return buffer;
}
