// What the grid window exports of its selected rows: the server query of a
// shortcut file (".qvl"), the shortcut file's name and text, and the record
// link a drag carries. Portable builders over the kit's model; the window
// (qv_grid_win32.cpp) adds the files, the clipboard formats and the drag.
//
// Every cell value that reaches a query or a link is made harmless there:
// text values are quoted with embedded quotes doubled, numeric fields take
// only numbers, link values escape the link's own separators. The builders
// visit at most kQvExportMaxCells cells; a larger selection builds nothing.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "gridkit.h"

inline constexpr std::int64_t kQvExportMaxCells = std::int64_t{1} << 20;

// The grid and what its widget adds.
struct QvGridExportSource {
  const GkGridCore* grid = nullptr;
  // Entry i is column i's drag name ("table.field"); null: the widget has
  // no drag names (nothing is exported).
  const std::vector<std::u16string>* dragNames = nullptr;
  std::u16string queryFilter;  // the widget's filter text of kind 1 (" AND ...")
  std::u16string linkFilter;   // kind 0 ("&...")
  std::u16string host;         // the connection's server host
  std::int32_t company = 0;    // the shell's company number
};

// A range's real extent: whole rows span the columns 1..count, whole
// columns the rows 1..count, the table both.
struct QvGridExtent {
  GkIndex top, left, bottom, right;
};
QvGridExtent qvGridExtent(const GkGridCore& grid, const GkRange& range);
// The cells a selection list covers (ranges counted as often as listed).
std::int64_t qvSelectionCells(const GkGridCore& grid, const std::vector<GkRange>& selection);

// The condition text of the selected rows: "(" groups joined by " OR ")"
// and the query filter; "()" is removed when no row gave a condition (with
// the four characters after it when a filter follows). Empty without drag
// names or beyond the cell bound.
std::u16string qvShortcutQuery(const QvGridExportSource& source,
                               const std::vector<GkRange>& selection);

// The lines of a shortcut file (CR LF after each).
struct QvShortcutConnection {
  std::u16string host, environment, shell, session;
  std::int32_t company = 0;
};
// Empty without drag names (or when the query cannot be built).
std::u16string qvShortcutText(const QvGridExportSource& source,
                              const std::vector<GkRange>& selection,
                              const QvShortcutConnection& connection);

// SESSION (empty: "TolmERP Shortcut"), a blank and GUID (registry form);
// every character a file name cannot hold becomes "_"; cut to 160 UTF-16
// units (never inside a surrogate pair), then ".qvl".
std::u16string qvShortcutFileName(std::u16string_view session, std::u16string_view guid);

// One field of a record link: host "/" table "/" field "/" escaped value;
// false when the host is empty, the grid missing, or NAME not "table.field".
bool qvFieldLink(const QvGridExportSource& source, GkIndex row, GkIndex column,
                 std::u16string_view name, std::u16string* piece);
// "cvtp://" rows "|" ... "?compnr=" company; none without drag names, when
// a field fails or a row gives no field.
std::optional<std::u16string> qvRecordLink(const QvGridExportSource& source,
                                           const std::vector<GkRange>& selection);

// The memory block of a dropped file list: a 20-byte header (list at
// offset 20, wide names) and PATH as UTF-16 with two NULs after it.
std::size_t qvDropFilesSize(std::size_t pathUnits);
// Writes the list into BLOCK of SIZE bytes (cleared behind the path);
// false (nothing written) when the block is too small.
bool qvWriteDropFiles(void* block, std::size_t size, std::u16string_view path);

// The whole grid as the test tool's dump: for each row 0..count, the
// values of columns 1..count each followed by a tab, the last by CR LF
// instead; line breaks inside values become "_", in row 0 blanks too, and
// an empty header cell is "#" and its column. Empty (refused) beyond
// kQvExportMaxCells cells.
std::u16string qvGridDumpText(const GkGridCore& grid, bool* refused = nullptr);
