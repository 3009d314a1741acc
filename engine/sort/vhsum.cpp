// Run services beside the summariser (see vhsum.h).
#include "engine/sort/vhsum.h"

#include <errno.h>
#include <signal.h>

#include <algorithm>
#include <cstdarg>
#include <cstring>

#include "engine/api/vherrframe.h"
#include "engine/api/vhmem.h"
#include "engine/api/vhperr.h"
#include "engine/definitions/KeyInformation.h"
#include "engine/definitions/RecLevelProcInfo.h"
#include "engine/sort/EngineFile.h"
#include "engine/sort/vhbfral.h"
#include "engine/sort/vhfile.h"
#include "engine/sort/vhppctl.h"
#include "engine/sort/vhrpini.h"

namespace {
constexpr int kMsgQuit = 77;                 // QUIT
constexpr int kMsgWorkFileNotDeleted = 351;  // WFDEL
constexpr int kMsgCannotSuspend = 541;       // NSUSP
constexpr int kMsgSuspending = 549;          // SUSPD
constexpr int kMsgResumeHint = 550;          // TRESM
}  // namespace

void vhsum_move_record(const RecLevelProcInfo* processing, const RecordMoveLayout* layout,
                       char* destination, char** cursor) {
  const bool variable = processing->variableFlag == 1;
  // The cursor addresses the record's data, so the start that the lengths and the copy count from
  // lies prefixOffset bytes before it.
  const char* start = *cursor - layout->prefixOffset;
  int64_t length = 0;
  if (layout->trailerProcedure != nullptr || layout->trailerLength > 0) {
    if (variable) {
      // Variable records with a trailer move through the run's record mover.
      RecordProcessingControl* control = vhrpini_get_control();
      // Checked before the indirect call below, which goes through moveRecords and reads settings.
      if (control == nullptr || control->moveRecords == nullptr || control->settings == nullptr) {
        vh_raise_not_built();
      }
      unsigned char* records[1] = {reinterpret_cast<unsigned char*>(*cursor)};
      int32_t count = 1;
      auto* out = reinterpret_cast<unsigned char*>(destination);
      unsigned char* continuation = nullptr;
      int64_t stillToCopy = 0;
      control->moveRecords(static_cast<RecordProcessingDescriptor*>(control->processingInfo->format),
                           records, control->settings->keyAreaLength, &count, &out,
                           &continuation, &stillToCopy, 0);
      *cursor = destination + layout->prefixOffset;
      return;
    }
    // A fixed record with a trailer is copied at its full record length; the layout's limits apply
    // only to records without one.
    length = processing->recordLength + processing->prefixLength;
  } else {
    int32_t data = processing->recordLength;
    if (variable) {
      // The length is read high byte first from the record's start: bytes 01 and 2C give 300.
      // Reading single bytes also works at an odd address.
      const auto* p = reinterpret_cast<const uint8_t*>(start);
      data = (p[0] << 8) | p[1];
    }
    // The upper limit is applied first, so the minimum wins if the two conflict. With limits of 10
    // and 200, a length of 300 becomes 200 and one of 4 becomes 10.
    data = std::max(std::min(data, layout->maximumLength), layout->minimumLength);
    // The 2 stands for the length bytes of a variable record, which the prefix length does not
    // include.
    length = processing->prefixLength + (variable ? 2 : 0) + static_cast<int64_t>(data);
  }
  std::memmove(destination, start, static_cast<size_t>(length));
  *cursor = destination + layout->prefixOffset;
}

int vh_put_output_record(char* recordStart, char* destination) {
  RecordProcessingControl* control = vhrpini_get_control();
  if (control == nullptr || control->moveRecords == nullptr || control->settings == nullptr) {
    vh_raise_not_built();
  }
  auto* context = static_cast<RecordProcessingDescriptor*>(control->processingInfo->format);
  // The mover takes a record by the place its key address entry points to.
  const int32_t offset = context->keyInfo != nullptr ? context->keyInfo->entryOffset : 0;
  auto* data = reinterpret_cast<unsigned char*>(recordStart + offset);
  unsigned char* records[1] = {data};
  int32_t count = 1;
  // The mover advances its own copy of the destination; callers keep their own position.
  auto* cursor = reinterpret_cast<unsigned char*>(destination);
  unsigned char* continuation = nullptr;
  int64_t stillToCopy = 0;
  // The length handed over is sortLength here, whereas vhsum_move_record passes keyAreaLength to
  // the same mover.
  return control->moveRecords(context, records, control->settings->sortLength, &count, &cursor,
                              &continuation, &stillToCopy, 0);
}

void vh_buffer_chain_new(const BufferChainSpecification* specification, int aligned,
                         BufferChainNode** first) {
  *first = nullptr;
  // The link addresses the pointer to be filled next, first the caller's and then each node's
  // next, which keeps the nodes in order without a special case for the head.
  BufferChainNode** link = first;
  for (int32_t i = 0; i < specification->count; ++i) {
    auto* node = static_cast<BufferChainNode*>(vhgtmef(sizeof(BufferChainNode)));
    // The node is zeroed and linked before its buffer is requested. If that request raises, the
    // chain still ends in null and vh_buffer_chain_free skips the missing buffer.
    std::memset(node, 0, sizeof(*node));
    void* buffer = nullptr;
    int64_t obtained = 0;
    *link = node;
    link = &node->next;
    vh_allocate_buffer(specification->bufferSize, specification->minimumSize, aligned ? 2 : 0,
                       &buffer, &obtained);
    node->start = static_cast<char*>(buffer);
    // The size kept is the one the allocator reports, not the one asked for, so users of the
    // buffer must go by this field.
    node->size = obtained;
    node->cursor = node->start;
  }
}

void vh_buffer_chain_free(BufferChainNode** first) {
  BufferChainNode* node = *first;
  while (node != nullptr) {
    // The successor is read first because the node's memory is gone after vhfrmef.
    BufferChainNode* next = node->next;
    if (node->start != nullptr) {
      void* buffer = node->start;
      vh_free_buffer(&buffer);
    }
    vhfrmef(reinterpret_cast<void**>(&node));
    node = next;
  }
  *first = nullptr;
}

void vhmsg_new_with_inserts_sev32(int number, int count, ...) {
  va_list inserts;
  va_start(inserts, count);
  vhmsg_queue_v(number, 32, count, inserts);
  va_end(inserts);
  vhperr_report_pending();
}

int vh_suspend_on_request() {
  // Both messages go out before the signal, as the process can write nothing while it is stopped.
  vhperr(kMsgSuspending, 1, nullptr, 0);
  vhperr(kMsgResumeHint, 1, nullptr, 0);
  // Process id 0 addresses the caller's whole process group, so this process receives the signal
  // too and goes on from here once continued.
  if (kill(0, SIGTSTP) != 0) {
    // The error number is saved before vhperr runs, since calls made there may change errno.
    const int32_t error = errno;
    vhperr(kMsgCannotSuspend, 2, nullptr, 1, kInsertInteger, &error, 4);
    return 0;
  }
  // Continued: process workers stopped with the group are continued too.
  if (vhppctl_is_parallel() != 0 && vhppctl_worker_kind() == 8 && kill(0, SIGCONT) != 0) {
    vhinterr("VHRSMSVP", 1);
  }
  return 1;
}

namespace {

// Lets a pending 77 travel on; takes every other error back to the work-file loop.
int workFileHandler(ErrorFrame*, int*) {
  MessageRecord* pending = vhmsg_first_pending();
  if (pending != nullptr && pending->number == kMsgQuit) return kFrameDecline;
  return kFrameJump;
}

}  // namespace

void vh_close_work_files(WorkFileNode* list) {
  for (WorkFileNode* node = list; node != nullptr; node = node->next) {
    if (node->file == nullptr) continue;
    EngineFile* file = node->file;
    ErrorFrame frame{};
    vherrframe_guard(
        frame, workFileHandler, nullptr,
        [&] {
          // A node without an owner is only closed; deletion needs an owner that asks for it.
          if (node->owner != nullptr && node->owner->deleteFile != 0) {
            vhfile_close_and_delete(file);
          } else {
            vhfile_close(file);
          }
        },
        [&] {
          // The failure's own messages are dropped first, so warning 351 stands in their place.
          vhmsg_discard_pending();
          const char* name = file->path != nullptr ? file->path : "";
          const int32_t length = file->path != nullptr ? file->pathLength : 0;
          vhperr(kMsgWorkFileNotDeleted, 2, nullptr, 1, kInsertText, name, length);
        });
    // Cleared after success and after a handled failure alike, so a later call on the same list
    // passes over this node.
    node->file = nullptr;
  }
}
