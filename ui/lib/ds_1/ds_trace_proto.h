// Traces of the protocol's frames: events, attributes and menu data, in the
// layouts the request and event traces write.
#pragma once

#include <cstdint>

#include "ds_wire.h"

// Prints an event record: its header line, the time stamp and one line per
// field of its type.
void DsPrintEvent(const DsEvent* event);
// Dumps one attribute row. Text values of password fields are never shown:
// SECRET replaces them by a mask of the same length.
void DsPrintAttribute(const DsAttributeEntry* row, int secret);
// Dumps menu data: the version and count, then one line per entry.
void DsPrintMenuData(const unsigned char* data, int32_t length);

// Tells the traces which objects are password fields, so that the text
// values of their requests, replies and events are masked. Null: none
// beyond those a request itself marks. Returns what it replaced.
using DsSecretObjectCheck = int (*)(int32_t process, int32_t object);
DsSecretObjectCheck DsSetSecretObjectCheck(DsSecretObjectCheck check);
