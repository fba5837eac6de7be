// What the navigator widget asks of its native window: the navigator
// control (supplied from outside the system) in a child window, and its
// text properties by dispatch id. Without the native window layer (the
// portable build) nothing is created. The client tells the widget its
// server host name and the session's user name.
#pragma once

#include <string>

class TsWidgetRec;

class TsNavigatorWindows {
 public:
  virtual ~TsNavigatorWindows() = default;
  // The control of WIDGET at X, Y, WIDTH x HEIGHT of PARENT, child
  // CONTROL_ID; null when it cannot be made.
  virtual void* create(TsWidgetRec* widget, void* parent, int x, int y, int width, int height,
                       int controlId);
  // Sets the text property DISPID; false when the control refused it.
  virtual bool setProperty(void* window, int dispid, const std::u16string& value);

  static TsNavigatorWindows& instance();
  // Installs WINDOWS (not owned; null: the one that creates nothing).
  static void install(TsNavigatorWindows* windows);
};

// The client's server host name and the session's user name, as the
// navigator widgets made from then on read them.
void tsSetNavigatorSession(const std::u16string& hostName, const std::u16string& userName);

// The tool bar description's address for HOST.
std::u16string tsNavigatorToolbarAddress(const std::u16string& host);

// The control's dispatch ids and its control id.
constexpr int kTsNavigatorToolbar = 1;
constexpr int kTsNavigatorMode = 3;
constexpr int kTsNavigatorUser = 5;
constexpr int kTsNavigatorControlId = 1001;
