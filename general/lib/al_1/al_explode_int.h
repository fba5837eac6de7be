// What the explode's sources share among themselves.
#pragma once

#include <cstddef>
#include <string>
#include <vector>

// One definition: KEY ("{user}key", "key|company" in the audit table) and
// its expanded path list (an index into the table's shared lists).
struct FnDefEntry {
  std::string key;
  std::size_t path = 0;
  bool dynamic = false;    // the list holds ${DYN_PATH_ELEMS}
  bool dyn_built = false;  // dyn_path is built for dyn_value
  std::string dyn_path;    // the list with the dynamic elements put in
  std::string dyn_value;   // the elements it was built with
};

// Reads the definition file of PACKAGE (the audit file with AUDIT) into
// ENTRIES (sorted by key) and PATHS; a file found only on the remote root
// sets HOST instead.
void explode_load_table(const char* package, bool audit, std::string* host,
                        std::vector<FnDefEntry>* entries, std::vector<std::string>* paths);
// Parses the definition lines of TEXT (FILE names it in reports) into
// ENTRIES, sorted by key, and PATHS.
void explode_parse_definitions(const std::string& text, bool audit, const char* file,
                               std::vector<FnDefEntry>* entries, std::vector<std::string>* paths);
// The end of the path element of LIST starting at START: the next ":" that
// is not the colon of a drive ("C:\") at the element's start.
std::size_t explode_element_end(const char* list, std::size_t start);
// Makes this thread's remembered explode of the streams start again.
void explode_forget_cache();
