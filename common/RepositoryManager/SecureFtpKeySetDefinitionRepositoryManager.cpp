// The key-set repository; see SecureFtpKeySetDefinitionRepositoryManager.h.
#include "common/RepositoryManager/SecureFtpKeySetDefinitionRepositoryManager.h"

#include <errno.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstring>

#include "common/Generic/Serialization/BinarySerializationStream.h"
#include "common/Generic/Serialization/SerializationException.h"
#include "common/Generic/Serialization/StringBufferSerializationArchive.h"
#include "common/Generic/System/SystemObject.h"
#include "common/Generic/Utilities/BasicExceptionMessage.h"
#include "common/Generic/Utilities/InternalError.h"
#include "common/RepositoryManager/PerUserDirectory.h"

// Finds and edits a user's key sets by working on the whole list at once. Lookups, additions and
// deletions first drop the held message, refresh keySets_ through load() and search it by name; a
// change is then written back by save(). Replacing the whole list goes straight to save().
// Failures are recorded through setError() and answered with false, so the caller asks
// getLastError() for the reason.
const char* const kInternalKeySetName = "__DMY__TvvtejnhXsxhFeqwebJbgMug";

namespace {

constexpr int kMsgLocation = 2864;
constexpr int kMsgOpen = 2848;
constexpr int kMsgLoadFailed = 2865;
constexpr int kMsgBadData = 2850;
constexpr int kMsgBadSave = 2853;
constexpr int kMsgSaveFailed = 2862;
constexpr int kMsgNameExists = 2869;
constexpr int kMsgDeleteAbsent = 2855;
constexpr int kMsgResolveAbsent = 2892;
constexpr int kError = 2;
constexpr int kLockAttempts = 20;
// The smallest record: four empty strings.
constexpr int kSmallestRecord = 16;

// Adds the system's text for an errno value and hands the same pointer back, so the call nests
// inside setError().
BasicExceptionMessage* withReason(BasicExceptionMessage* message, int error) {
  message->setSystemErrorText(SystemObject::getErrorText(error));
  return message;
}

bool lockWhole(int descriptor, bool exclusive) {
  // The braces leave start and length at zero, which with SEEK_SET covers the whole file however
  // long it grows. F_SETLK returns at once instead of waiting, and errno then tells a held lock
  // from another failure.
  struct flock lock {};
  lock.l_type = exclusive ? F_WRLCK : F_RDLCK;
  lock.l_whence = SEEK_SET;
  return fcntl(descriptor, F_SETLK, &lock) == 0;
}

}  // namespace

SecureFtpKeySetDefinitionRepositoryManager::SecureFtpKeySetDefinitionRepositoryManager(int mode)
    : error_(nullptr), mode_(mode) {}

SecureFtpKeySetDefinitionRepositoryManager::~SecureFtpKeySetDefinitionRepositoryManager() {
  delete error_;
}

// Takes ownership of the message and frees the previous one, so a pointer from getLastError() must
// not be used after the next operation that sets or clears a message.
void SecureFtpKeySetDefinitionRepositoryManager::setError(BasicExceptionMessage* message) {
  delete error_;
  error_ = message;
}

void SecureFtpKeySetDefinitionRepositoryManager::clearError() { setError(nullptr); }

bool SecureFtpKeySetDefinitionRepositoryManager::getRepositoryFileName(std::string& path) {
  // per_user_file_path() supplies ENOENT only while errno is zero; a value left from an earlier
  // call would otherwise be reported as the reason.
  errno = 0;
  // Any mode other than 1 selects the permanent file.
  const std::string name = mode_ == 1 ? "key_set_definitions_temp" : "key_set_definitions";
  if (per_user_file_path(name, path)) return true;
  setError(withReason(BasicExceptionMessage::create(kMsgLocation, kError), errno));
  return false;
}

int SecureFtpKeySetDefinitionRepositoryManager::openRepositoryFile(const std::string& path,
                                                                   bool forWriting) {
  // There is no O_TRUNC because the old contents must survive until save() renames the new file
  // over them. The access mode also has to suit the lock: fcntl wants a writable descriptor for an
  // exclusive lock and a readable one for a shared lock.
  const int flags = forWriting ? (O_WRONLY | O_CREAT | O_CLOEXEC) : (O_RDONLY | O_CLOEXEC);
  for (int attempt = 0; attempt < kLockAttempts; ++attempt) {
    // Opening anew on each attempt picks up a file that another writer has renamed into place
    // meanwhile; a descriptor kept across the wait would still refer to the replaced one.
    const int descriptor = open(path.c_str(), flags, 0600);
    if (descriptor < 0) {
      setError(withReason(BasicExceptionMessage::create(kMsgOpen, path, kError), errno));
      return -1;
    }
    if (lockWhole(descriptor, forWriting)) {
      fchmod(descriptor, 0600);  // the result does not matter
      return descriptor;
    }
    // Kept aside because close() may change errno.
    const int error = errno;
    close(descriptor);
    // POSIX allows either value for a lock that another process holds; only these two are worth
    // another attempt.
    if (error != EACCES && error != EAGAIN) {
      setError(withReason(BasicExceptionMessage::create(kMsgOpen, path, kError), error));
      return -1;
    }
    sleep(1);
  }
  // Going on without the lock could mix two writers' files: the user is told instead.
  setError(withReason(BasicExceptionMessage::create(kMsgOpen, path, kError), EAGAIN));
  return -1;
}

bool SecureFtpKeySetDefinitionRepositoryManager::load() {
  std::string path;
  if (!getRepositoryFileName(path)) return false;
  // A file that does not exist yet is no failure, or a user's first addKeySet() could not succeed.
  // keySets_ stays as it is, which is empty in a fresh manager.
  if (access(path.c_str(), F_OK) != 0) return true;
  const int descriptor = openRepositoryFile(path, false);
  if (descriptor < 0) return false;
  std::string bytes;
  char piece[1024];
  for (;;) {
    const ssize_t n = ::read(descriptor, piece, sizeof piece);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) {
      const int error = errno;
      close(descriptor);
      setError(withReason(BasicExceptionMessage::create(kMsgLoadFailed, path, kError), error));
      return false;
    }
    if (n == 0) break;
    bytes.append(piece, static_cast<size_t>(n));
  }
  // Closing releases the shared lock; the parsing below works on the copy in memory.
  close(descriptor);
  StringBufferSerializationArchive archive;
  archive.setContents(bytes);
  BinarySerializationStream stream;
  try {
    stream.startLoading(&archive, nullptr);
    if (stream.getVersion() != 0) throw new SerializationException(5);
    int32_t count = 0;
    stream.serializeInt32(count);
    // The count is bounded by what the file can hold, so a damaged count asks for no memory.
    if (count < 0 || count > archive.remaining() / kSmallestRecord) {
      // With 40 bytes left after the count, for example, at most 40 / 16 = 2 records are accepted.
      // Dividing the remainder, rather than multiplying the count, keeps a huge count from
      // overflowing.
      throw new SerializationException(0);
    }
    // The records go into a separate list that is swapped in after the last one was read, so a
    // damaged record leaves keySets_ unchanged.
    std::vector<SecureFtpKeySetDefinition> loaded(static_cast<size_t>(count));
    for (SecureFtpKeySetDefinition& keySet : loaded) keySet.serialize(stream);
    keySets_.swap(loaded);
  } catch (SerializationException* exception) {
    // Serialization exceptions arrive as pointers to heap objects, and the handler has to free
    // them.
    delete exception;
    setError(BasicExceptionMessage::create(kMsgBadData, path, kError));
    return false;
  }
  return true;
}

bool SecureFtpKeySetDefinitionRepositoryManager::save() {
  std::string path;
  if (!getRepositoryFileName(path)) return false;
  // The bytes are complete before the key-set file is opened or locked, so a failure to serialize
  // leaves it untouched.
  std::string bytes;
  try {
    StringBufferSerializationArchive archive;
    BinarySerializationStream stream;
    stream.startSaving(&archive, 0, true);
    int32_t count = static_cast<int32_t>(keySets_.size());
    stream.serializeInt32(count);
    for (SecureFtpKeySetDefinition& keySet : keySets_) keySet.serialize(stream);
    archive.getContents(bytes);
  } catch (SerializationException* exception) {
    delete exception;
    setError(BasicExceptionMessage::create(kMsgBadSave, path, kError));
    return false;
  }
  // The exclusive lock of the file orders the writers; the new contents go to a file of their
  // own that replaces the old one whole.
  const int lockDescriptor = openRepositoryFile(path, true);
  // This descriptor only carries the lock; nothing is written through it. Do not open and close
  // the same file again before the rename: closing any descriptor of a file drops all fcntl locks
  // the process has on it.
  if (lockDescriptor < 0) return false;
  // The process number keeps the unfinished files of two processes apart. The file stays in the
  // same directory because rename cannot cross file systems.
  const std::string fresh = path + ".new." + std::to_string(getpid());
  bool ok = false;
  int error = 0;
  const int descriptor = open(fresh.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
  if (descriptor >= 0) {
    // The mode given to open is cut by the umask and does not apply to a leftover file of the same
    // name, so it is set explicitly.
    fchmod(descriptor, 0600);
    size_t written = 0;
    while (written < bytes.size()) {
      // A write may take fewer bytes than offered, so each round continues after those already
      // written.
      const ssize_t n = ::write(descriptor, bytes.data() + written, bytes.size() - written);
      if (n < 0 && errno == EINTR) continue;
      if (n <= 0) break;
      written += static_cast<size_t>(n);
    }
    // The data is forced to disk before the rename, so that a crash does not leave the name
    // pointing at contents that were not stored yet.
    ok = written == bytes.size() && fsync(descriptor) == 0;
    // A write that returns zero sets no errno, so EIO fills in when there is no other reason.
    if (!ok) error = errno != 0 ? errno : EIO;
    // Closing can report a delayed write error. An earlier error is kept, being the first cause.
    if (close(descriptor) != 0 && ok) {
      ok = false;
      error = errno;
    }
    if (ok && rename(fresh.c_str(), path.c_str()) != 0) {
      ok = false;
      error = errno;
    }
    if (!ok) unlink(fresh.c_str());
  } else {
    error = errno;
  }
  // The lock is held until the rename is done or has failed.
  close(lockDescriptor);
  if (!ok) {
    setError(withReason(BasicExceptionMessage::create(kMsgSaveFailed, path, kError), error));
  }
  return ok;
}

bool SecureFtpKeySetDefinitionRepositoryManager::findKeySet(const std::string& name,
                                                            SecureFtpKeySetDefinition& keySet) {
  clearError();
  if (!load()) return false;
  // The first match wins. addKeySet() refuses a second entry of the same name, but setKeySets()
  // stores its list unchecked.
  for (const SecureFtpKeySetDefinition& stored : keySets_) {
    if (stored.getName() == name) {
      keySet = stored;
      return true;
    }
  }
  setError(BasicExceptionMessage::create(kMsgResolveAbsent, name, kError));
  return false;
}

bool SecureFtpKeySetDefinitionRepositoryManager::addKeySet(
    const SecureFtpKeySetDefinition& keySet) {
  clearError();
  if (!load()) return false;
  for (const SecureFtpKeySetDefinition& stored : keySets_) {
    if (stored.getName() == keySet.getName()) {
      setError(BasicExceptionMessage::create(kMsgNameExists, keySet.getName(), kError));
      return false;
    }
  }
  // Callers have to test isComplete() beforehand: an incomplete key set counts as an internal
  // error and not as a held message. The name is compared first, so an incomplete set under a
  // taken name gives 2869.
  if (!keySet.isComplete()) reportInternalError(__FILE__, __LINE__);
  keySets_.push_back(keySet);
  return save();
}

bool SecureFtpKeySetDefinitionRepositoryManager::deleteKeySet(const std::string& name) {
  clearError();
  if (!load()) return false;
  for (auto it = keySets_.begin(); it != keySets_.end(); ++it) {
    if (it->getName() == name) {
      // erase() invalidates the iterator, so the loop is left at once and only the first match
      // goes.
      keySets_.erase(it);
      return save();
    }
  }
  setError(BasicExceptionMessage::create(kMsgDeleteAbsent, name, kError));
  return false;
}

bool SecureFtpKeySetDefinitionRepositoryManager::getKeySets(
    std::vector<SecureFtpKeySetDefinition>& keySets) {
  clearError();
  if (!load()) return false;
  keySets = keySets_;
  return true;
}

bool SecureFtpKeySetDefinitionRepositoryManager::setKeySets(
    const std::vector<SecureFtpKeySetDefinition>& keySets) {
  // The old file is not read, so this call can also replace a damaged file, which stops the
  // operations that load first.
  clearError();
  keySets_ = keySets;
  return save();
}

bool SecureFtpKeySetDefinitionRepositoryManager::removeRepositoryFile() {
  std::string path;
  if (!getRepositoryFileName(path)) return false;
  if (access(path.c_str(), F_OK) != 0) return true;
  if (unlink(path.c_str()) == 0) return true;
  setError(withReason(BasicExceptionMessage::create(kMsgSaveFailed, path, kError), errno));
  return false;
}
