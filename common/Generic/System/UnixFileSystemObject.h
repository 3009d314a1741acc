// The one implementation of files, streams and sockets: a POSIX file descriptor, the name it
// was opened by, and a file-system object of its own.
#pragma once

#include <string>

#include "common/Generic/System/FileSystemObject.h"
#include "common/Generic/System/SocketSystemObject.h"
#include "common/Generic/System/UnixSystemObject.h"

// Puts the file, stream and socket interfaces on a single POSIX descriptor, so one object serves
// whichever of them a caller holds. The name comes from setPath and must be set before open, which
// takes only a mode and a lock choice. A descriptor that is already open comes in through the
// constructor or attachDescriptor instead. The name, the open flag and the descriptor are
// protected state that a subclass such as the named pipe works on directly.
class UnixFileSystemObject : public UnixSystemObject,
                             public virtual FileSystemObject,
                             public virtual SocketSystemObject {
 public:
  UnixFileSystemObject();
  // Over a descriptor that is already open.
  explicit UnixFileSystemObject(int descriptor);
  // Closes an open descriptor (errors ignored).
  ~UnixFileSystemObject() override;
  // Copying is ruled out because the destructor closes the descriptor and the file-system object
  // is owned: a copy would release both a second time.
  UnixFileSystemObject(const UnixFileSystemObject&) = delete;
  UnixFileSystemObject& operator=(const UnixFileSystemObject&) = delete;

  bool createPipe(StreamSystemObject& other) override;
  bool openStandardStream(int kind) override;
  bool openNullDevice() override;
  void attachDescriptor(int descriptor) override;
  void detachDescriptor() override;
  int64_t read(void* buffer, int64_t size) override;
  int64_t write(const void* buffer, int64_t length) override;
  bool shutdownWrite() override;
  bool waitForInput(bool& ready, int seconds) override;
  bool isAppendMode(bool& append) override;
  bool flushToDisk() override;
  bool close() override;
  bool isOpen() override { return open_; }
  bool setPermissions(int owner, int groupAndOthers) override;
  bool seek(int64_t offset, int origin) override;
  bool isRegularFile(bool& regular) override;
  bool getDescriptor(int& descriptor) override;
  StreamSystemObject* duplicate(bool inheritable) override;

  void setPath(const std::string& path) override { path_ = path; }
  std::string getPath() override { return path_; }
  bool open(int mode, bool noLock) override;
  bool isReadable() override;
  bool isSameFile(FileSystemObject& other) override;
  bool exists() override;
  // The result still belongs to this object; callers must not delete it or keep it longer.
  FileSystemSystemObject* getFileSystem() override { return fileSystem_; }

  bool connect(const std::string& host, uint16_t port) override;
  std::string getPeerAddress() override;
  int64_t readWithTimeout(void* buffer, int64_t size, int seconds, bool& timedOut) override;

 protected:
  std::string path_;
  // Held apart from descriptor_ because a named pipe waiting for its reader counts as open before
  // it has a descriptor.
  bool open_;
  int descriptor_;

 private:
  FileSystemSystemObject* fileSystem_;  // owned
};
