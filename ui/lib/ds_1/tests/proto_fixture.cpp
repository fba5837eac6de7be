#include "proto_fixture.h"

#include <cstring>
#include <tuple>

namespace prototest {

std::vector<Report>* ProtoTest::reports_ = nullptr;
std::string* ProtoTest::traces_ = nullptr;

namespace {

long wire_write(std::intptr_t handle, const void* data, long length) {
  auto* wire = reinterpret_cast<Bytes*>(handle);
  const auto* p = static_cast<const uint8_t*>(data);
  wire->insert(wire->end(), p, p + length);
  return length;
}

// The error hook sees the keyword, the sink the severity and report text;
// a report calls the hook first, then the sink.
std::string g_pending_keyword;
void hook(const char*, int, const char* keyword, int, const char*) { g_pending_keyword = keyword; }
void sink(int severity, const char* message, const char* report) {
  if (!ProtoTest::reports_) return;
  std::string function(report);
  const std::string head = "** Error in function ";
  if (function.rfind(head, 0) == 0) function = function.substr(head.size());
  function = function.substr(0, function.find('\n'));
  ProtoTest::reports_->push_back({severity, g_pending_keyword, function, message});
}
void output(const char* text) {
  if (ProtoTest::traces_) *ProtoTest::traces_ += text;
}

}  // namespace

void fixed_clock(DsLocalTime* now, unsigned long long* uptime_ms) {
  *now = DsLocalTime{2026, 12, 21, 13, 45, 10, 250};
  *uptime_ms = ((24ULL + 2) * 3600 + 3 * 60 + 4) * 1000 + 5;
}

void ProtoTest::SetUp() {
  reports_ = &my_reports_;
  traces_ = &my_traces_;
  old_sink_ = DsSetErrorSink(sink);
  old_hook_ = DsSetErrorHook(hook);
  old_output_ = DsSetOutputSink(output);
  DsSetReportClock(nullptr);  // each test starts with the report bound afresh
  DsCheckMessageTypeTable();
  DsCheckAttributeTypeTable();
  DsCheckObjectTypeTable();
  DsCheckEventMaskTable();
  DsSetClock(fixed_clock);
  out_ = screate(reinterpret_cast<std::intptr_t>(&wire_), "w", 0, -1, nullptr, wire_write, nullptr,
                 nullptr, nullptr);
  ASSERT_NE(out_, nullptr);
  feed({});
  DsClearRequest();
  DsSetOldServer(0);
  DsSetRequestError(0);
}

void ProtoTest::TearDown() {
  DsClearRequest();
  DsSetRequestTrace(0);
  DsSetEventTrace(0);
  DsSetServerStreams(nullptr, nullptr);
  if (in_) sclose(in_);
  if (out_) sclose(out_);
  DsSetClock(nullptr);
  DsSetErrorSink(old_sink_);
  DsSetErrorHook(old_hook_);
  DsSetOutputSink(old_output_);
  reports_ = nullptr;
  traces_ = nullptr;
}

void ProtoTest::feed(const Bytes& bytes) {
  if (in_) sclose(in_);
  input_ = bytes;
  if (input_.empty()) input_.push_back(0);  // a memory stream needs a buffer
  in_ = smemopen(input_.data(), static_cast<long>(bytes.size()), "r");
  ASSERT_NE(in_, nullptr);
  DsSetServerStreams(in_, out_);
}

Bytes ProtoTest::written() {
  sflush(out_);
  return wire_;
}

void ProtoTest::clear_output() {
  sflush(out_);
  wire_.clear();
}

std::vector<std::string> ProtoTest::keywords() const {
  std::vector<std::string> k;
  for (const Report& r : my_reports_) k.push_back(r.keyword);
  return k;
}

bool ProtoTest::reported(const std::string& keyword, int severity) const {
  for (const Report& r : my_reports_)
    if (r.keyword == keyword && r.severity == severity) return true;
  return false;
}

// One row as "id:value", a '+' after values the table owns.
std::string show_row(const DsAttributeEntry& r) {
  std::string s = std::to_string(r.id) + ":";
  const auto* b = reinterpret_cast<const unsigned char*>(r.value);
  switch (DsDataTypeOfAttribute(r.id)) {
    case DS_INT:
    case DS_LONG:
      s += std::to_string(static_cast<int32_t>(r.value));
      break;
    case DS_STRING:
      s += "\"" + std::string(reinterpret_cast<const char*>(b), static_cast<size_t>(r.length)) +
           "\"";
      if (b[r.length] != 0) s += "(no NUL)";
      break;
    case DS_DATA:
      s += "<" + hex(Bytes(b, b + r.length)) + ">";
      if (b[r.length] != 0) s += "(no NUL)";
      break;
    case DS_SHORTARRAY:
    case DS_LONGARRAY:
    case DS_POINTARRAY:
      s += "{";
      for (int32_t i = 0; i < r.length; ++i) {
        if (i) s += ",";
        s += std::to_string(DsDataTypeOfAttribute(r.id) == DS_SHORTARRAY
                                ? reinterpret_cast<const int16_t*>(r.value)[i]
                                : reinterpret_cast<const int32_t*>(r.value)[i]);
      }
      s += "}";
      break;
    default:
      s += "?";
      break;
  }
  if (r.owned) s += "+";
  return s;
}

std::string ProtoTest::read_all(std::vector<std::string>* reports) {
  std::string out;
  for (int call = 0; call < 50; ++call) {
    const size_t before = my_reports_.size();
    STREAM* in = DsServerInputStream();
    const auto place = [in] { return std::make_tuple(in->ptr, in->rcnt, in->pos); };
    const auto was = place();
    int type = -1;
    int32_t process = -1, object = -1;
    const int got = DsNextRequest(&type, &process, &object);
    // A frame that waits for more input, with none coming, ends the reading.
    if (!got && place() == was && my_reports_.size() == before) break;
    if (got) {
      out += std::to_string(type) + " " + std::to_string(process) + " " + std::to_string(object) +
             " " + std::to_string(DsNumberOfRequestAttributes()) + ":";
      for (int i = 0; i < DsNumberOfRequestAttributes(); ++i)
        if (DsRequestAttributeRow(i)->id) out += " " + show_row(*DsRequestAttributeRow(i));
      out += "\n";
      continue;
    }
    if (my_reports_.size() > before && my_reports_.back().keyword == "DS_NOMESS" &&
        my_reports_.back().function == "DsReadMessageNumber") {
      my_reports_.pop_back();
      break;
    }
    out += "-\n";
  }
  for (const auto& r : my_reports_)
    reports->push_back(r.keyword + "/" + std::to_string(r.severity) + "@" + r.function);
  return out;
}

}  // namespace prototest
