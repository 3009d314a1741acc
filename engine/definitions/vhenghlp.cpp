// Small engine helpers; see vhenghlp.h.
#include "engine/definitions/vhenghlp.h"

#include <cstdlib>
#include <cstring>
#include <mutex>
#include <new>
#include <string>

#include "common/Generic/Utilities/LocaleConventions.h"
#include "common/Generic/Utilities/ProcessorProbe.h"
#include "engine/api/vherrframe.h"
#include "engine/api/vhmem.h"
#include "engine/api/vhmsgctl.h"
#include "engine/api/vhperr.h"
#include "engine/definitions/FieldRecords.h"
#include "engine/definitions/TaskDefinition.h"
#include "engine/conversions/vhcvfl.h"
#include "engine/definitions/vhkeytxt.h"
#include "engine/files/vhioendp.h"
#include "engine/records/EngineFile.h"
#include "engine/records/vhfile.h"
#include "engine/definitions/vhhid.h"
#include "engine/sort/vhrunblk.h"

namespace {

// A NUL-terminated heap copy of at least minimum bytes, or none.
char* heapText(const std::string& text, size_t minimum) {
  // The minimum only sets a lower bound; a longer text still gets its full size plus the NUL.
  const size_t size = text.size() + 1 > minimum ? text.size() + 1 : minimum;
  auto* block = static_cast<char*>(std::malloc(size));
  if (block == nullptr) return nullptr;
  std::memcpy(block, text.c_str(), text.size() + 1);
  return block;
}

// One probe's stored answer. Each public routine has its own static instance, so topology and
// cores are probed and kept separately.
struct TopologyCache {
  std::mutex mutex;
  bool filled = false;
  ProcessorTopology topology{};
  int status = 0;
  int errorNumber = 0;
};

// The cache's answer, probed by detect the first time a process asks.
void cachedTopology(TopologyCache& cache,
                    void (*detect)(ProcessorTopology*, int*, int*),
                    ProcessorTopology* topology, int* status, int* errorNumber) {
  // The lock is held during the probe, so threads that ask at the same time wait for the first one
  // and get the same answer.
  std::lock_guard<std::mutex> lock(cache.mutex);
  if (!cache.filled) {
    detect(&cache.topology, &cache.status, &cache.errorNumber);
    // Set whatever the status, so a failed probe is remembered and not repeated.
    cache.filled = true;
  }
  *topology = cache.topology;
  *status = cache.status;
  *errorNumber = cache.errorNumber;
}

}  // namespace

int vh_key_array_text(const int64_t* keys, char** fieldText, int32_t* fieldLength,
                      char** keyText, int32_t* keyLength) {
  *fieldText = *keyText = nullptr;
  *fieldLength = *keyLength = 0;
  std::string fields;
  std::string order;
  try {
    // Memory exhaustion while the strings grow is turned into the -1 answer here, with the outputs
    // still none and 0.
    if (vhkey_text_build(keys, &fields, &order) != 0) return -1;
  } catch (const std::bad_alloc&) {
    return -1;
  }
  // The unsigned cast relies on a negative count having been refused by the build above.
  const size_t count = static_cast<size_t>(keys[0]);
  // With 2 keys the blocks have at least 45 * 2 + 10 = 100 and 23 * 2 + 23 = 69 bytes.
  char* f = heapText(fields, 45 * count + 10);
  char* k = heapText(order, 23 * count + 23);
  // One block may exist without the other; free accepts a null pointer, so both are simply passed
  // to it.
  if (f == nullptr || k == nullptr) {
    std::free(f);
    std::free(k);
    return -1;
  }
  *fieldText = f;
  *fieldLength = static_cast<int32_t>(fields.size());
  *keyText = k;
  *keyLength = static_cast<int32_t>(order.size());
  return 0;
}

int32_t vh_unit_file_text(const void* unit, int64_t recordLength, char* out, int32_t capacity) {
  const std::string text = vhfile_description_text(unit, recordLength);
  // The NUL counts towards the capacity: 10 characters need 11. A negative capacity is tested
  // first because the unsigned cast would make it huge.
  if (capacity < 0 || text.size() + 1 > static_cast<size_t>(capacity)) return -1;
  std::memcpy(out, text.c_str(), text.size() + 1);
  return static_cast<int32_t>(text.size());
}

int32_t vh_segment_end(int32_t digits, int32_t decimals, const LocaleConventions* conventions) {
  // The conventions are not read for unknown digits. Otherwise 5 digits, 2 decimals and a one-byte
  // point give 5 + 2 + 1 + 1 = 9.
  if (digits == -1) return 0;
  return digits + decimals + conventions->decimalPointLength + 1;
}

void vh_processor_topology(ProcessorTopology* topology, int* status, int* errorNumber) {
  static TopologyCache cache;
  cachedTopology(cache, detect_processor_topology, topology, status, errorNumber);
}

void vh_processor_cores(ProcessorTopology* topology, int* status, int* errorNumber) {
  static TopologyCache cache;
  cachedTopology(cache, detect_processor_cores, topology, status, errorNumber);
}

int vh_terminal_error_filter(ErrorFrame*, int*) {
  // Only the first pending message decides; with none pending the frame declines.
  const MessageRecord* pending = vhmsg_first_pending();
  if (pending != nullptr &&
      (pending->number == 381 || pending->number == 382 || pending->number == 383))
    return kFrameJump;
  return kFrameDecline;
}

int vh_is_record_number_field(const FieldDefinition* field) {
  if (field == nullptr) return 0;
  // Follows a chain of aliases to its end; an alias without a target answers 0. The chain must not
  // loop.
  if (field->kind == 5) return vh_is_record_number_field(field->aliased);
  return field->kind == 3 && (field->check.attributes.usage & 0x1) != 0 ? 1 : 0;
}

void vh_drop_hidden_entries(TaskDefinition* task) {
  if (task->inputList.head != nullptr) {
    if (task->joinSides != nullptr) {
      for (JoinSide* side = task->joinSides; side != nullptr; side = side->next) {
        // Each side is judged by itself, so a side whose sources are all hidden stays whole while
        // another side is still trimmed.
        if (vhhidipo(side->inputs.head, side->inputs.tail) == 0)
          vhhidirm(task, &side->inputs.head, &side->inputs.tail);
      }
    } else {
      // These are copies of the list's ends, so what vhhidirm stores through the two pointers
      // stays local; the task is handed over as well.
      InputEntry* first = task->inputList.head;
      InputEntry* last = task->inputList.tail;
      if (vhhidipo(first, last) == 0) {
        vhhidirm(task, &first, &last);
      }
    }
  }
  if (task->outputList.head != nullptr && vhhidopo(task->outputList.head) == 0) {
    vhhidorm(task);
  }
}

void vh_use_or_alloc_buffer(const char* text, int32_t lengthOrKind, int following,
                            const char* name, int32_t nameLength, const char** outText,
                            int32_t* outLength) {
  // The result's owner depends on this branch: a given text is passed through and stays the
  // caller's, while a made one is a new block.
  if (text != nullptr) {
    *outText = text;
    *outLength = lengthOrKind;
    return;
  }
  char* made = nullptr;
  describe_io_endpoint(lengthOrKind, following, name, nameLength, &made, outLength);
  *outText = made;
}

int32_t vh_error_channel_word() {
  const MessageChannel* channel = vhmsgctl_error_channel();
  // No channel also gives 0, so the caller cannot tell it from a disposition of 0.
  return channel != nullptr ? channel->disposition : 0;
}

int vh_double_to_count(uint32_t* low, uint32_t* high, double value) {
  return vh_double_to_uint64(value, low, high);
}

void vh_run_cleanup_list0() { vhregistry_cleanup(0); }

void vh_free_value_list(void** slot) {
  if (*slot == nullptr) return;
  auto* file = static_cast<FileDefinition*>(*slot);
  // The kind is read through the file type before it is known which of the two records the slot
  // holds.
  if (file->kind == 11) {
    if (file->path != nullptr) vhfrmef(reinterpret_cast<void**>(&file->path));
    void* directory = file->parentDirectory;
    // The call clears only the local pointer, so the field is reset separately. A file without a
    // directory is covered by the test for an empty slot.
    vh_free_value_list(&directory);
    file->parentDirectory = nullptr;
    if (file->displayName != nullptr) vhfrmef(reinterpret_cast<void**>(&file->displayName));
  } else {
    auto* directory = static_cast<DirectoryDefinition*>(*slot);
    if (directory->path != nullptr) vhfrmef(reinterpret_cast<void**>(&directory->path));
  }
  // The record goes last, because the pointers to its other blocks are stored in it.
  vhfrmef(slot);
  *slot = nullptr;
}

RecordProcedureState* vh_new_record_procedure_state() {
  auto* state = static_cast<RecordProcedureState*>(vhgtmef(sizeof(RecordProcedureState)));
  std::memset(static_cast<void*>(state), 0, sizeof(RecordProcedureState));
  return state;
}
