// The file object: one file or directory of the client machine that the
// server reads through "data" gets and writes through "data" sets, with its
// size, its expanded names and the outcome of the file dialogs read back.
// The file is a small buffered stream (text or binary mode) or a plain
// handle over the system's raw file.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <memory>
#include <new>

#include "al_alloc.h"
#include "ts_appobj.h"
#include "ts_classes_objects.h"
#include "ts_names.h"
#include "ts_quark.h"
#include "ts_widgets.h"
#include "xcscstring.h"

namespace {

constexpr const char kTag[] = "ui/qv/ts/ts_fileobject";

// ---- The file over the raw handle ----

class PlainFile : public TsFileHandle {
 public:
  explicit PlainFile(std::unique_ptr<TsRawFile> raw) : raw_(std::move(raw)) {}
  unsigned long open(const std::u16string& path, const TsOpenParams& p) override {
    return raw_->open(path, p);
  }
  bool isOpen() const override { return raw_->isOpen(); }
  unsigned long close() override { return raw_->close(); }
  unsigned long read(void* b, std::size_t n, std::size_t* got) override {
    return raw_->read(b, n, got);
  }
  unsigned long write(const void* b, std::size_t n) override { return raw_->write(b, n); }
  unsigned long flush() override { return 0; }
  unsigned long toStart() override {
    std::uint64_t at;
    return raw_->seek(0, 0, &at);
  }
  unsigned long toEnd(std::uint64_t* at) override { return raw_->seek(0, 2, at); }
  unsigned long length(std::uint64_t* n) override { return raw_->length(n); }

 protected:
  std::unique_ptr<TsRawFile> raw_;
};

// The first "\r" of N bytes at P, or null: a word at a time (the C
// runtime's memchr goes byte by byte, as slow as the reads it serves).
const char* findCarriageReturn(const char* p, std::size_t n) {
  using Word = std::size_t;
  constexpr Word kOnes = ~Word(0) / 0xFF, kHigh = kOnes * 0x80, kCr = kOnes * '\r';
  const char* end = p + n;
  while (end - p >= static_cast<std::ptrdiff_t>(sizeof(Word))) {
    Word w;
    std::memcpy(&w, p, sizeof w);
    w ^= kCr;  // a carriage return becomes a zero byte
    if ((w - kOnes) & ~w & kHigh) break;
    p += sizeof w;
  }
  for (; p < end; ++p)
    if (*p == '\r') return p;
  return nullptr;
}

// The read-ahead block of a buffered stream. Its reads land on a cache
// line (the system's copy into a destination off a 32-byte boundary runs
// several times slower), with room in front for the few unread bytes a
// refill keeps.
class ReadAhead {
 public:
  std::size_t size() const { return size_; }
  const char* data() const { return at_; }
  char operator[](std::size_t i) const { return at_[i]; }
  void clear() { size_ = 0; }
  // Moves the bytes from FROM on in front of the block and answers where
  // the next read goes and how much room it has.
  char* prepare(std::size_t from, std::size_t* room) {
    if (!store_) {
      store_.reset(new char[kBytes]);
      const auto at = reinterpret_cast<std::uintptr_t>(store_.get()) + kFront;
      block_ = store_.get() + (((at + kAlign - 1) & ~(kAlign - 1)) -
                               reinterpret_cast<std::uintptr_t>(store_.get()));
    }
    const std::size_t rest = size_ > from ? size_ - from : 0;
    char* to = rest <= kFront ? block_ - rest : store_.get();
    if (rest) std::memmove(to, at_ + from, rest);
    at_ = to;
    size_ = rest;
    *room = std::min(kTsFileReadAheadBytes, kBytes - static_cast<std::size_t>(to + rest - store_.get()));
    return to + rest;
  }
  void commit(std::size_t got) { size_ += got; }

 private:
  static constexpr std::size_t kAlign = 64, kFront = 64;
  static constexpr std::size_t kBytes = kFront + kAlign + kTsFileReadAheadBytes;
  std::unique_ptr<char[]> store_;
  char* block_ = nullptr;
  const char* at_ = nullptr;
  std::size_t size_ = 0;
};

// A buffered stream: reads fill the buffer, writes gather in it; a switch
// between reading and writing, a seek, a length and a close flush it.
class StreamFile : public PlainFile {
 public:
  using PlainFile::PlainFile;
  unsigned long open(const std::u16string& path, const TsOpenParams& p) override {
    text_ = p.text;
    in_.clear();
    inAt_ = 0;
    out_.clear();
    return raw_->open(path, p);
  }
  unsigned long close() override {
    const unsigned long flushed = flush();
    const unsigned long closed = raw_->close();
    return flushed ? flushed : closed;
  }
  unsigned long read(void* buffer, std::size_t n, std::size_t* got) override {
    *got = 0;
    if (unsigned long e = flushOut()) return e;
    auto* to = static_cast<char*>(buffer);
    while (*got < n) {
      if (inAt_ == in_.size()) {
        // In binary mode a request of a buffer or more bypasses the
        // buffer: the bytes are the same, without a copy per block.
        if (!text_ && n - *got >= kTsFileReadAheadBytes) {
          std::size_t direct = 0;
          error_ = raw_->read(to + *got, n - *got, &direct);
          *got += direct;
          if (error_ != 0 || direct == 0) break;
          continue;
        }
        if (!fill() || inAt_ == in_.size()) break;
      }
      // The stretch up to the next "\r" (text mode) goes in one copy.
      std::size_t take = std::min(in_.size() - inAt_, n - *got);
      if (text_) {
        if (const char* cr = findCarriageReturn(in_.data() + inAt_, take))
          take = static_cast<std::size_t>(cr - (in_.data() + inAt_));
      }
      std::memcpy(to + *got, in_.data() + inAt_, take);
      *got += take;
      inAt_ += take;
      if (!text_ || *got == n || inAt_ == in_.size() || in_[inAt_] != '\r') continue;
      // "\r\n" reads as "\n"; a "\r" at the buffer's end waits for more.
      char c = '\r';
      if (inAt_ + 1 == in_.size()) {
        const bool more = fill(true);
        if (!more || inAt_ + 1 == in_.size()) {
          to[(*got)++] = c;
          ++inAt_;
          continue;
        }
      }
      if (in_[inAt_ + 1] == '\n') {
        ++inAt_;
        c = '\n';
      }
      to[(*got)++] = c;
      ++inAt_;
    }
    return error_;
  }
  unsigned long write(const void* bytes, std::size_t n) override {
    if (unsigned long e = dropIn()) return e;
    const auto* from = static_cast<const char*>(bytes);
    for (std::size_t i = 0; i < n; ++i) {
      if (text_ && from[i] == '\n') out_ += '\r';
      out_ += from[i];
      if (out_.size() >= kTsFileBufferBytes)
        if (unsigned long e = flushOut()) return e;
    }
    return 0;
  }
  unsigned long flush() override {
    if (unsigned long e = flushOut()) return e;
    return dropIn();
  }
  unsigned long toStart() override {
    if (unsigned long e = flush()) return e;
    return PlainFile::toStart();
  }
  unsigned long toEnd(std::uint64_t* at) override {
    if (unsigned long e = flush()) return e;
    return PlainFile::toEnd(at);
  }
  unsigned long length(std::uint64_t* n) override {
    if (unsigned long e = flushOut()) return e;
    return raw_->length(n);
  }

 private:
  // Reads the next block; with KEEP the unread bytes stay in front of it.
  bool fill(bool keep = false) {
    std::size_t room = 0;
    char* to = in_.prepare(keep ? inAt_ : in_.size(), &room);
    std::size_t got = 0;
    error_ = raw_->read(to, room, &got);
    in_.commit(got);
    inAt_ = 0;
    return error_ == 0 && got > 0;
  }
  unsigned long flushOut() {
    if (out_.empty()) return 0;
    const unsigned long e = raw_->write(out_.data(), out_.size());
    out_.clear();
    return e;
  }
  // Gives back what was read ahead, so that the raw position is the
  // stream's.
  unsigned long dropIn() {
    const std::size_t ahead = in_.size() - inAt_;
    in_.clear();
    inAt_ = 0;
    if (ahead == 0) return 0;
    std::uint64_t at;
    return raw_->seek(-static_cast<std::int64_t>(ahead), 1, &at);
  }

  bool text_ = false;
  ReadAhead in_;
  std::size_t inAt_ = 0;
  std::string out_;
  unsigned long error_ = 0;
};

}  // namespace

std::unique_ptr<TsFileHandle> tsMakeFileHandle(std::unique_ptr<TsRawFile> raw, bool buffered) {
  if (buffered) return std::make_unique<StreamFile>(std::move(raw));
  return std::make_unique<PlainFile>(std::move(raw));
}

// ---- The class operations ----

namespace {

std::u16string wide(const char* text) { return text && *text ? XcsCString(text).text() : u""; }

std::u16string expanded(const char* text) {
  return tsExpandPath(wide(text), tsRuntimePathLookup(), true);
}

// Internal text of WIDE in the runtime's allocator.
char* internal(const std::u16string& text) {
  XcsCString s(text);
  char* bytes = s.newMultiByte();
  char* out = tsDupString(bytes ? bytes : "");
  delete[] bytes;
  return out;
}

void replaceText(char** field, char* text) {
  tsFreeString(*field);
  *field = text;
}

char* allocate(std::size_t n) {
  if (n == 0 || n > 0x7FFFFFF0u) return nullptr;
  return static_cast<char*>(
      mal_malloc(static_cast<long>(n), kTag, MAL_BASE1 | MAL_FREEABLE, 0, nullptr));
}

// The read buffer starts on a cache line: the system's copy into a
// destination off a 32-byte boundary runs at a fraction of its speed
// (under Wine a 64 KB read into a runtime block at 24 modulo 32 took five
// times as long as into an aligned one). The block's own address is kept
// just before the aligned start.
constexpr std::size_t kReadAlign = 64;
constexpr std::size_t kReadSlack = kReadAlign + sizeof(void*);

char* allocateReadBuffer(std::size_t n) {
  if (n == 0 || n > 0x7FFFFFF0u - kReadSlack) return nullptr;
  char* block = allocate(n + kReadSlack);
  if (!block) return nullptr;
  const auto at = reinterpret_cast<std::uintptr_t>(block) + sizeof(void*);
  char* aligned = block + ((at + kReadAlign - 1) & ~(kReadAlign - 1)) -
                  reinterpret_cast<std::uintptr_t>(block);
  std::memcpy(aligned - sizeof(void*), &block, sizeof block);
  return aligned;
}

void freeReadBuffer(char* aligned) {
  if (!aligned) return;
  char* block;
  std::memcpy(&block, aligned - sizeof(void*), sizeof block);
  mal_free(block, kTag);
}

bool named(const TsArg& arg, TsQuark quark) {
  return arg.name && arg.value && tsQuark(arg.name) == quark;
}

bool directoryMode(Cardinal mode) {
  return (mode & (kTsFileMakeDirectory | kTsFileRemoveDirectory)) != 0;
}

}  // namespace

void TsFileObjectRec::failWith(unsigned long code) {
  if (code) error = -static_cast<std::int32_t>(code);
}

void TsFileObjectRec::position() {
  if (!isOpen || !file) return;
  if (appendMode) {
    std::uint64_t at = 0;
    if (unsigned long e = file->toEnd(&at))
      failWith(e);
    else
      size = static_cast<Cardinal>(at);
  } else {
    failWith(file->toStart());
  }
}

void TsFileObjectRec::openFile() {
  if (!file || !fileName || !*fileName) return;
  const std::u16string path = expanded(fileName);
  const unsigned long e = file->open(path, tsOpenParams(createMode));
  if (e) {
    isOpen = 0;
    failWith(e);
    return;
  }
  error = 0;
  isOpen = 1;
  // Delete-on-close deletes this file, whatever "fileName" names later.
  if (deleteOnClose) {
    delete deletePath;
    deletePath = new std::u16string(path);
  }
  position();
}

void TsFileObjectRec::reopenFile() {
  if (isOpen && file) {
    if (unsigned long e = file->close())
      failWith(e);
    else
      isOpen = 0;
  }
  if (error == 0 && !isOpen) openFile();
}

Cardinal TsFileObjectRec::computeSize() {
  if (directoryMode(createMode) || !file) return 0;
  if (createMode & kTsFileAccessMask) {
    if (unsigned long e = file->flush()) {
      failWith(e);
      return 0;
    }
  }
  std::uint64_t n = 0;
  if (error == 0) {
    const unsigned long e = isOpen ? file->length(&n) : 6;  // an invalid handle
    if (e == 0) return static_cast<Cardinal>(n);
    failWith(e);
  }
  return 0;
}

void TsFileObjectClassRec::initialize(TsObjectRec*, TsObjectRec* newObject, ArgList, Cardinal) {
  if (!tsDefinesOperation(this, typeid(TsFileObjectClassRec))) return;
  auto* f = static_cast<TsFileObjectRec*>(newObject);
  f->error = 0;
  f->readBuffer = nullptr;
  f->isOpen = 0;
  f->deleteOnClose = 0;
  f->file = nullptr;
  f->selection = nullptr;
  f->deletePath = nullptr;
  f->ownerShell = nullptr;
  for (TsObjectRec* p = f->parent; p && p->isWidget(); p = p->parent)
    if (p->isShell()) {
      f->ownerShell = p;
      break;
    }
  // The data and names given are the caller's.
  f->data = {};
  f->stringArray = {};
  for (char** text : {&f->fileName, &f->directory, &f->defaultFileExtension, &f->dialogTitle,
                      &f->fileFilter})
    *text = *text ? tsDupString(*text) : nullptr;
  if (f->fileName && *f->fileName)
    replaceText(&f->fileName, tsDupString(tsFileObjectName(f->fileName).c_str()));
  if (directoryMode(f->createMode)) {
    const std::u16string path = expanded(f->fileName);
    if (f->createMode & kTsFileMakeDirectory) f->failWith(tsMakeDirectory(path));
    if (f->createMode & kTsFileRemoveDirectory) f->failWith(tsRemoveDirectory(path));
    return;
  }
  f->deleteOnClose = (f->createMode & kTsFileDeleteOnClose) ? 1 : 0;
  f->file = tsMakeFileHandle(tsSystemRawFile(), tsOpenParams(f->createMode).buffered).release();
  if (f->fileName && *f->fileName) f->openFile();
}

Boolean TsFileObjectClassRec::setValues(TsObjectRec* current, TsObjectRec*, TsObjectRec* newObject,
                                        ArgList, Cardinal) {
  if (!tsDefinesOperation(this, typeid(TsFileObjectClassRec))) return 0;
  auto* cur = static_cast<TsFileObjectRec*>(current);
  auto* f = static_cast<TsFileObjectRec*>(newObject);
  if (f->readSize != cur->readSize && f->readBuffer) {
    freeReadBuffer(f->readBuffer);
    f->readBuffer = allocateReadBuffer(f->readSize);
    if (!f->readBuffer) f->error = -8;  // not enough memory
  }
  if (f->fileName != cur->fileName) {
    f->fileName = f->fileName ? tsDupString(f->fileName) : nullptr;
    tsFreeString(cur->fileName);
    cur->fileName = nullptr;
    if (f->file) f->reopenFile();
  }
  if (f->data.data != cur->data.data || f->data.count != cur->data.count) {
    if (f->data.data && f->data.count && f->error == 0) {
      if (!f->file || !f->isOpen)
        f->failWith(6);  // an invalid handle
      else
        f->failWith(f->file->write(f->data.data, f->data.count));
    }
    f->data = {};
  }
  if (f->appendMode != cur->appendMode && f->isOpen) f->position();
  if (f->fileIndex != cur->fileIndex && f->selection && f->fileIndex >= 1 &&
      static_cast<std::size_t>(f->fileIndex) <= f->selection->size()) {
    replaceText(&f->fileName, internal((*f->selection)[std::size_t(f->fileIndex - 1)]));
    if (f->file) f->reopenFile();
  }
  for (auto field : {&TsFileObjectRec::defaultFileExtension, &TsFileObjectRec::dialogTitle,
                     &TsFileObjectRec::directory, &TsFileObjectRec::fileFilter}) {
    if (f->*field == cur->*field) continue;
    f->*field = f->*field ? tsDupString(f->*field) : nullptr;
    tsFreeString(cur->*field);
    cur->*field = nullptr;
  }
  return 0;
}

void TsFileObjectClassRec::getValuesHook(TsObjectRec* object, ArgList args, Cardinal count) {
  if (!tsDefinesOperation(this, typeid(TsFileObjectClassRec))) return;
  auto* f = static_cast<TsFileObjectRec*>(object);
  const TsQuark dataName = tsQuark(TsN_data), sizeName = tsQuark(TsN_size),
                fileNameName = tsQuark(TsN_fileName), directoryName = tsQuark(TsN_directory),
                flagsName = tsQuark(TsN_flags);
  for (Cardinal i = 0; i < count; ++i) {
    const TsArg& arg = args[i];
    if (named(arg, dataName)) {
      TsCountedData answer = {0, nullptr};
      if (!f->readBuffer && f->readSize) {
        f->readBuffer = allocateReadBuffer(f->readSize);
        if (!f->readBuffer) f->error = -8;  // not enough memory
      }
      if (f->readBuffer && f->error == 0) {
        std::size_t got = 0;
        if (!f->file || !f->isOpen)
          f->failWith(6);
        else if (unsigned long e = f->file->read(f->readBuffer, f->readSize, &got))
          f->failWith(e), got = 0;
        answer = {static_cast<std::uint32_t>(got), f->readBuffer};
      } else {
        answer = {0, f->readBuffer};
      }
      *reinterpret_cast<TsCountedData*>(arg.value) = answer;
    } else if (named(arg, sizeName)) {
      f->size = f->computeSize();
      *reinterpret_cast<Cardinal*>(arg.value) = f->size;
    } else if (named(arg, fileNameName) && f->fileName) {
      replaceText(&f->fileName, internal(expanded(f->fileName)));
      *reinterpret_cast<char**>(arg.value) = f->fileName;
    } else if (named(arg, directoryName) && f->directory) {
      replaceText(&f->directory, internal(expanded(f->directory)));
      *reinterpret_cast<char**>(arg.value) = f->directory;
    } else if (named(arg, flagsName) && f->flags) {
      *reinterpret_cast<std::int32_t*>(arg.value) =
          static_cast<std::int32_t>(tsDialogFlagsOut(static_cast<std::uint32_t>(f->flags)));
    }
  }
}

void TsFileObjectClassRec::destroy(TsObjectRec* object) {
  if (!tsDefinesOperation(this, typeid(TsFileObjectClassRec))) return;
  auto* f = static_cast<TsFileObjectRec*>(object);
  freeReadBuffer(f->readBuffer);
  f->readBuffer = nullptr;
  if (f->file) {
    if (f->isOpen) f->file->close();
    delete f->file;
    f->file = nullptr;
  }
  f->isOpen = 0;
  if (f->deleteOnClose) {
    if (f->deletePath) tsDeleteFile(*f->deletePath);
  } else if ((f->createMode & (kTsFileReadOnlyAtClose | kTsFileHiddenAtClose)) && f->fileName &&
             *f->fileName) {
    tsSetCloseAttributes(expanded(f->fileName), f->createMode & kTsFileReadOnlyAtClose,
                         f->createMode & kTsFileHiddenAtClose);
  }
  delete f->deletePath;
  f->deletePath = nullptr;
  for (char** text : {&f->fileName, &f->directory, &f->defaultFileExtension, &f->dialogTitle,
                      &f->fileFilter}) {
    tsFreeString(*text);
    *text = nullptr;
  }
  if (f->stringArray.data) mal_free(f->stringArray.data, kTag);
  f->stringArray = {};
  delete f->selection;
  f->selection = nullptr;
}

// The "stringArray" block in the object's allocator.
void* tsFileObjectAllocate(std::size_t n) { return allocate(n); }
void tsFileObjectFree(void* block) {
  if (block) mal_free(block, kTag);
}
