// Compression codes of sources and targets; see vhCompressedFileHelper.h.
#include "engine/files/vhCompressedFileHelper.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <string>

#include "common/Generic/Utilities/InternalError.h"
#include "engine/api/vherrframe.h"
#include "engine/api/vhperr.h"
#include "engine/definitions/DefinitionRecords.h"
#include "engine/definitions/TaskDefinition.h"
#include "engine/files/vhInputFileSpecHelper.h"
#include "engine/records/EngineFile.h"
#include "engine/records/vhinf.h"

namespace {

const char kCompressedFileHelperSource[] = "vhCompressedFileHelper";
constexpr int kMsgInvalidFormat = 1409;   // INVALID_COMPRESSION_FORMAT
constexpr int kMsgNoCompressedSource = 3109;  // COMPFTUN

// Codes other than 4 and 5 give 0, an unresolved 2 or 3 included, so resolve_source calls this
// after detection has replaced code 2.
int32_t kindOf(int32_t code) { return code == 4 ? 2 : code == 5 ? 1 : 0; }

// The format of the first bytes: 5 gzip, 4 bzip2, 1 neither.
int32_t formatOf(const unsigned char* head, ssize_t got) {
  // A count of 0 or -1 from a failed open or read also ends here, so an unreadable source is
  // reported as not compressed. The count is tested before the bytes because the callers'
  // zero-filled buffers may be only partly written.
  if (got < 3) return 1;
  if (head[0] == 0x1F && head[1] == 0x8B && head[2] == 0x08) return 5;
  // bzip2 needs the fourth byte, its digit, while gzip is settled by three: a source holding just
  // "BZh" gives 1, one holding just 1F 8B 08 gives 5.
  if (got == 4 && head[0] == 'B' && head[1] == 'Z' && head[2] == 'h' && head[3] >= '1' &&
      head[3] <= '9') {
    return 4;
  }
  return 1;
}

// The source's first bytes, looked at without consuming them: a file on a server through its
// remote-file object, a pipe or device through the source's peek buffer, which its reading then
// takes first.
int32_t detectByPeeking(FileSourcePart* source) {
  unsigned char head[4] = {};
  // The argument 1 forces the peek. Without it a pipe would give 0 bytes and come out as code 1,
  // whatever it holds.
  return formatOf(head, vhinputfilespec_peek(source, 1, head, sizeof head));
}

// Chooses between the two ways of detecting in resolve_source. A source without a name is not
// regular, as it stands for standard input and has no path to open.
bool isRegularFile(const FileSourcePart* source) {
  if (source->name == nullptr || source->nameLength <= 0) return false;
  struct stat status {};
  const std::string path(source->name, static_cast<size_t>(source->nameLength));
  // A path that stat cannot reach counts as regular. Detection by name then fails to open it as
  // well and answers 1, where peeking would raise the failed open.
  return stat(path.c_str(), &status) != 0 || S_ISREG(status.st_mode);
}

}  // namespace

bool vhcompressedfilehelper_is_compressed(int32_t code) {
  if (code < 0 || code > 5) reportInternalError(kCompressedFileHelperSource, 1);
  return code >= 2;
}

int32_t vhcompressedfilehelper_detect(const char* name, int32_t length) {
  if (name == nullptr || length <= 0)
    vh_raise_not_built("not built: detecting compression of a stream");
  const std::string path(name, static_cast<size_t>(length));
  unsigned char head[4] = {};
  ssize_t got = 0;
  const int descriptor = open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (descriptor >= 0) {
    // A read at offset 0 through a descriptor of its own, so no position that the source's reading
    // uses is moved.
    got = pread(descriptor, head, sizeof head, 0);
    close(descriptor);
  }
  return formatOf(head, got);
}

int32_t vhcompressedfilehelper_resolve_source(FileSourcePart* source,
                                              FileDefinition* definition) {
  if (source == nullptr) reportInternalError(kCompressedFileHelperSource, 2);
  // Only code 2 is looked into; a source given as 4 or 5 is taken at its word without a read.
  // Since the detected code replaces the 2, a second call neither reads the source nor reports
  // 1409 again.
  if (source->compression == 2) {
    source->compression = source->serverConnection != nullptr || !isRegularFile(source)
                              ? detectByPeeking(source)
                              : vhcompressedfilehelper_detect(source->name, source->nameLength);
    if (source->compression == 1) {
      vhperr(kMsgInvalidFormat, 32, nullptr, 1, kInsertText, source->name,
             source->name != nullptr ? source->nameLength : 0);
    }
  }
  // After a 1409 the code is 1 and the kind 0, so the source goes on as a plain file. A source
  // starting with 1F 8B 08 went from code 2 to 5 and gets kind 1.
  const int32_t kind = kindOf(source->compression);
  if (definition != nullptr) definition->compression = kind;
  return kind;
}

// Gives the code as it stands in the source at the time of the call. A source not yet resolved
// still answers 2, which resolve_target turns into gzip, so sources have to be resolved first if a
// bzip2 source is to give a bzip2 target.
int32_t vhcompressedfilehelper_first_source_code(const TaskDefinition* task) {
  for (InputEntry* entry = task->inputList.head; entry != nullptr; entry = entry->next) {
    const FileSourcePart* file = vhinf_get_file(entry);
    if (file != nullptr && vhcompressedfilehelper_is_compressed(file->compression)) {
      return file->compression;
    }
    // The list ends at its tail, whatever the tail's next pointer holds.
    if (entry == task->inputList.tail) break;
  }
  return 0;
}

void vhcompressedfilehelper_resolve_target(TargetFilePart* target, FileDefinition* definition,
                                           const TaskDefinition* task) {
  if (target == nullptr || definition == nullptr)
    reportInternalError(kCompressedFileHelperSource, 3);
  // Set before the format is known, so the level is stored even when 3109 ends the call below.
  definition->compressionLevel = target->highCompression == 1 ? 9 : 1;
  if (target->compression == 3) {
    const int32_t code = task != nullptr ? vhcompressedfilehelper_first_source_code(task) : 0;
    // On this return the target keeps code 3 and the definition's compression is left as it was.
    if (code == 0) {
      vhperr(kMsgNoCompressedSource, 32, nullptr, 0);
      return;
    }
    // The found code replaces the 3 and is then treated like a code given directly: a first
    // compressed source of code 4 gives the target code 4 and kind 2.
    target->compression = code;
  }
  if (target->compression == 2 || target->compression == 5) {
    target->compression = 5;
    definition->compression = 1;
  } else if (target->compression == 4) {
    definition->compression = 2;
  } else {
    // Codes 0 and 1 end here too, so this is to be called only for targets that ask for
    // compression.
    reportInternalError(kCompressedFileHelperSource, 4);
  }
}
