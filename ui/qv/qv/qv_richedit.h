// The rich-text field: the rich edit control under a text widget, for
// single-line and multi-line fields, password fields and read-only texts.
// The widget sets its text, styles, fonts, colours and limits; the window
// reports keys, focus, changes and popup-menu choices to the widget, keeps
// a single-line field within its maximum length in display columns, opens
// clicked links whose scheme is allowed, offers its own edit commands on
// the widget's popup menu, takes pasted and dropped data as plain text
// only, and adds the record-link format to what it puts on the clipboard.
#pragma once

#include <functional>
#include <string>

#include "qv_controls.h"

class TsCursorRec;
class TsTextWidgetRec;

// The record-link clipboard format's registered name.
inline constexpr wchar_t kQvRecordLinkFormat[] = L"CorvathCustomClipboardFormat";
// The registry value (under the environment's Configuration key) that lists
// the link schemes a click opens; absent: kQvDefaultLinkSchemes.
inline constexpr char kQvLinkSchemesValue[] = "LinkSchemes";

// The setting text of the allowed link schemes: the registry value, else
// (absent or unreadable) kQvDefaultLinkSchemes.
std::string qvLinkSchemesSetting();

// What the rich-text window asks of the rest of the client. An empty
// function takes the default named beside it.
struct QvRichEditHooks {
  // Told of every change after the widget's content-changed operation
  // (default: nothing).
  std::function<void(TsTextWidgetRec*)> textChanged;
  // The widget's popup-callback operation with the command's value
  // (default: the widget's pending changes reported, then its popup
  // callbacks with the value).
  std::function<void(TsTextWidgetRec*, std::int32_t)> popupCallback;
  // The native popup menu of the widget's menu resource (default:
  // QvFieldPopupMenu).
  std::function<HMENU(TsTextWidgetRec*)> popupMenu;
  // Shows the logo window centred (default: nothing).
  std::function<void()> showLogo;
  // The setting text of the allowed link schemes (default:
  // qvLinkSchemesSetting).
  std::function<std::string()> linkSchemes;
  // Opens an allowed link (default: the shell's "open", shown normally).
  std::function<void(HWND, const std::wstring&)> openLink;
};
QvRichEditHooks& qvRichEditHooks();
// The native menu of FIELD's popup menu (its "menu" resource), realized on
// first need; null without one or once the menu is gone.
HMENU QvFieldPopupMenu(TsTextWidgetRec* field);

// The menu command ids of the field's own edit commands.
enum : UINT {
  kQvCmdUndo = 0xAFF9,
  kQvCmdCut = 0xAFFA,
  kQvCmdCopy = 0xAFFB,
  kQvCmdPaste = 0xAFFC,
  kQvCmdSelectAll = 0xAFFD,
  kQvCmdClear = 0xAFFE,
  kQvCmdAbout = 0xAFFF,
};

class QvCRichEdit : public fw::RichEdit, public QvCCore {
 public:
  explicit QvCRichEdit(TsWidgetRec* widget);
  ~QvCRichEdit() override;
  const fw::MessageMap* messageMap() const override { return staticMap(); }
  static const fw::MessageMap* staticMap();
  void postNcDestroy() override { delete this; }
  LRESULT windowProc(fw::Message& m) override;
  bool preCreateWindow(CREATESTRUCTW& cs) override;

  // Makes the window for WIDGET as child ID of PARENT (the rich edit
  // library loaded from the system folder first). Null (the object
  // deleted) on failure.
  static QvCRichEdit* Create(TsWidgetRec* widget, HWND parent, DWORD style, DWORD exStyle,
                             const RECT& rect, UINT id);

  // The record-link text of MODE (0 full link on the host of
  // qvLinkHostName, 1 name and value, 2 value) of the whole text or the
  // selected part; false without one.
  bool GetLinkText(int mode, std::u16string* text, bool selectionOnly);
  // Opens the widget's popup menu at the client point; false when the
  // widget has none.
  bool TrackContextMenu(POINT client);
  // Enables or greys the edit commands of MENU for the field's state.
  void UpdateMenuStates(HMENU menu);

  TsTextWidgetRec* textWidget() const;
  IRichEditOle* richEditOle() const { return richEditOle_; }
  TsCursorRec* menuCursor() const { return menuCursor_; }

  // The control's OLE callback: pasted and dropped data as plain text, the
  // record link added to copied data.
  class OleCallback : public IRichEditOleCallback {
   public:
    explicit OleCallback(QvCRichEdit* owner) : owner_(owner) {}
    STDMETHODIMP QueryInterface(REFIID iid, void** out) override;
    STDMETHODIMP_(ULONG) AddRef() override;
    STDMETHODIMP_(ULONG) Release() override;
    STDMETHODIMP GetNewStorage(LPSTORAGE*) override { return E_NOTIMPL; }
    STDMETHODIMP GetInPlaceContext(LPOLEINPLACEFRAME*, LPOLEINPLACEUIWINDOW*,
                                   LPOLEINPLACEFRAMEINFO) override {
      return E_NOTIMPL;
    }
    STDMETHODIMP ShowContainerUI(BOOL) override { return E_NOTIMPL; }
    STDMETHODIMP QueryInsertObject(LPCLSID, LPSTORAGE, LONG) override { return E_NOTIMPL; }
    STDMETHODIMP DeleteObject(LPOLEOBJECT) override { return E_NOTIMPL; }
    STDMETHODIMP QueryAcceptData(LPDATAOBJECT, CLIPFORMAT* format, DWORD, BOOL, HGLOBAL) override;
    STDMETHODIMP ContextSensitiveHelp(BOOL) override { return E_NOTIMPL; }
    STDMETHODIMP GetClipboardData(CHARRANGE* range, DWORD operation, LPDATAOBJECT* out) override;
    STDMETHODIMP GetDragDropEffect(BOOL, DWORD, LPDWORD effect) override;
    STDMETHODIMP GetContextMenu(WORD, LPOLEOBJECT, CHARRANGE*, HMENU*) override {
      return E_NOTIMPL;
    }
    ULONG references() const { return references_; }

   private:
    QvCRichEdit* owner_;
    ULONG references_ = 0;
  };
  OleCallback& oleCallback() { return oleCallback_; }

 private:
  bool onCreate(fw::Message& m);
  bool onDestroy(fw::Message& m);
  bool onChange(fw::Message& m);
  bool onLink(fw::Message& m);
  bool onFocus(fw::Message& m);
  bool onChar(fw::Message& m);
  bool onKeyDown(fw::Message& m);
  bool onKeyUp(fw::Message& m);
  bool onSysKeyDown(fw::Message& m);
  bool onSysKeyUp(fw::Message& m);
  bool onSetCursor(fw::Message& m);
  bool onPaste(fw::Message& m);
  void pastePlainText();
  bool onRButtonUp(fw::Message& m);
  bool onHelp(fw::Message& m);
  bool onHelpHitTest(fw::Message& m);
  bool onToolTip(fw::Message& m);
  bool onCommand(fw::Message& m);
  bool singleLine() const;
  LONG textLength() const;
  std::u16string wholeText() const;

  IRichEditOle* richEditOle_ = nullptr;
  TsCursorRec* menuCursor_ = nullptr;  // shown while the popup menu is tracked
  OleCallback oleCallback_{this};
};

// The text field's maker of its rich edit window (qvSetRichEditMaker).
QvCCore* qvMakeRichEdit(TsTextWidgetRec* widget, HWND parent, DWORD style, DWORD exStyle,
                        const RECT& rect, UINT id);
// Gives the text field this layer's maker and link text.
void qvInstallRichEditWindows();
