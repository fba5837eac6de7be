// The first widgets in real windows: a shell with a drawing area holding
// labels in a row/column and a colour cell, realized and mapped; style
// bits, texts, fonts and positions read back and compared with what the
// same font measures; the seams of the display; a screenshot.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>

#include "qv_harness.h"
#include "ts_classes.h"
#include "ts_display.h"
#include "ts_fontset.h"
#include "ts_widgets.h"

using namespace qvharness;

namespace {
TsArgVal ptr(const void* p) { return reinterpret_cast<TsArgVal>(p); }

std::wstring classOf(HWND h) {
  wchar_t name[64] = {};
  GetClassNameW(h, name, 64);
  return name;
}
}  // namespace

class QvWidgetsTest : public WidgetTest {};

TEST_F(QvWidgetsTest, DrawingAreaWithLabelsInARowColumn) {
  makeShell(420, 260);
  auto* area = make<TsDAreaWidgetRec>("area", &tsDAreaClassRec, shell, {{TsN_hspace, 8}});
  area->manageChild();
  ASSERT_TRUE(area->isRealized());
  // The view: the frame's first pane, bordered, clipping its children.
  EXPECT_EQ(controlIdOf(area), 0xE900);
  EXPECT_EQ(
      styleOf(area) & (WS_CHILD | WS_CLIPSIBLINGS | WS_CLIPCHILDREN | WS_BORDER | WS_VISIBLE),
      static_cast<DWORD>(WS_CHILD | WS_CLIPSIBLINGS | WS_CLIPCHILDREN | WS_BORDER | WS_VISIBLE));
  EXPECT_EQ(textOf(area), L"area");
  callbacks.attach(area, "resizeCallback", TsCallbackRecorder::pair);
  // The view's place is the frame's to give (a later issue's main frame);
  // here the test lays it out over the shell's client area as the frame's
  // layout does: the window first, then the widget's size.
  RECT client;
  GetClientRect(hwndOf(shell), &client);
  MoveWindow(hwndOf(area), 0, 0, client.right, client.bottom, TRUE);
  area->configure(0, 0, static_cast<unsigned>(client.right) - 4,
                  static_cast<unsigned>(client.bottom) - 4, area->borderWidth);
  ASSERT_FALSE(callbacks.entries.empty());
  EXPECT_EQ(callbacks.entries.back(), "area resizeCallback {" + std::to_string(client.right - 4) +
                                          "," + std::to_string(client.bottom - 4) + "}");
  // The window keeps the frame's size: the widget does not move its view.
  EXPECT_EQ(rectInParent(area).right, client.right);

  auto* rc = make<TsRowColWidgetRec>("rc", &tsRowColClassRec, area,
                                     {{TsN_x, 10},
                                      {TsN_y, 12},
                                      {TsN_fixedDimension, 0},
                                      {TsN_numColumns, 2},
                                      {TsN_hspace, 6},
                                      {TsN_vspace, 4}});
  rc->manageChild();
  TsFontSetRec* font = TsFontSetRec::defaultVariable();
  ASSERT_NE(font, nullptr);
  ASSERT_NE(font->font(), nullptr);
  struct Row {
    const char* text;
    int justification;
  } rows[] = {{"Name:", 3}, {"Customer & number", 2}, {"City", 0}, {"Zip", 1}};
  std::vector<TsLabelWidgetRec*> labels;
  for (const Row& r : rows) {
    labels.push_back(make<TsLabelWidgetRec>(r.text, &tsLabelClassRec, rc,
                                            {{TsN_label, ptr(r.text)},
                                             {TsN_fontSet, ptr(font)},
                                             {TsN_justification, r.justification}}));
    labels.back()->manageChild();
  }
  pumpPending();

  // Each label: a static text with no prefix processing, its alignment,
  // control id 0xFFFF, its text and font, as wide and high as the text.
  const DWORD align[] = {SS_LEFT, SS_RIGHT, SS_CENTER, SS_LEFT};
  std::vector<SIZE> ext;
  for (std::size_t i = 0; i < labels.size(); ++i) {
    TsLabelWidgetRec* l = labels[i];
    ASSERT_TRUE(l->isRealized()) << rows[i].text;
    HWND h = hwndOf(l);
    EXPECT_EQ(classOf(h), L"Static");
    EXPECT_EQ(styleOf(l) & 0xFFFF00FFu,
              static_cast<DWORD>(WS_CHILD | WS_CLIPSIBLINGS | WS_VISIBLE | SS_NOPREFIX) | align[i])
        << rows[i].text;
    EXPECT_EQ(controlIdOf(l), 0xFFFF);
    std::wstring wide(rows[i].text, rows[i].text + std::strlen(rows[i].text));
    EXPECT_EQ(textOf(l), wide);
    EXPECT_EQ(reinterpret_cast<HFONT>(SendMessageW(h, WM_GETFONT, 0, 0)),
              static_cast<HFONT>(font->font()));
    EXPECT_EQ(GetParent(h), hwndOf(rc));
    ext.push_back(textExtent(font->font(), wide));
    RECT r = rectInParent(l);
    EXPECT_EQ(r.right - r.left, ext[i].cx) << rows[i].text;
    EXPECT_EQ(r.bottom - r.top, ext[i].cy) << rows[i].text;
  }
  // Two columns, row after row, left and top in their cells (justification
  // 0x11); the row/column as large as its cells and spacing.
  int col0 = std::max(ext[0].cx, ext[2].cx), col1 = std::max(ext[1].cx, ext[3].cx);
  int row0 = std::max(ext[0].cy, ext[1].cy), row1 = std::max(ext[2].cy, ext[3].cy);
  const POINT at[] = {{6, 4}, {6 + col0 + 6, 4}, {6, 4 + row0 + 4}, {6 + col0 + 6, 4 + row0 + 4}};
  for (std::size_t i = 0; i < labels.size(); ++i) {
    RECT r = rectInParent(labels[i]);
    EXPECT_EQ(r.left, at[i].x) << rows[i].text;
    EXPECT_EQ(r.top, at[i].y) << rows[i].text;
  }
  RECT rr = rectInParent(rc);
  EXPECT_EQ(rr.left, 10);
  EXPECT_EQ(rr.top, 12);
  EXPECT_EQ(rr.right - rr.left, col0 + col1 + 3 * 6);
  EXPECT_EQ(rr.bottom - rr.top, row0 + row1 + 3 * 4);
  // The drawing area follows: the row/column's far edge plus its hspace.
  EXPECT_EQ(area->preferredWidth, std::max(10 + col0 + col1 + 18 + 8, 20));
  EXPECT_EQ(area->preferredHeight, std::max(12 + row0 + row1 + 12, 30));

  // A changed text resizes the label and moves its neighbour.
  char longer[] = "Full name of the customer:";
  TsArg text{TsN_label, ptr(longer)};
  labels[0]->setValues(&text, 1);
  SIZE big = textExtent(font->font(), L"Full name of the customer:");
  RECT r0 = rectInParent(labels[0]);
  EXPECT_EQ(r0.right - r0.left, big.cx);
  EXPECT_EQ(textOf(labels[0]), L"Full name of the customer:");
  EXPECT_EQ(rectInParent(labels[1]).left, 6 + std::max(big.cx, ext[2].cx) + 6);
  // The row/column grew with it.
  rr = rectInParent(rc);
  EXPECT_EQ(rr.right - rr.left, std::max(big.cx, ext[2].cx) + col1 + 3 * 6);
  EXPECT_EQ(static_cast<int>(rc->width), std::max(big.cx, ext[2].cx) + col1 + 3 * 6);

  // A colour cell beside them: the colour window, its name as its text.
  auto* cell = make<TsPaneWidgetRec>(
      "cell", &tsPaneClassRec, area,
      {{TsN_x, 10}, {TsN_y, 150}, {TsN_width, 60}, {TsN_height, 24}, {TsN_borderWidth, 2}});
  cell->manageChild();
  ASSERT_TRUE(cell->isRealized());
  EXPECT_EQ(textOf(cell), L"cell");
  EXPECT_EQ(controlIdOf(cell), 0);
  // Its pixels: a two-pixel black ring around the background.
  TsArg fill{TsN_background,
             static_cast<TsArgVal>(TsColorTable::instance().allocPixel(RGB(0, 128, 255)))};
  cell->setValues(&fill, 1);
  RedrawWindow(hwndOf(cell), nullptr, nullptr, RDW_INVALIDATE | RDW_ERASE | RDW_UPDATENOW);
  HDC dc = GetDC(hwndOf(cell));
  COLORREF ring = GetPixel(dc, 1, 1), inner = GetPixel(dc, 5, 5);
  ReleaseDC(hwndOf(cell), dc);
  EXPECT_EQ(ring, RGB(0, 0, 0));
  EXPECT_EQ(inner, RGB(0, 128, 255));
  // The palette question goes to the seam.
  TsArg palette{"paletteChanged", 1};
  cell->setValues(&palette, 1);
  EXPECT_EQ(seams.paletteQuestions, 1);
  EXPECT_EQ(cell->paletteChanged, 0);

  EXPECT_TRUE(errors.lines().empty()) << errors.lines()[0].text;
  // A group box around a label: the button control with its caption.
  auto* box = make<TsFrameWidgetRec>("box", &tsFrameClassRec, area,
                                     {{TsN_x, 100},
                                      {TsN_y, 140},
                                      {TsN_shadowStyle, 8},
                                      {TsN_label, ptr("Address")},
                                      {TsN_fontSet, ptr(font)}});
  box->manageChild();
  auto* inside =
      make<TsLabelWidgetRec>("inside", &tsLabelClassRec, box,
                             {{TsN_label, ptr("Main street 1")}, {TsN_fontSet, ptr(font)}});
  inside->manageChild();
  ASSERT_TRUE(box->isRealized());
  EXPECT_EQ(classOf(hwndOf(box)), L"Button");
  EXPECT_EQ(styleOf(box) & 0x0F, static_cast<DWORD>(BS_GROUPBOX));
  EXPECT_EQ(textOf(box), L"Address");
  SIZE caption = textExtent(font->font(), L"Address");
  RECT in = rectInParent(inside);
  EXPECT_EQ(in.left, 2);
  EXPECT_EQ(in.top, 2 + caption.cy);
  RECT outer = rectInParent(box);
  SIZE street = textExtent(font->font(), L"Main street 1");
  EXPECT_EQ(outer.right - outer.left, std::max(street.cx + 4, caption.cx + 10));
  EXPECT_EQ(outer.bottom - outer.top, street.cy + 4 + caption.cy);
  EXPECT_TRUE(errors.lines().empty()) << errors.lines()[0].text;
  screenshot(L"qv_widgets_first_form");
}

TEST_F(QvWidgetsTest, SeamsAnswerForTheDisplay) {
  TsWindowSystem& ws = TsWindowSystem::instance();
  seams.screenHeight = 480;
  EXPECT_EQ(ws.screenHeight(), 480);
  ws.beep();
  ws.beep();
  EXPECT_EQ(seams.beeps, 2);
  seams.nonPalette = false;
  EXPECT_FALSE(ws.nonPaletteDisplay(nullptr));
  // Without the seams, the display's own answers.
  qvSeams() = QvDisplaySeams{};
  EXPECT_EQ(ws.screenHeight(), GetSystemMetrics(SM_CYSCREEN));
}

TEST_F(QvWidgetsTest, LabelWithoutAParentWindowReportsTheFailure) {
  makeShell(100, 60);
  auto* l = make<TsLabelWidgetRec>("orphan", &tsLabelClassRec, shell, {{TsN_label, ptr("x")}});
  errors.lines().clear();
  l->createWindow(nullptr);
  // Without a parent a child window cannot be made.
  EXPECT_FALSE(l->isRealized());
  ASSERT_EQ(errors.lines().size(), 1u);
  EXPECT_EQ(errors.lines()[0].text,
            "Create window failed for widget \"orphan\" of widget class \"TsLabelClassRec\"");
  EXPECT_EQ(errors.lines()[0].function, "TsLabelWidgetRec::createWindow()");
}
