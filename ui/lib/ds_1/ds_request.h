// Reading the shell's requests: one frame at a time from the server input
// stream into a fixed table of typed attributes (ds_request_read.cpp), the
// accessors through which the handlers take the values out, with the copying
// and freeing of values (ds_request_access.cpp), and the copy and merge
// operations of templates (ds_request_template.cpp). GUI thread only; one
// request is held at a time.
#pragma once

#include <cstdint>

#include "ds_wire.h"

// The received-text conversion of the character-set layer: converts LENGTH
// bytes at TEXT in place, at most LIMIT bytes; returns the converted length,
// or -2 with the size it needs in *NEEDED. The default keeps the text as it
// is. Null restores the default; returns what it replaced.
using DsReceivedTextHook = int (*)(char* text, int length, int limit, int* needed);
DsReceivedTextHook DsSetReceivedTextHook(DsReceivedTextHook hook);

// The largest string, data or array value (in bytes) the reader allocates.
// A value announcing more is reported, its announced bytes are read and
// dropped (as far as they arrive), the rest of the frame is read and the
// frame is given up. Setting "ds_max_value_size"
// (environment DS_MAX_VALUE_SIZE), 16 MB by default and never above 1 GB.
long DsMaxValueSize();
long DsSetMaxValueSize(long bytes);  // returns the previous value
// The budget of one frame: its string, data and array values together stay
// within it (so that 32 values at the cap cannot take the address space);
// a value beyond it is refused as one beyond the cap. Setting
// "ds_max_frame_size" (environment DS_MAX_FRAME_SIZE), 64 MB by default and
// never above 1 GB.
long DsMaxFrameSize();
long DsSetMaxFrameSize(long bytes);  // returns the previous value

// Called when the server input cannot be read on: a frame whose end cannot
// be known (a negative attribute count) leaves no safe place to look for
// the next one, so the client takes the connection as lost. Until the
// streams are set again no request is read. Null: none. Returns what it
// replaced.
using DsInputLostHook = void (*)();
DsInputLostHook DsSetInputLostHook(DsInputLostHook hook);

// 1 when positioned behind a frame marker, 0 at end of stream ("No message
// found in stream"). Slides a two-byte window over the input.
int DsReadMessageNumber();
// Reads frames until a request is read (1) or none can be (0). A synchronise
// frame is answered at once and gives 0. A frame whose input pauses
// part-way gives 0 and is taken up again by the next call, from where it
// paused; the reader never looks for a marker inside a frame it has begun.
int DsNextRequest(int* type, int32_t* process, int32_t* object);
// Reads the request header of the current frame: 0 at end of data.
int DsReadRequestHeader(int* type, int32_t* process, int32_t* object, int32_t* count);
// Reads one attribute into ROW; *POOL counts the small-value slots in use.
// 1 when the stream stays in step (even when the attribute or its value was
// refused and ROW left empty: an unknown id has no value), 0 when the
// stream ended.
int DsReadAttribute(DsAttributeEntry* row, int* pool);

// Frees the current request's values and empties the table and its
// small-value pool.
void DsClearRequest();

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
