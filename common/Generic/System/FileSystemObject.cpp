// What every file object does the same way: unique names, the directory prefix, copies, links
// and reading a whole file.
#include "common/Generic/System/FileSystemObject.h"

#include <errno.h>
#include <pthread.h>
#include <unistd.h>

#include <cstdlib>

#include "common/Generic/System/FileSystemSystemObject.h"
#include "common/Generic/System/UnixFileSystemObject.h"
#include "common/Generic/Utilities/Environment.h"

FileSystemObject* FileSystemObject::create() { return new UnixFileSystemObject(); }

std::string FileSystemObject::getDirectoryPrefix(const std::string& directory) {
  std::string prefix = directory;
  if (prefix.empty()) {
    // The temporary directory: TMPDIR when set, else /tmp.
    if (!getEnvironmentVariableIfNotEmpty("TMPDIR", prefix)) prefix = "/tmp";
  }
  while (prefix.size() > 1 && prefix.back() == '/') prefix.pop_back();
  // The root already is its own trailing slash. A directory "/var//" is first cut to "/var" and
  // becomes "/var/", while "/" stays "/".
  if (prefix != "/") prefix += '/';
  return prefix;
}

bool FileSystemObject::createUniqueFile(const std::string& prefix, const std::string& suffix,
                                        int mode, const std::string& directory) {
  // Process and thread ids keep concurrent callers apart; the random number added below only
  // varies the name between attempts.
  std::string stem = getDirectoryPrefix(directory) + prefix + "_" + std::to_string(getpid()) +
                     "_" + std::to_string(static_cast<uint64_t>(pthread_self())) + "_";
  for (int attempt = 0; attempt < 10; ++attempt) {
    setPath(stem + std::to_string(std::rand()) + suffix);
    // Create together with exclusive makes the open fail on an existing name, so a file someone
    // else made is never taken over.
    if (open(mode | kCreate | kExclusive, true)) break;
    std::string text;
    int number = 0;
    // Only a name collision is worth another random number; an error such as a missing directory
    // would meet the next name as well. After a failure the path stays set to the last name tried.
    if (getLastError(text, number) != EEXIST) break;
  }
  return isOpen();
}

bool FileSystemObject::copyFrom(FileSystemObject& other, bool overwrite) {
  FileSystemSystemObject* fileSystem = getFileSystem();
  if (fileSystem->copyFile(other.getPath(), getPath(), overwrite)) return true;
  std::string text;
  int number = 0;
  // The copy fails inside the file-system object, which holds the error; it is carried over so
  // that callers find it on this object.
  fileSystem->getLastError(text, number);
  setLastError(text, number);
  return false;
}

bool FileSystemObject::linkFrom(FileSystemObject& other, bool replace) {
  FileSystemSystemObject* fileSystem = getFileSystem();
  if (fileSystem->createHardLink(other.getPath(), getPath(), replace)) return true;
  std::string text;
  int number = 0;
  fileSystem->getLastError(text, number);
  setLastError(text, number);
  return false;
}

bool FileSystemObject::readAll(std::string& contents) {
  double size = 0;
  if (getFileSystem()->getFileSize(getPath(), size) && size > 0) {
    // The size only saves reallocations; the loop below reads until no bytes come, so a file that
    // grows meanwhile is still read on. Text already in contents is kept and the file is appended
    // to it.
    contents.reserve(contents.size() + static_cast<size_t>(size));
  }
  seek(0, 0);
  char block[4096];
  for (;;) {
    int64_t n = read(block, sizeof block);
    if (n <= 0) break;
    contents.append(block, static_cast<size_t>(n));
  }
  return true;
}
