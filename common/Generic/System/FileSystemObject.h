// A named file: opening with a mode word and a whole-file record lock, unique temporary names,
// and the questions about the named file.
#pragma once

#include <string>

#include "common/Generic/System/StreamSystemObject.h"

class FileSystemSystemObject;

class FileSystemObject : public virtual StreamSystemObject {
 public:
  // Open-mode bits.
  static constexpr int kRead = 0x01;
  static constexpr int kWrite = 0x02;
  static constexpr int kCreate = 0x08;
  static constexpr int kExclusive = 0x10;
  static constexpr int kTruncate = 0x20;
  static constexpr int kAppend = 0x40;

  // A file object not yet open; the caller owns it.
  static FileSystemObject* create();

  virtual void setPath(const std::string& path) = 0;
  virtual std::string getPath() = 0;
  // A new file named directory prefix + prefix_pid_thread_random + suffix, opened with the mode
  // word plus create and exclusive; up to 10 names are tried while the name exists.
  virtual bool createUniqueFile(const std::string& prefix, const std::string& suffix, int mode,
                                const std::string& directory);
  // Opens the path; without noLock a whole-file record lock is taken at once (never waited
  // for: a file another process holds fails with EACCES or EAGAIN, and truncation happens only
  // after the lock is held).
  virtual bool open(int mode, bool noLock) = 0;
  virtual bool isReadable() = 0;
  // Whether both paths name the same file by their canonical names.
  virtual bool isSameFile(FileSystemObject& other) = 0;
  virtual bool exists() = 0;
  // The object's own file-system object (still owned by the file object).
  virtual FileSystemSystemObject* getFileSystem() = 0;
  // The directory with exactly one trailing "/"; an empty one is the temporary directory
  // (TMPDIR, else /tmp).
  virtual std::string getDirectoryPrefix(const std::string& directory);

  // Copies or hard-links the other object's file to this object's path.
  bool copyFrom(FileSystemObject& other, bool overwrite);
  bool linkFrom(FileSystemObject& other, bool replace);
  // The whole file from its start.
  bool readAll(std::string& contents);
};
