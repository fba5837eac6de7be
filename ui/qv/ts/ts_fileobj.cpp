// The file object's portable logic: path references, open modes, bare
// names and the file dialog's results.
#include <algorithm>

#include "ts_appobj.h"

namespace {

std::u16string referenceValue(std::u16string_view name, const TsPathLookup& lookup) {
  auto call = [](const std::function<std::u16string()>& f) { return f ? f() : std::u16string(); };
  if (name == u"QOR") return call(lookup.root);
  if (name == u"QOR_TMP") return call(lookup.temporary);
  if (name == u"DESKTOP") return call(lookup.desktop);
  return lookup.environment ? lookup.environment(name) : std::u16string();
}

}  // namespace

std::u16string tsExpandPath(std::u16string_view text, const TsPathLookup& lookup, bool slashes,
                            bool* stopped) {
  std::u16string out(text);
  bool bounded = false;
  for (int round = 0;; ++round) {
    std::size_t open = out.find(u"${");
    if (open == std::u16string::npos) break;
    std::size_t close = out.find(u'}', open + 2);
    if (close == std::u16string::npos) break;
    if (round == kTsExpandRounds) {
      bounded = true;
      break;
    }
    const std::u16string reference = out.substr(open, close - open + 1);
    const std::u16string value =
        referenceValue(std::u16string_view(reference).substr(2, reference.size() - 3), lookup);
    std::u16string next;
    std::size_t from = 0;
    bool tooLong = false;
    for (std::size_t at = out.find(reference); at != std::u16string::npos;
         at = out.find(reference, from)) {
      next.append(out, from, at - from);
      next += value;
      from = at + reference.size();
      if (next.size() > kTsExpandMaxLength) {
        tooLong = true;
        break;
      }
    }
    if (tooLong) {
      bounded = true;
      break;
    }
    next.append(out, from, std::u16string::npos);
    if (next.size() > kTsExpandMaxLength) {
      bounded = true;
      break;
    }
    out.swap(next);
  }
  if (slashes) std::replace(out.begin(), out.end(), u'/', u'\\');
  if (stopped) *stopped = bounded;
  return out;
}

TsOpenParams tsOpenParams(std::uint32_t mode) {
  TsOpenParams p;
  switch (mode & kTsFileAccessMask) {
    case 1:
      p.access = 0x40000000;
      break;
    case 2:
      p.access = 0x80000000 | 0x40000000;
      break;
    default:
      p.access = 0x80000000;
      break;  // 0 and 3 read
  }
  switch (mode & kTsFileShareMask) {
    case 0x10:
      p.share = 0;
      break;  // exclusive
    case 0x20:
      p.share = 1;
      break;  // deny write
    case 0x30:
      p.share = 2;
      break;  // deny read
    default:
      p.share = 1 | 2;
      break;  // deny none, and compatibility
  }
  if (mode & kTsFileCreate)
    p.disposition = (mode & kTsFileNoTruncate) ? 4 : 2;
  else
    p.disposition = 3;
  p.inherit = !(mode & kTsFileNoInherit);
  p.buffered = (mode & (kTsFileText | kTsFileBinary)) != 0;
  p.text = (mode & kTsFileText) && !(mode & kTsFileBinary);
  return p;
}

std::string tsFileObjectName(std::string_view name) {
  if (name.find_first_of("\\/") != std::string_view::npos || name.substr(0, 5) == "${QOR")
    return std::string(name);
  std::string out = "${QOR_TMP}\\";
  out += name;
  return out;
}

std::u16string tsDialogPreset(std::u16string_view name) {
  return std::u16string(name.substr(0, kTsDialogNameChars - 1));
}

bool tsParseDialogResult(const char16_t* buffer, std::size_t capacity, std::size_t nameOffset,
                         bool multiSelect, TsDialogResult* result) {
  result->folder.clear();
  result->paths.clear();
  if (!buffer || capacity == 0) return false;
  // The NUL-terminated entries, the last one ending at the buffer's end.
  std::vector<std::u16string_view> entries;
  std::size_t at = 0;
  while (at < capacity && buffer[at] != 0) {
    std::size_t end = at;
    while (end < capacity && buffer[end] != 0) ++end;
    entries.emplace_back(buffer + at, end - at);
    at = end + 1;
    if (!multiSelect) break;
  }
  if (entries.empty()) return false;
  if (multiSelect && entries.size() > 1) {
    std::u16string folder(entries[0]);
    for (std::size_t i = 1; i < entries.size(); ++i) {
      std::u16string path = folder;
      if (path.empty() || path.back() != u'\\') path += u'\\';
      path += entries[i];
      result->paths.push_back(std::move(path));
    }
    result->folder = std::move(folder);
  } else {
    std::u16string path(entries[0]);
    std::size_t cut = nameOffset > 0 ? std::min(nameOffset - 1, path.size()) : 0;
    result->folder = path.substr(0, cut);
    result->paths.push_back(std::move(path));
  }
  if (!result->folder.empty() && result->folder.back() == u'\\') result->folder.pop_back();
  return true;
}

bool tsBuildStringArray(const TsDialogResult& result,
                        const std::function<std::string(const std::u16string&)>& toInternal,
                        std::string* out) {
  std::u16string names;
  for (const std::u16string& path : result.paths) {
    std::size_t skip = result.folder.size();
    if (skip < path.size() && (path[skip] == u'\\' || path[skip] == u'/')) ++skip;
    if (path.compare(0, result.folder.size(), result.folder) != 0) skip = 0;
    names.append(path, std::min(skip, path.size()), std::u16string::npos);
    names += u'\n';
  }
  std::string bytes = toInternal(names);
  for (std::size_t i = 0; i < bytes.size();) {
    if (static_cast<unsigned char>(bytes[i]) == 0x9B) {
      if (bytes.size() - i < 4) {
        bytes.resize(i);
        *out = std::move(bytes);
        return false;
      }
      i += 4;
      continue;
    }
    if (bytes[i] == '\n') bytes[i] = '\0';
    ++i;
  }
  *out = std::move(bytes);
  return true;
}
