// The allocation trace: an optional recorder of every allocator event into
// a series of data files described by an XML header, so that an outside
// tool can replay the memory history of a process.
//
// The settings come from the environment at the first allocation
// (AMT_TRACE, AMT_LEVEL, AMT_DIR, AMT_SIZE, AMT_RUNID, AMT_BUFMODE,
// AMT_NOPID, AMT_PRE_ALLOC). Trace problems never stop the program: they
// switch the trace off and allocation goes on untraced.
#pragma once

// -1 undetermined (the next allocation reads the settings), 0 off,
// 1 binary records, 2 text records.
extern int amt_level;

void amt_init();
// The directory creation the trace's directory is made with (al_mkdirs,
// installed before main by the file-name layer).
void amt_set_mkdirs(int (*mkdirs)(const char* path));
// Closes the data file and the header; later calls do nothing.
void amt_close();
void amt_stop();
void amt_restart();

// The parsed settings (each parses once).
const char* amt_level_text();
const char* amt_dir();
long amt_size();
const char* amt_name();
const char* amt_runid();
const char* amt_bufmode();

// One writer per record type.
void amt_rec_hashloc(const void* location, const char* source_line);
void amt_rec_malloc_wf(unsigned id, int colour, const void* addr, const void* addr_realloc,
                       unsigned size, unsigned tot_size, const char* location);
void amt_rec_malloc_nf(unsigned id, int colour, const void* addr, unsigned size, unsigned tot_size,
                       const char* location);
void amt_rec_free(unsigned id, int colour, const void* addr, const char* location);
void amt_rec_realloc(unsigned id, int colour, const void* addr, const void* addr_free,
                     unsigned size, unsigned tot_size, const char* location);
void amt_rec_sbrk(const void* addr, unsigned size);
void amt_rec_sbrk_gap(const void* last_sbrk, const void* this_sbrk);
void amt_rec_reserve_id(unsigned id, unsigned default_size, const char* location, int colours,
                        const char* reserve_type);
void amt_rec_color(int colour, const char* colour_name);
void amt_rec_free_id(int id, const char* location, int tot_size_wf, int tot_size_nf);
void amt_rec_reset_id(int id, const char* location, int tot_size_wf, int tot_size_nf);
void amt_rec_flow_in(unsigned parent_id, int parent_funnr, unsigned child_id, int child_funnr);
void amt_rec_flow_out();
void amt_rec_schedule(int curr_pid, int new_pid);
void amt_rec_process_start(int pid, int parent, const char* session_name);
void amt_rec_process_end(int pid);
void amt_rec_process_special_load(unsigned pid, int funnr, const char* funcname);
void amt_rec_object_load(unsigned id_of_obj);
void amt_rec_object_link(int pid, unsigned id_of_obj);
void amt_rec_object_function_load(unsigned id_of_obj, int funnr, const char* funcname);
void amt_rec_object_global_load(unsigned id_of_obj, int funnr, const char* funcname);
void amt_rec_qorshell_flow_in(unsigned id_of_obj, int fun3glnr, int funnr, const void* sym,
                              const char* args);
void amt_rec_qorshell_flow_out(unsigned id_of_obj, int fun3glnr, int funnr, const char* args);
void amt_rec_query_in(int qid, int type, const char* query);
void amt_rec_query_out(int qid, int linked_qid);
void amt_rec_marker(const char* text);
void amt_rec_timestamp(int secs, int nsecs);
void amt_rec_mallinfo(unsigned arena, unsigned used, unsigned freed);
void amt_rec_symbol_alloc(const void* sym, unsigned flags, unsigned size, const char* name);
void amt_rec_symbol_dims(const void* sym, unsigned nrdims, unsigned dim0, unsigned dim1,
                         unsigned dim2, unsigned dim3);
void amt_rec_symbol_dd_name(const void* sym, const char* dd_name);
void amt_rec_symbol_new_sym(const void* sym, int symnr, int sym_type);

// A user marker of at most 1023 characters; in text mode newlines and
// carriage returns become blanks.
void amt_marker(const char* format, ...)
#if defined(__GNUC__)
    __attribute__((format(printf, 1, 2)))
#endif
    ;
// The old address the next allocation record carries.
void amt_set_realloc_old(const void* address);

// The record types, for the header and for decoders.
struct AmtType {
  char tag;
  const char* name;
  const char* desc;
  const char* format;  // tag, blank, each field's printf form and a blank, newline
  const char* fields;  // field names separated by blanks
};
const AmtType* amt_types(int* count);
const AmtType* amt_type_of(char tag);  // "unknown" for an unknown tag

// For tests: forget the parsed settings and the closed state, so that the
// next allocation starts a fresh trace.
void amt_test_reset();
