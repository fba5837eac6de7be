// What the resource sources share among themselves.
#pragma once

#include <cstddef>
#include <cstdint>

#include "al_resource.h"

// The message texts' defaults.
#define RES_MSG_UNEXEOL "Unexpected end of line at line %d in file %s\n"
#define RES_MSG_RESNOTFND "Resource '%s' not found\n"
#define RES_MSG_BADRESTYPE "Bad resource type for '%s'\n"
#define RES_MSG_BADNUMBER "Bad number '%s' for resource '%s' (ignored)\n"
#define RES_MSG_TOOLONG "Value of resource '%s' is longer than %u characters (ignored)\n"
#define RES_MSG_MAXRES "Can't add more resources. Limit is %d arrays\n"

// The row's variable name whether or not it may override (RES_ENV_NAME_MAX).
void res_variable_name(const Resource* row, char* buffer);
bool res_tracing();
// Whether the row's value is a secret: a hidden row, or one whose name
// marks a password ("passw" in it, any case). Traces and listings show a
// secret's value as RES_MASK.
bool res_is_secret(const Resource* row);
bool res_is_secret_name(const char* name);
constexpr const char* RES_MASK = "********";
// TEXT, or RES_MASK when the row (or the name, when ROW is null) is secret.
const char* res_shown(const Resource* row, const char* name, const char* text);
bool res_is_integer(uint32_t type);
int64_t res_integer_value(const Resource* row);
void res_store_integer(Resource* row, int64_t value);
// TEXT as a value of the row's integer type in *VALUE: false when it is
// not a number, has more than blanks after it, or does not fit the row.
bool res_parse_integer(const Resource* row, const char* text, int64_t* value);
Resource* res_insert_undefined(const char* name);
// The value's text form: 1, or -1 when it does not fit or the type is unknown.
int res_format_value(const Resource* row, char* buffer, size_t size);
int res_table_count();
Resource* res_table(int index);
