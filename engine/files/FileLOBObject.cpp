// Large objects kept in files; see FileLOBObject.h.
#include "engine/files/FileLOBObject.h"

#include <errno.h>
#include <fcntl.h>
#include <pthread.h>
#include <sys/stat.h>
#include <unistd.h>

#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "common/Generic/System/FileSystemPath.h"
#include "common/Generic/System/TemporaryFileManager.h"
#include "common/Generic/Utilities/InternalError.h"
#include "common/Generic/Utilities/ObjectCollector.h"
#include "common/Generic/Utilities/StringHelper.h"
#include "engine/api/vherrframe.h"
#include "engine/api/vhperr.h"
#include "engine/definitions/DefinitionRecords.h"
#include "engine/definitions/TaskDefinition.h"
#include "engine/execution/RunContext.h"
#include "engine/execution/vhtemporaryfilemanager.h"

namespace {

constexpr int kMsgCannotCreate = 8;  // CREAT

// Blanks and tabs at both ends removed.
std::string trimmed(const char* text, std::size_t length) {
  // An interior blank stays, and a text of blanks only gives an empty string, because last never
  // goes below first. For " \ta b " with length 6, first stops at 2 and last at 5, so the result
  // is the 3 characters "a b".
  std::size_t first = 0;
  while (first < length && (text[first] == ' ' || text[first] == '\t')) ++first;
  std::size_t last = length;
  while (last > first && (text[last - 1] == ' ' || text[last - 1] == '\t')) --last;
  return std::string(text + first, last - first);
}

// The cast gives null both for a null pointer and for a large object of another kind, so either
// one ends in the internal error and callers use the result without a check of their own.
const FileLOBObject* fileObject(const LOBObject* object) {
  const auto* file = dynamic_cast<const FileLOBObject*>(object);
  if (file == nullptr) reportInternalError(__FILE__, __LINE__);
  return file;
}

FileLOBObject* fileObject(LOBObject* object) {
  auto* file = dynamic_cast<FileLOBObject*>(object);
  if (file == nullptr) reportInternalError(__FILE__, __LINE__);
  return file;
}

// An empty result means the path could not be resolved, for instance because nothing exists there.
// Callers have to test for it before comparing or using the result.
std::string realPath(const std::string& path) {
  char resolved[PATH_MAX];
  return ::realpath(path.c_str(), resolved) != nullptr ? std::string(resolved) : std::string();
}

}  // namespace

// ---- FileLOBObject ----

FileLOBObject::FileLOBObject(const FileLOBObject& other)
    : LOBObject(),
      directory_(other.directory_),
      fullPath_(other.fullPath_),
      locatorLength_(other.locatorLength_),
      temporary_(other.temporary_),
      overwrite_(other.overwrite_),
      lastErrorText_(other.lastErrorText_),
      lastErrorNumber_(other.lastErrorNumber_),
      namePrefix_(other.namePrefix_),
      copyAlways_(other.copyAlways_),
      nameCounter_(other.nameCounter_),
      encoding_(other.encoding_),
      generateNames_(other.generateNames_) {
  // A clone gets a buffer of its own of the same size; the contents are not copied.
  if (other.buffer_ != nullptr) {
    // The destructor deletes buffer_, so sharing the pointer would free the block twice. When the
    // other object has no buffer yet, this one also stays without until getBuffer makes it.
    buffer_ = new unsigned char[static_cast<std::size_t>(other.bufferSize_)];
    bufferSize_ = other.bufferSize_;
  }
}

FileLOBObject::~FileLOBObject() { delete[] buffer_; }

// The text and number stay from the last failure, since a later successful operation does not
// clear them. They mean something only right after a call that answered false.
int FileLOBObject::getLastError(std::string& text, int& code) const {
  text = lastErrorText_;
  code = lastErrorNumber_;
  return code;
}

void FileLOBObject::reservedOperation1() { reportInternalError(__FILE__, __LINE__); }
void FileLOBObject::reservedOperation2() { reportInternalError(__FILE__, __LINE__); }
bool FileLOBObject::reservedOperation3() const { reportInternalError(__FILE__, __LINE__); }

bool FileLOBObject::isSameKind(const LOBObject* other) const {
  return dynamic_cast<const FileLOBObject*>(other) != nullptr;
}

// Ids 7 and 9 both count as no encoding of its own. A new object starts with 9, so this answers
// false until setEncoding gives it some other id.
bool FileLOBObject::hasExplicitEncoding() const {
  return static_cast<int>(encoding_) != 7 && static_cast<int>(encoding_) != 9;
}

bool FileLOBObject::hasSameEncoding(const LOBObject* other) const {
  return other->getEncoding() == encoding_;
}

bool FileLOBObject::kindSpecificOperation2(const LOBObject* other) const {
  // Preparing as a copy target changes the object; the const slot forwards to it.
  return const_cast<FileLOBObject*>(this)->prepareAsCopyTarget(other);
}

void FileLOBObject::setLastError(const char* text, int code) {
  lastErrorText_ = text != nullptr ? text : "";
  lastErrorNumber_ = code;
}

// The directory is joined in at this moment, so setDirectory must come first; changing it later
// leaves fullPath_ as it was. With directory "/data/lobs/", the locator " a.txt " gives length 5
// and the path "/data/lobs/a.txt". A locator of blanks only gives length 0, which
// LocalFileLOBObject::open refuses.
void FileLOBObject::setLocator(const char* locator, std::uint32_t length) {
  const std::string text = trimmed(locator, length);
  locatorLength_ = static_cast<int32_t>(text.size());
  fullPath_ = FileSystemPath(text).isRelative() ? directory_ + text : text;
}

// With prefix "emp_" and a fresh counter, number 0 moves the counter to 1 and gives
// "emp_0000000001". A number above 0 is used as it is and leaves the counter alone.
bool FileLOBObject::generateLocator(std::string& text, long number) {
  if (number <= 0) {
    nameCounter_ += 1;
    number = static_cast<long>(nameCounter_);
  }
  char digits[32];
  const int written = std::snprintf(digits, sizeof digits, "%010lu",
                                    static_cast<unsigned long>(number));
  // The format pads to at least ten digits, so only a number above 9999999999 comes out longer.
  // Refusing it keeps generated locators at the fixed length that getLocatorLength promises.
  if (written > 10) return false;
  text = namePrefix_ + digits;
  return true;
}

// The directory texts are compared, not the places they lead to, so two spellings of one directory
// count as different. Null or an object that is not a file answers false.
bool FileLOBObject::isInOtherDirectory(const LOBObject* other) const {
  const auto* file = dynamic_cast<const FileLOBObject*>(other);
  return file != nullptr && file->directory_ != directory_;
}

std::string FileLOBObject::getFileName() const { return FileSystemPath(fullPath_).getFileName(); }

// The block belongs to this object and lives until its destructor; callers borrow the address and
// must not free it. Later calls return the same block.
void FileLOBObject::getBuffer(void*& address, std::uint32_t& size) {
  if (buffer_ == nullptr) {
    bufferSize_ = static_cast<int32_t>(getChunkSize());
    buffer_ = new unsigned char[static_cast<std::size_t>(bufferSize_)];
  }
  address = buffer_;
  size = static_cast<std::uint32_t>(bufferSize_);
}

// A text that trims to nothing becomes "/", the root directory. To keep locators relative to the
// working directory, leave this uncalled, as create does for an empty directory.
void FileLOBObject::setDirectory(const std::string& directory) {
  directory_ = StringHelper::trimBlanks(directory);
  if (directory_.empty() || directory_.back() != '/') directory_ += '/';
}

// "emp" becomes "emp_" and "sub/emp" becomes "sub/emp_", while "sub/" stays, so that the digits
// alone name the files inside that subdirectory.
void FileLOBObject::setNamePrefix(const std::string& prefix) {
  namePrefix_ = StringHelper::trimBlanks(prefix);
  if (!namePrefix_.empty() && namePrefix_.back() != '/') namePrefix_ += '_';
}

// The directory must be set before this call, even when the flag is being cleared. Clearing it
// does not take back the overwrite setting that an earlier call with true made.
void FileLOBObject::setTemporary(bool temporary) {
  if (directory_.empty()) reportInternalError(__FILE__, __LINE__);
  temporary_ = temporary;
  if (temporary) overwrite_ = 1;
}

void FileLOBObject::setGenerateNames(bool generate, const std::string& prefix) {
  generateNames_ = generate;
  if (generate) setNamePrefix(prefix);
}

// The 10 is the digit count generateLocator writes, and the two must change together. Prefix
// "emp_" gives 14.
int32_t FileLOBObject::getLocatorLength() const {
  return static_cast<int32_t>(namePrefix_.size()) + 10;
}

int32_t FileLOBObject::getFullLocatorLength() const {
  return static_cast<int32_t>(directory_.size() + namePrefix_.size()) + 10;
}

// The prefix may itself hold a directory part. One without a file name is taken whole as the
// directory; otherwise only the part before the file name is kept, or nothing when the split
// fails. A relative result is placed under directory_.
std::string FileLOBObject::getGeneratedNamesDirectory() const {
  const FileSystemPath prefix(namePrefix_);
  std::string directory;
  if (!prefix.getFileName().empty()) {
    std::string name;
    if (!prefix.split(directory, name)) directory.clear();
  } else {
    directory = namePrefix_;
  }
  if (FileSystemPath(directory).isRelative()) directory = directory_ + directory;
  return directory;
}

// The source's error is copied into this object, so a caller needs to ask only the target why a
// copy failed. The source is opened first, so a source that cannot be opened leaves the target
// file neither created nor truncated.
bool FileLOBObject::copyThroughBuffer(LOBObject* source) {
  if (!source->open(1)) {
    std::string text;
    int number = 0;
    source->getLastError(text, number);
    setLastError(text.c_str(), number);
    return false;
  }
  // The failed open belongs to this object, so its error needs no copying, but the source is
  // already open and has to be closed again.
  if (!open(2)) {
    source->close();
    return false;
  }
  void* address = nullptr;
  std::uint32_t size = 0;
  getBuffer(address, size);
  bool copied = true;
  for (;;) {
    std::uint32_t got = 0;
    if (!source->read(address, size, got)) {
      std::string text;
      int number = 0;
      source->getLastError(text, number);
      setLastError(text.c_str(), number);
      copied = false;
      break;
    }
    // A successful read of zero bytes marks the end of the source, so an empty source still leaves
    // an empty target file.
    if (got == 0) break;
    std::uint32_t put = 0;
    if (!write(address, got, put)) {
      copied = false;
      break;
    }
  }
  close();
  source->close();
  return copied;
}

// The rule is not symmetric: a target that generates names differs from a source that does not,
// but in the reverse case only the directories count. When both generate, directory and prefix are
// joined before comparing, so "/data/" with "a_" differs from "/data/" with "b_".
bool FileLOBObject::differsByDirectory(const FileLOBObject* source) const {
  if (generateNames_ && !source->generateNames_) return true;
  if (generateNames_ && source->generateNames_) {
    return directory_ + namePrefix_ != source->directory_ + source->namePrefix_;
  }
  return directory_ != source->directory_;
}

// The new object is not registered with an object collector here; filelobobject_from_bytes does
// that for its own callers, and any other caller has to see to the object's lifetime.
FileLOBObject* FileLOBObject::create(const std::string& directory, const void* serverConnection) {
  if (serverConnection != nullptr) vh_raise_not_built("not built: large objects in remote files");
  auto* made = new LocalFileLOBObject();
  if (!directory.empty()) made->setDirectory(directory);
  return made;
}

// ---- LocalFileLOBObject ----

LocalFileLOBObject::LocalFileLOBObject(const LocalFileLOBObject& other)
    : FileLOBObject(other), linkAllowed_(other.linkAllowed_) {}

LocalFileLOBObject::~LocalFileLOBObject() {
  if (descriptor_ >= 0) ::close(descriptor_);
}

// The copy constructor leaves descriptor_ at -1, so a clone starts closed even when the original
// is open, and the two never close the same descriptor.
LOBObject* LocalFileLOBObject::clone() const { return new LocalFileLOBObject(*this); }

// The error number comes in as an argument so that errno is read before the string work here can
// change it. The text has the form "/data/lobs/a.txt - No such file or directory".
void LocalFileLOBObject::setSystemError(int error) {
  lastErrorText_ = fullPath_ + " - " + std::strerror(error);
  lastErrorNumber_ = error;
}

bool LocalFileLOBObject::open(int mode) {
  if (locatorLength_ == 0) return false;
  // Mode 2 writes and any other mode reads. Without overwrite, O_EXCL makes the open fail when the
  // file already exists, so its contents are kept.
  int flags = O_RDONLY;
  if (mode == 2) {
    // A temporary object is always replaced; another only with overwrite set.
    flags = O_WRONLY | O_CREAT | (temporary_ || overwrite_ != 0 ? O_TRUNC : O_EXCL);
  }
  // Data files take the permissions the user's umask leaves of 0666.
  descriptor_ = ::open(fullPath_.c_str(), flags | O_CLOEXEC, 0666);
  if (descriptor_ < 0) {
    setSystemError(errno);
    return false;
  }
  return true;
}

bool LocalFileLOBObject::close() {
  if (descriptor_ < 0) return true;
  // The descriptor is forgotten before the system call, so a failed close is not tried again by
  // the destructor. By then the number may already belong to another open file of the process.
  const int descriptor = descriptor_;
  descriptor_ = -1;
  if (::close(descriptor) != 0) {
    setSystemError(errno);
    return false;
  }
  return true;
}

// A read interrupted by a signal before any data arrived is repeated. True with count 0 means the
// end of the file, which is what ends the loop in copyThroughBuffer.
bool LocalFileLOBObject::read(void* buffer, std::uint32_t size, std::uint32_t& count) {
  ssize_t got;
  do {
    got = ::read(descriptor_, buffer, size);
  } while (got < 0 && errno == EINTR);
  if (got < 0) {
    setSystemError(errno);
    count = 0;
    return false;
  }
  count = static_cast<std::uint32_t>(got);
  return true;
}

bool LocalFileLOBObject::write(const void* buffer, std::uint32_t size, std::uint32_t& count) {
  ssize_t put;
  do {
    put = ::write(descriptor_, buffer, size);
  } while (put < 0 && errno == EINTR);
  if (put < 0) {
    setSystemError(errno);
    count = 0;
    return false;
  }
  count = static_cast<std::uint32_t>(put);
  return true;
}

bool LocalFileLOBObject::copyFrom(LOBObject* source) {
  const auto* local = dynamic_cast<const LocalFileLOBObject*>(source);
  if (local == nullptr) return copyThroughBuffer(source);
  if (local->isTemporary()) {
    if (linkAllowed_) {
      // A hard link cannot replace an existing name, so the old target has to go first. A missing
      // target makes the unlink fail, which does not matter here.
      if (overwrite_ != 0) ::unlink(fullPath_.c_str());
      // The link gives the temporary file's data a second name without copying it, and the data
      // outlives the removal of the first name. One failure, such as a target on another file
      // system, clears linkAllowed_, so later copies by this object go straight to the buffer.
      linkAllowed_ = ::link(local->fullPath_.c_str(), fullPath_.c_str()) == 0;
      if (linkAllowed_) return true;
    }
  } else if (isSameFile(source)) {
    // Copying a file onto itself must stop here: opening it for writing with truncation would
    // empty it before the first read.
    return true;
  }
  return copyThroughBuffer(source);
}

bool LocalFileLOBObject::prepareAsCopyTarget(const LOBObject* source) {
  // Only a remote source makes a local target copy into a fresh temporary directory; remote
  // sources are not built, so a local target never needs one.
  (void)source;
  return false;
}

// Symbolic links and different spellings of one path are resolved before the comparison. A file
// that does not exist yet resolves to nothing and so is never the same as another.
bool LocalFileLOBObject::isSameFile(const LOBObject* other) const {
  const auto* local = dynamic_cast<const LocalFileLOBObject*>(other);
  if (local == nullptr) return false;
  const std::string mine = realPath(fullPath_);
  return !mine.empty() && mine == realPath(local->fullPath_);
}

bool LocalFileLOBObject::generatedNamesDirectoryExists() const {
  const std::string directory = getGeneratedNamesDirectory();
  if (directory.empty()) return false;
  struct stat status {};
  return ::stat(directory.c_str(), &status) == 0;
}

bool LocalFileLOBObject::differsInLocation(const LOBObject* other) const {
  const auto* local = dynamic_cast<const LocalFileLOBObject*>(other);
  if (local == nullptr) return true;
  return differsByDirectory(local);
}

// ---- Plain functions ----

std::string vhfilelobobject_temporary_directory(const TaskDefinition* task) {
  if (task == nullptr) reportInternalError(__FILE__, __LINE__);
  std::string base;
  // Only the first workspace directory is used, then TMPDIR, then "/tmp"; an empty TMPDIR counts
  // as not set.
  if (task->workspaceDirectories != nullptr) {
    base.assign(task->workspaceDirectories->path,
                static_cast<std::size_t>(task->workspaceDirectories->pathLength));
  } else {
    const char* tmp = std::getenv("TMPDIR");
    base = tmp != nullptr && *tmp != '\0' ? tmp : "/tmp";
  }
  const std::string resolved = realPath(base);
  // The resolved path is absolute, so the name stays good if the working directory changes later.
  // A base that cannot be resolved is kept as given, and mkdir then decides.
  if (!resolved.empty()) base = resolved;
  if (base.empty() || base.back() != '/') base += '/';
  // The thread and a counter name the directory; one that exists already (left by another
  // process sharing the folder, or still in use) is never adopted: the next number is tried.
  const std::string stem =
      base + "tlvlob_" + std::to_string(static_cast<long long>(pthread_self())) + "_";
  for (long n = 0;; ++n) {
    const std::string directory = stem + std::to_string(n);
    // Creating the directory is also the test for it, with no gap between the two in which another
    // process could take the name. For base "/tmp/" and thread number 7 the first try is
    // "/tmp/tlvlob_7_0", and if that exists, "/tmp/tlvlob_7_1".
    if (::mkdir(directory.c_str(), 0755) == 0) {
      if (TemporaryFileManager* manager = vhtemporaryfilemanager_get()) {
        manager->registerDirectory(directory + "/");
      }
      return directory + "/";
    }
    // Only a name already taken moves on to the next number. Any other error would come back for
    // every number, and as there is no break here, leaving the loop rests on the raise not
    // returning.
    if (errno != EEXIST) {
      const std::string text = directory + ": " + std::strerror(errno);
      vhperr_raise(kMsgCannotCreate, 1024, 1, kInsertText, text.c_str(),
                   static_cast<int>(text.size()));
    }
  }
}

LOBObject* vhfilelobobject_clone(const LOBObject* object) {
  LOBObject* made = fileObject(object)->clone();
  // Without a collector the clone is registered nowhere, and the returned pointer is the only hold
  // on it.
  if (ObjectCollector* collector = runcontext_get_object_collector()) collector->add(made);
  return made;
}

void vhfilelobobject_set_overwrite(LOBObject* object, int overwrite) {
  fileObject(object)->setOverwrite(overwrite);
}

bool vhfilelobobject_is_temporary(const LOBObject* object) {
  return fileObject(object)->isTemporary();
}

int32_t vhfilelobobject_locator_length(const LOBObject* object) {
  return fileObject(object)->getLocatorLength();
}

int32_t vhfilelobobject_expanded_length(const LOBObject* first, int32_t n,
                                        const LOBObject* second) {
  // The second object adds nothing to the length; the call is there for its check, which stops
  // with an internal error when that object is not a file. With n 14 and the first directory
  // "/data/lobs/" the result is 14 + 11 = 25.
  fileObject(second);
  return n + static_cast<int32_t>(fileObject(first)->getDirectory().size());
}

bool vhfilelobobject_location_differs(const LOBObject* source, const LOBObject* target) {
  if (source == target) return false;
  // The target is the one asked, because differsByDirectory gives generated names on the target's
  // side a different weight than on the source's.
  return fileObject(target)->differsInLocation(source);
}

FileLOBObject* filelobobject_from_bytes(const char* directory, int32_t length,
                                        const EncodingEnum* encoding) {
  FileLOBObject* made = FileLOBObject::create(
      directory != nullptr && length > 0 ? std::string(directory, static_cast<size_t>(length))
                                         : std::string(),
      nullptr);
  // Without an encoding the object keeps its initial id 9, for which hasExplicitEncoding answers
  // false.
  if (encoding != nullptr) made->setEncoding(*encoding);
  if (ObjectCollector* collector = objectcollector_current()) collector->add(made);
  return made;
}
