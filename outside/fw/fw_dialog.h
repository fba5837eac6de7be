// fw: dialogs from a template (a resource or a template in memory), modal or
// modeless, with the init step and data exchange of strings.
//
// A modal dialog (doModal) runs the system's modal loop and returns the
// value given to endDialog, or -1 when the dialog could not be made. A
// modeless dialog (createModeless) lives until endDialog or its
// destruction; the thread's loop lets it handle its keyboard messages. The
// base onInitDialog moves the data into the controls (doDataExchange with
// saving false); onOk moves it back (saving true) and ends with IDOK,
// onCancel ends with IDCANCEL; the Help button (IDHELP) runs the Help
// command (kIdHelp).
#pragma once

#include "fw.h"

namespace fw {

class Dialog;

// One data-exchange pass: the controls' texts into strings (saving) or back.
class DataExchange {
 public:
  DataExchange(Window& dialog, bool saving) : dialog_(dialog), saving_(saving) {}
  bool saving() const { return saving_; }
  // Control ID's text to or from VALUE; a missing control fails the pass.
  void text(UINT id, String& value);
  bool failed() const { return failed_; }
  UINT failedId() const { return failedId_; }

 private:
  Window& dialog_;
  bool saving_;
  bool failed_ = false;
  UINT failedId_ = 0;
};

class Dialog : public Window {
 public:
  const MessageMap* messageMap() const override { return staticMap(); }
  static const MessageMap* staticMap();

  // From dialog resource TEMPLATEID, or from TMPL in memory, which must stay
  // valid while the dialog is being made.
  explicit Dialog(UINT templateId) : templateId_(templateId) {}
  explicit Dialog(const DLGTEMPLATE* tmpl) : template_(tmpl) {}

  INT_PTR doModal(HWND parent = nullptr);
  bool createModeless(HWND parent = nullptr);
  // Ends the dialog with RESULT (a modeless one is destroyed).
  void endDialog(INT_PTR result);
  INT_PTR result() const { return result_; }
  bool isModal() const { return modal_; }

  bool updateData(bool saving);
  virtual bool onInitDialog();  // true: the system sets the focus
  virtual void doDataExchange(DataExchange& dx);
  virtual void onOk();
  virtual void onCancel();

  bool preTranslateMessage(MSG& msg) override;

 protected:
  bool onInitDialogMsg(Message& m);
  bool onOkCommand(Message& m);
  bool onCancelCommand(Message& m);
  bool onHelpCommand(Message& m);

 private:
  UINT templateId_ = 0;
  const DLGTEMPLATE* template_ = nullptr;
  bool modal_ = false;
  INT_PTR result_ = -1;
};

}  // namespace fw
