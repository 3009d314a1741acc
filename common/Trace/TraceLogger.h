// Trace files: a fixed heading, then per item a header line "<ccvvllllllll>" (class id, version,
// payload length in hexadecimal), a line with the group's bytes in hexadecimal, and the payload.
// TraceLoggerDecoder writes them (one writer per top-level invocation, shared by its nested
// invocations) and reads them back into text. Writing never fails a task: a file problem is
// reported to the settings' notifier and switches tracing off.
#pragma once

#include <map>
#include <string>
#include <utility>

class ExceptionNotifier;
class MutexSystemObject;
class TraceConfiguration;
class TraceNameResolver;
class TraceSettings;
class TraceSettingsImp;
class TraceableItem;

class TraceLogger {
 public:
  virtual ~TraceLogger() = default;
  // The category's effective level; 0 while tracing is off.
  virtual int getLevel(const char* category) = 0;
  // Writes one record: mode 0 scrambled, 1 hexadecimal. False when a write failed.
  virtual bool logItem(TraceableItem* item, int mode) = 0;
  // Moves the file to the name made with the prefix.
  virtual void renameLog(const char* prefix) = 0;
  virtual void closeLog() = 0;
};

class TraceDecoder {
 public:
  virtual ~TraceDecoder() = default;
  // Reads the whole input and writes the text of every record.
  virtual void decodeAll() = 0;
};

using TraceReadCallback = int (*)(void* context, char* buffer, int capacity);
using TraceWriteCallback = void (*)(void* context, const char* text, int length);

// The 58-byte heading of every trace file.
extern const char kTraceFileHeading[];

class TraceLoggerDecoder : public TraceLogger, public TraceDecoder {
 public:
  ~TraceLoggerDecoder() override;
  TraceLoggerDecoder(const TraceLoggerDecoder&) = delete;
  TraceLoggerDecoder& operator=(const TraceLoggerDecoder&) = delete;

  int getLevel(const char* category) override;
  bool logItem(TraceableItem* item, int mode) override;
  void renameLog(const char* prefix) override;
  void closeLog() override;
  void decodeAll() override;

  bool enabled() const { return enabled_; }
  const std::string& path() const { return path_; }

 private:
  friend TraceLogger* createTraceLogger(TraceSettings* settings);
  friend TraceDecoder* createTraceDecoder(TraceReadCallback read, void* readContext,
                                          TraceWriteCallback write, void* writeContext,
                                          TraceNameResolver* resolver);
  TraceLoggerDecoder() = default;
  void open();
  void report(int number, const std::string* insert, int error);
  bool writeAll(const char* bytes, size_t length);
  // Decoding: the next line (with its line feed), false at the end of the input.
  bool readLine(std::string& line);
  int readBytes(char* out, int wanted);

  bool writing_ = false;
  ExceptionNotifier* notifier_ = nullptr;    // not owned
  TraceSettingsImp* settings_ = nullptr;     // owned
  TraceConfiguration* configuration_ = nullptr;  // not owned
  int fd_ = -1;
  std::string path_;
  MutexSystemObject* mutex_ = nullptr;  // owned
  bool enabled_ = false;

  std::map<std::pair<int, int>, TraceableItem*> items_;  // decoding, owned
  std::string input_;  // decoding: bytes read and not consumed
  size_t cursor_ = 0;
  TraceReadCallback read_ = nullptr;
  void* readContext_ = nullptr;
  TraceWriteCallback write_ = nullptr;
  void* writeContext_ = nullptr;
  TraceNameResolver* resolver_ = nullptr;
  bool endOfInput_ = false;
};

// A writer over the settings (taking them over), its file opened when tracing is on. Never null.
TraceLogger* createTraceLogger(TraceSettings* settings);
// A decoder reading through read and writing text through write.
TraceDecoder* createTraceDecoder(TraceReadCallback read, void* readContext,
                                 TraceWriteCallback write, void* writeContext,
                                 TraceNameResolver* resolver);
