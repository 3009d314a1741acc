// Temporary directories of an invocation; see TemporaryFileManager.h.
#include "common/Generic/System/TemporaryFileManager.h"

#include <memory>

#include "common/Generic/System/FileSystemSystemObject.h"
#include "common/Generic/System/MutexLockSystemObject.h"
#include "common/Generic/System/MutexSystemObject.h"
#include "common/Generic/Utilities/InternalError.h"

namespace {
// Keeps a map from directory name to heap-allocated entry and deletes the marked trees from disk
// when asked. Registration inserts an entry that is already marked, setRemoveAtEnd changes the
// mark, and removeAll walks the map and writes each outcome back into its entry. These three share
// one mutex, taken through Locked. An unknown, repeated or empty name ends in reportInternalError
// rather than in a false return.
constexpr char kSource[] = "TemporaryFileManager";

// Holds the manager's mutex for a scope; lock and unlock failures stop the process.
class Locked {
 public:
  Locked(MutexSystemObject* mutex, int lockLine, int unlockLine)
      : lock_(mutex, false), unlockLine_(unlockLine) {
    if (!lock_.lock()) reportInternalError(kSource, lockLine);
  }
  ~Locked() {
    if (!lock_.unlock()) reportInternalError(kSource, unlockLine_);
  }

 private:
  MutexLockSystemObject lock_;
  // Kept in the object because the destructor, which takes no arguments, has to report it.
  int unlockLine_;
};
}  // namespace

TemporaryFileManager::TemporaryFileManager() : mutex_(MutexSystemObject::create(true)) {}

TemporaryFileManager::~TemporaryFileManager() {
  for (auto& [name, entry] : entries_) delete entry;
  entries_.clear();
  delete mutex_;
}

bool TemporaryFileManager::registerEntry(const std::string& name, bool isDirectory) {
  if (name.empty()) reportInternalError(kSource, 82);
  Locked locked(mutex_, 88, 109);
  // Checked before the insertion, because operator[] would replace the pointer and lose the
  // earlier entry.
  if (entries_.count(name) != 0) reportInternalError(kSource, 104);
  entries_[name] = new TemporaryFileEntry{name, isDirectory, true, false, std::string()};
  return true;
}

bool TemporaryFileManager::registerFile(const std::string&) { reportInternalError(kSource, 142); }

bool TemporaryFileManager::setRemoveAtEnd(const std::string& name, bool flag) {
  if (name.empty()) reportInternalError(kSource, 157);
  Locked locked(mutex_, 164, 180);
  auto found = entries_.find(name);
  if (found == entries_.end()) reportInternalError(kSource, 170);
  found->second->removeAtEnd = flag;
  return true;
}

bool TemporaryFileManager::removeAll() {
  std::unique_ptr<FileSystemSystemObject> fileSystem(FileSystemSystemObject::create());
  Locked locked(mutex_, 203, 242);
  bool all = true;
  for (auto& [name, entry] : entries_) {
    // A skipped entry keeps removed false, just as a failed one does, so removed alone does not
    // tell the two apart.
    if (!entry->removeAtEnd) continue;
    if (!entry->isDirectory) reportInternalError(kSource, 233);
    if (fileSystem->removeTree(name)) {
      entry->removed = true;
    } else {
      int number = 0;
      // Only the text is kept; the error number is dropped.
      fileSystem->getLastError(entry->errorText, number);
      all = false;
    }
  }
  return all;
}
