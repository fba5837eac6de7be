// The attribute handlers that act on main windows: flags, mode, iconic
// state, process group, the character window and the dump of its cells.
#include "dm_rsrc.h"

#include "dm_rsrc_parts.h"

namespace dm_rsrc {

// ---- Main windows ----

constexpr std::intptr_t kMainWindowFlags = 0xa06;

void h_flags(int mode, const DmResourceRow* row, DmProcessEntry*, DmObjectEntry* e, int index,
             TsArg* args, int* count, DmReleaseSlot* slot) {
  const bool main = e->type == DsCmwindow;
  if (mode == DM_MODE_COLLECT) {
    if (!main) collect(row->resource, args, count, slot);
    return;
  }
  if (mode == DM_MODE_ANSWER) {
    DsSetAttribute(row->id, static_cast<std::int32_t>(main ? recall(e, DsNflags, kMainWindowFlags)
                                                           : slot->value));
    return;
  }
  const std::intptr_t v = request_value(index);
  if (main) remember(e, DsNflags, v);
  append(args, count, main ? "flags" : row->resource, v);
  // A change shows or hides the window's own bars at once; a create leaves
  // that to the post-create step, when the bars exist.
  if (main && mode == DM_MODE_CHANGE) DmMWinShowBars(static_cast<DmMainWindowEntry*>(e));
}

void h_mode(int mode, const DmResourceRow* row, DmProcessEntry*, DmObjectEntry* e, int index,
            TsArg* args, int* count, DmReleaseSlot* slot) {
  const bool main = e->type == DsCmwindow;
  if (mode == DM_MODE_COLLECT) {
    if (!main) collect(row->resource, args, count, slot);
    return;
  }
  if (mode == DM_MODE_ANSWER) {
    DsSetAttribute(row->id, static_cast<std::int32_t>(main ? recall(e, DsNmode, 0) : slot->value));
    return;
  }
  const std::intptr_t v = request_value(index);
  if (main) remember(e, DsNmode, v & 0xFF);
  append(args, count, "mode", v);
}

void h_iconic(int mode, const DmResourceRow*, DmProcessEntry*, DmObjectEntry* e, int index,
              TsArg* args, int* count, DmReleaseSlot*) {
  if (e->type != DsCmwindow) return;
  const bool on = mode != DM_MODE_DEFAULT && request_value(index) != 0;
  if (mode == DM_MODE_CHANGE) {
    append(args, count, "iconic", on ? 1 : 0);
    if (on) {
      e->flags &= static_cast<std::uint8_t>(~0x02);
    } else {
      map_widget(root_of(e), true);
      e->flags |= 0x02;
    }
    return;
  }
  if (on) {
    append(args, count, "iconic", 1);
    e->flags &= static_cast<std::uint8_t>(~0x02);
  } else {
    append(args, count, "mappedWhenManaged", 0);
  }
}

void h_process_group(int mode, const DmResourceRow* row, DmProcessEntry* p, DmObjectEntry* e,
                     int index, TsArg*, int*, DmReleaseSlot*) {
  if (mode == DM_MODE_COLLECT) return;
  if (mode == DM_MODE_ANSWER) {
    if (e->type != DsCmwindow) {
      DmReportMessage(kSource, __LINE__, "DmGetProcessGroup", 4, DM_NOMWIN, e->id, pid(p));
      return;
    }
    DsSetAttribute(row->id, static_cast<DmMainWindowEntry*>(e)->process_group);
    return;
  }
  const auto v = static_cast<std::int32_t>(request_value(index));
  if (e->type == DsCmwindow)
    static_cast<DmMainWindowEntry*>(e)->process_group = v;
  else if (e->type == DsCpwindow)
    static_cast<DmWindowEntry*>(e)->process_word = v;
  else
    DmReportMessage(kSource, __LINE__, "DmSetProcessGroup", 4, DM_NOMWIN, e->id, pid(p));
}

// DsNwindow: the character window on top of a main window's base; there
// is none until character windows exist.
void h_window(int mode, const DmResourceRow* row, DmProcessEntry*, DmObjectEntry* e, int, TsArg*,
              int*, DmReleaseSlot*) {
  if (mode != DM_MODE_ANSWER || e->type != DsCmwindow) return;
  TsObjectRec* base = base_of(e);
  DsSetAttribute(row->id, base && tsToolkit ? tsToolkit->baseTopWindowObject(base) : 0);
}

// The most bytes a dump of ROWS x COLUMNS cells takes: at most 15 a cell,
// 5 to close a row, and the final NUL.
// The result never exceeds what one reply value's 32-bit length can say.
long long dump_bound(int rows, int columns) {
  constexpr long long kMost = 0x7FFFFFFF;
  if (rows <= 0 || columns <= 0) return 1;
  const long long row = static_cast<long long>(columns) * 15 + 5;
  if (row > kMost || static_cast<long long>(rows) > (kMost - 1) / row) return kMost;
  return static_cast<long long>(rows) * row + 1;
}

// DsNdata on a main window: the cells of the character window DsNwindow
// names (or of the whole base) as text. The buffer is as large as the shell
// asks, but never larger than those cells can fill; a negative size is
// refused.
void DmGetObjectData(DmProcessEntry* p, DmObjectEntry* e, DmReleaseSlot* slot) {
  TsObjectRec* base = base_of(e);
  if (!base || !tsToolkit) return;
  std::intptr_t id = 0;
  DsGetAttribute(DsNwindow, &id);
  TsObjectRec* window = nullptr;
  if (id) {
    window = widget_of(DmFindObjectOfType(p, static_cast<std::int32_t>(id), DsCcwindow));
    if (!window) {
      DmReportMessage(kSource, __LINE__, "DmGetObjectData", 4, DM_NOCWIN, static_cast<int>(id),
                      pid(p));
      return;
    }
  }
  std::intptr_t asked = 0;
  DsGetAttribute(DsNsize, &asked);
  const auto size = static_cast<std::int32_t>(asked);
  int rows = 0, columns = 0;
  tsToolkit->cwinReadCells(base, window, nullptr, 0, &rows, &columns);
  const long long bound = dump_bound(rows, columns);
  if (size < 0) {
    DmReportMessage(kSource, __LINE__, "DmGetObjectData", 4, DM_BADVALUE, "DsNsize",
                    static_cast<long>(size), 0L, static_cast<long>(bound));
    return;
  }
  const long n = static_cast<long>(size < bound ? size : bound);
  char* buffer = static_cast<char*>(new_block(n > 0 ? n : 1));
  if (!buffer) return;
  slot->flags |= DM_RELEASE_FREE;
  slot->value = reinterpret_cast<std::intptr_t>(buffer);
  if (n > 0) tsToolkit->cwinReadCells(base, window, buffer, static_cast<int>(n), &rows, &columns);
  DsSetAttribute(DsNrows, rows);
  DsSetAttribute(DsNcolumns, columns);
  DsSetAttribute(DsNdata, reinterpret_cast<std::intptr_t>(buffer), static_cast<std::int32_t>(n));
}

// DsNdata get: a main window answers its cells, other objects their data
// block.
void h_data_or_cells(int mode, const DmResourceRow* row, DmProcessEntry* p, DmObjectEntry* e,
                     int index, TsArg* args, int* count, DmReleaseSlot* slot) {
  if (e->type != DsCmwindow) {
    h_data_get(mode, row, p, e, index, args, count, slot);
    return;
  }
  if (mode == DM_MODE_ANSWER) DmGetObjectData(p, e, slot);
}

}  // namespace dm_rsrc

using namespace dm_rsrc;

std::uint32_t DmMWinFlags(DmObjectEntry* e) {
  return static_cast<std::uint32_t>(recall(e, DsNflags, kMainWindowFlags));
}
