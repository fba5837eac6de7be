/*
 * Each attachment gets its own heap record of widget name, list and decoder, whose address travels
 * as the callback's client data and comes back to the static function that writes the entry.
 */
#include "ts_harness.h"

#include "ts_callback.h"
#include "ts_event.h"
#include "ts_widgets.h"

TsCallbackRecorder::TsCallbackRecorder() = default;
TsCallbackRecorder::~TsCallbackRecorder() = default;

void TsCallbackRecorder::attach(TsObjectRec* object, const char* list, Decoder decode) {
  // The callback keeps a raw pointer to this hook, so hooks are held by unique_ptr: their
  // addresses stay put when the vector grows. The recorder must outlive every call the object can
  // still make.
  hooks_.push_back(std::make_unique<Hook>(Hook{this, object->name, list, std::move(decode)}));
  object->addCallback(tsQuark(list), new TsFunctionCallback(object, &record, hooks_.back().get()));
}

int TsCallbackRecorder::record(TsObjectRec*, TsPointer clientData, TsPointer callData) {
  auto* h = static_cast<Hook*>(clientData);
  std::string line = h->widget + " " + h->list;
  // Calling an empty std::function would throw, so without a decoder the entry ends after the list
  // name.
  if (h->decode) line += " " + h->decode(callData);
  h->recorder->entries.push_back(line);
  return h->recorder->answer;
}

std::string TsCallbackRecorder::integer(TsPointer data) {
  // The pointer's own bits are the value and are never dereferenced, so a null pointer gives "0".
  return std::to_string(reinterpret_cast<std::intptr_t>(data));
}

std::string TsCallbackRecorder::notify(TsPointer data) {
  const auto* n = static_cast<const TsNotifyData*>(data);
  return "{" + std::to_string(n->value) + "," + std::to_string(n->detail) + "}";
}

std::string TsCallbackRecorder::pair(TsPointer data) {
  const auto* v = static_cast<const std::int32_t*>(data);
  return "{" + std::to_string(v[0]) + "," + std::to_string(v[1]) + "}";
}

std::string TsCallbackRecorder::event(TsPointer data) {
  auto* e = static_cast<TsEventRec*>(data);
  std::string s = "kind=" + std::to_string(e->kind);
  if (e->kind == kTsCharacter)
    s += " char=" + std::to_string(e->character());
  else
    s += " key=" + std::to_string(e->keyCode()) + " code=" + std::to_string(e->serverKeyCode());
  return s;
}
