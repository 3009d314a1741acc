// The description of a named file; see vhdescfl.h.
#include "engine/conversions/vhdescfl.h"

#include <errno.h>
#include <unistd.h>

#include <cstring>

#include "engine/api/vherrframe.h"
#include "engine/api/vhlist.h"
#include "engine/api/vhmem.h"
#include "engine/api/vhperr.h"
#include "engine/records/EngineFile.h"
#include "engine/records/vhfile.h"

namespace {

// Fills a file description from a path: a terminated copy, the access rights, the status and the
// engine file already open on it. The copy is made first because access and stat need a
// NUL-terminated string. The registry search comes last and compares path bytes, so a file opened
// under another spelling of the path is not found.
constexpr int kMsgAttributes = 139;  // GATTR

// The engine file of the invocation's open-file registry whose path is the given one, or none.
EngineFile* openFileOfPath(const char* path, int32_t length) {
  FileServices* services = vhfile_services();
  for (EngineList* list : services->registry.lists) {
    if (list == nullptr) continue;
    // The list is circular: the walk ends on returning to the sentinel, which carries no file.
    for (EngineListNode* node = list->sentinel->next; node != list->sentinel; node = node->next) {
      auto* file = static_cast<EngineFile*>(node->item);
      if (file != nullptr && file->path != nullptr && file->pathLength == length &&
          std::memcmp(file->path, path, static_cast<size_t>(length)) == 0)
        return file;
    }
  }
  return nullptr;
}

}  // namespace

void vh_describe_file(const char* path, int32_t length, FileDescription* record) {
  // The access flags are only ORed in below, so they have to start at 0.
  std::memset(record, 0, sizeof *record);
  record->kind = kFileDescriptionKind;
  record->path = static_cast<char*>(vhgtmef(static_cast<int64_t>(length) + 1));
  std::memcpy(record->path, path, static_cast<size_t>(length));
  record->path[length] = '\0';
  record->pathLength = length;
  if (access(record->path, R_OK) == 0) record->access |= kFileReadable;
  if (access(record->path, W_OK) == 0) record->access |= kFileWritable;
  if (stat(record->path, &record->status) != 0) {
    // errno is saved at once, before another call can change it.
    const int32_t error = errno;
    vhperr_raise(kMsgAttributes, 1024, 2, kInsertText, path, length, kInsertSystemError, &error,
                 4);
  }
  record->openFile = openFileOfPath(path, length);
}
