// File-system operations; see UnixFileSystemSystemObject.h.
#include "common/Generic/System/UnixFileSystemSystemObject.h"

#include <dirent.h>
#include <errno.h>
#include <limits.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

#include "common/Generic/System/FileSystemPath.h"
#include "common/Generic/System/UnixFileSystemObject.h"
#include "common/Generic/System/UnixProcessSystemObject.h"
#include "common/Generic/System/UnixUserAccountSystemObject.h"
#include "common/Generic/Utilities/DateTime.h"
#include "common/Generic/Utilities/InternalError.h"

namespace {

// The answer of a check as another user: 1 when the name exists (and, unless existsOnly, is
// not a directory). Runs in a child after fork: only async-signal-safe calls.
struct CheckRequest {
  const char* name;
  bool existsOnly;
};

// Hands the answer to the parent as one byte through the descriptor, because a forked child cannot
// return a value in memory. The result only says whether that byte was written, not what it says.
bool checkName(void* data, int descriptor) {
  const auto* request = static_cast<const CheckRequest*>(data);
  struct stat st;
  char answer = 0;
  // The conditional covers the whole "or" expression. A directory gives 1 with existsOnly and 0
  // without it; a name that stat cannot reach keeps the initial 0.
  if (stat(request->name, &st) == 0) answer = request->existsOnly || !S_ISDIR(st.st_mode) ? 1 : 0;
  return ::write(descriptor, &answer, 1) == 1;
}

}  // namespace

FileSystemSystemObject* FileSystemSystemObject::create() {
  return new UnixFileSystemSystemObject();
}

bool UnixFileSystemSystemObject::createFifo(const std::string& name) {
  // The mode is reduced by the process's umask. Unlike createDirectory, a name that already exists
  // is a failure here.
  if (mkfifo(name.c_str(), 0755) != 0) {
    setLastErrorFromErrno();
    return false;
  }
  return true;
}

bool UnixFileSystemSystemObject::createDirectory(const std::string& name) {
  // EEXIST counts as success, so creating a directory twice does no harm. mkdir reports it for an
  // existing name of whatever kind, so success alone does not prove that the name is a directory.
  if (mkdir(name.c_str(), 0755) != 0 && errno != EEXIST) {
    setLastErrorFromErrno();
    return false;
  }
  return true;
}

// Copies in blocks until a read returns 0: a regular file of 5000 bytes goes through as 2048, 2048
// and 904 bytes. Without overwrite the exclusive mode makes an existing target fail the open.
// After a failure midway the target keeps what was written so far.
bool UnixFileSystemSystemObject::copyFile(const std::string& source, const std::string& target,
                                          bool overwrite) {
  UnixFileSystemObject from, to;
  from.setPath(source);
  to.setPath(target);
  int mode = overwrite ? FileSystemObject::kWrite | FileSystemObject::kCreate |
                             FileSystemObject::kTruncate
                       : FileSystemObject::kWrite | FileSystemObject::kCreate |
                             FileSystemObject::kExclusive;
  bool ok = from.open(FileSystemObject::kRead, true) && to.open(mode, true);
  // errno is saved at the point of failure because the close calls further down may change it
  // before it is recorded.
  int failure = ok ? 0 : errno;
  char block[2048];
  while (ok) {
    int64_t n = from.read(block, sizeof block);
    if (n == 0) break;
    if (n < 0 || !writeAll(to, block, n)) {
      ok = false;
      failure = errno;
    }
  }
  if (from.isOpen()) from.close();
  // The close of the target is checked because some file systems report a failed write only then.
  // An earlier failure keeps its own number, hence the test of ok.
  if (to.isOpen() && !to.close() && ok) {
    ok = false;
    failure = errno;
  }
  if (!ok) setLastErrorNumber(failure);
  return ok;
}

bool UnixFileSystemSystemObject::renameFile(const std::string& from, const std::string& to) {
  // rename replaces an existing target without asking and cannot move a file to another file
  // system.
  if (rename(from.c_str(), to.c_str()) != 0) {
    setLastErrorFromErrno();
    return false;
  }
  return true;
}

bool UnixFileSystemSystemObject::removeFile(const std::string& name) {
  if (unlink(name.c_str()) != 0) {
    setLastErrorFromErrno();
    return false;
  }
  return true;
}

bool UnixFileSystemSystemObject::getModificationTime(const std::string& name, DateTime& time) {
  struct stat st;
  if (stat(name.c_str(), &st) != 0) {
    setLastErrorFromErrno();
    return false;
  }
  time.setFromTime(st.st_mtime);
  return true;
}

bool UnixFileSystemSystemObject::getRealPath(const std::string& name, std::string& real) {
  char buffer[PATH_MAX];
  if (realpath(name.c_str(), buffer) == nullptr) {
    setLastErrorFromErrno();
    // On failure the caller still gets a usable name, the one it passed in.
    real = name;
    return false;
  }
  real = buffer;
  return true;
}

// Without a user the status query runs in this process. With one, a child running as that user
// does it in checkName, and its answer is read back from the descriptor that runAsUser returns.
bool UnixFileSystemSystemObject::checkAsUser(const std::string& name,
                                             UserAccountSystemObject* user, bool existsOnly) {
  if (user == nullptr) {
    // As the calling process: a plain status query, no child.
    struct stat st;
    // No last error is recorded on this path; false covers a missing name as well as a failed
    // query.
    if (stat(name.c_str(), &st) != 0) return false;
    return existsOnly || !S_ISDIR(st.st_mode);
  }
  CheckRequest request{name.c_str(), existsOnly};
  UnixProcessSystemObject process;
  int descriptor = process.runAsUser(user, checkName, &request);
  if (descriptor < 0) {
    std::string text;
    int number = 0;
    // The error sits in the local process object, so it is carried over to this one before that
    // object goes away.
    process.getLastError(text, number);
    setLastError(text, number);
    return false;
  }
  char answer = 0;
  ssize_t n = ::read(descriptor, &answer, 1);
  ::close(descriptor);
  // Both tests are needed: a child that ends without writing gives no byte, and that counts as
  // "no".
  return n == 1 && answer == 1;
}

// Names are appended, so entries already in the list stay, and a failure midway leaves those read
// up to then.
bool UnixFileSystemSystemObject::listDirectory(const std::string& directory,
                                               std::list<std::string>& names) {
  DIR* dir = opendir(directory.c_str());
  if (dir == nullptr) {
    setLastErrorFromErrno();
    return false;
  }
  int saved = errno;
  // readdir returns null both at the end and on an error; only an errno cleared beforehand tells
  // the two apart.
  errno = 0;
  while (struct dirent* entry = readdir(dir)) {
    std::string name = entry->d_name;
    if (name != "." && name != "..") names.push_back(name);
  }
  if (errno != 0) {
    setLastErrorFromErrno();
    closedir(dir);
    return false;
  }
  // The caller's errno is put back after a complete listing, undoing the clearing above.
  errno = saved;
  if (closedir(dir) != 0) {
    setLastErrorFromErrno();
    return false;
  }
  return true;
}

bool UnixFileSystemSystemObject::isDirectory(const std::string& name, bool& directory) {
  struct stat st;
  if (stat(name.c_str(), &st) != 0) {
    setLastErrorFromErrno();
    return false;
  }
  directory = S_ISDIR(st.st_mode);
  return true;
}

bool UnixFileSystemSystemObject::removeTreeBelow(const std::string& directory,
                                                 std::string& entryName) {
  DIR* dir = opendir(directory.c_str());
  if (dir == nullptr) return true;  // not a directory we can walk: rmdir below tells
  bool ok = true;
  while (ok) {
    // Cleared before each readdir, since the calls made for the previous entry may have left a
    // value that would look like a read error.
    errno = 0;
    struct dirent* entry = readdir(dir);
    if (entry == nullptr) {
      ok = errno == 0;
      break;
    }
    std::string name = entry->d_name;
    if (name == "." || name == "..") continue;
    // Plain concatenation, which is why the directory must end in a separator: "/tmp/a/" and "b"
    // give "/tmp/a/b".
    entryName = directory + name;
    // The entry itself, not what a symbolic link points to: the walk never leaves the tree.
    struct stat st;
    if (lstat(entryName.c_str(), &st) != 0) {
      ok = false;
    } else if (S_ISDIR(st.st_mode)) {
      // The recursive call overwrites entryName with the names it builds, so the directory's own
      // name is kept in a copy for the rmdir that follows.
      std::string subdirectory = entryName;
      ok = removeTreeBelow(subdirectory + "/", entryName) && rmdir(subdirectory.c_str()) == 0;
      // Only success puts the subdirectory's name back; when the walk below fails, entryName still
      // names the entry that stopped it.
      if (ok) entryName = subdirectory;
    } else {
      ok = unlink(entryName.c_str()) == 0;
    }
  }
  // closedir may change errno, and removeTree reads it after the return to build its message.
  int failure = errno;
  closedir(dir);
  errno = failure;
  return ok;
}

bool UnixFileSystemSystemObject::removeTree(const std::string& directory) {
  FileSystemPath path(directory);
  path.ensureTrailingSeparator();
  std::string entryName;
  // A symbolic link given as the tree is not walked: rmdir then refuses it.
  struct stat st;
  // If lstat fails the walk is still tried: opendir then fails too, the walk counts as done, and
  // rmdir supplies the error to report.
  bool walk = lstat(directory.c_str(), &st) != 0 || !S_ISLNK(st.st_mode);
  if ((!walk || removeTreeBelow(path.toString(), entryName)) && rmdir(directory.c_str()) == 0) {
    return true;
  }
  // Taken first, because building the text may change errno.
  int number = errno;
  setLastError(entryName + ": " + getErrorText(number), number);
  return false;
}

bool UnixFileSystemSystemObject::getFileSize(const std::string& name, double& size) {
  struct stat st;
  if (stat(name.c_str(), &st) != 0) {
    setLastErrorFromErrno();
    return false;
  }
  // A double holds whole numbers exactly up to 2^53, far above common file sizes. On failure size
  // is left untouched.
  size = static_cast<double>(st.st_size);
  return true;
}

bool UnixFileSystemSystemObject::createHardLink(const std::string& existing,
                                                const std::string& name, bool replace) {
  // link never replaces an existing name, so replacing takes an unlink and a second link. errno
  // from whichever call failed last is the one recorded.
  if (link(existing.c_str(), name.c_str()) == 0) return true;
  if (errno == EEXIST && replace) {
    if (unlink(name.c_str()) == 0 && link(existing.c_str(), name.c_str()) == 0) return true;
  }
  setLastErrorFromErrno();
  return false;
}

bool UnixFileSystemSystemObject::changeOwner(const std::string& name,
                                             UserAccountSystemObject* user) {
  // The cast gives null for a null user as well as for another kind of account, so both end in the
  // internal error.
  auto* account = dynamic_cast<UnixUserAccountSystemObject*>(user);
  if (account == nullptr) reportInternalError("UnixFileSystemSystemObject", 763);
  // Sets owner and group together, and follows a symbolic link to its target.
  if (chown(name.c_str(), static_cast<uid_t>(account->getUserId()),
            static_cast<gid_t>(account->getGroupId())) != 0) {
    setLastErrorFromErrno();
    return false;
  }
  return true;
}

bool UnixFileSystemSystemObject::makePrivate(const std::string& name) {
  // chmod ignores the umask, so the mode is exactly 0700: everything for the owner, nothing for
  // group and others.
  if (chmod(name.c_str(), 0700) != 0) {
    setLastErrorFromErrno();
    return false;
  }
  return true;
}
