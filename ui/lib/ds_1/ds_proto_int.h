// Shared by the request reader, the senders and the protocol traces: the
// password masks of the attribute dumps.
#pragma once

#include <cstdint>

#include "ds_wire.h"

// Whether the trace of a message about PROCESS and OBJECT must hide its
// text values.
int ds_secret_object(int32_t process, int32_t object);
// Whether the COUNT rows of a message about PROCESS and OBJECT must be
// traced masked: a row makes the object a password field, or marks it as
// one, or the object check says it is one. Requests and replies alike.
int ds_secret_rows(const DsAttributeEntry* rows, int count, int32_t process, int32_t object);
// Dumps ROW ("  attribute %20s : " and the value by its data type); SECRET
// hides the contents of strings and data, keeping their length.
void ds_trace_attribute(const DsAttributeEntry* row, int secret);
