// Reading the shell's requests: one frame at a time from the server input
// stream into a fixed table of typed attributes, the accessors through which
// the handlers take the values out, and the copy and merge operations of
// templates. GUI thread only; one request is held at a time.
#pragma once

#include <cstdint>

struct STREAM;

// One typed attribute of a request or of an outgoing message.
struct DsAttributeEntry {
  int32_t id;      // attribute id; 0 marks an empty row
  int32_t owned;   // 1: the value was allocated for this row and is freed with it
  int32_t length;  // int, long: 4; string: bytes without the NUL; data: bytes; arrays: elements
  intptr_t value;  // int and long: the value; every other type: the text, bytes or array
};

// The request table and the outgoing table hold this many rows each.
constexpr int kDsAttributeRows = 32;

// Frame kinds; every frame starts with the marker bytes 0x9A 0xEA.
enum DsFrameKind : int {
  DS_FRAME_REQUEST = 1,         // request header and attributes
  DS_FRAME_REQUEST_NOATTR = 2,  // request header only
  DS_FRAME_REPLY = 3,
  DS_FRAME_EVENT = 4,
  DS_FRAME_REPLY_ERROR = 5,
  DS_FRAME_SIGNAL = 6,
  DS_FRAME_SYNCHRONISE = 7,
  DS_FRAME_MUL_FATAL_ERROR = 8,
  DS_FRAME_DLL_MESSAGE = 9,
  DS_FRAME_EXT_EVENT = 10,
};
constexpr unsigned char kDsMarker0 = 0x9A;
constexpr unsigned char kDsMarker1 = 0xEA;

// The server streams, set by the connect.
void DsSetServerStreams(STREAM* input, STREAM* output);
STREAM* DsServerInputStream();
STREAM* DsServerOutputStream();

// The received-text conversion of the character-set layer: converts LENGTH
// bytes at TEXT in place, at most LIMIT bytes; returns the converted length,
// or -2 with the size it needs in *NEEDED. The default keeps the text as it
// is. Null restores the default; returns what it replaced.
using DsReceivedTextHook = int (*)(char* text, int length, int limit, int* needed);
DsReceivedTextHook DsSetReceivedTextHook(DsReceivedTextHook hook);

// The largest string, data or array value (in bytes) the reader allocates;
// a frame announcing more is skipped. Setting "ds_max_value_size"
// (environment DS_MAX_VALUE_SIZE), 16 MB by default and never above 1 GB.
long DsMaxValueSize();
long DsSetMaxValueSize(long bytes);  // returns the previous value

// 1 when positioned behind a frame marker, 0 at end of stream ("No message
// found in stream"). Slides a two-byte window over the input.
int DsReadMessageNumber();
// Reads frames until a request is read (1) or none can be (0). A synchronise
// frame is answered at once and gives 0.
int DsNextRequest(int* type, int32_t* process, int32_t* object);
// Reads the request header of the current frame: 0 at end of data.
int DsReadRequestHeader(int* type, int32_t* process, int32_t* object, int32_t* count);
// Reads one attribute into ROW; *POOL counts the small-value slots in use.
// 1 when the stream stays in step (even when the attribute was refused and
// ROW left empty), 0 when the frame must be given up.
int DsReadAttribute(DsAttributeEntry* row, int* pool);

// Frees the current request's values and empties the table and its
// small-value pool.
void DsClearRequest();

// The process and object of the request being read or handled.
int32_t DsCurrentProcess();
int32_t DsCurrentObject();
void DsSetCurrentRequest(int32_t process, int32_t object);
// Set by the client's error sink on a fatal report; cleared by every frame
// other than a synchronise frame.
int DsGetRequestError();
void DsSetRequestError(int on);

// Accessors. The id-based ones search the rows of the current request and
// stop at the first empty row; the first matching row wins.
// 1 and the value when present; else 0 and *VALUE = 0.
int DsGetAttribute(int id, intptr_t* value);
// As DsGetAttribute, but data and array values now belong to the caller
// (free them with mal_free; a short data value from the small-value pool is
// handed over as a copy); strings stay with the table. Absent: 0 and
// *VALUE untouched.
int DsTakeAttribute(int id, intptr_t* value);
int DsGetMessageAttribute(DsAttributeEntry* row, intptr_t* value, int take);
int DsFindRequestAttribute(int id);  // row index or -1
int DsIsAttributeSet(int id);
void DsMarkAttributeSet(int id);
int DsNumberOfRequestAttributes();
int DsRequestAttributeId(int index);
int DsRequestAttributeValue(int index, intptr_t* value);
DsAttributeEntry* DsRequestAttributeRow(int index);
int32_t DsRequestAttributeLength(int id);

// Templates. Copies are deep and owned by the copy.
void DsCopyAttributeEntry(DsAttributeEntry* destination, const DsAttributeEntry* source);
void DsFreeAttributeEntry(DsAttributeEntry* row);
// A new array (mal_malloc) with copies of the current request's rows except
// DsNparent and DsNobjectType.
int DsCopyRequestAttributes(DsAttributeEntry** array, int* count);
// Replaces the stored values whose ids the current request carries, then
// appends copies of the request's other rows; the array never grows beyond
// kDsAttributeRows rows.
int DsMergeRequestIntoAttributes(DsAttributeEntry** array, int* count);
// Removes DsNtemplate from the current request, then adds copies of the
// array's rows that the request lacks, while the table has room.
int DsAddMissingAttributes(const DsAttributeEntry* array, int count);
// Frees every row of a template array and the array itself.
void DsFreeAttributeArray(DsAttributeEntry* array, int count);
