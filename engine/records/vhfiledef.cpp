// File definitions from names, descriptors and work-directory names.
//
// A definition knows, before its file is opened, what the file system says of it (existence,
// access, size, kind, device) and carries the engine's defaults for record formats, helper
// programs and transfers. The largest transfer is 4 MiB unless VARNHOLT_MAX_IO_SIZE names a
// number of MiB (at least 1).
#include "engine/records/vhfiledef.h"

#include <errno.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "engine/api/VarnholtObjectIO.h"
#include "engine/api/vherrframe.h"
#include "engine/api/vhhostpath.h"
#include "engine/api/vhmem.h"
#include "engine/api/vhperr.h"
#include "engine/records/vhfile.h"

namespace {

// Message for a failing access, stat, fcntl or fstat; it carries the file's name and the system's
// error text.
constexpr int kMsgFileAttributes = 139;
constexpr int32_t kDefaultLargestTransfer = 4194304;
constexpr int32_t kMebibyte = 1048576;

// Callers rely on the zeroing: pointers not yet set read as null, and access bits can be OR-ed in
// without a first assignment.
void* zeroedFileBlock(int64_t size) {
  void* block = vhgtmef(size);
  std::memset(block, 0, static_cast<size_t>(size));
  return block;
}

// The source needs no terminator, since the length alone decides what is read; the copy gets one,
// so it can go to system calls. A length of 0 gives an empty string, not null.
char* copyText(const char* text, int32_t length) {
  auto* copy = static_cast<char*>(vhgtmef(static_cast<int64_t>(length) + 1));
  if (length > 0) std::memcpy(copy, text, static_cast<size_t>(length));
  copy[length] = '\0';
  return copy;
}

// Does not return, so callers go on without a failure branch. The error number comes in as an
// argument, which lets a caller save errno before a cleanup call can change it.
[[noreturn]] void raiseAttributes(const char* name, int32_t length, int systemError) {
  const int32_t error = systemError;
  vhperr_raise(kMsgFileAttributes, 1024, 2, kInsertText, name, length, kInsertSystemError, &error,
               4);
}

// Expects a mode from stat or fstat, which follow symbolic links, so a link is classed by its
// target. A socket ends as kFileOther.
int32_t fileDefinitionTypeOfMode(mode_t mode) {
  if (S_ISREG(mode)) return kFileRegular;
  if (S_ISCHR(mode)) return kFileCharacterDevice;
  if (S_ISBLK(mode)) return kFileBlockDevice;
  if (S_ISFIFO(mode)) return kFileFifo;
  if (S_ISDIR(mode)) return kFileDirectory;
  return kFileOther;
}

// The largest transfer that VARNHOLT_MAX_IO_SIZE asks for: n MiB for a decimal n (at least 1).
int32_t largestTransferSetting() {
  const char* text = std::getenv("VARNHOLT_MAX_IO_SIZE");
  if (text == nullptr || *text == '\0') return kDefaultLargestTransfer;
  char* end = nullptr;
  errno = 0;
  const long value = std::strtol(text, &end, 10);
  // Trailing text makes the whole setting void: "8M" stops at the M and yields the default 4 MiB,
  // as does a number too large for long.
  if (errno != 0 || *end != '\0') return kDefaultLargestTransfer;
  // The upper bound keeps the product inside int32_t: 2047 * 1048576 is 2147483647 - 1048575,
  // while 2048 MiB would overflow. A value of 0 or below becomes 1 MiB.
  const long mebibytes = value < 1 ? 1 : value > 2047 ? 2047 : value;
  return static_cast<int32_t>(mebibytes) * kMebibyte;
}

// Run this after the descriptor record has its file type, because the last step reads it. It also
// resets largestTransfer, so a caller that wants the environment's setting must store it
// afterwards.
void setDefaults(FileDefinition* definition) {
  definition->inputType = 100;
  definition->recordFormat = 100;
  definition->maxRecordLength = 0;
  definition->recordLengthWord = 0;
  definition->bufferingBlockSize = 1;
  definition->appendMode = 1;
  definition->helper.statusDescriptor = -1;
  definition->helper.helperDescriptor = -1;
  definition->helper.stateFlags = 0;
  definition->helper.modeCharacter = 'u';
  definition->helper.helperKind = 4;
  definition->helper.words[0] = 3;
  definition->helper.words[1] = 3;
  definition->directWanted = 0;
  definition->direct = 0;
  definition->largestTransfer = kDefaultLargestTransfer;
  definition->tape = nullptr;
  definition->partitionWriter = nullptr;
  const FileDescriptorRecord* record = definition->descriptorRecord;
  // A size counts as readable for regular files alone; for a pipe or a device st_size does not
  // tell how much can be read.
  if (record == nullptr || record->fileType != kFileRegular) definition->readableSize = 0;
}

// The default temporary directory: TMPDIR with "/" appended, else "/usr/tmp/".
void defaultTemporaryDirectory(const char** text, int32_t* length, bool* slash) {
  // The text handed back belongs to the environment or is a literal, so the caller copies it and
  // must not free it. An empty TMPDIR counts as unset.
  const char* tmp = std::getenv("TMPDIR");
  if (tmp != nullptr && *tmp != '\0') {
    *text = tmp;
    *length = static_cast<int32_t>(std::strlen(tmp));
    *slash = true;
  } else {
    *text = "/usr/tmp/";
    *length = 9;
    *slash = false;
  }
}

// The display text of a descriptor without a name.
void descriptorText(int descriptor, char** text, int32_t* length) {
  // The longest text, with an 11-character negative number, needs 27 bytes plus the terminator, so
  // nothing is cut and n is the true length.
  char buffer[48];
  const int n = descriptor == 0   ? std::snprintf(buffer, sizeof buffer, "previous task")
                : descriptor == 1 ? std::snprintf(buffer, sizeof buffer, "following task")
                                  : std::snprintf(buffer, sizeof buffer, "file descriptor %d",
                                                  descriptor);
  *text = copyText(buffer, n);
  *length = n;
}

}  // namespace

// Copies the path, so the caller keeps its own. A directory that cannot be examined is no error
// here: its access bits stay clear and its device entry is looked up under key 0.
DirectoryDefinition* vhdirdef_build(const char* path, int32_t length) {
  auto* directory = static_cast<DirectoryDefinition*>(zeroedFileBlock(sizeof(DirectoryDefinition)));
  directory->kind = 22;
  directory->path = copyText(path, length);
  directory->pathLength = length;
  if (access(directory->path, R_OK) == 0) directory->access |= 1;
  if (access(directory->path, W_OK) == 0) directory->access |= 2;
  struct stat status {};
  const uint64_t key = stat(directory->path, &status) == 0 ? status.st_dev : 0;
  directory->device = vh_find_open_file(key, nullptr);
  return directory;
}

// Chooses between three results: a file definition around a descriptor when there is no name, a
// directory definition when a work name is an existing directory, and otherwise a file definition
// from the path. The caller must test isDirectory before casting the result, as the two structures
// differ.
void vhfiledef_build(int kind, const char* displayName, int32_t displayLength, const char* name,
                     int32_t nameLength, int descriptor, const void* remoteConnection,
                     int32_t* isDirectory, void** definition) {
  *isDirectory = 0;
  if (name == nullptr) {
    auto* made = static_cast<FileDefinition*>(zeroedFileBlock(sizeof(FileDefinition)));
    vhfiledef_from_descriptor(descriptor, displayName, displayLength,
                              kind == kFileDefForReading ? 0 : 1, made);
    *definition = made;
    return;
  }
  // A private copy is needed because a work name may be replaced by a longer one below, and the
  // file definition finally keeps this block as its path.
  char* copy = copyText(name, nameLength);
  int32_t copyLength = nameLength;
  if (kind == kFileDefWorkDirectory) {
    char* local = nullptr;
    vhparse_host_path(copy, copyLength, remoteConnection, &local, nullptr, nullptr);
    struct stat status {};
    // A failing stat counts as "not a directory", so a name that does not exist yet is treated as
    // a work file to be made.
    const bool directory = stat(local, &status) == 0 && S_ISDIR(status.st_mode);
    vhfrmef(reinterpret_cast<void**>(&local));
    if (directory) {
      *isDirectory = 1;
      if (copyLength == 0 || copy[copyLength - 1] != '/') {
        // Reading one byte past the length is valid because copy ends in a NUL there. For "work"
        // five bytes are copied, index 4 becomes '/', index 5 the new terminator, and the length
        // goes from 4 to 5.
        char* longer = copyText(copy, copyLength + 1);
        longer[copyLength] = '/';
        longer[copyLength + 1] = '\0';
        vhfrmef(reinterpret_cast<void**>(&copy));
        copy = longer;
        ++copyLength;
      }
    } else if (std::memchr(copy, '/', static_cast<size_t>(copyLength)) == nullptr) {
      // A bare work file name goes to the temporary directory, while a name with a slash stays as
      // given. With TMPDIR "/data/tmp" and name "sortwk1" the prefix is 9 + 1 = 10 and the result
      // "/data/tmp/sortwk1" has length 17.
      const char* directoryText = nullptr;
      int32_t directoryLength = 0;
      bool slash = false;
      defaultTemporaryDirectory(&directoryText, &directoryLength, &slash);
      const int32_t prefix = directoryLength + (slash ? 1 : 0);
      auto* placed = static_cast<char*>(vhgtmef(static_cast<int64_t>(prefix) + copyLength + 1));
      std::memcpy(placed, directoryText, static_cast<size_t>(directoryLength));
      if (slash) placed[directoryLength] = '/';
      std::memcpy(placed + prefix, copy, static_cast<size_t>(copyLength));
      placed[prefix + copyLength] = '\0';
      vhfrmef(reinterpret_cast<void**>(&copy));
      copy = placed;
      copyLength += prefix;
    }
  }
  if (*isDirectory == 1) {
    *definition = vhdirdef_build(copy, copyLength);
    return;
  }
  auto* made = static_cast<FileDefinition*>(zeroedFileBlock(sizeof(FileDefinition)));
  // Passes the name's length to vhfiledef_from_path, which picks it up before it clears the
  // structure.
  made->pathLength = copyLength;
  vhfiledef_from_path(copy, displayName, displayLength, 0, remoteConnection, made);
  *definition = made;
}

// Takes over name: the pointer is stored as the definition's path without a copy, so the caller
// must not free it. The definition's pathLength must be set on entry, either to the length or to 0
// to have it measured.
void vhfiledef_from_path(char* name, const char* displayName, int32_t displayLength, int,
                         const void* remoteConnection, FileDefinition* definition) {
  // Has to come before the memset calls below, which wipe pathLength.
  const int32_t length =
      definition->pathLength > 0 ? definition->pathLength : static_cast<int32_t>(std::strlen(name));
  char* local = nullptr;
  const int isLocal =
      vhparse_host_path(name, length, remoteConnection, &local, nullptr, nullptr);
  if (remoteConnection != nullptr) {
    // A file on a server: what is known of it comes from its remote-file object.
    (void)isLocal;
    vhfrmef(reinterpret_cast<void**>(&local));
    std::memset(static_cast<void*>(definition), 0, sizeof(FileDefinition));
    definition->kind = 11;
    definition->path = name;
    definition->pathLength = length;
    definition->descriptorRecord =
        static_cast<FileDescriptorRecord*>(zeroedFileBlock(sizeof(FileDescriptorRecord)));
    // Marks the file as not open; the zero left by the allocation would mean standard input.
    definition->descriptorRecord->descriptor = -1;
    setDefaults(definition);
    definition->largestTransfer = largestTransferSetting();
    definition->completed = 1;
    if (displayName != nullptr) {
      definition->displayName = copyText(displayName, displayLength);
      definition->displayLength = displayLength;
    }
    // Comes last so that the clearing and the defaults above cannot overwrite anything it puts
    // into the definition. No local access or stat is made on this branch.
    vhoio_new_remote(definition, const_cast<void*>(remoteConnection), name, length, 0);
    return;
  }
  std::memset(static_cast<void*>(definition), 0, sizeof(FileDefinition));
  definition->kind = 11;
  definition->path = name;
  definition->pathLength = length;
  definition->descriptorRecord =
      static_cast<FileDescriptorRecord*>(zeroedFileBlock(sizeof(FileDescriptorRecord)));
  definition->descriptorRecord->descriptor = -1;
  // Works on the local form of the name, while definition->path keeps the name as given. The local
  // form is released right after, so nothing may hold on to it.
  vhfiledef_complete_path(definition, local);
  vhfrmef(reinterpret_cast<void**>(&local));
  if (displayName != nullptr) {
    definition->displayName = copyText(displayName, displayLength);
    definition->displayLength = displayLength;
  }
}

// The device comes from the parent directory, not from the file, so an output file that does not
// exist yet also gets a device entry.
void vhfiledef_complete_path(FileDefinition* definition, const char* localPath) {
  vhfiledef_complete(definition, localPath);
  definition->completed = 1;
  const char* slash = std::strrchr(localPath, '/');
  if (slash == nullptr) {
    definition->parentDirectory = vhdirdef_build("./", 2);
  } else {
    // The slash is kept: for "/data/in.txt" it is at index 5, so 6 bytes give "/data/". For
    // "/in.txt" the single byte "/" remains.
    definition->parentDirectory =
        vhdirdef_build(localPath, static_cast<int32_t>(slash - localPath + 1));
  }
  definition->device = definition->parentDirectory->device;
}

// Records what the file system says of the path, then sets the defaults. It needs a record only
// for an existing file and makes one if there is none.
void vhfiledef_complete(FileDefinition* definition, const char* localPath) {
  const auto length = static_cast<int32_t>(std::strlen(localPath));
  if (access(localPath, F_OK) != 0) {
    // A missing file is a normal state, for instance before output is written. Other errors, such
    // as a directory that may not be searched, leave existence unknown and raise.
    if (errno != ENOENT) raiseAttributes(localPath, length, errno);
    definition->exists[0] = 0;
    definition->exists[1] = 0;
    if (definition->descriptorRecord != nullptr) definition->descriptorRecord->fileType = 0;
  } else {
    definition->exists[0] = 1;
    definition->exists[1] = 1;
    definition->access = (access(localPath, R_OK) == 0 ? kAccessRead : 0) |
                         (access(localPath, W_OK) == 0 ? kAccessWrite : 0);
    struct stat status {};
    // The file passed the existence test just before, so a failure here, even ENOENT because it
    // has since vanished, raises.
    if (stat(localPath, &status) != 0) raiseAttributes(localPath, length, errno);
    definition->size = static_cast<double>(status.st_size);
    definition->readableSize = definition->size;
    if (definition->descriptorRecord == nullptr) {
      definition->descriptorRecord =
          static_cast<FileDescriptorRecord*>(zeroedFileBlock(sizeof(FileDescriptorRecord)));
      definition->descriptorRecord->descriptor = -1;
    }
    // Device and inode together identify the file whatever name leads to it.
    definition->descriptorRecord->device = status.st_dev;
    definition->descriptorRecord->inode = status.st_ino;
    definition->descriptorRecord->fileType = fileDefinitionTypeOfMode(status.st_mode);
  }
  // Placed after the type is stored, since a type other than regular sets readableSize back to 0.
  setDefaults(definition);
  definition->largestTransfer = largestTransferSetting();
}

int32_t vhfiledef_largest_transfer() { return largestTransferSetting(); }

// Describes a descriptor that is already open, without reading from it, closing it or duplicating
// it. The path is a text for messages such as "previous task", not a name that can be opened.
void vhfiledef_from_descriptor(int descriptor, const char* displayName, int32_t displayLength,
                               int, FileDefinition* definition) {
  std::memset(static_cast<void*>(definition), 0, sizeof(FileDefinition));
  if (displayName != nullptr) {
    definition->displayName = copyText(displayName, displayLength);
    definition->displayLength = displayLength;
  }
  definition->kind = 11;
  descriptorText(descriptor, &definition->path, &definition->pathLength);
  const int flags = fcntl(descriptor, F_GETFL);
  if (flags == -1) raiseAttributes(definition->path, definition->pathLength, errno);
  // The mask removes flags such as O_APPEND. The modes must be compared as values, because
  // O_RDONLY is 0 on Linux and cannot be tested as a bit.
  switch (flags & O_ACCMODE) {
    case O_RDONLY: definition->access = kAccessRead; break;
    case O_WRONLY: definition->access = kAccessWrite; break;
    default: definition->access = kAccessRead | kAccessWrite; break;
  }
  definition->completed = 1;
  definition->exists[0] = 1;
  definition->exists[1] = 1;
  struct stat status {};
  if (fstat(descriptor, &status) != 0) {
    raiseAttributes(definition->path, definition->pathLength, errno);
  }
  definition->size = static_cast<double>(status.st_size);
  definition->readableSize = definition->size;
  auto* record = static_cast<FileDescriptorRecord*>(zeroedFileBlock(sizeof(FileDescriptorRecord)));
  record->descriptor = descriptor;
  record->device = status.st_dev;
  record->inode = status.st_ino;
  record->fileType = fileDefinitionTypeOfMode(status.st_mode);
  definition->descriptorRecord = record;
  // Regular files on one file system share the key st_dev, and so a device entry. A pipe or
  // terminal uses its descriptor number instead.
  definition->device = vh_find_open_file(
      record->fileType == kFileRegular ? status.st_dev : static_cast<uint64_t>(descriptor),
      definition);
  setDefaults(definition);
}

// Answers 1 or 0 for a local name; a failure other than ENOENT raises 139 with the name as given.
int vhpath_exists(const char* name, int32_t length) {
  char* local = nullptr;
  vhparse_host_path(name, length, nullptr, &local, nullptr, nullptr);
  const int result = access(local, F_OK);
  // Saved before the release of the local path, which may change errno.
  const int error = errno;
  vhfrmef(reinterpret_cast<void**>(&local));
  if (result == 0) return 1;
  if (error != ENOENT) raiseAttributes(name, length, error);
  return 0;
}

// The caller receives a new block with the arguments joined by spaces. Arguments beyond the first
// 65536 bytes of the command line are left out, and a space inside an argument looks like a
// separator.
void vhjoin_program_arguments(char** text, int32_t* length) {
  // The arguments as the kernel keeps them: NUL-separated, the program's name first.
  char buffer[65536];
  size_t got = 0;
  if (FILE* in = std::fopen("/proc/self/cmdline", "rb")) {
    got = std::fread(buffer, 1, sizeof buffer, in);
    std::fclose(in);
  }
  size_t start = 0;
  while (start < got && buffer[start] != '\0') ++start;
  // Steps over the NUL after the program's name. If nothing was read, start becomes 1 with got 0,
  // the copy loop does not run and the result is empty.
  ++start;
  auto* joined = static_cast<char*>(vhgtmef(static_cast<int64_t>(got) + 1));
  int32_t used = 0;
  // Each NUL turns into a space, the last one too: "prog\0a\0b\0" is 9 bytes, start is 5, and the
  // result is "a b " with length 4.
  for (size_t i = start; i < got; ++i) joined[used++] = buffer[i] == '\0' ? ' ' : buffer[i];
  joined[used] = '\0';
  *text = joined;
  *length = used;
}
