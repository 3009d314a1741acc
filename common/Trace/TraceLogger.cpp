// Trace file writer and decoder.
#include "common/Trace/TraceLogger.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <algorithm>
#include <cstring>

#include "common/Generic/System/MutexSystemObject.h"
#include "common/Generic/Utilities/BasicExceptionMessage.h"
#include "common/Generic/Utilities/ExceptionNotifier.h"
#include "common/Generic/Utilities/InternalError.h"
#include "common/Trace/TraceSettings.h"
#include "common/Trace/TraceableItem.h"

// The first line takes 30 bytes with its line feed, the second 27 and the empty one 1, which makes
// the 58 of kHeadingLength. A change of the text needs a change of that number, because open
// writes by length.
const char kTraceFileHeading[] = "Varnholt Inc. Product Tracing\nSerialization Version: 1.0\n\n";

namespace {

constexpr int kMsgCannotOpen = 898;   // SRVCANNOTOPFLWR
constexpr int kMsgWriteFailed = 569;  // NTSUCW
constexpr int kHeadingLength = 58;
constexpr int kReadBlock = 1 << 20;
constexpr char kHexDigits[] = "0123456789ABCDEF";
// Trace files are data: read and write for the owner, read for the others.
constexpr mode_t kFileMode = 0644;

// Appends a fixed number of digits, the highest first: 26 in two digits gives 1 and then A. Bits
// above the requested digits are dropped, so the caller has to check the range beforehand.
void hex(std::string& out, unsigned value, int digits) {
  for (int shift = (digits - 1) * 4; shift >= 0; shift -= 4) out += kHexDigits[(value >> shift) & 15];
}

// Takes just the digits that hex writes; a lower-case letter gives -1 like any other character.
int upperHex(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

// Holds the mutex for a scope, so that early returns unlock it too. The two numbers are passed on
// with the internal error when locking or unlocking fails.
class Hold {
 public:
  Hold(MutexSystemObject* mutex, int lockLine, int unlockLine) : mutex_(mutex), unlockLine_(unlockLine) {
    if (!mutex_->lock()) reportInternalError("TraceLoggerDecoder", lockLine);
  }
  ~Hold() {
    if (!mutex_->unlock()) reportInternalError("TraceLoggerDecoder", unlockLine_);
  }
  Hold(const Hold&) = delete;
  Hold& operator=(const Hold&) = delete;

 private:
  MutexSystemObject* mutex_;
  int unlockLine_;
};

}  // namespace

// A file that cannot be opened still gives a usable logger: open reports the problem and switches
// tracing off, and the logging calls then do nothing.
TraceLogger* createTraceLogger(TraceSettings* settings) {
  auto* logger = new TraceLoggerDecoder();
  logger->writing_ = true;
  auto* imp = dynamic_cast<TraceSettingsImp*>(settings);
  if (imp == nullptr) reportInternalError("TraceLoggerDecoder", 142);
  logger->settings_ = imp;
  logger->configuration_ = imp->configuration();
  logger->notifier_ = imp->notifier();
  if (logger->configuration_ == nullptr) reportInternalError("TraceLoggerDecoder", 148);
  if (logger->notifier_ == nullptr) reportInternalError("TraceLoggerDecoder", 149);
  logger->enabled_ = imp->isTracingEnabled();
  if (logger->enabled_) logger->open();
  return logger;
}

// The decoder never gets settings, a file or a mutex. Its enabled_ stays false, which makes the
// writing methods return before they would need them.
TraceDecoder* createTraceDecoder(TraceReadCallback read, void* readContext,
                                 TraceWriteCallback write, void* writeContext,
                                 TraceNameResolver* resolver) {
  auto* decoder = new TraceLoggerDecoder();
  decoder->read_ = read;
  decoder->readContext_ = readContext;
  decoder->write_ = write;
  decoder->writeContext_ = writeContext;
  decoder->resolver_ = resolver;
  return decoder;
}

// Deleting the settings also deletes their configuration and notifier, so the two pointers taken
// from them are not used after this.
TraceLoggerDecoder::~TraceLoggerDecoder() {
  if (fd_ >= 0) ::close(fd_);
  delete settings_;
  delete mutex_;
  for (auto& [key, item] : items_) delete item;
}

// A null insert makes a message without one, and an error of 0 leaves out the system text. Each
// report switches tracing off; a caller that can go on has to switch it on again, as renameLog
// does.
void TraceLoggerDecoder::report(int number, const std::string* insert, int error) {
  BasicExceptionMessage* message = insert != nullptr
                                       ? BasicExceptionMessage::create(number, *insert, 2)
                                       : BasicExceptionMessage::create(number, 2);
  if (error != 0) message->setSystemErrorText(std::strerror(error));
  notifier_->notify(message);
  delete message;
  enabled_ = false;
}

// One write may take fewer bytes than asked: of 300 bytes with 100 taken, the loop goes on with
// the other 200. An interrupted call is repeated. On false, errno still holds the cause for the
// caller.
bool TraceLoggerDecoder::writeAll(const char* bytes, size_t length) {
  while (length > 0) {
    const ssize_t written = ::write(fd_, bytes, length);
    if (written < 0) {
      if (errno == EINTR) continue;
      return false;
    }
    bytes += written;
    length -= static_cast<size_t>(written);
  }
  return true;
}

void TraceLoggerDecoder::open() {
  mutex_ = MutexSystemObject::create(true);
  if (mutex_ == nullptr) reportInternalError("TraceLoggerDecoder", 157);
  std::string directory;
  std::string name;
  settings_->getTraceDirectory(directory);
  settings_->getLogFileName(name);
  if (directory.empty()) reportInternalError("TraceLoggerDecoder", 167);
  if (name.empty()) reportInternalError("TraceLoggerDecoder", 170);
  path_ = directory + "/" + name;
  // A file of the same name (the same process on the same day) is never overwritten.
  fd_ = ::open(path_.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, kFileMode);
  if (fd_ < 0) {
    // Saved at once, since building the report may change errno.
    const int error = errno;
    report(kMsgCannotOpen, &path_, error);
    return;
  }
  if (!writeAll(kTraceFileHeading, kHeadingLength)) {
    const int error = errno;
    report(kMsgWriteFailed, nullptr, error);
  }
}

int TraceLoggerDecoder::getLevel(const char* category) {
  if (!enabled_ || category == nullptr) return 0;
  return static_cast<int>(configuration_->effectiveLevel(category));
}

// Builds the whole header before taking the mutex, then writes header and payload under one lock,
// so records of different threads do not mix. Class 1, version 2 and a payload of 26 bytes put
// 01020000001A between the angle brackets.
bool TraceLoggerDecoder::logItem(TraceableItem* item, int mode) {
  if (!enabled_) return true;
  if (mode != 0 && mode != 1) reportInternalError("TraceLoggerDecoder", 285);
  TransformedTraceableItem_Version01 wrapper;
  wrapper.wrap(item, mode == 0 ? 1 : 0);
  const char* payload = nullptr;
  int length = 0;
  wrapper.serialize(&payload, &length);
  // Class id and version have two hexadecimal digits each in the header, so 255 is the largest
  // value that fits.
  if (wrapper.getClassId() > 255) reportInternalError("TraceLoggerDecoder", 309);
  if (wrapper.getVersion() > 255) reportInternalError("TraceLoggerDecoder", 316);
  std::string header;
  header.reserve(256);
  header += '<';
  hex(header, static_cast<unsigned>(wrapper.getClassId()), 2);
  hex(header, static_cast<unsigned>(wrapper.getVersion()), 2);
  hex(header, static_cast<unsigned>(length), 8);
  header += ">\n";
  // The group is written as hexadecimal digits, so a line feed in it cannot end the line early.
  // Without a group the line stays empty but is still written, because the decoder reads one line
  // after each header.
  if (const char* group = wrapper.getGroup()) {
    for (const char* c = group; *c != '\0'; ++c) hex(header, static_cast<unsigned char>(*c), 2);
  }
  header += '\n';
  int failure = 0;
  {
    Hold hold(mutex_, 363, 390);
    // Asked again under the mutex: another thread may have failed and switched tracing off while
    // this one waited.
    if (enabled_) {
      if (!writeAll(header.data(), header.size()) ||
          !writeAll(payload, static_cast<size_t>(length))) {
        // Taken before the mutex is released, as unlocking may change errno. EIO stands in for 0,
        // because 0 means no failure below.
        failure = errno != 0 ? errno : EIO;
        enabled_ = false;
      }
    }
  }
  if (failure != 0) {
    // Reported after the inner block, so the notifier runs without the mutex held.
    report(kMsgWriteFailed, nullptr, failure);
    return false;
  }
  return true;
}

// Copies the file to its new name and changes over only when the copy is complete. Until then
// path_ and fd_ stay on the old file, so a failed move loses no records.
void TraceLoggerDecoder::renameLog(const char* prefix) {
  if (!enabled_) return;
  settings_->setLogNamePrefix(prefix != nullptr ? prefix : "");
  std::string directory;
  std::string name;
  settings_->getTraceDirectory(directory);
  settings_->getLogFileName(name);
  if (directory.empty()) reportInternalError("TraceLoggerDecoder", 433);
  if (name.empty()) reportInternalError("TraceLoggerDecoder", 435);
  const std::string target = directory + "/" + name;
  // The new file must not exist yet, so opening the current name again would fail.
  if (target == path_) return;
  // Held during the whole copy; a record written to the old file after its bytes were copied would
  // be lost with it.
  Hold hold(mutex_, 450, 466);
  // The new file is made new; when something is there already, or the move fails half way,
  // the trace goes on in the file it has.
  const int out = ::open(target.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, kFileMode);
  if (out < 0) {
    const int error = errno;
    report(kMsgCannotOpen, &target, error);
    enabled_ = true;  // the old file stays in use
    return;
  }
  const int in = ::open(path_.c_str(), O_RDONLY | O_CLOEXEC);
  bool copied = in >= 0;
  char buffer[2048];
  while (copied) {
    const ssize_t got = ::read(in, buffer, sizeof buffer);
    if (got < 0 && errno == EINTR) continue;
    if (got <= 0) {
      // Reading 0 bytes is the proper end of the old file; a negative result is an error and gives
      // the copy up.
      copied = got == 0;
      break;
    }
    for (ssize_t done = 0; done < got;) {
      const ssize_t written = ::write(out, buffer + done, static_cast<size_t>(got - done));
      if (written < 0 && errno == EINTR) continue;
      if (written <= 0) {
        copied = false;
        break;
      }
      done += written;
    }
  }
  if (in >= 0) ::close(in);
  if (!copied) {
    ::close(out);
    ::unlink(target.c_str());
    return;
  }
  ::close(fd_);
  ::unlink(path_.c_str());
  // The descriptor stands behind the copied bytes, so the next record follows them directly.
  fd_ = out;
  path_ = target;
}

void TraceLoggerDecoder::closeLog() {
  if (fd_ >= 0) ::close(fd_);
  // Keeps the destructor from closing the same descriptor number a second time.
  fd_ = -1;
  enabled_ = false;
}

// Serves the request from input_ and refills that through the callback, a block at a time,
// whenever it is used up. A request may span several blocks; fewer bytes than wanted come back
// only at the end of the input.
int TraceLoggerDecoder::readBytes(char* out, int wanted) {
  int got = 0;
  while (got < wanted) {
    if (cursor_ >= input_.size()) {
      if (endOfInput_ || read_ == nullptr) break;
      input_.resize(kReadBlock);
      const int n = read_(readContext_, input_.data(), kReadBlock);
      if (n <= 0) {
        // Remembered, so the callback is not called again after it has once returned nothing.
        endOfInput_ = true;
        input_.clear();
        cursor_ = 0;
        break;
      }
      input_.resize(static_cast<size_t>(n));
      cursor_ = 0;
    }
    const int take = static_cast<int>(std::min(input_.size() - cursor_, static_cast<size_t>(wanted - got)));
    std::memcpy(out + got, input_.data() + cursor_, static_cast<size_t>(take));
    cursor_ += static_cast<size_t>(take);
    got += take;
  }
  return got;
}

bool TraceLoggerDecoder::readLine(std::string& line) {
  line.clear();
  char c = 0;
  while (readBytes(&c, 1) == 1) {
    line += c;
    if (c == '\n') return true;
  }
  return false;  // a last line without a line feed is never a header
}

// Looks for the next header line, then takes the group line and exactly as many payload bytes as
// the header says. Lines that are no header, such as those of the file heading, are passed over.
// Decoding stops at the end of the input or at a class and version for which no item can be made.
void TraceLoggerDecoder::decodeAll() {
  std::string line;
  for (;;) {
    int classId = -1;
    int version = -1;
    unsigned length = 0;
    bool found = false;
    while (!found && readLine(line)) {
      const size_t open = line.find('<');
      if (open == std::string::npos) continue;
      const size_t close = line.find('>', open + 1);
      if (close == std::string::npos || close - open - 1 != 12) continue;
      int digits[12];
      bool allHex = true;
      for (int i = 0; i < 12 && allHex; ++i) {
        digits[i] = upperHex(line[open + 1 + i]);
        allHex = digits[i] >= 0;
      }
      if (!allHex) continue;
      classId = digits[0] * 16 + digits[1];
      version = digits[2] * 16 + digits[3];
      // Eight digits, the highest first: 0000001A gives 1 * 16 + 10 = 26.
      for (int i = 4; i < 12; ++i) length = length * 16 + static_cast<unsigned>(digits[i]);
      found = true;
    }
    if (!found) return;
    std::string group;
    if (readLine(line)) {
      // The bound leaves out the line feed: "4142" and its line feed are 5 characters, so i takes
      // 0 and 2 and the group is "AB".
      for (size_t i = 0; i + 1 < line.size(); i += 2) {
        const int high = upperHex(line[i]);
        const int low = upperHex(line[i + 1]);
        if (high < 0 || low < 0) break;
        group += static_cast<char>(high * 16 + low);
      }
    }
    // A reference into the map, so the item created below is kept there. Later records of the same
    // class and version reuse it, and the destructor deletes it.
    TraceableItem*& item = items_[{classId, version}];
    if (item == nullptr) {
      item = createTraceableItem(classId, version);
      if (item == nullptr) return;
      item->setNameResolver(resolver_);
    }
    std::string payload(length, '\0');
    // Cut to the bytes really read, so a record broken off at the end of the file is decoded from
    // what is there.
    payload.resize(static_cast<size_t>(readBytes(payload.data(), static_cast<int>(length))));
    const std::string open = "<ITEM group='" + group + "'>\n";
    write_(writeContext_, open.data(), static_cast<int>(open.size()));
    std::string text;
    item->deserializeToText(payload.data(), static_cast<int>(payload.size()), text);
    write_(writeContext_, text.data(), static_cast<int>(text.size()));
    write_(writeContext_, "</ITEM>\n\n", 9);
  }
}
