// The configuration object's values and the rules of its puts, portable.
//
// One connection configuration of the client: where the server-side shell
// runs, who logs in, the national language settings, three fonts and the
// automation class of its file. The COM class in qvc.dll holds one
// QvcConfig and answers its properties through the functions below; the
// file reader and writer (qvc_file.h) work on the same record.
//
// Texts are UTF-16. A put takes a nullable text (QvcText: null stands for
// a null BSTR) and answers QvcPut: kStored (S_OK) when it stored a value,
// kRefused (S_FALSE) when the text was null, unchanged or refused by a
// rule. Texts that hold a NUL, or that are longer than their key of the
// configuration file can carry back (qvc_limits below), are refused, so a
// value that was accepted is the value the next Load gives.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

using QvcText = const std::u16string*;

enum class QvcPut { kStored, kRefused };

// A font as the configuration keeps it: the standard font object's name,
// size (points times 10000, the currency value), weight and italic flag.
struct QvcFont {
  std::u16string name;
  int64_t size = 0;
  int weight = 400;
  bool italic = false;
  int charset = 1;  // the default character set
};

// One policy: the machine's value, the product's fixed value when it
// exists, and the value last put through the property.
struct QvcPolicy {
  int machine = 1;
  int fixed = 0;
  bool has_fixed = false;
  int last_put = 1;
  // The fixed value when it exists, else 1 when both the machine value and
  // the last put are not 0, else 0.
  int value() const;
};

// The raw registry facts of one policy value: whether a 32-bit number was
// found and what it holds. Anything else (missing, another type, another
// size) counts as absent.
struct QvcPolicyRead {
  bool machine_found = false;
  uint32_t machine = 0;
  bool fixed_found = false;
  uint32_t fixed = 0;
};
QvcPolicy qvc_policy_from(const QvcPolicyRead& read);

// Which font of the three.
enum class QvcFontSlot { k80, k132, kData };

struct QvcConfig {
  std::u16string hostname, login_dialog, domain, username, password, protocol;
  uint16_t port = 512;
  std::u16string server_qor, qorshell, command, locale, rtl_reading, class_name;
  std::u16string base_class_name;
  std::u16string clsid;
  QvcFont font80, font132, font_data;
  bool modified = false;
  bool data_font_set = false;
  QvcPolicy password_policy, edit_policy;
  bool outside_storage = false;
  bool frame_open = false;
  std::u16string file_name;      // at most 255 characters
  std::u16string previous_user;  // at most 320 characters
  QvcFont default_data_font;     // from the system's menu font, made once
};

// Lengths the configuration file carries back (reader buffers less the
// terminator and the one character that tells a full buffer from a cut
// value), counted in bytes of the local code page.
namespace qvc_limits {
constexpr size_t kText = 510;      // every key read with 512 bytes
constexpr size_t kUser = 320;      // username, read with 322 bytes
constexpr size_t kPassword = 64;   // a plain password the object decodes back
constexpr size_t kFileName = 255;  // names given to the object
constexpr size_t kPrevUser = 320;
constexpr size_t kBoundUser = 320;
constexpr size_t kFaceName = 31;  // a logical font's face name
}  // namespace qvc_limits

// The text the Domain property takes as an order rather than a value: the
// current user name becomes the process-wide bound-user name (the account
// a saved password is bound to) and the previous user name is put back.
// The client puts it after a user name given on its command line, so the
// file it saves next binds the password to that Windows account.
inline constexpr char16_t kQvcBindUserMarker[] = u"__PLOVERNUDKX";

// The fourteen locale codes with the texts the NLS page lists, in order.
struct QvcLocaleCode {
  const char16_t* code;
  const char16_t* text;
};
extern const QvcLocaleCode kQvcLocales[14];

// A protocol spelling and what it stores.
struct QvcProtocolSpelling {
  const char16_t* spelling;
  const char16_t* stored;
  uint16_t port;
};
extern const QvcProtocolSpelling kQvcProtocols[8];
// The entry for TEXT compared in any case, or null.
const QvcProtocolSpelling* qvc_find_protocol(std::u16string_view text);

// The default CLSID and automation class name.
inline constexpr char16_t kQvcDefaultClsid[] = u"{00000000-5000-11ce-AAA8-00608C50C597}";
inline constexpr char16_t kQvcBaseClassName[] = u"Tolm.Application";

// ASCII case-insensitive equality (the codes and keywords are ASCII).
bool qvc_same_text_any_case(std::u16string_view a, std::u16string_view b);

// What the put rules need from outside: the local code page (the file
// carries its bytes), the password encoder, and the process-wide bound-user
// name. The portable tests give their own.
class QvcHost {
 public:
  virtual ~QvcHost() = default;
  // Text in the local code page; false when it cannot be converted.
  virtual bool to_local(std::u16string_view text, std::string* out) = 0;
  virtual std::u16string from_local(std::string_view text) = 0;
};

// The process-wide bound-user name (emptied by every new object).
std::u16string& qvc_bound_user();

// Sets every value to its default. Keeps the policies, the frame-open flag
// and the default data font.
void qvc_reset(QvcConfig* c);
// The constructor's work: defaults, the policies, the bound-user name
// emptied.
void qvc_construct(QvcConfig* c, const QvcPolicy& password_policy, const QvcPolicy& edit_policy,
                   const QvcFont& default_data_font);

// The put rules. Each answers kStored when it changed the record.
QvcPut qvc_put_plain(QvcConfig* c, std::u16string QvcConfig::*field, QvcText value,
                     QvcHost* host);  // Hostname, ServerQOR, Qorshell, Command, RTLReading
QvcPut qvc_put_port(QvcConfig* c, uint16_t port);
QvcPut qvc_put_username(QvcConfig* c, QvcText value, QvcHost* host);
QvcPut qvc_put_password(QvcConfig* c, QvcText plain, QvcHost* host);
QvcPut qvc_put_protocol(QvcConfig* c, QvcText value);
QvcPut qvc_put_locale(QvcConfig* c, QvcText value);
QvcPut qvc_put_login_dialog(QvcConfig* c, QvcText value);
QvcPut qvc_put_domain(QvcConfig* c, QvcText value, QvcHost* host);
// The font rule: refused when the four compared properties are equal, when
// there is no font, when its size is 0 or below or its name longer than a
// logical font takes; otherwise the caller swaps the objects.
QvcPut qvc_font_put_rule(const QvcFont* stored, const QvcFont* value);

// The encoded form of PLAIN ("$1C$" and the encoded text, or the legacy
// form when that method is missing); empty when the encoder fails.
std::string qvc_encode_password(const std::string& plain);
// The plain text of an encoded password into OUT (at most MAX bytes);
// false when it does not decode. An untagged text is read by
// DEFAULT_METHOD (0 the legacy form, 4 the "$1C$" method); -1 chooses the
// legacy form for 32 characters and "$1C$" otherwise.
bool qvc_decode_password(const std::string& encoded, size_t max, std::string* out,
                         int default_method = -1);

// Clears a buffer so that a plain password does not outlive its use.
void qvc_wipe(std::string* s);
void qvc_wipe(std::u16string* s);
