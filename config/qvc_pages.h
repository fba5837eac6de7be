// What the five property pages of the configuration object do, portable.
//
// Each page reads the object's values when its dialog starts, reacts to its
// controls and puts the values back when the frame applies it; the rules of
// what may be stored stay in the object. A presenter here holds one page's
// logic over two abstract sides: the page's controls (QvcPageControls, by
// control id) and the object's properties (QvcPageObject, by property
// name). The Windows dialogs give the real controls and the object's
// interface; the native tests give recording ones.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "qvc_rules.h"

// Control ids of the page dialogs.
namespace qvc_page_ids {
constexpr int kHostname = 212, kServerQor = 214, kProtocol = 226, kPort = 213, kPortSpin = 218;
constexpr int kUser = 224, kStorePassword = 220, kPassword = 225;
constexpr int kQorshell = 227, kCommand = 228;
constexpr int kLocale = 206, kRightToLeft = 231;
constexpr int kFontData = 220, kFontDataButton = 232, kFont80 = 201, kFont80Button = 202,
              kFont132 = 203, kFont132Button = 204;
constexpr int kClassName = 207;
}  // namespace qvc_page_ids

// The longest texts the pages take. The edits are limited to these, and
// Apply passes what they hold whole: nothing is cut on the way to the
// object, which refuses a value it cannot keep.
namespace qvc_page_limits {
constexpr int kText = 99;        // host name, server environment, shell program
constexpr int kCommand = 511;
constexpr int kUser = 320;       // domain, a backslash and the user name
constexpr int kPassword = 64;    // as the object encodes and decodes it
}  // namespace qvc_page_limits

// The controls a page drives.
class QvcPageControls {
 public:
  virtual ~QvcPageControls() = default;
  virtual std::u16string text(int id) = 0;
  virtual void set_text(int id, const std::u16string& text) = 0;
  virtual void set_limit(int id, int characters) = 0;
  virtual void enable(int id, bool on) = 0;
  virtual void set_read_only(int id, bool on) = 0;
  virtual bool checked(int id) = 0;
  virtual void set_checked(int id, bool on) = 0;
  virtual void fill_list(int id, const std::vector<std::u16string>& items) = 0;
  // The selected entry, -1 for none.
  virtual int selected(int id) = 0;
  virtual void select(int id, int index) = 0;
  virtual void set_spin(int id, int low, int high, int position) = 0;
  // Tells the page site that the page holds changes.
  virtual void mark_dirty() = 0;
};

// A logical font as the font page and the font dialog hold it.
struct QvcLogicalFont {
  std::u16string face;
  int height = 0;  // pixels, negative for a character height
  int weight = 400;
  bool italic = false;
};

// The object's properties, by the names of its interface. A get answers
// false when the property cannot be read; puts report nothing back (a
// refused put is not shown to the user).
class QvcPageObject {
 public:
  virtual ~QvcPageObject() = default;
  virtual bool get_text(const char16_t* name, std::u16string* out) = 0;
  virtual bool get_number(const char16_t* name, long* out) = 0;  // Portnumber and the policies
  virtual bool get_font(const char16_t* name, QvcFont* out) = 0;
  // Password read and decoded into at most qvc_page_limits::kPassword
  // characters; false when it cannot be read or does not decode.
  virtual bool get_plain_password(std::u16string* out) = 0;
  virtual void put_text(const char16_t* name, const std::u16string& value) = 0;
  virtual void put_number(const char16_t* name, long value) = 0;
  virtual void put_font(const char16_t* name, const QvcFont& value) = 0;
};

// What every page shares: the modified flag, set only after the dialog is
// initialised, and the page site told when it is set.
class QvcPagePresenter {
 public:
  QvcPagePresenter(QvcPageControls* controls, QvcPageObject* object)
      : ui_(controls), obj_(object) {}
  virtual ~QvcPagePresenter() = default;
  virtual void initialise() = 0;
  virtual void apply() = 0;
  bool modified() const { return modified_; }
  bool initialised() const { return initialised_; }

 protected:
  void changed();
  bool edit_allowed();  // EditConfig, 1 when it cannot be read
  QvcPageControls* ui_;
  QvcPageObject* obj_;
  bool modified_ = false;
  bool initialised_ = false;
};

// The protocol list's entries, in order.
enum class QvcPageProtocol { kRexec = 0, kTolmLogin = 1, kSspi = 2 };

class QvcAppServerPresenter : public QvcPagePresenter {
 public:
  using QvcPagePresenter::QvcPagePresenter;
  ~QvcAppServerPresenter() override;
  void initialise() override;
  void apply() override;
  void protocol_chosen();
  void port_changed();
  void store_password_clicked();
  void text_changed() { changed(); }  // host, server environment, user, password

  // The page copies, for the tests.
  const std::u16string& mode() const { return mode_; }
  const std::u16string& protocol() const { return protocol_; }
  const std::u16string& page_password() const { return password_; }
  int remembered_port() const { return remembered_port_; }

 private:
  void apply_kind(int kind, bool read_object);
  void enable_login(bool read_object);
  void show_port(int port);
  long password_policy_ = 1;
  std::u16string protocol_ = u"TOLM", mode_ = u"YES", saved_mode_, user_, password_;
  int remembered_port_ = 0;
  int mode_kind_ = 1;
};

class QvcQorshellPresenter : public QvcPagePresenter {
 public:
  using QvcPagePresenter::QvcPagePresenter;
  void initialise() override;
  void apply() override;
  void text_changed() { changed(); }
};

class QvcLocalePresenter : public QvcPagePresenter {
 public:
  using QvcPagePresenter::QvcPagePresenter;
  void initialise() override;
  void apply() override;
  void locale_chosen();
  void right_to_left_clicked() { changed(); }
};

// The text a font edit shows: face, "Italic ", "Bold " and the size in
// points from the height at PPI pixels per inch.
std::u16string qvc_font_label(const QvcLogicalFont& font, int ppi);
// A logical font for a stored font object at PPI, and back.
QvcLogicalFont qvc_logical_font(const QvcFont& font, int ppi);
QvcFont qvc_font_from_logical(const QvcLogicalFont& font, int ppi);

class QvcFontPresenter : public QvcPagePresenter {
 public:
  QvcFontPresenter(QvcPageControls* controls, QvcPageObject* object, int ppi)
      : QvcPagePresenter(controls, object), ppi_(ppi) {}
  void initialise() override;
  void apply() override;
  // The font the dialog for SLOT starts from.
  const QvcLogicalFont& font(QvcFontSlot slot) const;
  // After the font dialog for SLOT: CONFIRMED with the chosen font, or
  // cancelled. The page's modified state becomes whether it was confirmed.
  void font_chosen(QvcFontSlot slot, bool confirmed, const QvcLogicalFont& chosen);

 private:
  int ppi_;
  QvcLogicalFont fonts_[3];
};

class QvcAutomationPresenter : public QvcPagePresenter {
 public:
  using QvcPagePresenter::QvcPagePresenter;
  void initialise() override;
  void apply() override { modified_ = false; }
};
