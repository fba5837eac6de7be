// Registry access of the runtime: opening keys in a hive and view, reading
// values as text or bytes, writing, deleting and copying keys. Every key
// path is checked against AL_REG_PATH_MAX and refused when longer: cutting
// it would act on a different key.
#include <windows.h>

#include <cstdio>
#include <cstring>

#include "al_env.h"
#include "al_reg.h"
#include "al_reg_int.h"

namespace {
// The administrator answer, asked once: -1 not yet asked.
int g_is_admin = -1;
// Filled in by is_admin together with the cached answer, and null until then, so code that reads
// it has to call is_admin first.
HKEY g_default_write_root = nullptr;

// CheckTokenMembership with a null token tests the calling thread's effective identity. A failure
// in either call counts as not being an administrator, and that answer is cached like a real one.
// The default write hive is chosen in the same step so the two cannot disagree.
bool is_admin() {
  if (g_is_admin < 0) {
    BYTE sid[SECURITY_MAX_SID_SIZE];
    DWORD sid_size = sizeof sid;
    BOOL member = FALSE;
    if (!CreateWellKnownSid(WinBuiltinAdministratorsSid, nullptr, sid, &sid_size) ||
        !CheckTokenMembership(nullptr, sid, &member))
      member = FALSE;
    g_is_admin = member ? 1 : 0;
    g_default_write_root = member ? HKEY_LOCAL_MACHINE : HKEY_CURRENT_USER;
  }
  return g_is_admin == 1;
}

// A value's bytes from ROOT\PATH into BUFFER (SIZE bytes).
bool read_raw(HKEY root, const char* path, const char* value_name, void* buffer, DWORD* size,
              DWORD* type, int view) {
  // SIZE goes in as the capacity and comes out as the stored length. A value larger than the
  // capacity makes the query fail, and no terminator is added to what is read.
  HKEY key;
  if (reg_open(root, path, KEY_QUERY_VALUE, view, &key) != ERROR_SUCCESS) return false;
  LONG rc = RegQueryValueExA(key, value_name, nullptr, type, static_cast<BYTE*>(buffer), size);
  RegCloseKey(key);
  return rc == ERROR_SUCCESS;
}

// The hives a read with VIEW looks in, in order.
int read_roots(int view, HKEY roots[2]) {
  // ROOTS needs room for two entries. View 3 (1 and 2) gives the user hive, then the machine hive;
  // view 2 gives the machine hive alone.
  int n = 0;
  if (view & AL_REG_USER_FIRST) roots[n++] = HKEY_CURRENT_USER;
  roots[n++] = HKEY_LOCAL_MACHINE;
  return n;
}

const char* key_or_env(const char* key) { return key ? key : al_get_env_name(); }

// Copies the values of one open key to another with type and bytes unchanged, so text with "%"
// references is not expanded on the way. A value of more than 2048 bytes stops the copy with
// false.
bool copy_values(HKEY from, HKEY to) {
  char name[16384];
  BYTE data[2048];
  for (DWORD i = 0;; ++i) {
    // Both sizes are reset on each pass because RegEnumValueA overwrites them with the lengths it
    // found; without this a short entry would shrink the room for the next one.
    DWORD name_size = sizeof name, data_size = sizeof data, type = 0;
    LONG rc = RegEnumValueA(from, i, name, &name_size, nullptr, &type, data, &data_size);
    if (rc == ERROR_NO_MORE_ITEMS) return true;
    if (rc != ERROR_SUCCESS) return false;
    if (RegSetValueExA(to, name, 0, type, data, data_size) != ERROR_SUCCESS) return false;
  }
}

// Creates TO_PATH, recurses into the subkeys of FROM, then copies FROM's own values. Source keys
// are opened relative to their parent handle, while targets are addressed by full path from
// TO_ROOT. A failure ends the walk and leaves what was already copied in place.
bool copy_key(HKEY from, int from_view, HKEY to_root, const char* to_path, int to_view,
              bool merge) {
  HKEY to;
  DWORD disposition = 0;
  if (RegCreateKeyExA(to_root, to_path, 0, nullptr, REG_OPTION_NON_VOLATILE,
                      KEY_WRITE | KEY_READ | al_reg_view_access(to_view), nullptr, &to,
                      &disposition) != ERROR_SUCCESS)
    return false;
  // Creating a key that exists merely opens it, so the disposition is what tells a new target from
  // an old one when MERGE is off.
  bool ok = merge || disposition == REG_CREATED_NEW_KEY;
  char name[513];
  for (DWORD i = 0; ok; ++i) {
    DWORD name_size = sizeof name;
    LONG rc = RegEnumKeyExA(from, i, name, &name_size, nullptr, nullptr, nullptr, nullptr);
    if (rc == ERROR_NO_MORE_ITEMS) break;
    HKEY sub;
    char child_path[AL_REG_PATH_MAX];
    // The target path grows by one component per level, and a child whose path would be cut fails
    // the copy instead of landing in a different key.
    int n = std::snprintf(child_path, sizeof child_path, "%s\\%s", to_path, name);
    if (rc != ERROR_SUCCESS || n < 0 || n >= static_cast<int>(sizeof child_path) ||
        RegOpenKeyExA(from, name, 0, KEY_READ | al_reg_view_access(from_view), &sub) !=
            ERROR_SUCCESS) {
      ok = false;
      break;
    }
    ok = copy_key(sub, from_view, to_root, child_path, to_view, merge);
    RegCloseKey(sub);
  }
  if (ok) ok = copy_values(from, to);
  RegCloseKey(to);
  return ok;
}
}  // namespace

// The strict comparison leaves one byte for the terminator, which lets al_reg_set_value copy part
// of an accepted path into an array of the same size.
bool reg_path_fits(const char* path) {
  return path && std::strlen(path) < static_cast<std::size_t>(AL_REG_PATH_MAX);
}

// The 64-bit flag wins when both are set. With neither, 0 leaves the choice to Windows, which uses
// the view matching the process.
REGSAM al_reg_view_access(int view) {
  if (view & AL_REG_VIEW64) return KEY_WOW64_64KEY;
  if (view & AL_REG_VIEW32) return KEY_WOW64_32KEY;
  return 0;
}

LONG reg_open(HKEY root, const char* path, REGSAM access, int view, HKEY* out) {
  if (!reg_path_fits(path)) return ERROR_FILENAME_EXCED_RANGE;
  return RegOpenKeyExA(root, path, 0, access | al_reg_view_access(view), out);
}

// The user bit is tested first, so it wins over the machine bit when a caller passes both.
HKEY reg_write_root(int view) {
  if (view & AL_REG_USER_FIRST) return HKEY_CURRENT_USER;
  if (view & AL_REG_MACHINE) return HKEY_LOCAL_MACHINE;
  // Called for its side effect: the first call fills in g_default_write_root, which would still be
  // null otherwise.
  is_admin();
  return g_default_write_root;
}

bool reg_read_text(HKEY root, const char* path, const char* value_name, char* buffer,
                   std::size_t size, int view) {
  if (!buffer || size == 0) return false;
  buffer[0] = '\0';
  HKEY key;
  if (reg_open(root, path, KEY_QUERY_VALUE, view, &key) != ERROR_SUCCESS) return false;
  DWORD type = 0, length = 0;
  bool ok = false;
  // The first query passes no buffer and learns just the type and length, which decide how the
  // value is read; other types end with false.
  if (RegQueryValueExA(key, value_name, nullptr, &type, nullptr, &length) == ERROR_SUCCESS) {
    if (type == REG_DWORD) {
      // The array receives the four raw bytes and is then turned into decimal text in place. The
      // longest result, 4294967295, takes 11 bytes with its terminator.
      char number[12];
      DWORD n = sizeof number;
      ok = RegQueryValueExA(key, value_name, nullptr, &type, reinterpret_cast<BYTE*>(number), &n) ==
               ERROR_SUCCESS &&
           al_reg_value_text(type, number, n, sizeof number) && std::strlen(number) < size;
      if (ok) std::memcpy(buffer, number, std::strlen(number) + 1);
    } else if ((type == REG_SZ || type == REG_EXPAND_SZ) && length <= size) {
      DWORD n = static_cast<DWORD>(size);
      ok = RegQueryValueExA(key, value_name, nullptr, &type, reinterpret_cast<BYTE*>(buffer), &n) ==
           ERROR_SUCCESS;
      if (ok) {
        // The registry may hold a string without its terminator. For "hello" stored as 5 bytes in
        // a buffer of 16, n is 5 and the zero goes to buffer[5].
        buffer[n < size ? n : size - 1] = '\0';
        buffer[size - 1] = '\0';
      }
    }
  }
  RegCloseKey(key);
  // The test looks at the text and not at the type, so a REG_SZ value holding "%" is expanded too.
  if (ok && std::strchr(buffer, '%')) {
    char expanded[32768];
    DWORD n = ExpandEnvironmentStringsA(buffer, expanded, sizeof expanded);
    // The count returned includes the terminator. A result longer than the caller's buffer is a
    // failure, and the text is then cleared, not truncated.
    ok = n > 0 && n <= size && n <= sizeof expanded;
    if (ok) std::memcpy(buffer, expanded, n);
  }
  if (!ok) buffer[0] = '\0';
  return ok;
}

bool al_reg_query_string(const char* value_name, char* buffer, std::size_t size, int view,
                         const char* key_path) {
  HKEY roots[2];
  int n = read_roots(view, roots);
  // A value in the user hive that is missing, of another type or too long for the buffer does not
  // end the search; the machine hive is tried next.
  for (int i = 0; i < n; ++i)
    if (reg_read_text(roots[i], key_path, value_name, buffer, size, view)) return true;
  return false;
}

bool al_reg_get_product_string(const char* key, const char* subkey, const char* value_name,
                               char* buffer, std::size_t size, int view) {
  char path[AL_REG_PATH_MAX];
  if (buffer && size) buffer[0] = '\0';
  if (al_reg_key_path(path, sizeof path, key_or_env(key), subkey) < 0) return false;
  return al_reg_query_string(value_name, buffer, size, view, path);
}

bool al_reg_query_value(const char* value_name, void* buffer, std::size_t size, int view,
                        const char* key_path) {
  if (!buffer) return false;
  // Clearing first means a value shorter than SIZE is followed by zeros: a 4-byte DWORD read into
  // 8 bytes gives the same number as a 64-bit integer.
  std::memset(buffer, 0, size);
  HKEY roots[2];
  int n = read_roots(view, roots);
  for (int i = 0; i < n; ++i) {
    DWORD length = static_cast<DWORD>(size), type = 0;
    if (read_raw(roots[i], key_path, value_name, buffer, &length, &type, view)) return true;
    // A failed read may have left bytes behind, and these must not mix with a shorter value from
    // the next hive.
    std::memset(buffer, 0, size);
  }
  return false;
}

bool al_reg_get_product_value(const char* key, const char* subkey, const char* value_name,
                              void* buffer, std::size_t size, int view) {
  char path[AL_REG_PATH_MAX];
  if (buffer) std::memset(buffer, 0, size);
  if (al_reg_key_path(path, sizeof path, key_or_env(key), subkey) < 0) return false;
  return al_reg_query_value(value_name, buffer, size, view, path);
}

// Null arguments select the operation, so wrappers meant to work on a value must not let a null
// VALUE_NAME through: it would delete the key.
bool al_reg_set_value(const char* machine, const char* key_path, const char* value_name,
                      const void* data, DWORD size, DWORD type, int view) {
  if (!reg_path_fits(key_path) || !*key_path) return false;
  HKEY root = reg_write_root(view), remote = nullptr;
  if (machine && *machine) {
    // Untested here: the machine this is built on offers no remote registry.
    if (RegConnectRegistryA(machine, root, &remote) != ERROR_SUCCESS) return false;
    root = remote;
  }
  const REGSAM access = al_reg_view_access(view);
  bool ok = false;
  HKEY key;
  if (!value_name) {
    // The key named by the last component goes, deleted from its parent.
    const char* last = std::strrchr(key_path, '\\');
    char parent[AL_REG_PATH_MAX];
    // For SOFTWARE\Tolm\X the parent is SOFTWARE\Tolm and the leaf is X. A path with no backslash
    // has n 0, and its key is deleted directly under the hive.
    std::size_t n = last ? static_cast<std::size_t>(last - key_path) : 0;
    std::memcpy(parent, key_path, n);
    parent[n] = '\0';
    const char* leaf = last ? last + 1 : key_path;
    if (!n) {
      ok = RegDeleteKeyExA(root, leaf, access, 0) == ERROR_SUCCESS;
    } else if (RegOpenKeyExA(root, parent, 0, KEY_WRITE | access, &key) == ERROR_SUCCESS) {
      // RegDeleteKeyExA refuses a key that still has subkeys; al_reg_delete_tree is the way to
      // remove those.
      ok = RegDeleteKeyExA(key, leaf, access, 0) == ERROR_SUCCESS;
      RegCloseKey(key);
    }
  } else if (!data) {
    if (RegOpenKeyExA(root, key_path, 0, KEY_SET_VALUE | access, &key) == ERROR_SUCCESS) {
      ok = RegDeleteValueA(key, value_name) == ERROR_SUCCESS;
      RegCloseKey(key);
    }
  } else if (RegCreateKeyExA(root, key_path, 0, nullptr, REG_OPTION_NON_VOLATILE,
                             KEY_WRITE | access, nullptr, &key, nullptr) == ERROR_SUCCESS) {
    ok = RegSetValueExA(key, value_name, 0, type, static_cast<const BYTE*>(data), size) ==
         ERROR_SUCCESS;
    RegCloseKey(key);
  }
  // The connected handle is closed here, after each branch has closed its own key. The predefined
  // hives are not closed.
  if (remote) RegCloseKey(remote);
  return ok;
}

bool al_reg_set_number(const char* key_path, const char* value_name, const void* data, int width,
                       int view) {
  if (width != 4 && width != 8) return false;
  return al_reg_set_value(nullptr, key_path, value_name, data, static_cast<DWORD>(width),
                          width == 4 ? REG_DWORD : REG_QWORD, view);
}

bool al_reg_set_product_number(const char* key, const char* subkey, const char* value_name,
                               const void* data, int width, int view) {
  char path[AL_REG_PATH_MAX];
  if (al_reg_key_path(path, sizeof path, key_or_env(key), subkey) < 0) return false;
  return al_reg_set_number(path, value_name, data, width, view);
}

bool al_reg_get_env_number(const char* subkey, const char* value_name, void* out, int width) {
  if (width != 4 && width != 8) return false;
  return al_reg_get_product_value(nullptr, subkey, value_name, out, static_cast<std::size_t>(width),
                                  al_reg_view() | AL_REG_USER_FIRST);
}

bool al_reg_set_env_number(const char* subkey, const char* value_name, std::uint64_t value,
                           int width) {
  // Width 4 stores the low 32 bits, so 0x100000005 is written as 5. Other widths are refused
  // further down, in al_reg_set_number.
  DWORD narrow = static_cast<DWORD>(value);
  const void* data = width == 4 ? static_cast<const void*>(&narrow) : &value;
  return al_reg_set_product_number(nullptr, subkey, value_name, data, width, al_reg_view());
}

bool al_reg_set_product_string(const char* key, const char* subkey, const char* value_name,
                               const char* text, int view) {
  char path[AL_REG_PATH_MAX];
  // Null TEXT reaches al_reg_set_value as null data and deletes the value, whereas an empty string
  // is stored as one terminator byte.
  if (!value_name || al_reg_key_path(path, sizeof path, key_or_env(key), subkey) < 0) return false;
  return al_reg_set_value(nullptr, path, value_name, text,
                          text ? static_cast<DWORD>(std::strlen(text) + 1) : 0, REG_SZ, view);
}

bool al_reg_set_env_string(const char* subkey, const char* value_name, const char* text) {
  return al_reg_set_product_string(nullptr, subkey, value_name, text, al_reg_view());
}

bool al_reg_set_env_multi_string(const char* subkey, const char* value_name, int count,
                                 const char* const* strings) {
  char packed[2048];
  char path[AL_REG_PATH_MAX];
  // A negative length means the set could not be packed; nothing is written and the old value
  // stays.
  long n = al_reg_pack_multi(count, strings, packed, sizeof packed);
  if (n < 0 || !value_name || al_reg_key_path(path, sizeof path, al_get_env_name(), subkey) < 0)
    return false;
  return al_reg_set_value(nullptr, path, value_name, packed, static_cast<DWORD>(n), REG_MULTI_SZ,
                          al_reg_view());
}

bool al_reg_get_multi_string(const char* key, const char* subkey, const char* value_name,
                             int* count, const char** pointers, char* buffer, std::size_t size) {
  // With a SIZE below 2 the subtraction further down would wrap to a huge length, hence the lower
  // limit.
  if (!count || !pointers || !buffer || size < 3) return false;
  char path[AL_REG_PATH_MAX];
  if (al_reg_key_path(path, sizeof path, key_or_env(key), subkey) < 0) return false;
  const int view = al_reg_view() | AL_REG_USER_FIRST;
  HKEY roots[2];
  int n = read_roots(view, roots);
  // The first hive where the read succeeds decides the result, even if unpacking then fails.
  for (int i = 0; i < n; ++i) {
    // Two bytes stay free for the terminators of a value without its end mark.
    DWORD length = static_cast<DWORD>(size - 2), type = 0;
    if (read_raw(roots[i], path, value_name, buffer, &length, &type, view))
      return al_reg_unpack_multi(buffer, length, count, pointers);
  }
  buffer[0] = '\0';
  *count = 0;
  return false;
}

// Deletes from the single hive that reg_write_root picks for VIEW. A value of the same name in the
// other hive stays and can still be found by reads that look there.
bool al_reg_delete_value(const char* key, const char* subkey, const char* value_name, int view) {
  char path[AL_REG_PATH_MAX];
  if (!value_name || al_reg_key_path(path, sizeof path, key_or_env(key), subkey) < 0) return false;
  return al_reg_set_value(nullptr, path, value_name, nullptr, 0, REG_NONE, view);
}

bool al_reg_delete_tree(HKEY root, const char* key_path, int view) {
  if (!reg_path_fits(key_path) || !*key_path) return false;
  HKEY key;
  if (reg_open(root, key_path, DELETE | KEY_ENUMERATE_SUB_KEYS | KEY_QUERY_VALUE | KEY_SET_VALUE,
               view, &key) != ERROR_SUCCESS)
    return false;
  // With a null subkey name this removes the subkeys and values but keeps the opened key, so a
  // separate delete follows.
  bool ok = RegDeleteTreeA(key, nullptr) == ERROR_SUCCESS;
  RegCloseKey(key);
  // The emptied key itself goes too.
  return ok && RegDeleteKeyExA(root, key_path, al_reg_view_access(view), 0) == ERROR_SUCCESS;
}

bool al_reg_delete_env_key(const char* subkey) {
  // Without a subkey this would take the whole environment away.
  char path[AL_REG_PATH_MAX];
  if (!subkey || !*subkey || al_reg_key_path(path, sizeof path, al_get_env_name(), subkey) < 0)
    return false;
  // Two statements, so that a success in the user hive does not skip the machine hive, as a single
  // || expression would.
  bool user = al_reg_delete_tree(HKEY_CURRENT_USER, path, al_reg_view());
  bool machine = al_reg_delete_tree(HKEY_LOCAL_MACHINE, path, al_reg_view());
  return user || machine;
}

// Exists here means that it can be opened for reading; a key that denies access also gives false.
bool al_reg_key_exists(HKEY root, const char* key_path, int view) {
  HKEY key;
  if (reg_open(root, key_path, KEY_READ, view, &key) != ERROR_SUCCESS) return false;
  RegCloseKey(key);
  return true;
}

bool al_reg_copy_tree(HKEY source_root, const char* source_path, HKEY target_root,
                      const char* target_path, int source_view, int target_view, bool merge) {
  if (!reg_path_fits(target_path) || !*target_path) return false;
  HKEY source;
  if (reg_open(source_root, source_path, KEY_READ, source_view, &source) != ERROR_SUCCESS)
    return false;
  // The check is made once for the whole target, after the source has opened, so a missing source
  // creates nothing. copy_key is then told to merge, since the question is already settled.
  bool ok = merge || !al_reg_key_exists(target_root, target_path, target_view);
  if (ok) ok = copy_key(source, source_view, target_root, target_path, target_view, true);
  RegCloseKey(source);
  return ok;
}
