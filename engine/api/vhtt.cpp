// Time trace report and internal-state dump.
#include "engine/api/vhtt.h"

#include <cstdio>
#include <cstring>
#include <string>

#include "engine/api/InvocationContext.h"
#include "engine/api/vhinvoc.h"
#include "engine/api/vhperr.h"
#include "engine/api/vhswitch.h"
#include "engine/api/vhtime.h"
#include "engine/api/vhwarn.h"
#include "engine/sort/vhstep.h"

namespace {

constexpr int kMsgSection = 41;  // VHMSG
constexpr int kTtMsgAscii = 487;   // ASCII
constexpr int kMsgWords = 525;   // PRTLNE

StepTraceTable* table() { return static_cast<StepTraceTable*>(vhctx()->timeTraceTable); }

// The length is passed explicitly, so the text needs no terminating NUL as far as this call is
// concerned.
void printText(const std::string& text) {
  vhperr_print_info(kTtMsgAscii, nullptr, 1, kInsertText, text.data(),
                    static_cast<int>(text.size()));
}

// Writes value as a zero-padded decimal of width digits into line at column.
void place(std::string& line, int column, int width, uint64_t value) {
  // 32 bytes hold any 64-bit value, which has at most 20 digits, and any width up to 31.
  char digits[32];
  std::snprintf(digits, sizeof digits, "%0*llu", width, static_cast<unsigned long long>(value));
  const size_t length = std::strlen(digits);
  // A value longer than its field keeps only its last width digits: 12345 in a field of 3 is
  // written as 345. Exactly width characters are replaced, so the line keeps its length and later
  // columns do not move.
  line.replace(static_cast<size_t>(column), static_cast<size_t>(width),
               digits + (length > static_cast<size_t>(width) ? length - static_cast<size_t>(width) : 0),
               static_cast<size_t>(width));
}

// Converts clock ticks to hundredths of a second, cut off rather than rounded: 12345 ticks at 1000
// per second give 1234. A negative or zero count, or a rate that is not positive, gives 0, which
// also avoids the division by zero.
uint64_t hundredths(int64_t ticks, int64_t perSecond) {
  return ticks <= 0 || perSecond <= 0 ? 0 : static_cast<uint64_t>(ticks) * 100 / static_cast<uint64_t>(perSecond);
}

// Changes the low four bits d of every digit to (d + k) mod 10, k advancing by one per character
// modulo 7 across the lines of one report.
void shiftDigits(std::string& line, int* k) {
  // k carries over from line to line through the pointer. A 64-character line advances it by 64
  // mod 7 = 1, so the first line of a report starts with k = 0 and the second with k = 1. A '7'
  // met with k = 5 becomes (7 + 5) mod 10 = '2'; the high four bits stay, so a digit remains a
  // digit.
  for (char& c : line) {
    const int d = c & 15;
    c = static_cast<char>((c & ~15) | ((d + *k) % 10));
    *k = (*k + 1) % 7;
  }
}

}  // namespace

void vhtt_create() {
  // The call is made for its effect on the invocation, so the returned table is not used. With no
  // switch on, the table pointer may stay null, and the other functions here test for that.
  if (vhswitch_any_timetrace()) vh_time_trace_table();
}

void vhtt_mark(int phase) {
  StepTraceTable* t = table();
  if (t == nullptr) return;
  if (!vhswitch_timetrace_phase(phase)) {
    // Clearing the flag, not just returning, also ends a recording that an earlier mark of a
    // selected phase had turned on.
    t->on = 0;
    return;
  }
  if (t->next >= kTraceEntries - 1 && t->entries[kTraceEntries - 1].tag == '*') return;  // full
  t->on = 1;
  // The step is opened and closed at once, so it marks a point in the run rather than a span.
  vh_trace_begin(t, '-');
  vh_trace_end(t);
}

void vhtt_summary() {
  StepTraceTable* t = table();
  // Tested here as well as in vhtt_report, because this function can also be called on its own.
  if (t == nullptr || t->next == 0) return;
  printText("VH$VT_001");
  printText("VH$G_1_1");
}

void vhtt_report() {
  StepTraceTable* t = table();
  if (t == nullptr || t->next == 0) return;
  // The table's own tick rate is preferred; the system clock's rate stands in when the table has
  // none. Every later conversion in the report divides by this value.
  const int64_t perSecond = t->ticksPerSecond > 0 ? t->ticksPerSecond : vh_clock_ticks();
  const int steps = t->next;
  vhtt_summary();
  int64_t largest = 0;
  int64_t latestEnd = 0;
  for (int i = 0; i < steps; ++i) {
    // largest starts at 0, so it is never negative and can be cast to unsigned below.
    if (t->entries[i].value > largest) largest = t->entries[i].value;
    if (t->entries[i].endElapsed > latestEnd) latestEnd = t->entries[i].endElapsed;
  }
  int k = 0;
  std::string line(64, '0');
  // The header line is laid out by column: the largest value at 0, the step count at 9, the first
  // start at 14 and the latest end at 24. The cap keeps the first field from losing its leading
  // digits in place.
  place(line, 0, 9, static_cast<uint64_t>(largest > 99999999 ? 99999999 : largest));
  place(line, 9, 5, static_cast<uint64_t>(steps));
  place(line, 14, 10, hundredths(t->entries[0].startElapsed, perSecond));
  place(line, 24, 10, hundredths(latestEnd, perSecond));
  line[34] = '0';
  shiftDigits(line, &k);
  printText(line);
  for (int i = 0; i < steps; ++i) {
    const StepTraceEntry& e = t->entries[i];
    std::string step(64, '0');
    // The tag is written as its character code: a '-' mark appears as 045.
    place(step, 0, 3, static_cast<unsigned char>(e.tag));
    place(step, 3, 10, hundredths(e.startElapsed, perSecond));
    place(step, 13, 10, hundredths(e.endElapsed, perSecond));
    place(step, 23, 10, hundredths(e.startCpu, perSecond));
    place(step, 33, 10, hundredths(e.endCpu, perSecond));
    // Clamped to 0..99999999 so that the number fits its eight digits and a negative one does not
    // turn into a huge unsigned value.
    place(step, 43, 8, static_cast<uint64_t>(e.thread > 99999999 ? 99999999 : (e.thread < 0 ? 0 : e.thread)));
    // Only the low 32 bits are written; their maximum, 4294967295, fills the ten digits exactly.
    place(step, 51, 10, static_cast<uint64_t>(static_cast<uint32_t>(e.value)));
    step[61] = '0';
    shiftDigits(step, &k);
    printText(step);
  }
  printText("VH$T_1_1");
  // The steps are written a second time, now as raw words: one tag character, then start and end
  // as eight digits each. These 17 characters are followed by zero bytes up to 32, which makes one
  // dump line per step.
  for (int i = 0; i < steps; ++i) {
    const StepTraceEntry& e = t->entries[i];
    char group[33];
    std::memset(group, 0, sizeof group);
    int at = 0;
    group[at++] = e.tag;
    for (int64_t ticks : {e.startElapsed, e.endElapsed}) {
      const int64_t seconds = ticks / perSecond;
      const int64_t hours = seconds / 3600;
      // The fields are hours mod 100, minutes, seconds and hundredths. At 100 ticks per second,
      // 372550 ticks are 3725 seconds and 50 ticks, written as 01020550.
      at += std::snprintf(group + at, sizeof group - static_cast<size_t>(at), "%02d%02d%02d%02d",
                          static_cast<int>(hours % 100), static_cast<int>(seconds / 60 % 60),
                          static_cast<int>(seconds % 60),
                          static_cast<int>((ticks % perSecond) * 100 / perSecond));
    }
    vhdump_words(group, 32);
  }
  // Emptying the table makes a second report without new steps return at once, and lets recording
  // start again from the first slot.
  t->next = 0;
}

// A block of 40 bytes gives two lines, the second with two data words and six zero words. A size
// of zero or less prints nothing.
void vhdump_words(const void* block, int64_t bytes) {
  const auto* data = static_cast<const unsigned char*>(block);
  for (int64_t offset = 0; offset < bytes; offset += 32) {
    uint32_t words[8] = {0, 0, 0, 0, 0, 0, 0, 0};
    const int64_t take = bytes - offset < 32 ? bytes - offset : 32;
    // Copying lets the block have any alignment, and limiting the copy to take keeps the read
    // inside the block. The words show the machine's own byte order.
    std::memcpy(words, data + offset, static_cast<size_t>(take));
    vhperr_print_info(kMsgWords, nullptr, 8, kInsertInteger, &words[0], 4, kInsertInteger,
                      &words[1], 4, kInsertInteger, &words[2], 4, kInsertInteger, &words[3], 4,
                      kInsertInteger, &words[4], 4, kInsertInteger, &words[5], 4, kInsertInteger,
                      &words[6], 4, kInsertInteger, &words[7], 4);
  }
}

void vhdump_internal_state(const DumpBlock* blocks, int count) {
  TimeRecord times{};
  vhtime_since_start(&times);
  vhperr_print_info(kMsgSection, nullptr, 1, kInsertText, "VH$I_3_0", 8);
  vhdump_words(&times, sizeof times);
  for (int i = 0; i < count; ++i) {
    // A null block is skipped together with its heading, so callers may list blocks that do not
    // exist yet. The section of a block that is present must be a NUL-terminated string.
    if (blocks[i].block == nullptr) continue;
    vhperr_print_info(kMsgSection, nullptr, 1, kInsertText, blocks[i].section,
                      static_cast<int>(std::strlen(blocks[i].section)));
    vhdump_words(blocks[i].block, blocks[i].bytes);
  }
}
