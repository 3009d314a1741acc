// Buffer sizes, record sets and input size facts; see vhbufsz.h.
#include "engine/sort/vhbufsz.h"

#include <unistd.h>

#include <algorithm>
#include <cstring>

#include "engine/api/vherrframe.h"
#include "engine/api/vhmem.h"
#include "engine/api/vhperr.h"
#include "engine/api/vhswitch.h"
#include "engine/sort/vhbfral.h"
#include "engine/records/vhblksz.h"
#include "engine/sort/vhcntlst.h"

namespace {

// Works out sizes for the sort engine's buffers and plans, and builds and frees the record-set
// chains those buffers live in. Both public ways of making sets run through one builder, which
// leaves no chain behind on failure; they differ only in raising a message or returning its code.
// The block facts, input extremes and size estimate are computed from the arrays passed in, and
// the estimate uses the extremes to apply the task-wide limits. The remaining functions read
// environment settings or hand out small tables and nodes.
constexpr int32_t kDefaultBlock = 512;
constexpr int32_t kDefaultTransfer = 4194304;

// Rounds up to a multiple of the alignment; 0 and 1 leave the length alone. The mask form holds
// only for powers of two, as 13 with 8 gives 20 & ~7 = 16; others need the division, as 10 with 12
// gives 21 / 12 * 12 = 12.
int64_t align(int64_t length, int64_t alignment) {
  if (alignment <= 1) return length;
  if ((alignment & (alignment - 1)) == 0) return (length + alignment - 1) & ~(alignment - 1);
  return (length + alignment - 1) / alignment * alignment;
}

void freeChain(RecordSet* set) {
  while (set != nullptr) {
    // The link is read first because the node that holds it is freed below.
    RecordSet* next = set->next;
    void* b = set->buffer;
    vh_free_buffer(&b);
    if (set->keyArea != nullptr) {
      void* k = set->keyArea->buffer;
      vh_free_buffer(&k);
      void* area = set->keyArea;
      vhfrmef(&area);
    }
    void* node = set;
    vhfrmef(&node);
    set = next;
  }
}

// Makes the sets; 84 after freeing the chain when a buffer cannot be had.
int makeSets(const RecordSetRequest* r, RecordSet** first, RecordSetKeyArea** keyArea) {
  *first = nullptr;
  if (keyArea != nullptr) *keyArea = nullptr;
  RecordSet** link = first;
  for (int32_t i = 0; i < r->count; ++i) {
    auto* set = static_cast<RecordSet*>(vhgtmef(sizeof(RecordSet)));
    *set = RecordSet{};
    *link = set;
    // Moving the link to the new node's next field appends each set, so the chain keeps creation
    // order. The set is already linked before its buffer is requested, which lets freeChain reach
    // it when that request fails.
    link = &set->next;
    void* buffer = nullptr;
    int64_t got = 0;
    if (vhbfral(r->setSize, r->minimumSetSize, 1, &buffer, &got) != 42) {
      freeChain(*first);
      *first = nullptr;
      return kMsgNoMemory;
    }
    // The buffer and size must be stored now, since the key-area request below reuses both
    // variables.
    set->buffer = static_cast<unsigned char*>(buffer);
    set->size = got;
    set->fill = set->buffer;
    if (r->keyAreaSize > 0 && (r->keyAreaForEverySet != 0 || i == 0)) {
      auto* area = static_cast<RecordSetKeyArea*>(vhgtmef(sizeof(RecordSetKeyArea)));
      *area = RecordSetKeyArea{};
      set->keyArea = area;
      if (vhbfral(r->keyAreaSize, r->minimumKeyAreaSize, 1, &buffer, &got) != 42) {
        freeChain(*first);
        *first = nullptr;
        return kMsgNoMemory;
      }
      area->buffer = static_cast<unsigned char*>(buffer);
      area->size = got;
    }
  }
  // This is a second pointer to memory the first set owns. Freeing the chain frees the key area
  // too, so it must not be used or freed separately afterwards.
  if (keyArea != nullptr && *first != nullptr) *keyArea = (*first)->keyArea;
  return 42;
}

}  // namespace

int64_t vh_merge_buffer_size(int64_t defaultSize) {
  int32_t kib = 0;
  if (vhgetenv_int("VARNHOLT_MBUFF_SIZE", &kib) == 0) return defaultSize;
  const int64_t b = vh_block_size();
  // The division drops a partial block: 10 KiB with 4096-byte blocks gives 2 blocks, or 8192
  // bytes. A setting below one block, zero or negative ends up as one block.
  const int64_t k = static_cast<int64_t>(kib) * 1024 / b;
  return k * b > b ? k * b : b;
}

int32_t vh_direct_io_mask() {
  int32_t mask = 7;
  if (vhgetenv_int("VARNHOLT_DIRECT", &mask) == 0 || mask < 0 || mask >= 8) return 7;
  return mask;
}

void vh_make_record_sets(const RecordSetRequest* request, RecordSet** first,
                         RecordSetKeyArea** keyArea) {
  // The partial chain is already freed and *first cleared when the message is raised, so no
  // cleanup is needed here.
  if (makeSets(request, first, keyArea) != 42) {
    int one = 1;
    vhperr_raise(kMsgNoMemory, 1024, 2, kInsertInteger, &one, 4, kInsertText, "VHBFRAL", 7);
  }
}

int vh_try_record_sets(const RecordSetRequest* request, RecordSet** first,
                       RecordSetKeyArea** keyArea) {
  return makeSets(request, first, keyArea);
}

void vh_free_record_sets(RecordSet** first) {
  freeChain(*first);
  *first = nullptr;
}

void vh_device_block_facts(const BlockFactsInput* inputs, int32_t inputCount,
                           const BlockFactsOutput* outputs, int32_t outputCount,
                           int32_t sortworkDirectories, BlockFacts* facts, int64_t* totalSize,
                           int64_t* largestCount) {
  const auto page = static_cast<int32_t>(sysconf(_SC_PAGESIZE));
  BlockFacts in{kDefaultBlock, kDefaultTransfer, kDefaultBlock};
  BlockFacts out = in;
  BlockFacts work = in;
  *totalSize = 0;
  *largestCount = 0;
  for (int32_t i = 0; i < inputCount; ++i) {
    const BlockFactsInput& f = inputs[i];
    // A negative size means unknown; such an input adds nothing to the total, and its record count
    // is ignored as well.
    if (f.size >= 0) {
      *totalSize += f.size;
      *largestCount = std::max(*largestCount, f.records);
    }
    if (f.size >= 4096 && f.path != nullptr) in.blockSize = in.alignment = page;
  }
  for (int32_t i = 0; i < outputCount; ++i) {
    if (outputs[i].hasDataPart != 0) out.blockSize = out.alignment = page;
  }
  if (sortworkDirectories > 0) work.blockSize = work.alignment = page;
  // One qualifying input on a machine with 4096-byte pages raises the shared block size and
  // alignment to 4096, even if outputs and sortwork stay at 512.
  facts->blockSize = std::max({in.blockSize, out.blockSize, work.blockSize});
  facts->largestTransfer = std::min({in.largestTransfer, out.largestTransfer, work.largestTransfer});
  facts->alignment = std::max({in.alignment, out.alignment, work.alignment});
}

int32_t vh_input_max_prefix_unit(const InputRecordFacts* inputs, int32_t count) {
  int32_t unit = 0;
  for (int32_t i = 0; i < count; ++i) {
    if (inputs[i].unitNotFixed == 0) unit = std::max(unit, inputs[i].unit);
  }
  return unit;
}

uint32_t vh_input_flag_union(const InputRecordFacts* inputs, int32_t count) {
  uint32_t flags = 0;
  for (int32_t i = 0; i < count; ++i) flags |= inputs[i].formatFlags;
  return flags;
}

void vh_input_extremes(const InputRecordFacts* inputs, int32_t count, InputExtremes* out) {
  *out = InputExtremes{};
  for (int32_t i = 0; i < count; ++i) {
    const InputRecordFacts& f = inputs[i];
    out->longest = std::max(out->longest, f.longest);
    // The first input seeds the minimum; otherwise the zero from the cleared result would win
    // every comparison.
    out->shortest = i == 0 ? f.shortest : std::min(out->shortest, f.shortest);
    out->extra = std::max(out->extra, f.extra);
    out->alignment = std::max(out->alignment, f.alignment);
    if (f.formatCode == 4) out->lengthPrefix = std::max(out->lengthPrefix, f.lengthPrefix);
    out->secondExtra = std::max(out->secondExtra, f.secondExtra);
  }
}

// Each input gets an estimate from its buffer, size option or file size, less its own skip and
// stop counts. The sum may then be replaced by the task's size option before the task's own skip
// and stop counts are applied.
void vh_estimate_input_size(const TaskSizeFacts* task, const InputRecordFacts* facts,
                            const InputSizeFacts* sizes, int32_t count, int64_t blockSize,
                            InputSizeEstimate* out) {
  *out = InputSizeEstimate{};
  int64_t sum = 0;
  for (int32_t i = 0; i < count; ++i) {
    const InputRecordFacts& f = facts[i];
    const InputSizeFacts& s = sizes[i];
    const int64_t prefix = f.formatCode == 4 ? f.lengthPrefix : 0;
    const int64_t c = f.longest + f.extra + prefix;
    int64_t estimate = 0;
    if (s.bufferKind != 0) {
      // A caller buffer's size is taken as it stands; the input's size option, skip and stop
      // counts are not applied to it.
      estimate = s.bufferSubKind == 2 ? 0 : s.bufferSize;
    } else {
      if (s.isFile != 0 && s.fileKind != 0 && s.fileKind != 2) vhinterr("SMFSIZE", 1);
      if (s.sizeUnit == kSizeInBlocks) {
        estimate = s.sizeOption * blockSize;
      } else if (s.sizeUnit == kSizeInRecords) {
        estimate = s.sizeOption * c;
      } else {
        estimate = s.sizeOption;
      }
      if (s.isFile != 0) {
        int64_t file;
        // A file without a size counts as one longest record and adds nothing to fileBytes.
        if (s.fileSize < 0) {
          file = c;
        } else {
          // With 4096-byte blocks, 5000 bytes round up to 8192, and compression makes that 81920.
          // fileBytes still receives the plain 5000.
          file = (s.fileSize + blockSize - 1) / blockSize * blockSize;
          if (s.compressed != 0) file *= 10;
          out->fileBytes += s.fileSize;
        }
        // The file's size is used only when the size option gave nothing, so an explicit option
        // wins.
        if (estimate == 0) estimate = file;
      }
      if (s.skip != 0 || s.stopAfter != 0) {
        if (s.sizeUnknownDevice == 0) {
          // Skipped records are taken off at the shortest length and kept ones counted at the
          // longest, so the estimate leans high. From 8192 bytes, skipping 100 records of 50
          // leaves 3192; stopping after 10 records of 100 then gives 1000.
          estimate -= static_cast<int64_t>(s.skip) * (f.shortest + f.extra + prefix);
          if (estimate <= 0) {
            estimate = c;
          } else if (s.stopAfter > 0) {
            estimate = std::min(estimate, static_cast<int64_t>(s.stopAfter) * c);
          }
        } else if (s.stopAfter > 0) {
          // With no size to subtract from, the skip count is ignored and the stop count alone sets
          // the estimate.
          estimate = static_cast<int64_t>(s.stopAfter) * c;
        }
      }
    }
    sum += estimate;
  }
  InputExtremes x{};
  vh_input_extremes(facts, count, &x);
  // The task's option replaces the whole sum, but the loop above is still needed for fileBytes and
  // the file-kind check.
  if (task->sizeOption > 0) {
    if (task->sizeUnit == kSizeInBlocks) {
      sum = task->sizeOption * blockSize;
    } else if (task->sizeUnit == kSizeInRecords) {
      sum = task->sizeOption * task->planningLength;
    } else {
      sum = task->sizeOption;
    }
  }
  // The prefix takes part in the rounding and is then removed: prefix 4, longest 10 and alignment
  // 8 round 14 up to 16, leaving 12 for the data.
  const int64_t longest = align(x.lengthPrefix + x.longest, x.alignment) - x.lengthPrefix;
  const int64_t shortest = align(x.lengthPrefix + x.shortest, x.alignment) - x.lengthPrefix;
  const int64_t o = x.lengthPrefix + longest + x.extra;
  int64_t b = sum;
  if (b > 0) {
    b -= (x.lengthPrefix + shortest + x.extra) *
         static_cast<int64_t>(task->skip[0] + task->skip[1]);
  }
  // When nothing is expected or the skips use up everything, the estimate falls back to one
  // longest record.
  if (b <= 0) b = o;
  double stop = 0;
  for (double t : task->stopAfter) {
    // Zero means no limit, so only positive counts compete and the smaller one applies.
    if (t > 0 && (stop == 0 || t < stop)) stop = t;
  }
  if (stop > 0) b = std::min(b, static_cast<int64_t>(stop) * task->planningLength);
  out->estimate = b;
}

int32_t vh_float_byte_order() {
  const float one = 1.0f;
  unsigned char bytes[sizeof one];
  std::memcpy(bytes, &one, sizeof one);
  // In IEEE single format 1.0f is 0x3F800000, so a zero first byte means the low byte comes first.
  return bytes[0] == 0 ? 2 : 1;
}

const unsigned char* vh_control_char_table(int32_t encoding) {
  // The tables are built once, on the first call, and live until the program ends, so callers may
  // keep the pointer. A listed code maps to itself and every other entry is 0.
  static const auto tables = [] {
    struct Tables {
      unsigned char ascii[256];
      unsigned char ebcdic[256];
    } t{};
    for (int c : {10, 11, 12, 13, 27}) t.ascii[c] = static_cast<unsigned char>(c);
    for (int c : {11, 12, 13, 37, 39}) t.ebcdic[c] = static_cast<unsigned char>(c);
    return t;
  }();
  return encoding == 0 ? tables.ascii : tables.ebcdic;
}

void vh_new_counted_list(CountedList** out) {
  *out = static_cast<CountedList*>(vhgtmps(sizeof(CountedList)));
}

void vh_new_pair_block(int32_t** out) {
  *out = static_cast<int32_t*>(vhgtmef(2 * sizeof(int32_t)));
  (*out)[0] = 0;
  (*out)[1] = 0;
}

void vh_new_layout_node(void** out) {
  auto* node = static_cast<int32_t*>(vhgtmef(kLayoutNodeBytes));
  std::memset(node, 0, kLayoutNodeBytes);
  node[0] = 5;
  *out = node;
}
