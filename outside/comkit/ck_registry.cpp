// The registry updater: registry scripts, written or removed.
#include <cwchar>
#include <memory>

#include "comkit.h"

namespace ck {
namespace {

// Turns a registry script into registry keys, or takes them away again. The text passes through
// replace, which fills in the %NAME% marks, then through Lexer and Parser, which build a tree of
// Root, Key and Value. Only when the whole script has parsed does write_key or remove_key walk
// that tree, so a malformed script changes nothing in the registry. Writing stops at the first
// error and keeps what was written before it; removal reports no errors.
struct Token {
  enum Kind { kWord, kQuoted, kOpen, kClose, kEquals, kEnd } kind;
  std::wstring text;
};

// Splits the script into tokens. The end of the text is a token of its own, kEnd, returned with
// true; false means only that a quote was left open.
class Lexer {
 public:
  explicit Lexer(const std::wstring& s) : s_(s) {}
  bool next(Token* t) {
    while (i_ < s_.size() && iswspace(s_[i_])) ++i_;
    if (i_ >= s_.size()) return *t = {Token::kEnd, L""}, true;
    wchar_t c = s_[i_];
    // A brace stands alone; "{...}" run together is a key name (a class id).
    bool alone = i_ + 1 >= s_.size() || iswspace(s_[i_ + 1]);
    if (((c == L'{' || c == L'}') && alone) || c == L'=') {
      ++i_;
      *t = {c == L'{' ? Token::kOpen : c == L'}' ? Token::kClose : Token::kEquals, L""};
      return true;
    }
    if (c == L'\'') {
      std::wstring text;
      for (++i_;; ++i_) {
        if (i_ >= s_.size()) return false;  // an open quote
        if (s_[i_] == L'\'') {
          // A doubled quote stands for one quote inside the text: 'it''s' yields it's.
          if (i_ + 1 < s_.size() && s_[i_ + 1] == L'\'') {
            text += L'\'';
            ++i_;
            continue;
          }
          ++i_;
          break;
        }
        text += s_[i_];
      }
      *t = {Token::kQuoted, text};
      return true;
    }
    // The first character is neither blank, quote nor equals sign, so a word has at least one
    // character and the lexer moves on. Braces inside a word stay part of it.
    size_t start = i_;
    while (i_ < s_.size() && !iswspace(s_[i_]) && s_[i_] != L'=' && s_[i_] != L'\'') ++i_;
    *t = {Token::kWord, s_.substr(start, i_ - start)};
    return true;
  }

 private:
  // Held by reference: the script text must outlive the lexer and the parser around it.
  const std::wstring& s_;
  size_t i_ = 0;
};

struct Value {
  std::wstring name;  // empty: the default value
  wchar_t type;       // 's', 'e' or 'd'
  std::wstring data;
};

struct Key {
  std::wstring name;
  bool force_remove = false;
  bool no_remove = false;
  std::vector<Value> values;
  std::vector<std::unique_ptr<Key>> subkeys;
};

struct Root {
  HKEY hkey;
  std::vector<std::unique_ptr<Key>> keys;
};

bool same(const std::wstring& a, const wchar_t* b) { return _wcsicmp(a.c_str(), b) == 0; }

HKEY root_of(const std::wstring& name) {
  if (same(name, L"HKCR") || same(name, L"HKEY_CLASSES_ROOT")) return HKEY_CLASSES_ROOT;
  if (same(name, L"HKCU") || same(name, L"HKEY_CURRENT_USER")) return HKEY_CURRENT_USER;
  if (same(name, L"HKLM") || same(name, L"HKEY_LOCAL_MACHINE")) return HKEY_LOCAL_MACHINE;
  if (same(name, L"HKU") || same(name, L"HKEY_USERS")) return HKEY_USERS;
  return nullptr;
}

// Recursive descent with one token of lookahead: t_ is the next token not yet used, and ok_ turns
// false for good once the lexer fails.
class Parser {
 public:
  explicit Parser(const std::wstring& s) : lex_(s) { ok_ = lex_.next(&t_); }
  bool parse(std::vector<Root>* roots) {
    while (ok_ && t_.kind != Token::kEnd) {
      if (t_.kind != Token::kWord) return false;
      // An unknown root name gives a null hkey, which fails the parse on the next line.
      Root r{root_of(t_.text), {}};
      if (!r.hkey || !advance() || t_.kind != Token::kOpen || !advance()) return false;
      if (!keys(&r.keys, false)) return false;
      roots->push_back(std::move(r));
    }
    return ok_;
  }

 private:
  bool advance() { return ok_ = ok_ && lex_.next(&t_); }

  // Called with t_ on the equals sign; on success t_ is the token after the data. The type letter
  // may be in either case, and the data may be quoted or bare.
  bool value_after_equals(wchar_t* type, std::wstring* data) {
    if (!advance() || t_.kind != Token::kWord || t_.text.size() != 1) return false;
    *type = static_cast<wchar_t>(towlower(t_.text[0]));
    if (*type != L's' && *type != L'e' && *type != L'd') return false;
    if (!advance() || (t_.kind != Token::kQuoted && t_.kind != Token::kWord)) return false;
    *data = t_.text;
    return advance();
  }

  // Keys (and, inside a key, values) up to the closing brace.
  bool keys(std::vector<std::unique_ptr<Key>>* out, bool values_allowed, Key* owner = nullptr) {
    // The end of the text is not kClose, so a missing closing brace enters the loop and fails at
    // the first check.
    while (ok_ && t_.kind != Token::kClose) {
      if (t_.kind != Token::kWord && t_.kind != Token::kQuoted) return false;
      // Only the bare word opens a named value: a key called val must be quoted. At the root
      // level, where owner is null, val is an ordinary key name.
      if (values_allowed && t_.kind == Token::kWord && same(t_.text, L"val")) {
        Value v;
        if (!advance() || (t_.kind != Token::kWord && t_.kind != Token::kQuoted)) return false;
        v.name = t_.text;
        if (!advance() || t_.kind != Token::kEquals || !value_after_equals(&v.type, &v.data))
          return false;
        owner->values.push_back(std::move(v));
        continue;
      }
      auto k = std::make_unique<Key>();
      // The modifiers may come in any order and both may be given. In quotes they are plain key
      // names.
      while (t_.kind == Token::kWord &&
             (same(t_.text, L"ForceRemove") || same(t_.text, L"NoRemove"))) {
        (same(t_.text, L"ForceRemove") ? k->force_remove : k->no_remove) = true;
        if (!advance()) return false;
      }
      if (t_.kind != Token::kWord && t_.kind != Token::kQuoted) return false;
      k->name = t_.text;
      // A backslash would make the registry functions reach several levels down, while each Key
      // stands for one level; an empty name would mean the parent itself.
      if (k->name.empty() || k->name.find(L'\\') != std::wstring::npos) return false;
      if (!advance()) return false;
      if (t_.kind == Token::kEquals) {
        Value v;
        if (!value_after_equals(&v.type, &v.data)) return false;
        k->values.push_back(std::move(v));
      }
      if (t_.kind == Token::kOpen) {
        // The block's subkeys go into k's list and its values to k itself, next to a default value
        // already read from the equals sign.
        if (!advance() || !keys(&k->subkeys, true, k.get())) return false;
      }
      out->push_back(std::move(k));
    }
    return ok_ && t_.kind == Token::kClose && advance();
  }

  Lexer lex_;
  Token t_{Token::kEnd, L""};
  bool ok_ = false;
};

LONG set_value(HKEY key, const Value& v) {
  const wchar_t* name = v.name.empty() ? nullptr : v.name.c_str();
  if (v.type == L'd') {
    wchar_t* end = nullptr;
    // Base 0 reads the prefix: 16 and 0x10 both give 16, while 010 gives 8. Text left over after
    // the number is refused below.
    DWORD n = static_cast<DWORD>(wcstoul(v.data.c_str(), &end, 0));
    if (!end || *end) return ERROR_INVALID_DATA;
    return RegSetValueExW(key, name, 0, REG_DWORD, reinterpret_cast<const BYTE*>(&n), sizeof n);
  }
  return RegSetValueExW(key, name, 0, v.type == L'e' ? REG_EXPAND_SZ : REG_SZ,
                        reinterpret_cast<const BYTE*>(v.data.c_str()),
                        static_cast<DWORD>((v.data.size() + 1) * sizeof(wchar_t)));
}

LONG write_key(HKEY parent, const Key& k) {
  if (k.force_remove) {
    // The results are ignored, since on a first registration there is no key to delete;
    // RegCreateKeyExW below reports whether the key can be made.
    RegDeleteTreeW(parent, k.name.c_str());
    RegDeleteKeyW(parent, k.name.c_str());
  }
  HKEY key = nullptr;
  LONG r = RegCreateKeyExW(parent, k.name.c_str(), 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &key,
                           nullptr);
  if (r != ERROR_SUCCESS) return r;
  for (const Value& v : k.values)
    if ((r = set_value(key, v)) != ERROR_SUCCESS) break;
  for (size_t i = 0; r == ERROR_SUCCESS && i < k.subkeys.size(); ++i)
    r = write_key(key, *k.subkeys[i]);
  RegCloseKey(key);
  return r;
}

// Works from the leaves up, so a parent can become empty before it is checked. NoRemove keeps the
// key and its values, and outweighs ForceRemove here, but the script's subkeys below it are still
// removed.
void remove_key(HKEY parent, const Key& k) {
  if (k.force_remove && !k.no_remove) {
    RegDeleteTreeW(parent, k.name.c_str());
    RegDeleteKeyW(parent, k.name.c_str());
    return;
  }
  HKEY key = nullptr;
  // A key that is missing or cannot be opened is skipped together with its subtree.
  if (RegOpenKeyExW(parent, k.name.c_str(), 0, KEY_ALL_ACCESS, &key) != ERROR_SUCCESS) return;
  for (const auto& sub : k.subkeys) remove_key(key, *sub);
  if (!k.no_remove)
    for (const Value& v : k.values) RegDeleteValueW(key, v.name.empty() ? nullptr : v.name.c_str());
  DWORD subkeys = 0, values = 0;
  // Subkeys or values that others added keep the key alive; if the query fails, it counts as not
  // empty and stays.
  bool empty = RegQueryInfoKeyW(key, nullptr, nullptr, nullptr, &subkeys, nullptr, nullptr, &values,
                                nullptr, nullptr, nullptr, nullptr) == ERROR_SUCCESS &&
               subkeys == 0 && values == 0;
  RegCloseKey(key);
  if (!k.no_remove && empty) RegDeleteKeyW(parent, k.name.c_str());
}

// Names match without regard to case, and the first match in the list wins. Inserted text is not
// scanned again. To keep a variable for the registry, double its signs: %%SystemRoot%% comes out
// as %SystemRoot%.
bool replace(const std::wstring& script, const Replacements& reps, std::wstring* out) {
  for (size_t i = 0; i < script.size(); ++i) {
    if (script[i] != L'%') {
      *out += script[i];
      continue;
    }
    size_t end = script.find(L'%', i + 1);
    if (end == std::wstring::npos) return false;
    std::wstring name = script.substr(i + 1, end - i - 1);
    if (name.empty()) {
      *out += L'%';  // "%%"
    } else {
      bool found = false;
      for (const auto& r : reps) {
        if (_wcsicmp(r.first.c_str(), name.c_str()) == 0) {
          *out += r.second;
          found = true;
          break;
        }
      }
      if (!found) return false;  // an unknown name would write a wrong key
    }
    // Jumps to the closing sign; the loop's increment then steps past it.
    i = end;
  }
  return true;
}

}  // namespace

HRESULT run_registry_text(const std::wstring& script, bool do_register,
                          const Replacements& replacements) {
  try {
    Replacements reps = replacements;
    wchar_t path[MAX_PATH + 1];
    DWORD n = GetModuleFileNameW(Module::instance(), path, MAX_PATH);
    if (n == 0 || n >= MAX_PATH) return E_FAIL;
    path[n] = L'\0';
    reps.emplace_back(L"MODULE", path);
    std::wstring text;
    // Replacement comes before parsing, so inserted text is read as part of the script and must
    // fit its quoting.
    if (!replace(script, reps, &text)) return E_INVALIDARG;
    std::vector<Root> roots;
    if (!Parser(text).parse(&roots)) return E_INVALIDARG;
    for (const Root& r : roots) {
      for (const auto& k : r.keys) {
        if (do_register) {
          LONG e = write_key(r.hkey, *k);
          if (e != ERROR_SUCCESS) return HRESULT_FROM_WIN32(e);
        } else {
          remove_key(r.hkey, *k);
        }
      }
    }
    return S_OK;
  } catch (...) {
    return E_OUTOFMEMORY;
  }
}

HRESULT run_registry_script(UINT id, bool do_register, const Replacements& replacements) {
  HRSRC res = FindResourceW(Module::instance(), MAKEINTRESOURCEW(id), L"REGISTRY");
  if (!res) return HRESULT_FROM_WIN32(GetLastError());
  HGLOBAL data = LoadResource(Module::instance(), res);
  DWORD size = SizeofResource(Module::instance(), res);
  const char* bytes = data ? static_cast<const char*>(LockResource(data)) : nullptr;
  if (!bytes) return E_FAIL;
  // Scripts are stored in the module as text of the local code page.
  int wide = MultiByteToWideChar(CP_ACP, 0, bytes, static_cast<int>(size), nullptr, 0);
  std::wstring script(static_cast<size_t>(wide), L'\0');
  MultiByteToWideChar(CP_ACP, 0, bytes, static_cast<int>(size), script.data(), wide);
  return run_registry_text(script, do_register, replacements);
}

}  // namespace ck
