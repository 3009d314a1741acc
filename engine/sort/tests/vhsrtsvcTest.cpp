/*
 * Checks the sort's service routines one by one against values worked out by hand, from key codes
 * and one-byte arithmetic to buffer handover, worker exit and table layout. The additions and
 * conversions answer 42 when the result was stored and 72 when it was out of range, in which case
 * the target keeps its old value. The key, record, path and date tests run on the invocation
 * fixture; the others build their structures directly, linking them by pointers to local or
 * fixture storage that outlives the call.
 */
#include "engine/sort/vhsrtsvc.h"

#include <gtest/gtest.h>
#include <pthread.h>
#include <stdlib.h>

#include <cstring>
#include <ctime>
#include <string>
#include <vector>

#include "engine/api/tests/InvocationFixture.h"
#include "engine/api/tests/MessageCapture.h"
#include "engine/records/vhblksz.h"
#include "engine/sort/vhrsa.h"
#include "engine/sort/vhsrtcore.h"
#include "engine/sort/vhswdir.h"
#include "engine/sort/vhswio.h"

namespace {

class SortServices : public InvocationTest {};

TEST_F(SortServices, KeyCodesOfTheCallInterface) {
  // Indexed by code - 1. The 18 types are all different and 21 is not among them, so 21 for codes
  // 0 and 19 can only be the answer for a code outside the range.
  const int types[] = {4, 6, 13, 14, 18, 19, 2, 3, 5, 8, 9, 7, 16, 20, 15, 17, 11, 12};
  for (int code = 1; code <= 18; ++code) EXPECT_EQ(vh_key_format_to_type(code), types[code - 1]);
  EXPECT_EQ(vh_key_format_to_type(0), 21);
  EXPECT_EQ(vh_key_format_to_type(19), 21);
  EXPECT_EQ(vh_key_direction(2), 2);
  // An unknown direction raises message 992 instead of returning a value, so the call goes through
  // the harness that catches the number.
  EXPECT_EQ(raisedMessageNumber([] { vh_key_direction(3); }), 992);
}

TEST_F(SortServices, OneByteAdditionsStopAtTheirRange) {
  // 120 + 7 reaches 127 exactly and is stored. From 127, adding -256 would give -129 and is
  // refused, while -255 lands on -128, the lowest value allowed.
  int8_t s = 120;
  EXPECT_EQ(vh_add_int8(&s, 7, nullptr), 42);
  EXPECT_EQ(s, 127);
  EXPECT_EQ(vh_add_int8(&s, 1, nullptr), 72);
  EXPECT_EQ(s, 127);
  EXPECT_EQ(vh_add_int8(&s, -256, nullptr), 72);
  EXPECT_EQ(vh_add_int8(&s, -255, nullptr), 42);
  EXPECT_EQ(s, -128);
  uint8_t u = 250;
  EXPECT_EQ(vh_add_uint8(&u, 5, nullptr), 42);
  EXPECT_EQ(u, 255);
  EXPECT_EQ(vh_add_uint8(&u, 1, nullptr), 72);
  u = 0;
  EXPECT_EQ(vh_add_uint8(&u, -1, nullptr), 72);
}

TEST_F(SortServices, CarryAreaByLayout) {
  struct Case {
    StoredRecordLayout layout;
    int64_t carry;
  };
  // In these layouts the second number is the data length, the fourth the prefix and the fifth the
  // alignment. In the fourth case the prefix of 3 takes 4, the word 4 and the data 100, which
  // makes 108.
  const Case cases[] = {
      {{1, 10, 0, 4, 8, 0, 0, 0}, 20},   // 10 rounded to 16, + prefix 4
      {{1, 10, 0, 0, 1, 1, 0, 0}, 11},   // + the extension byte
      {{2, 10, 0, 0, 4, 0, 0, 0}, 12},   // 10 + 2 rounded to 4
      {{4, 100, 0, 3, 4, 0, 4, 0}, 108},  // prefix 3 rounded to 4, 4-byte word
      {{4, 100, 0, 0, 1, 1, 0, 0}, 103},  // trailing byte, 2-byte header
  };
  for (const Case& c : cases) EXPECT_EQ(vh_carry_length(&c.layout), c.carry) << c.layout.kind;
}

TEST_F(SortServices, RecordsCopiedIntoALoadUntilTheRoomEnds) {
  // Stored records: 2-byte length, data; entries point at the data.
  auto stored = [](const std::string& data) {
    // The length goes in high byte first.
    std::string s;
    s += static_cast<char>(data.size() >> 8);
    s += static_cast<char>(data.size());
    return s + data;
  };
  std::vector<std::string> records = {stored("abc"), stored("de"), stored("fghij")};
  std::vector<char*> sources;
  // Only the data addresses are passed, so the copy has to find each length in the two bytes in
  // front of the data.
  for (auto& r : records) sources.push_back(r.data() + 2);
  StoredRecordLayout layout{2, 8, 0, 0, 4, 0, 0, 2};
  std::string load(14, '\0');
  char* cursor = load.data();
  int64_t room = 14;
  char* entries[3] = {};
  // abc: 3 rounded to 4 + 2 = 6; de: 2 -> 4 + 2 = 6; fghij: 8 + 2 = 10 does not fit the 2 left.
  EXPECT_EQ(vh_copy_records_into_load(&layout, sources.data(), 3, entries, 3, &cursor, &room), 2);
  EXPECT_EQ(room, 2);
  EXPECT_EQ(std::string(entries[0], 3), "abc");
  EXPECT_EQ(std::string(entries[1], 2), "de");
  // The first record fills bytes 0 to 5, so the second has its length at 6 and 7 and its data from
  // 8.
  EXPECT_EQ(entries[1] - load.data(), 8);
}

TEST_F(SortServices, OneByteConversionsKeepTheLowByteOrOverflow) {
  const uint8_t byte = 200;
  uint32_t wide = 0;
  EXPECT_EQ(vh_uint8_to_uint32(&byte, &wide), 42);
  EXPECT_EQ(wide, 200u);
  struct Case {
    uint32_t value;
    int status;
    uint8_t stored;
  };
  // 255 is the last value that fits. Cut to their low byte, 256 and 0xFFFFFFFF would store 0 and
  // 255, so a target still at 7 shows that nothing was written.
  for (const Case& c : {Case{255, 42, 255}, Case{0, 42, 0}, Case{256, 72, 7}, Case{0xFFFFFFFFu, 72, 7}}) {
    uint8_t target = 7;
    EXPECT_EQ(vh_uint32_to_uint8(&c.value, &target, nullptr), c.status) << c.value;
    EXPECT_EQ(target, c.stored) << c.value;
  }
}

TEST_F(SortServices, MergeOrderForMemory) {
  // The figures below hold only for this alignment and a block size of at most 32768, so the test
  // stops here if either differs.
  ASSERT_EQ(vh_buffer_alignment(), 512);
  ASSERT_LE(vh_block_size(), 32768);
  // 100-byte records: one input buffer of 512 + 32768 bytes holds 332 records; an input costs
  // 8 x 332 + d + 0.5 d for d = 33280.
  int64_t pointers = 0;
  // 33280 / 100 gives 332 whole records, and 2656 + 33280 + 16640 = 52576 bytes for one input. The
  // memory is exactly 1000 times that, so an exact fit must count.
  EXPECT_EQ(vh_merge_order_for_memory(52576LL * 1000, 0, 100, 100, 33280, 0.5, 0.5, &pointers), 1000);
  // These 1328 bytes also enter the extra cost checked next: (33280 + 1328) x 0.5 = 17304, or
  // 69880 bytes for one input.
  EXPECT_EQ(pointers, 4 * 332);
  // The extra buffers cost (d + 4q) x e more per input.
  EXPECT_EQ(vh_merge_order_for_memory((52576LL + 34608 / 2) * 10, 1, 100, 100, 33280, 0.5, 0.5,
                                      &pointers),
            10);
}

TEST_F(SortServices, RealPathResolvesOrCopies) {
  CountedText* resolved = vh_real_path("/tmp/../tmp/.", 13);
  // The expected path is asked of the system, because /tmp may itself be a symbolic link. With a
  // null buffer realpath allocates the result, which the caller has to free.
  char* canonical = realpath("/tmp", nullptr);
  EXPECT_EQ(std::string(resolved->data, static_cast<size_t>(resolved->length)), canonical);
  free(canonical);
  // A path that cannot be resolved comes back just as it was given.
  CountedText* kept = vh_real_path("/no/such/place/x", 16);
  EXPECT_EQ(std::string(kept->data, static_cast<size_t>(kept->length)), "/no/such/place/x");
}

TEST_F(SortServices, DateRecordOfAKnownTime) {
  const char* zone = getenv("TZ");
  // Copied before setenv, which may invalidate the text getenv points to. Afterwards the old
  // pointer serves only to tell whether TZ was set at all.
  const std::string saved = zone != nullptr ? zone : "";
  setenv("TZ", "UTC", 1);
  tzset();
  // 1970-01-04 13:05:09 UTC, a Sunday.
  DateRecord* r = vh_make_date_record(3 * 86400 + 13 * 3600 + 5 * 60 + 9, nullptr);
  EXPECT_EQ(r->year, 1970);
  // Months count from 0 and weekdays from Sunday as 0, but the year is the full number and days of
  // the month start at 1.
  EXPECT_EQ(r->month, 0);
  EXPECT_EQ(r->dayOfMonth, 4);
  EXPECT_EQ(r->weekday, 0);
  EXPECT_EQ(r->hour, 13);
  EXPECT_EQ(r->minute, 5);
  EXPECT_EQ(r->second, 9);
  auto text = [](const CountedText& t) { return std::string(t.data, static_cast<size_t>(t.length)); };
  // The names in the process's locale, each asked of the C library alone.
  const std::time_t t = 3 * 86400 + 13 * 3600 + 5 * 60 + 9;
  std::tm local{};
  // gmtime_r gives the local time here because TZ is UTC at this point.
  gmtime_r(&t, &local);
  auto named = [&](const char* format) {
    char out[64];
    return std::string(out, std::strftime(out, sizeof out, format, &local));
  };
  EXPECT_EQ(text(r->weekdayName), named("%A"));
  EXPECT_EQ(text(r->weekdayShort), named("%a"));
  EXPECT_EQ(text(r->monthName), named("%B"));
  EXPECT_EQ(text(r->monthShort), named("%b"));
  EXPECT_EQ(text(r->amPm), named("%p"));
  DateRecord none{};
  // Set to a value other than 0 so that the clearing can be seen.
  none.year = 5;
  vh_make_date_record(-1, &none);
  EXPECT_EQ(none.year, 0) << "a time that cannot be read leaves zeros";
  if (zone != nullptr) {
    setenv("TZ", saved.c_str(), 1);
  } else {
    unsetenv("TZ");
  }
  tzset();
}

}  // namespace

namespace {

// Three buffers of 16 bytes serve two outputs, and current_ holds the index of the buffer each
// output is using. In a buffer, length counts the bytes held, offset those already covered by a
// write, and pending is set while a write is in flight.
class WriteSetHandover : public ::testing::Test {
 protected:
  void SetUp() override {
    for (int i = 0; i < 3; ++i) buffers_[i] = OutputWriteBuffer{storage_[i], 16, 0, 0, nullptr};
    set_ = OutputWriteSet{buffers_, 3, current_};
  }
  // Takes the place of waiting for a write: it counts the call through the context and leaves the
  // buffer empty, so that it can be taken.
  static void complete(void* context, OutputWriteBuffer* buffer) {
    ++*static_cast<int*>(context);
    buffer->pending = nullptr;
    buffer->offset = 0;
    buffer->length = 0;
  }
  std::string data(int i) const { return std::string(storage_[i], buffers_[i].length); }
  char storage_[3][16] = {};
  OutputWriteBuffer buffers_[3];
  int32_t current_[2] = {0, 0};
  OutputWriteSet set_{};
};

TEST_F(WriteSetHandover, UnwrittenDataMovesToTheFirstFreeBuffer) {
  std::memcpy(storage_[0], "WWWWuu", 6);
  buffers_[0] = OutputWriteBuffer{storage_[0], 16, 4, 6, &set_};  // its write is in flight
  std::memcpy(storage_[1], "x", 1);
  buffers_[1].length = 1;  // holds data of the other output
  int waits = 0;
  // Buffer 0 holds 6 bytes with 4 covered by its write, so 2 have to move. Buffer 1 has no write
  // in flight, but its one byte rules it out, which leaves buffer 2.
  vh_output_buffer_handover(&set_, 0, &waits, complete);
  EXPECT_EQ(current_[0], 2);
  EXPECT_EQ(data(2), "uu");
  EXPECT_EQ(buffers_[2].offset, 0);
  EXPECT_EQ(data(0), "WWWW");  // only what was written stays
  EXPECT_EQ(waits, 0);
}

TEST_F(WriteSetHandover, WhenEveryBufferIsBusyTheFirstOtherWriteIsWaitedFor) {
  std::memcpy(storage_[1], "WWu", 3);
  buffers_[1] = OutputWriteBuffer{storage_[1], 16, 2, 3, &set_};
  current_[0] = 1;
  buffers_[0].pending = &set_;
  buffers_[0].length = 5;
  buffers_[2].pending = &set_;
  buffers_[2].length = 5;
  int waits = 0;
  // Buffers 0 and 2 both have writes in flight. Only buffer 0 is waited for, and once emptied it
  // takes the one byte that buffer 1 has not written.
  vh_output_buffer_handover(&set_, 0, &waits, complete);
  EXPECT_EQ(waits, 1);
  EXPECT_EQ(current_[0], 0);
  EXPECT_EQ(data(0), "u");
  EXPECT_EQ(buffers_[2].pending, &set_);  // untouched
}

TEST_F(WriteSetHandover, DataAtTheStartOrNothingUnwrittenKeepsTheBuffer) {
  std::memcpy(storage_[0], "uu", 2);
  buffers_[0].length = 2;  // nothing written yet
  int waits = 0;
  // The unwritten bytes already start at the front, so a move would gain nothing. In the second
  // call offset equals length and there is nothing to move.
  vh_output_buffer_handover(&set_, 0, &waits, complete);
  EXPECT_EQ(current_[0], 0);
  buffers_[0].offset = 2;  // all written
  vh_output_buffer_handover(&set_, 0, &waits, complete);
  EXPECT_EQ(current_[0], 0);
  EXPECT_EQ(data(0), "uu");
}

TEST(SortworkSpread, SortworkBytesOverWhatIsNotInMemory) {
  SortworkFile file{};
  file.blockSize = 4096;
  // Extents are built last to first, since each points to its successor. They span 3 + 1 blocks,
  // and the 96 is taken off as unused room at the end.
  SortworkExtent second{&file, nullptr, 10, 1, 0, 0, 96, nullptr};
  SortworkExtent first{&file, nullptr, 0, 3, 0, 0, 0, &second};
  SortworkString written{2, &first, &second};
  StringPiece onDisk{kPieceOnSortwork, nullptr, &written, 100, nullptr, nullptr};
  unsigned char bytes[300];
  RecordStorageArea area{};
  area.areaStart = bytes;
  // The distance from areaStart to the cursor is what counts as held in memory: 300 bytes.
  area.recordCursor = bytes + 300;
  StringPiece held{kPieceInMemory, &area, nullptr, 3, nullptr, nullptr};
  SortString memoryString{1, 1, nullptr, nullptr, &held, nullptr};
  SortString sortworkString{1, 0, nullptr, nullptr, &onDisk, &memoryString};
  int64_t spread = -1;
  int64_t rest = -1;
  // s = 4 x 4096 - 96 = 16288; t = 300.
  vh_sortwork_spread(&sortworkString, 8444, &spread, &rest);
  // Of the 8444 bytes 300 are in memory, leaving 8144, and 16288 / 8144 is 2.
  EXPECT_EQ(rest, 8144);
  EXPECT_EQ(spread, 2);
  vh_sortwork_spread(&memoryString, 8444, &spread, &rest);  // nothing on sortwork
  EXPECT_EQ(spread, 0);
  EXPECT_EQ(rest, 0);
}

}  // namespace

namespace {

void* exitingWorker(void* reached) {
  *static_cast<int*>(reached) = 1;
  // Does not return, which is why this function can end without a return value.
  vh_worker_exit(7);
}

TEST(WorkerExit, AThreadWorkerEndsItsThreadAndAProcessWorkerItsProcess) {
  int reached = 0;
  pthread_t thread;
  ASSERT_EQ(pthread_create(&thread, nullptr, exitingWorker, &reached), 0);
  // Starts out non-null so that the null found after the join must have come from the thread's
  // exit.
  void* result = &reached;
  ASSERT_EQ(pthread_join(thread, &result), 0);
  EXPECT_EQ(reached, 1);
  EXPECT_EQ(result, nullptr);  // ended through the thread exit, not a return
  // Kind 8 ends the whole process, so the call runs in a child process and its exit code is
  // checked there.
  EXPECT_EXIT(vh_worker_exit(8), ::testing::ExitedWithCode(0), "");
}

}  // namespace

namespace {

TEST(RecordTableLayout, TablesFollowOneAnotherAndTheCapacityLeavesTheReservedRoom) {
  struct Case {
    RecordTableSource source;
    int noEntries;
    int32_t capacity;
    bool values;
    bool entries;
    bool sources;
    bool counters;
  };
  // A 4096-byte block with 96 bytes reserved: 4000 bytes of tables.
  const Case cases[] = {
      {{1, 0, 1, 64}, 0, 4000 / 28, false, true, true, true},   // 8 + 16 + 4
      {{2, 0, 1, 0}, 0, 4000 / 32, true, true, true, false},    // + 4 values
      {{4, 0, 0, 32}, 1, 4000 / 8, false, false, false, true},  // pointers only
      {{4, 1, 1, 32}, 1, 4000 / 16, true, false, true, true},
  };
  alignas(16) static char block[4096];
  for (const Case& c : cases) {
    RecordTableBlock b{};
    b.start = block;
    b.end = block + sizeof block;
    b.unconsumed = 7;
    // The capacity is worked out without the counters, which may reach into the reserved 96 bytes.
    // In the first case 142 records take 3976 bytes, and 64 bytes of counters bring the end to
    // 4040, past 4000 but within the block.
    vhsetbl(&c.source, &b, c.noEntries, 96);
    EXPECT_EQ(b.capacity, c.capacity);
    EXPECT_EQ(b.unconsumed, 0);
    const size_t n = static_cast<size_t>(b.capacity);
    // Follows the expected layout: pointers, values, entries, sources, counters, with no padding
    // between them. A table that is left out takes no room, so the next one moves up.
    char* at = block + 8 * n;
    EXPECT_EQ(reinterpret_cast<char*>(b.pointers), block);
    EXPECT_EQ(b.values != nullptr, c.values);
    if (c.values) at += 4 * n;
    EXPECT_EQ(b.entries != nullptr, c.entries);
    if (c.entries) EXPECT_EQ(b.entries, at);
    if (c.entries) at += 16 * n;
    EXPECT_EQ(b.sources != nullptr, c.sources);
    if (c.sources) at += 4 * n;
    EXPECT_EQ(b.counters != nullptr, c.counters);
    if (c.counters) EXPECT_EQ(b.counters, at);
    if (c.counters) at += c.source.counterBytes;
    EXPECT_EQ(b.tablesEnd, at);
    EXPECT_LE(b.tablesEnd, b.end);
  }
}

TEST(RecordTableLayoutDeathTest, AnotherSourceKindIsAnInternalError) {
  char block[64];
  RecordTableBlock b{block, block + sizeof block};
  // Kind 3 is none of the kinds 1, 2 and 4 laid out above. The empty pattern below accepts any
  // output from the dying process.
  const RecordTableSource source{3, 0, 0, 0};
  EXPECT_DEATH(vhsetbl(&source, &b, 0, 0), "");
}

}  // namespace
