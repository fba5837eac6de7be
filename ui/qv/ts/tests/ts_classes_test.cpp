// The class records against the expected class table: every class, its
// superclass, its own resources (name, class, type, width, default) and the
// merged order of its resource map; every class created with its defaults
// and a resource of each type set and read back.
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "ts_capture.h"
#include "ts_class_table_expected.h"
#include "ts_classes.h"
#include "ts_display.h"
#include "ts_fake_device.h"
#include "ts_fontset.h"

namespace {

struct ExpectedClass {
  const expected::Class* row;
  std::vector<const expected::Resource*> own, constraints;
};

// The expected table by class name, with each class's resource rows.
const std::map<std::string, ExpectedClass>& expectedClasses() {
  static const std::map<std::string, ExpectedClass> table = [] {
    std::map<std::string, ExpectedClass> t;
    std::size_t next = 0;
    for (const expected::Class& c : expected::kClasses) {
      ExpectedClass e{&c, {}, {}};
      for (unsigned i = 0; i < c.ownCount; ++i) e.own.push_back(&expected::kResources[next++]);
      for (unsigned i = 0; i < c.constraintCount; ++i)
        e.constraints.push_back(&expected::kResources[next++]);
      t[c.name] = e;
    }
    EXPECT_EQ(next, std::size(expected::kResources));
    return t;
  }();
  return table;
}

bool isPointerType(const std::string& type) {
  return type == "String" || type == "Pointer" || type == "Widget" || type == "WidgetList" ||
         type == "Function" || type == "Callback" || type == "FontSet";
}
bool isCountedType(const std::string& type) {
  return type == "Void" || type == "LongArray" || type == "PointerArray";
}

// The width a field of TYPE has in this build: the table's widths are the
// 32-bit target's; natively pointers and the pointers inside counted values
// are wider.
unsigned buildWidth(const expected::Resource& r) {
  if (sizeof(void*) == 4) return r.width;
  if (isPointerType(r.type)) return sizeof(void*);
  if (isCountedType(r.type)) return 2 * sizeof(void*);
  return r.width;
}

bool isNumber(const char* text) { return (text[0] >= '0' && text[0] <= '9') || text[0] == '-'; }
std::uint32_t number(const char* text) {
  return static_cast<std::uint32_t>(std::strtoll(text, nullptr, 0));
}
std::string unquoted(const char* text) {
  std::string s(text);
  return s.size() >= 2 && s.front() == '"' ? s.substr(1, s.size() - 2) : std::string();
}

// Checks one descriptor against its expected row.
void checkDescriptor(const TsResource& d, const expected::Resource& e, const std::string& where) {
  SCOPED_TRACE(where + " " + e.name);
  EXPECT_STREQ(d.name, e.name);
  EXPECT_STREQ(d.resourceClass, e.resourceClass);
  EXPECT_STREQ(d.type, e.type);
  EXPECT_EQ(d.size, buildWidth(e));
  const std::string def = e.defaultValue;
  const TsArgVal word = d.defaultValue.word();
  if (def == "empty") {
    EXPECT_EQ(word, 0);
    EXPECT_STREQ(d.defaultType, def == "empty" && std::string(e.type) == "Callback"
                                    ? TsN_Callback
                                    : TsN_Immediate);
  } else if (def == "null" || def == "none" || def == "false") {
    EXPECT_STREQ(d.defaultType, TsN_Immediate);
    EXPECT_EQ(word, 0);
  } else if (def == "true") {
    EXPECT_STREQ(d.defaultType, TsN_Immediate);
    EXPECT_EQ(word, 1);
  } else if (isNumber(e.defaultValue)) {
    EXPECT_STREQ(d.defaultType, TsN_Immediate);
    EXPECT_EQ(static_cast<std::uint32_t>(word), number(e.defaultValue));
  } else if (!unquoted(e.defaultValue).empty()) {
    EXPECT_STREQ(d.defaultType, TsN_String);
    EXPECT_STREQ(reinterpret_cast<const char*>(word), unquoted(e.defaultValue).c_str());
  } else if (def == "append procedure" || def == "main-frame procedure") {
    EXPECT_STREQ(d.defaultType, TsN_Function);
    ASSERT_NE(word, 0);
    EXPECT_EQ(*reinterpret_cast<const TsInsertPositionProc*>(word),
              def == "append procedure" ? &tsAppendInsertPosition : &tsMainFrameInsertPosition);
  } else {
    ADD_FAILURE() << "unknown default " << def;
  }
}

// What a class's map must hold: its superclass's entries in their order,
// then each own resource in place of an inherited one of the same name or
// appended; each entry with the row of the class whose descriptor it is.
struct MergedEntry {
  std::string name;
  const expected::Resource* row;
  std::string declaredBy;
};
std::vector<MergedEntry> expectedMerged(const std::string& className) {
  const ExpectedClass& c = expectedClasses().at(className);
  std::vector<MergedEntry> merged =
      c.row->superclass ? expectedMerged(c.row->superclass) : std::vector<MergedEntry>();
  for (const expected::Resource* r : c.own) {
    bool replaced = false;
    for (MergedEntry& m : merged)
      if (m.name == r->name) {
        m.row = r;
        m.declaredBy = className;
        replaced = true;
      }
    if (!replaced) merged.push_back({r->name, r, className});
  }
  return merged;
}

TsObjectClassRec* recordNamed(const std::string& name) {
  for (TsObjectClassRec* c : kTsClassRecords)
    if (name == c->className()) return c;
  return nullptr;
}

}  // namespace

TEST(TsClassTable, EveryClassWithItsSuperclassAndOwnResources) {
  ASSERT_EQ(std::size(expected::kClasses), static_cast<std::size_t>(kTsClassCount));
  std::set<const TsObjectClassRec*> seen;
  for (int i = 0; i < kTsClassCount; ++i) {
    const expected::Class& e = expected::kClasses[i];
    TsObjectClassRec* c = kTsClassRecords[i];
    SCOPED_TRACE(e.name);
    ASSERT_NE(c, nullptr);
    EXPECT_TRUE(seen.insert(c).second);
    EXPECT_STREQ(c->className(), e.name);
    // The class name is a quark: interning the text again gives it back.
    EXPECT_EQ(tsQuark(e.name), c->className());
    if (e.superclass) {
      ASSERT_NE(c->superclass(), nullptr);
      EXPECT_STREQ(c->superclass()->className(), e.superclass);
    } else {
      EXPECT_EQ(c->superclass(), nullptr);
    }
    const ExpectedClass& x = expectedClasses().at(e.name);
    ASSERT_EQ(c->resourceCount(), e.ownCount);
    for (unsigned r = 0; r < e.ownCount; ++r) checkDescriptor(c->resources()[r], *x.own[r], e.name);
    ASSERT_EQ(c->constraintCount(), e.constraintCount);
    for (unsigned r = 0; r < e.constraintCount; ++r)
      checkDescriptor(c->constraintResources()[r], *x.constraints[r], e.name);
  }
  // The records the other layers name directly are the table's.
  EXPECT_EQ(recordNamed("tsObjectClass"), &tsObjectClassRec);
  EXPECT_EQ(recordNamed("TsWidgetClassRec"), &tsWidgetClassRec);
  EXPECT_EQ(tsWidgetClass, &tsWidgetClassRec);
  EXPECT_EQ(recordNamed("TsCompositeClassRec"), &tsCompositeClassRec);
  EXPECT_EQ(recordNamed("TsConstraintClassRec"), &tsConstraintClassRec);
  EXPECT_EQ(recordNamed("TsListBoxClassRec"), &tsListBoxClassRec);
  EXPECT_EQ(recordNamed("TsMFrameClassRec"), &tsMFrameClassRec);
}

TEST(TsClassTable, MergedOrderOfEveryClass) {
  for (TsObjectClassRec* c : kTsClassRecords) {
    SCOPED_TRACE(c->className());
    std::vector<MergedEntry> want = expectedMerged(c->className());
    std::vector<TsrmResource*> have;
    for (auto* cell = c->resourceMap().first(); cell; cell = cell->link)
      have.push_back(cell->value);
    ASSERT_EQ(have.size(), want.size());
    for (std::size_t i = 0; i < want.size(); ++i) {
      EXPECT_STREQ(have[i]->name, want[i].name.c_str());
      EXPECT_STREQ(have[i]->resourceClass, want[i].row->resourceClass);
      EXPECT_STREQ(have[i]->type, want[i].row->type);
      EXPECT_EQ(have[i]->size, buildWidth(*want[i].row));
    }
    // Constraint maps: only the slider's children have one.
    Cardinal constraints = 0;
    for (auto* cell = c->constraintMap().first(); cell; cell = cell->link) ++constraints;
    EXPECT_EQ(constraints, std::string(c->className()) == "TsSliderClassRec" ? 1u : 0u);
  }
  // The overriding descriptors keep the inherited place and bring their
  // own default.
  auto defaultOf = [](TsObjectClassRec& c, const char* name) {
    return c.resourceMap().lookup(tsQuark(name))->defaultValue;
  };
  EXPECT_EQ(static_cast<std::uint32_t>(defaultOf(tsShellClassRec, "x")), 0x80000000u);
  EXPECT_EQ(defaultOf(tsRectObjClassRec, "x"), 0);
  EXPECT_EQ(defaultOf(tsDDListBoxClassRec, "shadowThickness"), 4);
  EXPECT_EQ(defaultOf(tsListBoxClassRec, "shadowThickness"), 2);
  EXPECT_EQ(defaultOf(tsMenuButtonClassRec, "marginLeft"), 6);
  EXPECT_EQ(defaultOf(tsPushButtonClassRec, "marginLeft"), 3);
  EXPECT_EQ(defaultOf(tsCheckBoxClassRec, "marginLeft"), 19);
  EXPECT_EQ(defaultOf(tsLabelClassRec, "marginLeft"), 0);
  // The classes that add nothing have exactly their superclass's map.
  for (auto [sub, super] :
       {std::pair<TsObjectClassRec*, TsObjectClassRec*>{&tsPopupMenuClassRec, &tsBarMenuClassRec},
        {&tsComboBoxClassRec, &tsDDComboBoxClassRec},
        {&tsPseudoWindowClassRec, &tsMainWidgetClassRec},
        {&tsRadioBoxClassRec, &tsRowColClassRec},
        {&tsConstraintClassRec, &tsCompositeClassRec}}) {
    auto* a = sub->resourceMap().first();
    auto* b = super->resourceMap().first();
    for (; a && b; a = a->link, b = b->link) EXPECT_EQ(a->value, b->value);
    EXPECT_EQ(a, b);
  }
  // Resources that share a class: a database entry by class reaches them.
  EXPECT_EQ(tsWidgetClassRec.resourceMap().lookup(TsN_superCursorShape)->resourceClass,
            TsN_CursorShape);
  EXPECT_EQ(tsBaseWidgetClassRec.resourceMap().lookup(TsN_fontSet80)->resourceClass,
            tsBaseWidgetClassRec.resourceMap().lookup(TsN_fontSet132)->resourceClass);
}

namespace {

// Every class created with its defaults, against a fake screen so that
// colours and font sets convert.
class TsClassObjects : public testing::Test {
 protected:
  TsClassObjects() : screen(device) {
    device.capability = 0;  // static colours: a colour converts to one pixel
    TsLogCapture quiet;
    TsDisplay::instance().initialize();
    // Made here, where a build without a screen may report its fonts.
    TsFontSetRec::createDefaultFontSets();
  }
  // The value a default gives a field of resource R in this build.
  std::vector<unsigned char> defaultBytes(const TsrmResource& r, const expected::Resource& e) {
    std::vector<unsigned char> bytes(r.size, 0);
    const std::string def = e.defaultValue;
    if (def == "true") {
      bytes[0] = 1;
    } else if (isNumber(e.defaultValue)) {
      std::uint32_t v = number(e.defaultValue);
      std::memcpy(bytes.data(), &v, r.size < 4 ? r.size : 4);
    } else if (!unquoted(e.defaultValue).empty()) {
      std::string text = unquoted(e.defaultValue);
      TsrmValue from{static_cast<Cardinal>(text.size()), const_cast<char*>(text.c_str())};
      TsrmValue to{r.size, bytes.data()};
      EXPECT_TRUE(typeBase().convert(TsN_String, r.type, &from, &to, nullptr)) << text;
    } else if (def == "append procedure" || def == "main-frame procedure") {
      TsInsertPositionProc p =
          def == "append procedure" ? &tsAppendInsertPosition : &tsMainFrameInsertPosition;
      std::memcpy(bytes.data(), &p, sizeof p);
    }
    return bytes;
  }
  FakeDevice device;
  FakeScreen screen;
};

// A value of each resource type that no default has.
struct TypedValue {
  std::vector<unsigned char> bytes;
  TsArgVal word;
};
TypedValue valueFor(const TsrmResource& r, void* block) {
  TypedValue v{std::vector<unsigned char>(r.size), 0};
  for (Cardinal i = 0; i < r.size; ++i) v.bytes[i] = static_cast<unsigned char>(0xA1 + 3 * i);
  if (r.size == 1) v.bytes[0] = 1;
  if (tsSizeInWord(r.size)) {
    // The word carries the value: its low bytes are the field.
    if (r.size == 1 || r.size == 2 || r.size == 4) {
      std::uint32_t u = 0;
      std::memcpy(&u, v.bytes.data(), r.size);
      v.word = static_cast<TsArgVal>(u);
      if (r.size == 4) {
        std::int32_t s = 0;
        std::memcpy(&s, v.bytes.data(), 4);
        v.word = s;
      }
    } else {
      std::memcpy(&v.word, v.bytes.data(), sizeof v.word);
    }
  } else {
    std::memcpy(block, v.bytes.data(), r.size);
    v.word = reinterpret_cast<TsArgVal>(block);
  }
  return v;
}

// Resources whose setting runs behaviour beyond storing the value
// (geometry, windows, cursors, the widget's own copies); the composite's
// array and count cannot be set at all.
bool hasBehaviour(const char* name) {
  static const std::set<std::string> names = {
      "x",           "y",         "width",        "height",           "borderWidth", "sensitive",
      "visible",     "enabled",   "cursorShape",  "superCursorShape", "toolTip",     "children",
      "numChildren", "moveFocus", "cmdStateList", "commandStrings",   "objectName"};
  return names.count(name) != 0 || std::strcmp(name, "label") == 0 ||
         std::strcmp(name, "fontSet") == 0 || std::strcmp(name, "paletteChanged") == 0;
}

// Resources whose initial value the class's initialize derives from the
// default (the widget tests check those values).
bool derivedAtInitialize(const TsObjectRec* o, const std::string& name) {
  static const std::set<std::string> names = {"width", "height", "borderWidth", "justification",
                                              "label"};
  static const std::set<std::string> shellNames = {"width", "height", "title", "iconName"};
  // The character-cell base sizes its grid (at least one cell) and takes
  // its cell size from the font set, and asks for the pixel size they make.
  static const std::set<std::string> baseNames = {"rows", "columns", "fontWidth", "fontHeight",
                                                  "width", "height"};
  if (baseNames.count(name) && o->isSubclassOf(&tsBaseWidgetClassRec)) return true;
  return (names.count(name) &&
          (o->isSubclassOf(&tsLabelClassRec) || o->isSubclassOf(&tsRowColClassRec) ||
           o->isSubclassOf(&tsDAreaClassRec) || o->isSubclassOf(&tsFrameClassRec) ||
           o->isSubclassOf(&tsPseudoWindowClassRec))) ||
         (shellNames.count(name) && o->isSubclassOf(&tsWMShellClassRec));
}
// The shells': the titles they derive, the owned texts, the show state
// they apply, the one-shot help mode.
bool hasShellBehaviour(const TsObjectRec* o, const std::string& name) {
  static const std::set<std::string> names = {"title",  "iconName",  "table",        "name",
                                              "iconic", "showState", "startHelpMode"};
  return o->isSubclassOf(&tsShellClassRec) && names.count(name) != 0;
}
// The list box's own: owned copies, one-shot orders, the font it measures
// with, its computed size, and outputs that are read from its window (-1
// without one).
bool hasListBoxBehaviour(const TsObjectRec* o, const std::string& name) {
  static const std::set<std::string> names = {"stringArray", "selectionArray", "dragNames",
                                              "selectedId",  "selectionCount", "selected",
                                              "fontSet",     "width",          "height"};
  return o->isSubclassOf(&tsListBoxClassRec) && names.count(name) != 0;
}
// The drop-down kinds': single selection only, and the edit kinds' own
// copy of the text (an empty text for none).
bool hasComboBehaviour(const TsObjectRec* o, const std::string& name) {
  return (o->isSubclassOf(&tsDDListBoxClassRec) && name == "allowMultiSelection") ||
         (o->isSubclassOf(&tsDDComboBoxClassRec) && name == "text");
}
// The status bar's: its fixed pane layout, its one-shot pane text, the
// animation that needs its pane (reported without).
bool hasStatusBarBehaviour(const TsObjectRec* o, const std::string& name) {
  static const std::set<std::string> names = {"statusLength", "statusText", "statusPane",
                                              "busySaving"};
  return o->isSubclassOf(&tsStatusBarClassRec) && names.count(name) != 0;
}

// The header bar's owned copy of its text (an empty text for none).
bool hasHeaderBarBehaviour(const TsObjectRec* o, const std::string& name) {
  return o->isSubclassOf(&tsHeaderBarClassRec) && name == "text";
}

// The text field's: owned copies, the one-shot offset, the shared menu it
// holds a reference to, the value read back and its computed size.
bool hasTextBehaviour(const TsObjectRec* o, const std::string& name) {
  static const std::set<std::string> names = {
      "text",         "fieldData", "size", "selectionArray", "dragNames", "dbFieldType",
      "dbFieldValue", "offset",    "menu", "justification",  "width",     "height"};
  return o->isSubclassOf(&tsTextClassRec) && names.count(name) != 0;
}

// The menus' owned copies of their blob and state list.
bool hasMenuBehaviour(const TsObjectRec* o, const std::string& name) {
  return o->isSubclassOf(&tsBarMenuClassRec) && (name == "menuData" || name == "cmdStateList");
}

// The scroll bar's and track bar's: the size along the bar and the
// thickness across it, the value kept in the range, the steps made
// positive.
bool hasScrollbarBehaviour(const TsObjectRec* o, const std::string& name) {
  static const std::set<std::string> names = {"width",      "height",     "size",
                                              "minimum",    "maximum",    "sliderValue",
                                              "sliderSize", "increment",  "pageIncrement"};
  return o->isSubclassOf(&tsScrollbarClassRec) && names.count(name) != 0;
}

// The tab frame's: owned copies of its labels (an empty text for none)
// and its state list, "selected" checked against the pages.
bool hasTabFrameBehaviour(const TsObjectRec* o, const std::string& name) {
  static const std::set<std::string> names = {"string", "stateList", "selected"};
  return o->isSubclassOf(&tsTabFrameClassRec) && names.count(name) != 0;
}

// The constraint composite's and slider's: the size from "size", the
// preferred geometry at least the minimum size.
bool hasSConstraintBehaviour(const TsObjectRec* o, const std::string& name) {
  return o->isSubclassOf(&tsSConstraintClassRec) && (name == "width" || name == "height");
}

// The scrolled window's: a larger "space" is not taken.
bool hasScrollWinBehaviour(const TsObjectRec* o, const std::string& name) {
  return o->isSubclassOf(&tsScrollWinClassRec) && name == "space";
}

// The message box's: owned copies and normalised values made once, and
// kept against later changes.
bool hasMessageBoxBehaviour(const TsObjectRec* o, const std::string& name) {
  static const std::set<std::string> names = {"title",       "string", "buttons", "defaultButton",
                                              "buttonNames", "pixmap", "image"};
  return o->isSubclassOf(&tsMessageBoxClassRec) && names.count(name) != 0;
}

// The graph's: owned copies of its texts, arrays and text lists.
bool hasGraphBehaviour(const TsObjectRec* o, const std::string& name) {
  static const std::set<std::string> names = {
      "graphData",  "extraData", "graphTitle", "bottomTitle", "leftTitle",
      "rightTitle", "labelText", "yLabelText", "zLabelText",  "legendText"};
  return o->isSubclassOf(&tsGraphWidgetClassRec) && names.count(name) != 0;
}

// The grid's: owned copies, the one-shot selection and commands cleared
// after each change, the values read back from the grid.
bool hasGridBehaviour(const TsObjectRec* o, const std::string& name) {
  static const std::set<std::string> names = {
      "rows",         "columns",      "freezeColumns", "gridType",       "dragNames",
      "objectList",   "selectionArray", "today",       "filter",         "moveFocus",
      "row",          "column",       "range",         "colWidth",       "rowHeight",
      "control",      "stringArray",  "editable",      "enum",           "justification",
      "gridSetState", "enumArray",    "dbFieldType",   "dbFieldValue",   "dateTimeFormat",
      "x",            "y",            "menu"};
  return o->isSubclassOf(&tsGridWidgetClassRec) && names.count(name) != 0;
}

// The clipboard object's: its own copy of the text, the picture only it
// sets, and the one-shot commands; the help object's copy of its file.
bool hasClipboardBehaviour(const TsObjectRec* o, const std::string& name) {
  static const std::set<std::string> names = {"fieldData", "data", "clipDataType", "action"};
  return (o->isSubclassOf(&tsClipboardObjectClassRec) && names.count(name) != 0) ||
         (o->isSubclassOf(&tsHelpObjectClassRec) && name == "fileName");
}

// The automation object's results (owned copies, the call texts its
// thread sets) and the navigator widget's owned texts.
bool hasOleBehaviour(const TsObjectRec* o, const std::string& name) {
  static const std::set<std::string> automation = {"dllName",     "functionCall",
                                                   "functionCallVoid", "returnString",
                                                   "returnCall",  "error", "binaryMode"};
  static const std::set<std::string> server = {"progId",     "name",      "appName",
                                               "docName",    "nativeData", "objectList"};
  return (o->isSubclassOf(&tsOleAutomationClassRec) && automation.count(name) != 0) ||
         (o->isSubclassOf(&tsOleClassFactoryClassRec) && (name == "classId" || name == "progId")) ||
         (o->isSubclassOf(&tsNavigatorWidgetClassRec) && (name == "query" || name == "session")) ||
         (o->isSubclassOf(&tsOleServerClassRec) && server.count(name) != 0);
}

// The file object's: owned copies of its texts, the file it opens, reads
// and writes, the size and error that reading computes, the flags read
// back masked.
bool hasFileObjectBehaviour(const TsObjectRec* o, const std::string& name) {
  static const std::set<std::string> names = {
      "fileName",  "createMode", "data",      "size",  "readSize",  "error",
      "appendMode", "defaultFileExtension", "dialogTitle", "directory", "fileFilter",
      "fileIndex", "flags",      "stringArray"};
  return o->isSubclassOf(&tsFileObjectClassRec) && names.count(name) != 0;
}

// The application object's: owned copies of the texts, and "status" set
// true starts a program (ts_applet_test).
bool hasApplicationBehaviour(const TsObjectRec* o, const std::string& name) {
  static const std::set<std::string> names = {"appName", "commandLine", "directory", "stdin",
                                              "stdout",  "stderr",      "label",     "status"};
  return o->isSubclassOf(&tsApplicationObjectClassRec) && names.count(name) != 0;
}

// The date-time field's: owned copies (an empty text for none), the
// time-zone outputs it sets itself, the value read back and its computed
// size.
bool hasDateTimeBehaviour(const TsObjectRec* o, const std::string& name) {
  static const std::set<std::string> names = {
      "dateTimeFormat", "string", "today", "label", "offset", "dragNames", "dbFieldValue",
      "width", "height"};
  return o->isSubclassOf(&tsDateTimeClassRec) && names.count(name) != 0;
}

// The tree's: its data and command list are copied and read at once,
// "selectedId" selects an item.
bool hasTreeBehaviour(const TsObjectRec* o, const std::string& name) {
  static const std::set<std::string> names = {"treeData", "commandList", "selectedId"};
  return o->isSubclassOf(&tsTreeClassRec) && names.count(name) != 0;
}

// The tool bar's: owned copies of its title (an empty text for none) and
// lists, which are validated or applied as state entries at once, the
// button and its state that go together, the position read back, the
// followed bar taken by reference.
bool hasToolBarBehaviour(const TsObjectRec* o, const std::string& name) {
  static const std::set<std::string> names = {
      "title",     "imageList", "stringArray",  "commandList", "typeList",  "stateList",
      "cmdStateList", "button", "buttonState", "gravity",     "inLineWith"};
  return o->isSubclassOf(&tsToolBarClassRec) && names.count(name) != 0;
}

// The drawn button's: its bitmap is made from the image it is given.
bool hasDrawnButtonBehaviour(const TsObjectRec* o, const std::string& name) {
  return o->isSubclassOf(&tsDrawnButtonClassRec) && name == "image";
}

}  // namespace

TEST_F(TsClassObjects, EveryClassCreatedWithDefaultsAndEveryTypeSetAndRead) {
  TsLogCapture capture;
  for (TsObjectClassRec* c : kTsClassRecords) {
    SCOPED_TRACE(c->className());
    std::vector<MergedEntry> merged = expectedMerged(c->className());
    TsObjectRec* o = tsCreateObject("object", c, nullptr, nullptr, 0);
    ASSERT_NE(o, nullptr);
    EXPECT_EQ(o->objectClass, c);
    // Defaults.
    for (const MergedEntry& m : merged) {
      TsrmResource* r = c->resourceMap().lookup(tsQuark(m.name.c_str()));
      ASSERT_NE(r, nullptr) << m.name;
      std::vector<unsigned char> got(r->size, 0xEE);
      TsArg read{m.name.c_str(), reinterpret_cast<TsArgVal>(got.data())};
      o->getValues(&read, 1);
      if (m.name == "children") {
        // A composite's array exists from its initialisation.
        TsObjectRec** array = nullptr;
        std::memcpy(&array, got.data(), sizeof array);
        EXPECT_NE(array, nullptr);
      } else if (m.name == "toolTip" || hasHeaderBarBehaviour(o, m.name) ||
                 (hasToolBarBehaviour(o, m.name) && m.name == "title") ||
                 (hasComboBehaviour(o, m.name) && m.name == "text")) {
        // The widget keeps its own copy, an empty text for none.
        char* text = nullptr;
        std::memcpy(&text, got.data(), sizeof text);
        ASSERT_NE(text, nullptr);
        EXPECT_STREQ(text, "");
      } else if (hasListBoxBehaviour(o, m.name) &&
                 (m.name == "selectedId" || m.name == "selectionCount")) {
        EXPECT_EQ(got, std::vector<unsigned char>(4, 0xFF)) << m.name;
      } else if (hasListBoxBehaviour(o, m.name) && (m.name == "width" || m.name == "height")) {
        // Computed from the items, the margins and the font.
      } else if (hasTextBehaviour(o, m.name) && m.name != "offset" && m.name != "menu" &&
                 m.name != "size") {
        // Owned copies (an empty text for none) and the computed size.
      } else if (hasSConstraintBehaviour(o, m.name)) {
        // Derived from "size" and the minimum size.
      } else if (hasTabFrameBehaviour(o, m.name) && m.name == "string") {
        // An owned copy, an empty text for none.
      } else if (hasScrollbarBehaviour(o, m.name) && (m.name == "width" || m.name == "height")) {
        // The length from "size", the thickness from the system or 42.
      } else if (hasMessageBoxBehaviour(o, m.name)) {
        // Normalised by the widget (ts_msgbox_test).
      } else if (hasDateTimeBehaviour(o, m.name)) {
        // Owned copies, the time-zone outputs and the computed size.
      } else if (hasOleBehaviour(o, m.name)) {
        // Owned copies, an empty text for none (ts_oleobj_test).
      } else if (hasGridBehaviour(o, m.name)) {
        // Owned copies, the one-shot selection at -1 (qv_gridwidget_test).
      } else if (hasFileObjectBehaviour(o, m.name) && m.name == "error") {
        // Reading "size" without an open file sets it.
      } else if (o->isSubclassOf(&tsBrowseButtonClassRec) &&
                 (m.name == "width" || m.name == "height")) {
        // A size of 0 becomes the natural 5 x 10.
        std::uint32_t size = 0;
        std::memcpy(&size, got.data(), sizeof size);
        EXPECT_EQ(size, m.name == "width" ? 5u : 10u);
      } else if (o->isSubclassOf(&tsDrawnButtonClassRec) &&
                 (m.name == "width" || m.name == "height")) {
        // Without image the automatic size is 7 x 7.
        std::uint32_t size = 0;
        std::memcpy(&size, got.data(), sizeof size);
        EXPECT_EQ(size, 7u);
      } else if (!derivedAtInitialize(o, m.name)) {
        EXPECT_EQ(got, defaultBytes(*r, *m.row)) << m.name << " (" << m.declaredBy << ")";
      }
    }
    // One resource of each type: the last of the merged order that runs
    // no behaviour, so the class's own come first.
    std::map<std::string, const MergedEntry*> byType;
    for (const MergedEntry& m : merged)
      if (!hasBehaviour(m.name.c_str()) && !hasListBoxBehaviour(o, m.name) &&
          !hasComboBehaviour(o, m.name) &&
          !hasStatusBarBehaviour(o, m.name) && !hasHeaderBarBehaviour(o, m.name) &&
          !hasShellBehaviour(o, m.name) && !hasTextBehaviour(o, m.name) &&
          !hasMenuBehaviour(o, m.name) &&
          !hasScrollbarBehaviour(o, m.name) && !hasTabFrameBehaviour(o, m.name) &&
          !hasScrollWinBehaviour(o, m.name) && !hasSConstraintBehaviour(o, m.name) &&
          !hasMessageBoxBehaviour(o, m.name) &&
          !hasGraphBehaviour(o, m.name) &&
          !hasClipboardBehaviour(o, m.name) && !hasOleBehaviour(o, m.name) &&
          !hasFileObjectBehaviour(o, m.name) && !hasApplicationBehaviour(o, m.name) &&
          !hasDateTimeBehaviour(o, m.name) && !hasGridBehaviour(o, m.name) &&
          !hasDrawnButtonBehaviour(o, m.name) && !hasTreeBehaviour(o, m.name) &&
          !hasToolBarBehaviour(o, m.name))
        byType[m.row->type] = &m;
    for (auto& [type, m] : byType) {
      SCOPED_TRACE(m->name);
      TsrmResource* r = c->resourceMap().lookup(tsQuark(m->name.c_str()));
      unsigned char block[16];
      TypedValue v = valueFor(*r, block);
      std::vector<unsigned char> saved(r->size);
      TsArg get{m->name.c_str(), reinterpret_cast<TsArgVal>(saved.data())};
      o->getValues(&get, 1);
      TsArg set{m->name.c_str(), v.word};
      o->setValues(&set, 1);
      std::vector<unsigned char> got(r->size, 0);
      TsArg read{m->name.c_str(), reinterpret_cast<TsArgVal>(got.data())};
      o->getValues(&read, 1);
      EXPECT_EQ(got, v.bytes);
      // Back to what it was: a callback list or text of the test's own
      // must not reach the destroy.
      TsArgVal back = 0;
      if (tsSizeInWord(r->size)) {
        if (r->size == sizeof(TsArgVal))
          std::memcpy(&back, saved.data(), sizeof back);
        else
          for (Cardinal i = r->size; i-- > 0;) back = (back << 8) | saved[i];
      } else {
        std::memcpy(block, saved.data(), r->size);
        back = reinterpret_cast<TsArgVal>(block);
      }
      TsArg restore{m->name.c_str(), back};
      o->setValues(&restore, 1);
    }
    // Every class has at least the root's two types.
    EXPECT_TRUE(byType.count("Boolean"));
    EXPECT_TRUE(byType.count("Callback"));
    // A grid without its window reports every change it cannot apply.
    if (o->isSubclassOf(&tsGridWidgetClassRec))
      std::erase_if(capture.lines(),
                    [](const TsLogLine& l) { return l.text == "Grid must be realized !!!"; });
    // A tool bar without images and texts is refused (ts_toolbar_test).
    if (o->isSubclassOf(&tsToolBarClassRec))
      std::erase_if(capture.lines(), [](const TsLogLine& l) {
        return l.text == "Not allowed to create an empty toolbar";
      });
    o->destroy();
  }
  EXPECT_TRUE(capture.lines().empty()) << capture.texts()[0];
}

TEST_F(TsClassObjects, InstanceRecordsCarryTheirFields) {
  // A few fields reached by name through the records the classes create.
  // (The item count follows the item list.)
  TsArg listArgs[] = {{"columns", 7}, {"allowMultiSelection", 1}};
  auto* list = static_cast<TsListBoxWidgetRec*>(
      tsCreateObject("list", &tsListBoxClassRec, nullptr, listArgs, 2));
  EXPECT_EQ(list->columns, 7u);
  EXPECT_EQ(list->itemCount, 0u);
  EXPECT_EQ(list->allowMultiSelection, 1);
  EXPECT_EQ(list->selectedId, 0xFFFFFFFEu);
  auto* dd = static_cast<TsDDListBoxWidgetRec*>(
      tsCreateObject("dd", &tsDDListBoxClassRec, nullptr, nullptr, 0));
  EXPECT_EQ(dd->shadowThickness, 4u);
  char title[] = "Title";
  char company[] = "x";
  TsArg shellArgs[] = {{"title", reinterpret_cast<TsArgVal>(title)},
                       {"name", reinterpret_cast<TsArgVal>(company)}};
  auto* shell = static_cast<TsWMShellWidgetRec*>(
      tsCreateObject("shell", &tsWMShellClassRec, nullptr, shellArgs, 2));
  EXPECT_STREQ(shell->titleText, title);  // owned copies
  EXPECT_STREQ(shell->shellName, company);
  EXPECT_STREQ(shell->name, "shell");
  EXPECT_EQ(shell->x, static_cast<std::int32_t>(0x80000000u));
  EXPECT_EQ(shell->minWidth, 0xFFFFFFFFu);
  auto* push = static_cast<TsPushButtonWidgetRec*>(
      tsCreateObject("push", &tsPushButtonClassRec, nullptr, nullptr, 0));
  EXPECT_EQ(push->showAsDefault, 0);
  EXPECT_EQ(push->marginTop, 3u);
  EXPECT_NE(push->fontSet, nullptr);
  // The names the built-in table lacks are interned all the same.
  EXPECT_NE(tsPaneClassRec.resourceMap().lookup(tsQuark("paletteChanged")), nullptr);
  for (TsObjectRec* o : {static_cast<TsObjectRec*>(list), static_cast<TsObjectRec*>(dd),
                         static_cast<TsObjectRec*>(shell), static_cast<TsObjectRec*>(push)})
    o->destroy();
}
