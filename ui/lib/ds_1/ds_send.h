// Everything the client says to the shell: replies with typed attributes,
// reply errors, events, extended events, signals, the multiple-fatal-error
// notice and the synchronise answer, written big-endian onto the server
// output stream in the order of the calls. GUI thread only; one outgoing
// message is built at a time.
#pragma once

#include <cstdint>

#include "ds_wire.h"

// Starts a reply (kind 3) or an extended event (kind 10): empties the
// outgoing table.
void DsBeginReply(int type, int32_t process, int32_t object);
void DsBeginExtEvent(int type, int32_t process, int32_t object);
// Appends an attribute to the pending message: int, long and string take
// VALUE (a string as its text pointer); data and arrays take the pointer and
// LENGTH (bytes or elements). Texts and data are not copied: they must live
// until the message is sent. 1, or 0 when refused.
int DsSetAttribute(int id, intptr_t value, int32_t length = 0);
int DsSetMessageAttribute(DsAttributeEntry* row, int id, intptr_t value, int32_t length);
// Writes the pending reply; it leaves with the next flush of the stream.
int DsSendReply();
// Writes the pending extended event; flushes when FLUSH.
int DsSendExtEvent(int flush);
// A reply error (kind 5), flushed.
int DsSendReplyError(int type, int32_t process, int32_t object);
// The multiple-fatal-error notice (kind 8) for the process of the request
// being handled, flushed.
int DsSendMulFatalError();
// An event frame (kind 4); flushes when FLUSH.
int DsSendEvent(const DsEvent* event, int flush);
// A signal frame (kind 6), flushed.
int DsSendSignal(int signal, int32_t process, int32_t value);
// The synchronise answer 9A EA 00 07, flushed.
int DsSendSynchronise();

// Writes one attribute (id and value by its data type) to STREAM.
int DsWriteAttribute(STREAM* stream, const DsAttributeEntry* row);
// Writes a message header: type (u16), process, object, attribute count.
int DsWriteReplyHeader(STREAM* stream, int type, int32_t process, int32_t object, int32_t count);
