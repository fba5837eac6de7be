// The tagged record stream: "name,length,bytes" records ended by "<END>,".
// Record texts come from outside the process (the shell's start-up data),
// so every reader checks each stated length against the rest of the text
// and against the caller's buffer.
#include <cstdint>
#include <cstdio>
#include <cstring>

#include "al_log.h"
#include "al_str.h"

namespace {

// Writes and reads a flat sequence of named, length-prefixed values. rec_put appends records and
// returns the position for the next one, while the readers all go through parse_record, which
// checks one record and yields the start of the following one. rec_find scans from the beginning
// each time, and al_keyval_get builds on it to deliver a terminated string. rec_next instead walks
// record by record with one cursor shared by the whole process.
constexpr char kEndName[] = "<END>";
constexpr size_t kEndNameLen = sizeof kEndName - 1;
// More digits than any length that fits in an int.
constexpr int kMaxLengthDigits = 10;

struct RecordView {
  const char* name;
  size_t name_len;
  const char* value;
  size_t length;
  const char* next;
};

enum class Parse { Record, End, Malformed };

// Reads the record at P (END is one past the text): its name up to ",",
// the decimal length and ",", and checks that the value lies in the text.
Parse parse_record(const char* p, const char* end, RecordView* rec) {
  const char* comma = static_cast<const char*>(std::memchr(p, ',', static_cast<size_t>(end - p)));
  if (comma == nullptr) return Parse::Malformed;
  rec->name = p;
  rec->name_len = static_cast<size_t>(comma - p);
  // The end mark is recognised by its name alone, before any length is read, so nothing needs to
  // follow its comma.
  if (rec->name_len == kEndNameLen && std::memcmp(p, kEndName, kEndNameLen) == 0) return Parse::End;
  const char* q = comma + 1;
  uint64_t length = 0;  // wide enough for every digit allowed, on 32-bit too
  int digits = 0;
  while (q < end && *q >= '0' && *q <= '9') {
    // Leading zeros count as digits too, so an eleven-digit "00000000001" is refused although its
    // value is 1.
    if (++digits > kMaxLengthDigits) return Parse::Malformed;
    length = length * 10 + static_cast<uint64_t>(*q - '0');
    ++q;
  }
  if (digits == 0 || q >= end || *q != ',') return Parse::Malformed;
  ++q;
  // The length is compared with the bytes left before it is added to Q, so no pointer past the
  // text is formed. In "ab,3,xyz" exactly 3 bytes remain and NEXT lands on the end.
  if (length > 0x7FFFFFFF || length > static_cast<uint64_t>(end - q)) return Parse::Malformed;
  rec->value = q;
  rec->length = static_cast<size_t>(length);
  rec->next = q + length;
  return Parse::Record;
}

struct Cursor {
  const char* text = nullptr;
  size_t offset = 0;
};
Cursor g_cursor;

}  // namespace

// The caller provides the room, as no size is checked. ("a", "xy", 2) writes "a,2,xy" and returns
// BUFFER + 6; the bytes are not NUL-terminated, so the total length has to be taken from the
// returned pointer.
char* rec_put(const char* name, const void* value, char* buffer, size_t length) {
  if (name == nullptr) {
    std::memcpy(buffer, "<END>,", 6);
    return buffer + 6;
  }
  int n = std::sprintf(buffer, "%s,%lu,", name, static_cast<unsigned long>(length));
  if (length) std::memcpy(buffer + n, value, length);
  return buffer + n + length;
}

char* rec_put_text(const char* name, const char* text, char* buffer) {
  // The NUL is stored as part of the value, so "ab" is recorded with length 3; al_keyval_get drops
  // it again.
  return rec_put(name, text, buffer, std::strlen(text) + 1);
}

const char* rec_find(const char* name, const char* text, size_t text_length, int* out_length,
                     char* buffer, size_t buffer_size) {
  if (out_length) *out_length = 0;
  const size_t name_len = std::strlen(name);
  const char* p = text;
  const char* end = text + text_length;
  while (p < end) {
    RecordView rec;
    Parse parsed = parse_record(p, end, &rec);
    if (parsed == Parse::End) return nullptr;
    if (parsed == Parse::Malformed) {
      log_mesg(__FILE__, __LINE__, "rec_find", LOG_KW_LOG,
               "Malformed record text at offset %lu while looking for '%s'",
               static_cast<unsigned long>(p - text), name);
      return nullptr;
    }
    if (rec.name_len == name_len && std::memcmp(rec.name, name, name_len) == 0) {
      // An empty record ends the search as not found, even if a later record has the same name.
      if (rec.length == 0) return nullptr;
      if (buffer) {
        if (rec.length > buffer_size) {
          log_mesg(__FILE__, __LINE__, "rec_find", LOG_KW_LOG,
                   "Record '%s' of %lu bytes does not fit a buffer of %lu bytes", name,
                   static_cast<unsigned long>(rec.length), static_cast<unsigned long>(buffer_size));
          return nullptr;
        }
        std::memcpy(buffer, rec.value, rec.length);
      }
      if (out_length) *out_length = static_cast<int>(rec.length);
      // Points into TEXT even when BUFFER was filled, so it lives only as long as TEXT and need
      // not end in a NUL.
      return rec.value;
    }
    p = rec.next;
  }
  return nullptr;
}

const char* al_keyval_get(const char* name, const char* text, size_t text_length, char* buffer,
                          size_t buffer_size, int* out_length) {
  if (out_length) *out_length = 0;
  if (!name || !text || !buffer || buffer_size == 0) return nullptr;
  int length = 0;
  const char* value = rec_find(name, text, text_length, &length, nullptr, 0);
  if (!value) return nullptr;
  size_t n = static_cast<size_t>(length);
  if (n > 0 && value[n - 1] == '\0') --n;
  // One byte is reserved for the NUL: a buffer of 3 takes "ab" but refuses "abc", and nothing is
  // cut.
  if (n >= buffer_size) {
    log_mesg(__FILE__, __LINE__, "al_keyval_get", LOG_KW_LOG,
             "Value '%s' of %lu bytes does not fit a buffer of %lu bytes (refused)", name,
             static_cast<unsigned long>(n), static_cast<unsigned long>(buffer_size));
    return nullptr;
  }
  std::memcpy(buffer, value, n);
  buffer[n] = '\0';
  // Counts up to the first NUL, so a value with an embedded one reports less than was copied.
  if (out_length) *out_length = static_cast<int>(std::strlen(buffer));
  return buffer;
}

const char* rec_next(const char* text, size_t text_length, char* name, size_t name_size,
                     int* out_length) {
  if (out_length) *out_length = 0;
  // Texts are told apart by address only. New content at the same address continues at the old
  // offset unless rec_reset is called first, and alternating between two texts restarts each one.
  if (g_cursor.text != text) {
    g_cursor.text = text;
    g_cursor.offset = 0;
  }
  if (g_cursor.offset >= text_length) return nullptr;
  RecordView rec;
  if (parse_record(text + g_cursor.offset, text + text_length, &rec) != Parse::Record) {
    // The end mark and a malformed record both park the cursor at the end, so repeated calls keep
    // returning null.
    g_cursor.offset = text_length;
    return nullptr;
  }
  if (name && name_size > 0) {
    size_t n = rec.name_len < name_size - 1 ? rec.name_len : name_size - 1;
    std::memcpy(name, rec.name, n);
    name[n] = 0;
  }
  if (out_length) *out_length = static_cast<int>(rec.length);
  g_cursor.offset = static_cast<size_t>(rec.next - text);
  // Unlike rec_find, an empty record gives a non-null pointer here, with length 0.
  return rec.value;
}

void rec_reset() { g_cursor = Cursor{}; }
