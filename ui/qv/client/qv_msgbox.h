// The server message box (Windows): a modeless dialog (template 144, no
// controls of its own) to which the message box widget adds a symbol, the
// message text and up to ten buttons, laid out from measured sizes
// (qv_msgbox_layout.h). Buttons 1 to 9 report their number to the widget,
// button 10, the Help command and F1 ask it for help, Escape chooses its
// cancel button when it has one.
#pragma once

#include <string>
#include <vector>

#include "fw_controls.h"
#include "fw_dialog.h"
#include "qv_core.h"
#include "qv_msgbox_layout.h"

// What the box needs of its widget.
class QvMessageBoxOwner {
 public:
  virtual ~QvMessageBoxOwner() = default;
  virtual TsWidgetRec* widget() = 0;
  virtual void callSelectCallback(int button) = 0;
  virtual void askHelp() = 0;
  virtual int cancelButton() = 0;  // 0: none
  virtual std::u16string messageText() = 0;
  // The widget's order of button kinds (1 to 10).
  virtual std::vector<int> buttonOrder() = 0;
};

class QvCMessageBox : public fw::Dialog, public QvCCore {
 public:
  explicit QvCMessageBox(QvMessageBoxOwner* owner);
  ~QvCMessageBox() override;
  const fw::MessageMap* messageMap() const override { return staticMap(); }
  static const fw::MessageMap* staticMap();

  bool create(HWND parent);
  // -3 error icon, -2 asterisk, -1 warning, 0 none; others are reported.
  void CreatePixmap(int symbol);
  // A bitmap: shown when it has a handle; FOUND false: no bitmap at all.
  void CreatePixmap(HBITMAP bitmap, bool found);
  void CreateText(const std::u16string& text);
  // COUNT entries of kind (1 to 10, others skipped) and label.
  void CreateButtons(int count, const int* kinds, const std::vector<std::u16string>& labels);
  void CalculateLayout();
  void RepositionControls();
  void SetDefaultButton(int n);

  bool onInitDialog() override;
  void onCancel() override;
  bool preTranslateMessage(MSG& msg) override;

  HWND button(int n) const { return buttons_[n - 1]; }
  const QvMessageBoxLayout& layout() const { return layout_; }

 private:
  bool onButton(fw::Message& m);
  bool onHelpButton(fw::Message& m);
  bool onDialogHelp(fw::Message& m);

  QvMessageBoxOwner* owner_;
  HWND buttons_[kQvBoxButtons] = {};
  HWND text_ = nullptr;
  HWND symbol_ = nullptr;
  HFONT font_ = nullptr;
  QvMessageBoxLayout layout_;
  std::vector<QvBoxSize> labelSizes_;
};

// Installs the message box widget's dialogs (TsMessageBoxWindows).
void qvInstallMessageBoxWindows();
