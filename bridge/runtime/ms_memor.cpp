// Tracked memory and debug value traces (see ms_memor.h).
#include "bridge/runtime/ms_memor.h"

#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "bridge/runtime/ms_64bit.h"
#include "bridge/runtime/ms_list.h"
#include "bridge/runtime/qrnmsg.h"

// Wraps the C allocator with counters, traces and, while mem_check is set, a chain of BlockRecord
// entries, one per address. Allocation enters a block in the chain, MEM_free and MEM_realloc look
// it up before touching it, and MEM_report_leaks prints those still marked allocated.
// MEM_init_check has to come before the allocations to be watched, and MEM_end_check closes the
// session. The list variants tie blocks to a list so that one call releases them all. The
// vh_debug_msg functions are separate: each formats a value into a local buffer and passes it to
// trace.
int mem_check = 0;
int ms_total_malloced = 0;
int ms_num_times_malloced = 0;
long ms_ticks_in_malloc = 0;
long ms_ticks_in_free = 0;
const char mem_str_id[] = "MEM";
char debug_buf[50];

namespace {

// A freed block keeps its record in state kFreed, which is how a second free is told from a block
// never seen.
enum { kAllocated = 1, kFreed = 2 };

// Records come from plain malloc, not MEM_malloc, so they are neither counted nor tracked
// themselves.
struct BlockRecord {
  void* block;
  int length;
  int state;
  BlockRecord* next;
};
BlockRecord* mem_first = nullptr;

BlockRecord* find(void* block) {
  for (BlockRecord* r = mem_first; r; r = r->next)
    if (r->block == block) return r;
  return nullptr;
}

// Records a new live block (reusing a freed record of that address); false when no record can be
// had.
bool recordBlock(void* block, int size) {
  // The C allocator may hand out a freed address again; reusing its record keeps one record per
  // address, so find cannot meet a stale one.
  BlockRecord* r = find(block);
  if (r == nullptr) {
    r = static_cast<BlockRecord*>(std::malloc(sizeof(BlockRecord)));
    if (r == nullptr) return false;
    r->block = block;
    r->next = mem_first;
    mem_first = r;
  }
  r->length = size;
  r->state = kAllocated;
  return true;
}

void reportFailure(int size) {
  // The system error is reported first, while errno still belongs to the failed allocation.
  msg_print_syserr(errno, mem_str_id, 0);
  msg_print(1032, mem_str_id, 0, size);
}

void trace(char* text) {
  if (vhdebug > 2) msg_print(2936, "DBP", 0, text);
}

}  // namespace

// Blocks allocated before this call have no record, so while checking is on MEM_free reports them
// as unknown and does not release them.
void MEM_init_check(void) {
  mem_check = 1;
  mem_first = nullptr;
}

void MEM_end_check(void) {
  // The report needs the records, so it precedes their release. Only the records are freed here,
  // not the leaked blocks.
  MEM_report_leaks();
  mem_check = 0;
  while (mem_first) {
    BlockRecord* next = mem_first->next;
    std::free(mem_first);
    mem_first = next;
  }
}

void MEM_report_leaks(void) {
  for (BlockRecord* r = mem_first; r; r = r->next)
    if (r->state == kAllocated)
      std::printf("MEM: Memory block not yet freed at %p length %ld\n", r->block, static_cast<long>(r->length));
}

void MEM_pause(void) {}

void* MEM_malloc(int size) {
  if (mem_check && size == 0) std::puts("MEM: Attempt to allocate zero bytes of memory with MEM_malloc");
  // A negative size would become a huge value when cast to size_t, so it skips malloc and counts
  // as a failure; errno is then set by hand for the report.
  void* block = size >= 0 ? std::malloc(static_cast<size_t>(size)) : nullptr;
  // malloc may return null for zero bytes, which is not treated as a failure.
  if (block == nullptr && size != 0) {
    if (size < 0) errno = ENOMEM;
    reportFailure(size);
    return nullptr;
  }
  // A running sum of requested bytes; MEM_free does not subtract from it.
  ms_total_malloced += size;
  ++ms_num_times_malloced;
  if (vhdebug > 8) msg_print(1039, mem_str_id, 0, block, size);
  if (mem_check && block) {
    if (!recordBlock(block, size)) {
      std::puts("MEM: Error allocating block info record");
      std::free(block);
      return nullptr;
    }
    // The pattern makes reads of uninitialised memory stand out. MEM_calloc has no such fill,
    // since its block must stay zero.
    std::memset(block, 0xA3, static_cast<size_t>(size));
  }
  return block;
}

void* MEM_calloc(int count, int size) {
  if (mem_check && (count == 0 || size == 0))
    std::puts("MEM: Attempt to allocate zero bytes of memory with MEM_calloc");
  // The product must fit the size type: a wrapped product would hand out a short block.
  long long total = static_cast<long long>(count) * size;
  // The product is taken in 64 bits: 70,000 x 70,000 is 4,900,000,000, above INT_MAX, so it is
  // refused, and the report shows INT_MAX because its argument is an int.
  if (count < 0 || size < 0 || total > INT_MAX) {
    errno = ENOMEM;
    reportFailure(static_cast<int>(total > INT_MAX ? INT_MAX : total));
    return nullptr;
  }
  void* block = std::calloc(static_cast<size_t>(count), static_cast<size_t>(size));
  if (block == nullptr) {
    reportFailure(static_cast<int>(total));
    return nullptr;
  }
  ms_total_malloced += static_cast<int>(total);
  ++ms_num_times_malloced;
  if (vhdebug > 8) msg_print(1039, mem_str_id, 0, block, static_cast<int>(total));
  if (mem_check && !recordBlock(block, static_cast<int>(total))) {
    std::puts("MEM: Error allocating block info record");
    std::free(block);
    return nullptr;
  }
  return block;
}

// Without checking this is plain realloc. With checking it allocates a new block, copies, and
// overwrites the old one, so that use of a stale pointer shows up. When the new block cannot be
// had, the old one remains valid and is still the caller's.
void* MEM_realloc(void* block, int size) {
  if (!mem_check) {
    void* fresh = size >= 0 ? std::realloc(block, static_cast<size_t>(size)) : nullptr;
    if (fresh == nullptr && size > 0) {
      reportFailure(size);
      return nullptr;
    }
    if (vhdebug > 8) msg_print(1048, mem_str_id, 0, block, fresh, size);
    return fresh;
  }
  if (block == nullptr) return MEM_malloc(size);
  if (size == 0) {
    MEM_free(block);
    return nullptr;
  }
  void* fresh = size > 0 ? std::malloc(static_cast<size_t>(size)) : nullptr;
  if (fresh == nullptr) {
    reportFailure(size);
    return nullptr;
  }
  if (!recordBlock(fresh, size)) {
    std::puts("MEM: Error allocating block info record");
    std::free(fresh);
    reportFailure(size);
    return nullptr;
  }
  std::memset(fresh, 0xA3, static_cast<size_t>(size));
  BlockRecord* old = find(block);
  if (old == nullptr || old->state != kAllocated) {
    std::puts("MEM: Error finding block to realloc");
    find(fresh)->state = kFreed;
    std::free(fresh);
    reportFailure(size);
    return nullptr;
  }
  // Copies the smaller length: from 100 to 40 bytes it copies 40; from 100 to 250 it copies 100
  // and the other 150 keep the 0xA3 fill.
  std::memcpy(fresh, block, static_cast<size_t>(old->length < size ? old->length : size));
  if (vhdebug > 8) msg_print(1048, mem_str_id, 0, block, fresh, size);
  std::memset(block, 0xC5, static_cast<size_t>(old->length));
  std::free(block);
  old->state = kFreed;
  return fresh;
}

void MEM_free(void* block) {
  if (block == nullptr) {
    msg_print(1279, mem_str_id, 0, "Attempt To Free Null Ptr");
    return;
  }
  if (mem_check) {
    BlockRecord* r = find(block);
    if (r == nullptr) {
      if (vhdebug > 8) msg_print(4394, mem_str_id, 0, block);
      std::printf("MEM: attempt to MEM_free a block at %p that was not previously allocated\n", block);
      return;
    }
    if (r->state == kFreed) {
      if (vhdebug > 8) msg_print(4395, mem_str_id, 0, block);
      std::printf("MEM: attempt to MEM_free a block at %p that has already been freed\n", block);
      return;
    }
    // Uses the recorded length and must come before the free, after which the memory may not be
    // written.
    std::memset(block, 0xC5, static_cast<size_t>(r->length));
    r->state = kFreed;
  }
  if (vhdebug > 8) msg_print(1040, mem_str_id, 0, block);
  std::free(block);
}

int MEM_malloc_list(int size, void** block, int list) {
  void* b = MEM_malloc(size);
  *block = b;
  if (b == nullptr) return -1;
  // The push allocates its list element through MEM_malloc too, so one successful call adds two to
  // ms_num_times_malloced.
  return list_push(list, b) == 0 ? 0 : -2;
}

// The list goes along with its blocks, so further allocations need a new handle from
// list_gethandle.
int MEM_free_list(int list) { return list_kill(list); }

int mdat_malloc_list(int size, void** block, int list) {
  // Only the branch with a list goes through MEM_malloc; the plain block below is neither counted
  // nor recorded, so free is its counterpart.
  if (list != 0) return MEM_malloc_list(size, block, list);
  *block = size >= 0 ? std::malloc(static_cast<size_t>(size)) : nullptr;
  return *block ? 0 : 5;
}

// ---- debug value traces ----

int vh_debug_msg_char_cat(const char* name, char value, char*) {
  char text[576];
  // A NUL is written as the two characters \0, since a real one would end the text early. For 'A'
  // the value part reads 'A'[65](1).
  int n = value == 0 ? std::snprintf(text, sizeof text, "%s='\\0'(1)", name)
                     : std::snprintf(text, sizeof text, "%s='%c'[%d](1)", name, value, value);
  trace(text);
  return n;
}

int vh_debug_msg_short_cat(const char* name, short_vr value, char*) {
  char text[576];
  int n = std::snprintf(text, sizeof text, "%s=%d(2)", name, value);
  trace(text);
  return n;
}

int vh_debug_msg_ushort_cat(const char* name, ushort_vr value, char*) {
  char text[576];
  int n = std::snprintf(text, sizeof text, "%s=%d(2)", name, value);
  trace(text);
  return n;
}

int vh_debug_msg_long_cat(const char* name, long_vr value, char*) {
  char text[576];
  int n = std::snprintf(text, sizeof text, "%s=%ld(4)", name, static_cast<long>(value));
  trace(text);
  return n;
}

int vh_debug_msg_ulong_cat(const char* name, ulong_vr value, char*) {
  char text[576];
  int n = std::snprintf(text, sizeof text, "%s=%ld(4)", name, static_cast<long>(value));
  trace(text);
  return n;
}

int vh_debug_msg_flags_cat(const char* name, ulong_vr value, char*) {
  char text[576];
  int n = std::snprintf(text, sizeof text, "%s=0x%04lX(4)", name, static_cast<unsigned long>(value));
  trace(text);
  return n;
}

int vh_debug_msg_vlong_cat(const char* name, const vlong_vr* value, char*) {
  // Room for the longest 64-bit decimal: 19 digits, a sign and the NUL take 21 characters.
  char digits[24], text[576];
  VARN_print_dec_vlong_vr(digits, value);
  int n = std::snprintf(text, sizeof text, "%s=%s(8)", name, digits);
  trace(text);
  return n;
}

int vh_debug_msg_double_cat(const char* name, double value, char*) {
  char text[592];
  int n = std::snprintf(text, sizeof text, "%s=%f(8)", name, value);
  // snprintf returns the length the full text would have had, so a cut text is reported as 591,
  // the characters really held. %f can print over 300 digits for a large double.
  if (n >= static_cast<int>(sizeof text)) n = static_cast<int>(sizeof text) - 1;
  trace(text);
  return n;
}

int vh_debug_msg_str_cat(const char* name, const char* bytes, int length, int, char*) {
  char format[64], text[576];
  int shown = length < 512 ? length : 512;
  if (shown < 0) shown = 0;
  // Builds a second format with the precision inside: length 5 gives %s='%.5s'(5). The precision
  // limits the read, so bytes need no NUL within length; a length of 600 shows at most 512
  // characters but still prints (600).
  std::snprintf(format, sizeof format, "%%s='%%.%ds'(%d)", shown, length);
  int n = std::snprintf(text, sizeof text, format, name, bytes ? bytes : "NULL");
  if (n >= static_cast<int>(sizeof text)) n = static_cast<int>(sizeof text) - 1;
  trace(text);
  return n;
}

int vh_debug_msg_blob_cat(const char* name, const unsigned char* bytes, int length, int, char*) {
  char text[576];
  if (length < 0) return 0;
  // An empty blob traces as name=(0), and a null pointer as name=NULL(0) whatever its length.
  if (length == 0 || bytes == nullptr) {
    int n = std::snprintf(text, sizeof text, bytes ? "%s=(0)" : "%s=NULL(0)", name);
    trace(text);
    return n;
  }
  int n = 0;
  for (int i = 0; i < length; i += 16) {
    // Each row starts with its offset, and bytes follow in pairs. A 20-byte blob gives two traces,
    // the second starting [0x0010]= with four bytes and ending in (20), as only the last row
    // carries the total.
    n = std::snprintf(text, sizeof text, "%s[0x%4.4x]=", name, i);
    for (int j = i; j < i + 16 && j < length && n < 500; ++j)
      n += std::snprintf(text + n, sizeof text - static_cast<size_t>(n), (j - i) % 2 == 0 ? "%2.2X" : "%2.2X ",
                         bytes[j]);
    if (i + 16 >= length) n += std::snprintf(text + n, sizeof text - static_cast<size_t>(n), "(%d)", length);
    trace(text);
  }
  return n;
}
