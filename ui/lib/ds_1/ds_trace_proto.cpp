/*
 * Turns protocol records into readable trace text. Attribute and menu dumps are built up in a
 * string and then handed to the trace in pieces, while events are traced line by line. Whether a
 * text is masked is decided before it is formatted: the attribute dump takes the answer as a
 * parameter, and the key press case asks the installed object check itself. That check is the only
 * state kept here, so it must be installed before the first frame that depends on it is traced.
 */
#include "ds_trace_proto.h"

#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <string>

#include "ds_error.h"
#include "ds_proto_int.h"
#include "ds_trace.h"
#include "ds_vocab.h"

namespace {

constexpr const char* kSource = "ui/lib/ds_1/ds_trace";
constexpr int32_t kShownDataBytes = 127;  // longer data shows only its size

// While this is null, only the rows of a request can mark an object as a password field.
DsSecretObjectCheck g_secret_check = nullptr;

// Hands TEXT to the trace in pieces the trace formatter takes whole.
void emit(const std::string& text) {
  // A text of 600 characters goes out as pieces of 255, 255 and 90. It is passed as an argument to
  // %s, so a percent sign inside it is not read as a format.
  constexpr size_t kPiece = 255;
  for (size_t at = 0; at < text.size(); at += kPiece)
    DsTrace("%s", text.substr(at, kPiece).c_str());
}

void append(std::string& out, const char* format, ...) __attribute__((format(printf, 2, 3)));
void append(std::string& out, const char* format, ...) {
  // Holds 127 characters and the terminator; vsnprintf cuts off what is longer. Text of unbounded
  // length is therefore added to the string directly and not through this function.
  char buf[128];
  va_list ap;
  va_start(ap, format);
  std::vsnprintf(buf, sizeof buf, format, ap);
  va_end(ap);
  out += buf;
}

// Bytes between double quotes: printable ASCII as itself, others as <%d>;
// SECRET shows one '*' a byte instead.
// Printable ASCII as itself, other bytes as <%d>.
void append_escaped(std::string& out, const unsigned char* bytes, size_t length) {
  for (size_t i = 0; i < length; ++i) {
    // The range test keeps tabs, newlines and escape codes out of the output: a newline byte
    // becomes <10>.
    if (bytes[i] >= 0x20 && bytes[i] <= 0x7E)
      out += static_cast<char>(bytes[i]);
    else
      append(out, "<%d>", bytes[i]);
  }
}

// Bytes between double quotes, escaped; SECRET shows one '*' a byte instead.
void append_quoted(std::string& out, const unsigned char* bytes, int32_t length, int secret) {
  out += '"';
  // The masked branch never reads BYTES, but the mask still shows the length of the text. LENGTH
  // must not be negative, since the cast would turn it into a huge count; the callers clamp it
  // first.
  if (secret)
    out.append(static_cast<size_t>(length), '*');
  else
    append_escaped(out, bytes, static_cast<size_t>(length));
  out += '"';
}

void menu_data(std::string& out, const unsigned char* data, int32_t length) {
  // Null data or a length of zero or less counts as an empty buffer, which the header test below
  // then rejects.
  const size_t size = data && length > 0 ? static_cast<size_t>(length) : 0;
  if (size < 8) {
    out += "\n\tBuffer too small!\n";
    return;
  }
  const auto version = static_cast<int32_t>(ds_be32(data));
  const auto count = static_cast<int32_t>(ds_be32(data + 4));
  append(out, "\tVersion=%d, Count=%d\n", version, count);
  if (version != 1 && version != 2) {
    // Written as the shell's own logs know it: a backslash and a t.
    out += "\\tUnsuported version\n";
    return;
  }
  // A version 1 entry is a 4-byte level, a 4-byte id, the name with its terminating zero and 4
  // bytes of flags. Version 2 has 1, 2 and 1 bytes instead. So the version 2 bytes 01 00 05 41 00
  // 00 at offset 8 print as Level=01, Id=000005, Flags=00, Name=A, and the next entry starts at
  // 14.
  const size_t head = version == 1 ? 8 : 3, tail = version == 1 ? 4 : 1;
  size_t at = 8;
  for (int32_t i = 0; i < count; ++i) {
    // AT never passes SIZE, because each advance is checked first, so the unsigned subtraction
    // cannot wrap. This test also bounds the loop when the count in the data is larger than the
    // entries present; a negative count prints no entries.
    if (size - at < head) {
      out += "\n\tBuffer too small!\n";
      return;
    }
    const unsigned char* p = data + at;
    const int level = version == 1 ? static_cast<int32_t>(ds_be32(p)) : p[0];
    const int id =
        version == 1 ? static_cast<int32_t>(ds_be32(p + 4)) : static_cast<int>(ds_be16(p + 1));
    at += head;
    // The search stops at the end of the buffer, so a name without its zero byte ends the dump
    // instead of being read beyond the data. The strlen further down relies on this zero having
    // been found.
    const void* nul = std::memchr(data + at, 0, size - at);
    if (!nul) {
      out += "\n\tBuffer too small!\n";
      return;
    }
    const char* name = reinterpret_cast<const char*>(data + at);
    at = static_cast<size_t>(static_cast<const unsigned char*>(nul) - data) + 1;
    if (size - at < tail) {
      out += "\n\tBuffer too small!\n";
      return;
    }
    const int flags = version == 1 ? static_cast<int32_t>(ds_be32(data + at)) : data[at];
    at += tail;
    out += "\t\t";
    append(out, "Level=%02d, Id=%06d, Flags=%02d, Name=", level, id, flags);
    // The name comes from the shell: shown as the string dump shows bytes,
    // so that a newline or a control sequence in it cannot forge lines of
    // the trace.
    append_escaped(out, reinterpret_cast<const unsigned char*>(name), std::strlen(name));
    out += '\n';
  }
}

void array_values(std::string& out, const DsAttributeEntry* row, bool shorts) {
  out += '"';
  // A null value prints as an empty pair of quotes, whatever length the row claims.
  for (int32_t i = 0; row->value && i < row->length; ++i)
    append(out, "<%d>",
           shorts ? reinterpret_cast<const int16_t*>(row->value)[i]
                  : reinterpret_cast<const int32_t*>(row->value)[i]);
  out += "\"\n";
}

// LABEL is itself the format string and must hold exactly one %d.
void field(const char* label, int32_t value) { DsTrace(label, static_cast<int>(value)); }

}  // namespace

DsSecretObjectCheck DsSetSecretObjectCheck(DsSecretObjectCheck check) {
  DsSecretObjectCheck old = g_secret_check;
  g_secret_check = check;
  return old;
}

// Brings any non-zero answer of the check down to 1; without a check no object is secret.
int ds_secret_object(int32_t process, int32_t object) {
  return g_secret_check && g_secret_check(process, object) ? 1 : 0;
}

// Looks at the rows first, because a request that creates a password field names an object the
// check may not know yet. Either an object type row saying password field or a non-zero password
// attribute is enough; otherwise the object check decides.
int ds_secret_rows(const DsAttributeEntry* rows, int count, int32_t process, int32_t object) {
  for (int i = 0; i < count; ++i) {
    if (rows[i].id == DsNobjectType && rows[i].value == DsCpasswordField) return 1;
    if (rows[i].id == DsNpasswordField && rows[i].value != 0) return 1;
  }
  return ds_secret_object(process, object);
}

void ds_trace_attribute(const DsAttributeEntry* row, int secret) {
  std::string out;
  append(out, DsCatalogText(DS_ATTR), DsAttributeName(row->id));
  const auto* bytes = reinterpret_cast<const unsigned char*>(row->value);
  // A negative length would become a huge size in the quoting functions, so it counts as 0.
  const int32_t length = row->length < 0 ? 0 : row->length;
  // The data type belongs to the attribute id, not to the row, and it decides whether the value is
  // read as a number or as a pointer.
  switch (DsDataTypeOfAttribute(row->id)) {
    case DS_VOID:
      out += "(void)\n";
      break;
    case DS_INT:
      if (row->id == DsNobjectType)
        append(out, "(enum)\t=%s\n", DsObjectTypeName(static_cast<int>(row->value)));
      else
        append(out, "(int)\t=%d\n", static_cast<int>(row->value));
      break;
    case DS_LONG:
      append(out, "(long)\t=%d\n", static_cast<int>(row->value));
      break;
    case DS_STRING:
      append(out, "(char *)(%d)=", static_cast<int>(length));
      // A null text still shows the length of the row in parentheses but quotes nothing.
      append_quoted(out, bytes, bytes ? length : 0, secret);
      out += '\n';
      break;
    case DS_DATA:
      // Menu data is decoded only when it is not secret. Secret menu data falls through to the
      // branches below, which show its size or a mask and so none of its names.
      if (row->id == DsNmenuData && !secret) {
        menu_data(out, bytes, length);
      } else if (length > kShownDataBytes) {
        append(out, "(void *) : size=%d\n", static_cast<int>(length));
      } else {
        append(out, "(void *)(%d)=", static_cast<int>(length));
        append_quoted(out, bytes, bytes ? length : 0, secret);
        out += '\n';
      }
      break;
    case DS_SHORTARRAY:
      out += "(short *)=";
      array_values(out, row, true);
      break;
    case DS_LONGARRAY:
    case DS_POINTARRAY:
      out += "(long *)=";
      array_values(out, row, false);
      break;
    case DS_STRARRAY:
      out += "\"DS_STRARRAY\"\n";
      break;
    case DS_ARGLIST:
      out += "\"DS_ARGLIST\"\n";
      break;
  }
  emit(out);
}

void DsPrintAttribute(const DsAttributeEntry* row, int secret) { ds_trace_attribute(row, secret); }

void DsPrintMenuData(const unsigned char* data, int32_t length) {
  std::string out;
  menu_data(out, data, length);
  emit(out);
}

// The cases pick out the fields that have a meaning for the type of the event, so a new event type
// needs its own case here to show more than the header and the time stamp.
void DsPrintEvent(const DsEvent* e) {
  DsTrace(DsCatalogText(DS_SENDEVENT), DsEventTypeName(e->type), static_cast<int>(e->process),
          static_cast<int>(e->object));
  DsTrace(DsCatalogText(DS_TIMESTAMP), DsTimeStamp());
  switch (e->type) {
    case DsNbuttonPress:
    case DsNbuttonRelease:
    case DsNbuttonDPress:
      field("  x       : %d\n", e->x), field("  y       : %d\n", e->y);
      field("  button  : %d\n", e->button), field("  state   : %d\n", e->state);
      field("  root_x  : %d\n", e->root_x), field("  root_y  : %d\n", e->root_y);
      break;
    case DsNmotionNotify:
      field("  x       : %d\n", e->x), field("  y       : %d\n", e->y);
      field("  state   : %d\n", e->state);
      field("  root_x  : %d\n", e->root_x), field("  root_y  : %d\n", e->root_y);
      break;
    case DsNkeyPress: {
      // Keys typed into a password field are its text.
      const auto key = static_cast<unsigned>(e->key);
      // The state is still printed for a secret key press; only the key value is withheld, in all
      // three of its number forms.
      if (ds_secret_object(e->process, e->object))
        DsTrace("  key     : *\n");
      else
        DsTrace("  key     : %u (0x%x, 0%o)\n", key, key, key);
      field("  state   : %d\n", e->state);
      break;
    }
    case DsNmoveWindow:
      field("  column  : %d\n", e->column), field("  row     : %d\n", e->row);
      field("  x       : %d\n", e->x), field("  y       : %d\n", e->y);
      break;
    case DsNresizeWindow:
      field("  columns : %d\n", e->columns), field("  rows    : %d\n", e->rows);
      field("  width   : %d\n", e->width), field("  height  : %d\n", e->height);
      break;
    case DsNenterNotify:
    case DsNleaveNotify:
      field("  x       : %d\n", e->x), field("  y       : %d\n", e->y);
      field("  root_x  : %d\n", e->root_x), field("  root_y  : %d\n", e->root_y);
      break;
    case DsNmenuSelect:
    case DsNtabSelect:
      field("  button  : %d\n", e->button);
      // The state line appears for old servers only. The button cases below do the reverse with
      // their control line, which old servers do not get.
      if (DsIsOldServer()) field("  state   : %d\n", e->state);
      break;
    case DsNDLLEvent:
      // The value shown as sync is the object field of the event.
      field("  sync    : %d\n", e->object);
      break;
    case DsNfieldSelect:
    case DsNsetFocus:
    case DsNtimerEvent:
      break;
    case DsNscrollbarSelect:
    case DsNsliderSelect:
      field("  action  : %d\n", e->action), field("  value   : %d\n", e->value);
      break;
    case DsNbuttonSelect:
    case DsNarmButton:
    case DsNdisarmButton:
      field("  button  : %d\n", e->button), field("  state   : %d\n", e->state);
      if (!DsIsOldServer()) field("  control : %d\n", e->control);
      break;
    case DsNchangeFocus:
      field("  key     : %d\n", e->key);
      break;
    case DsNlistBoxSelect:
    case DsNtreeSelect:
      field("  item_id : %d\n", e->item_id), field("  selCount: %d\n", e->selCount);
      field("  reason  : %d\n", e->reason);
      break;
    case DsNoleEvent:
      field("  event   : %d\n", e->event), field("  size    : %d\n", e->size);
      field("  status  : %d\n", e->status), field("  subobj. : %d\n", e->subobj);
      break;
    case DsNhelpEvent:
      field("  returnVal : %d\n", e->returnVal), field("  row       : %d\n", e->row);
      field("  column    : %d\n", e->column), field("  reason    : %d\n", e->reason);
      break;
    case DsNtermination:
      field("  reason  : %d\n", e->reason), field("  exitcode: %d\n", e->exitcode);
      break;
    case DsNgridEvent:
      field("  row     : %d\n", e->row), field("  column  : %d\n", e->column);
      field("  width   : %d\n", e->width), field("  height  : %d\n", e->height);
      field("  left    : %d\n", e->left), field("  top     : %d\n", e->top);
      field("  right   : %d\n", e->right), field("  bottom  : %d\n", e->bottom);
      field("  selMark : %d\n", e->selMark), field("  reason  : %d\n", e->reason);
      break;
    default:
      // Types from 1 to 33 without a case of their own pass silently with just the header; a type
      // outside that range is reported as unknown.
      if (e->type < 1 || e->type > 33)
        ds_report(kSource, __LINE__, "DsPrintEvent", DS_SEVERITY_ERROR, DS_UNKNOWNEVENT,
                  static_cast<int>(e->type));
      break;
  }
}
