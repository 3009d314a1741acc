// Record exchange with the caller: release into the sort's storage area, fetch from its output
// buffer, the wrapped paths that take every unusual case, and the by-value forms.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <string>
#include <thread>
#include <vector>

#include "engine/api/tests/CallHarness.h"
#include "engine/api/varninternal.h"
#include "engine/api/vhrc.h"
#include "engine/api/vhstates.h"
#include "engine/tasks/vhfetch.h"
#include "engine/sort/vhs1ctl.h"
#include "talvane/varn.h"
#include "talvane/varn_records.h"

namespace {

// Arguments of vhs1_new in their order. The area size counts stored bytes, two-byte prefixes
// included, while the key capacity counts records, so either one can fill up first. With variable
// at 0, records are stored without a prefix.
struct AreaShape {
  int64_t areaSize;
  int64_t keyCapacity;
  int variable;
  int minimumLength;
  int maximumLength;
  int alignment;
};

// Fixture that puts a sort invocation directly into the releasing or the returning state, without
// a run. The calls under test then go through handle_, which a terminating error resets to 0, so a
// test must open again before it goes on.
class RecordExchange : public ::testing::Test {
 protected:
  void TearDown() override { endAllInvocations(); }

  // A sort invocation that takes released records (state 5) into an area of the given shape.
  void openReleasing(const AreaShape& s) {
    // A handle of 0 asks for a new invocation, so an earlier one that is still alive is not
    // reused.
    handle_ = 0;
    callMapped(
        [&s](StateRecord* state) {
          state->state = 5;
          state->applicationType = 1;
          // The storage area is attached inside the callback because it becomes current for the
          // invocation mapped at that moment.
          vhs1_set_current(vhs1_new(s.areaSize, s.keyCapacity, s.variable, s.minimumLength,
                                    s.maximumLength, s.alignment));
        },
        StatePair{0, 7}, &handle_);
  }

  // A sort invocation whose caller fetches records (state 6) from a buffer holding bytes.
  void openReturning(const std::string& bytes, int variable, int recordLength, int last) {
    // The fetch reads straight from output_, whose addresses are stored below. It must not be
    // changed or reassigned while records are still being fetched.
    output_ = bytes;
    handle_ = 0;
    callMapped(
        [&](StateRecord* state) {
          state->state = 6;
          state->applicationType = 1;
          // The invocation keeps a pointer to this control after the callback returns, so it
          // cannot be an ordinary local. There is a single one, reset at each opening, so two
          // returning invocations cannot be used side by side.
          static SortControl control;
          control = SortControl{};
          control.mergeOutput.next = output_.data();
          control.mergeOutput.end = output_.data() + output_.size();
          control.mergeOutput.variable = variable;
          control.mergeOutput.recordLength = recordLength;
          control.mergeOutput.lastBuffer = last;
          vhsortctl_set_current(&control);
        },
        StatePair{0, 7}, &handle_);
  }

  // Passes length and handle by address, as the public call wants them. The handle goes in as the
  // member itself, so tests can see it become 0 after a terminating error.
  int release(const std::string& record) {
    int length = static_cast<int>(record.size());
    return varn_release_record(record.data(), &length, &handle_);
  }

  SortPhase1* phase1() {
    // vhs1_current answers for the attached invocation, so attaching comes first; otherwise it
    // could give the area of another one.
    vhinvocation_attach(&handle_);
    return vhs1_current();
  }

  int handle_ = 0;
  std::string output_;
};

// Where each record's space starts, its prefix and its bytes, for fixed and variable records
// and each alignment.
TEST_F(RecordExchange, ReleasedRecordsAreStoredWithPrefixAndPadding) {
  struct Case {
    int variable;
    int alignment;
    std::vector<std::string> records;
    std::vector<uint64_t> offsets;
  };
  const std::string r300(300, 'q');
  // An offset is the end of the previous record rounded up to the alignment. For alignment 8,
  // "abcde" takes 2 + 5 = 7 bytes, so "x" starts at 8; that ends at 11, and five bytes of padding
  // lead to 16. For 16, the 302 bytes of the long record lead to 304.
  const Case cases[] = {
      {0, 1, {"abcde", "fghij"}, {0, 5}},
      {1, 1, {"abc", "", "defgh"}, {0, 5, 7}},
      {1, 8, {"abcde", "x", "abcdefghi"}, {0, 8, 11 + 5}},
      {1, 3, {"a", "bb"}, {0, 3}},
      {1, 16, {r300, "z"}, {0, 304}},
  };
  for (const auto& c : cases) {
    openReleasing({4096, 16, c.variable, 0, 1000, c.alignment});
    for (const auto& r : c.records) ASSERT_EQ(release(r), 0);
    SortPhase1* p = phase1();
    ASSERT_EQ(p->keyCount, static_cast<int64_t>(c.records.size()));
    // Counts data bytes alone: "abc", "" and "defgh" give 8, although with their prefixes they
    // take 14 bytes of the area.
    int64_t bytes = 0;
    for (size_t i = 0; i < c.records.size(); ++i) {
      // The key table holds offsets from areaStart, not addresses.
      EXPECT_EQ(p->keyTable[i], c.offsets[i]) << i;
      const unsigned char* at = reinterpret_cast<unsigned char*>(p->areaStart) + c.offsets[i];
      size_t n = c.records[i].size();
      if (c.variable != 0) {
        // The prefix is the length with its high byte first: 300 is stored as 1 and 44. The long
        // record is there to make the high byte non-zero.
        EXPECT_EQ(at[0], n >> 8);
        EXPECT_EQ(at[1], n & 0xFF);
        at += 2;
      }
      EXPECT_EQ(std::string(reinterpret_cast<const char*>(at), n), c.records[i]);
      bytes += static_cast<int64_t>(n);
    }
    EXPECT_EQ(p->recordsIn, static_cast<int64_t>(c.records.size()));
    EXPECT_EQ(p->bytesIn, bytes);
    EXPECT_EQ(varn_get_error_number(), 0);
    endAllInvocations();
  }
}

// Every case the fast path declines goes through the wrapped path, which never stores silently:
// a length out of range is 270, a full area or table needs the spill (not built: 1402).
TEST_F(RecordExchange, DeclinedRecordsEndTheCallWithTheirMessage) {
  // The records in before must all be accepted, so that the refusal is known to come from the last
  // record and not from the preparation.
  struct Case {
    const char* name;
    AreaShape shape;
    std::vector<std::string> before;
    std::string record;
    int errorNumber;
  };
  // In the full-area case "abcd" and "efgh" take 6 bytes each, exactly 12, so even "i" finds no
  // room. In the table case the area has plenty of space left, and it is the two key entries that
  // are used up.
  const Case cases[] = {
      {"shorter than the minimum", {256, 8, 0, 4, 10, 1}, {}, "abc", 1270},
      {"longer than the maximum", {256, 8, 0, 4, 10, 1}, {}, "abcdefghijk", 1270},
      {"area exactly full", {12, 8, 1, 0, 10, 1}, {"abcd", "efgh"}, "i", 2402},
      {"key address table full", {256, 2, 0, 0, 10, 1}, {"ab", "cd"}, "ef", 2402},
  };
  for (const auto& c : cases) {
    openReleasing(c.shape);
    for (const auto& r : c.before) ASSERT_EQ(release(r), 0) << c.name;
    EXPECT_EQ(release(c.record), -1) << c.name;
    EXPECT_EQ(varn_get_error_number(), c.errorNumber) << c.name;
    EXPECT_EQ(handle_, 0) << c.name << ": the terminating error frees the invocation";
    endAllInvocations();
  }
}

// Records released many to a call are stored as those released one by one, and a record the
// fast road declines ends the call with the message it ends varn_put_record with.
TEST_F(RecordExchange, RecordsReleasedManyToACallAreThoseReleasedOneByOne) {
  struct Case {
    const char* name;
    AreaShape shape;
    std::vector<std::string> records;
  };
  const std::string r300(300, 'q');
  const Case cases[] = {
      {"variable", {4096, 64, 1, 0, 1000, 1}, {"abc", "", "defgh", r300, "z"}},
      {"aligned", {4096, 64, 1, 0, 1000, 8}, {"abcde", "x", "abcdefghi"}},
      {"fixed", {256, 8, 0, 0, 5, 1}, {"abcde", "fghij"}},
      {"longer than the maximum", {256, 8, 0, 4, 10, 1}, {"abcd", "abcdefghijk", "efgh"}},
      {"area full", {12, 8, 1, 0, 10, 1}, {"abcd", "efgh", "i", "j"}},
      {"none", {256, 8, 1, 0, 10, 1}, {}},
  };
  // What the two ways of releasing are compared by. Offsets and stored bytes stay empty when the
  // release failed, so in that case status and number alone are compared.
  struct Outcome {
    int status = 0;
    int errorNumber = 0;
    std::vector<uint64_t> offsets;
    std::string stored;
  };
  const auto stored = [this](const Case& c, Outcome* o) {
    // A failed release has ended the invocation, so there is no area left to read.
    if (o->status == -1) return;
    SortPhase1* p = phase1();
    for (int64_t i = 0; i < p->keyCount; ++i) o->offsets.push_back(p->keyTable[i]);
    // Without records both back() calls below would be undefined, so the empty case stops here.
    if (p->keyCount == 0) return;
    const std::string& last = c.records.back();
    // The end is taken from the last record: in the aligned case 16 + 2 + 9 = 27. Padding between
    // the records is thus part of the comparison, but nothing behind the last one.
    const uint64_t end = o->offsets.back() + (c.shape.variable != 0 ? 2 : 0) + last.size();
    o->stored.assign(p->areaStart, end);
  };
  for (const auto& c : cases) {
    Outcome want;
    openReleasing(c.shape);
    for (const auto& r : c.records) {
      want.status = release(r);
      // One-by-one release stops at the first refusal, as the single call must. In the full-area
      // case "i" is refused and "j" is not offered.
      if (want.status == -1) break;
    }
    // Read before the helper attaches to the invocation and before the invocations are ended, so
    // that it is still the release's own number.
    want.errorNumber = varn_get_error_number();
    stored(c, &want);
    endAllInvocations();

    std::string bytes;
    for (const auto& r : c.records) {
      // Records handed over in bulk carry a two-byte length, high byte first, even when the area
      // stores them without one. The second cast keeps the low byte: 300 becomes 1 and 44.
      bytes += std::string{static_cast<char>(r.size() >> 8), static_cast<char>(r.size())} + r;
    }
    std::vector<char*> records;
    // Steps from prefix to prefix. The casts to unsigned char matter where char is signed, as a
    // length byte above 127 would otherwise turn negative. The walk waits until bytes is complete,
    // because appending could move the buffer and leave the collected addresses dangling.
    for (size_t at = 0; at < bytes.size(); at += 2 + (static_cast<unsigned char>(bytes[at]) << 8 |
                                                      static_cast<unsigned char>(bytes[at + 1]))) {
      records.push_back(&bytes[at]);
    }
    // Here the area is input: count and used state what it holds, and they equal the capacity
    // fields because it is filled exactly.
    const FetchedRecords area{bytes.data(), static_cast<int64_t>(bytes.size()), 1000,
                              static_cast<int32_t>(records.size()), records.data(),
                              static_cast<int32_t>(records.size()),
                              static_cast<int64_t>(bytes.size())};
    Outcome got;
    openReleasing(c.shape);
    got.status = varn_release_records_internal(handle_, &area);
    got.errorNumber = varn_get_error_number();
    stored(c, &got);
    EXPECT_EQ(got.status, want.status) << c.name;
    EXPECT_EQ(got.errorNumber, want.errorNumber) << c.name;
    EXPECT_EQ(got.offsets, want.offsets) << c.name;
    EXPECT_EQ(got.stored, want.stored) << c.name;
    endAllInvocations();
  }
}

// A record given without bytes: an empty one is stored as the empty record it is, a longer one
// is refused with 270, and neither is read through the null pointer.
TEST_F(RecordExchange, ARecordWithoutBytesIsEmptyOrRefused) {
  // An empty variable record still takes a key entry and two prefix bytes of zero, but adds
  // nothing to bytesIn.
  openReleasing({256, 8, 1, 0, 10, 1});
  int length = 0;
  EXPECT_EQ(varn_release_record(nullptr, &length, &handle_), 0);
  EXPECT_EQ(phase1()->keyCount, 1);
  EXPECT_EQ(phase1()->bytesIn, 0);
  EXPECT_EQ(std::string(phase1()->areaStart, 2), std::string("\0\0", 2));
  length = 3;
  EXPECT_EQ(varn_release_record(nullptr, &length, &handle_), -1);
  EXPECT_EQ(varn_get_error_number(), 1270);
  // The refusal before this ended its invocation, so a missing length is tried on a new one.
  openReleasing({256, 8, 1, 0, 10, 1});
  EXPECT_EQ(varn_release_record("abc", nullptr, &handle_), -1);
  EXPECT_EQ(varn_get_error_number(), 1270);
}

// State 5 takes released records and state 6 hands records out, and neither accepts the other's
// call. A handle of 0 gives a new invocation, which is in neither state.
TEST_F(RecordExchange, RecordCallsOutsideTheirStatesFailWith389) {
  openReturning("", 1, 0, 1);
  EXPECT_EQ(release("abc"), -1);
  EXPECT_EQ(varn_get_error_number(), 1389);
  openReleasing({256, 8, 0, 0, 10, 1});
  char buffer[8];
  int length = 8;
  EXPECT_EQ(varn_return_record(buffer, &length, &handle_), -1);
  EXPECT_EQ(varn_get_error_number(), 1389);
  int fresh = 0;
  EXPECT_EQ(varn_put_record_end(fresh), -1);
  EXPECT_EQ(varn_get_error_number(), 1389);
}

TEST_F(RecordExchange, ReturnedRecordsComeInOrderUntilTheEndOfData) {
  struct Case {
    const char* name;
    std::string bytes;
    int variable;
    int recordLength;
    std::vector<std::string> records;
  };
  const std::string r258(258, 'w');
  // In the first row the bytes are the prefix 3 with "abc", a prefix of 0 and the prefix 1 with
  // "z", ten in total. The explicit counts keep the NUL bytes in the strings. The prefix 1, 2 of
  // the long record means 256 + 2 = 258.
  const Case cases[] = {
      {"variable", std::string("\0\3abc\0\0\0\1z", 10), 1, 0, {"abc", "", "z"}},
      {"variable with a long record", std::string("\1\2", 2) + r258, 1, 0, {r258}},
      {"fixed", "aaaabbbbcccc", 0, 4, {"aaaa", "bbbb", "cccc"}},
      {"empty", "", 1, 0, {}},
  };
  for (const auto& c : cases) {
    openReturning(c.bytes, c.variable, c.recordLength, 1);
    for (const auto& expected : c.records) {
      char buffer[300];
      // The length is the buffer's size going in and the record's length coming out, so it is set
      // again before the next fetch.
      int length = sizeof buffer;
      ASSERT_EQ(varn_return_record(buffer, &length, &handle_), 0) << c.name;
      EXPECT_EQ(std::string(buffer, length), expected) << c.name;
    }
    char buffer[300];
    int length = sizeof buffer;
    EXPECT_EQ(varn_return_record(buffer, &length, &handle_), 2) << c.name;
    // Asking again after the end gives 2 once more, also through the form that takes the handle by
    // value.
    EXPECT_EQ(varn_get_record(buffer, &length, handle_), 2) << c.name;
    EXPECT_NE(handle_, 0) << c.name << ": end of data leaves the invocation alive";
    endAllInvocations();
  }
}

// The engine's nested invocations fetch many records to a call: the records, the status that
// ends them and its error number are those of varn_get_record called record by record, whatever
// the area holds, also where the fast road declines before the end (a cut record, a record
// longer than the longest).
TEST_F(RecordExchange, RecordsFetchedManyToACallAreThoseFetchedOneByOne) {
  struct Case {
    const char* name;
    std::string bytes;
    int variable;
    int recordLength;
    int last;
    int32_t longest;
    int32_t most;
    int64_t room;
  };
  // Lengths run 0, 7, 14, 21, 28, 35, 1 and so on. As 7 and 41 share no factor, 300 records reach
  // every length from 0 to 40, including the empty record and the longest.
  std::string many;
  for (int i = 0; i < 300; ++i) {
    const int n = (i * 7) % 41;
    many += std::string{static_cast<char>(0), static_cast<char>(n)} +
            std::string(static_cast<size_t>(n), static_cast<char>('a' + i % 26));
  }
  // The limits take turns in ending a call: the number of records (1 or 7), or the room, where 2 *
  // 42 + 5 holds two of the longest records with their prefixes and a few spare bytes. The cut
  // record announces 9 bytes (octal 11) but has just two, and its buffer is not marked as the
  // last.
  const Case cases[] = {
      {"many to a call", many, 1, 0, 1, 40, 4096, 1 << 16},
      {"one to a call", many, 1, 0, 1, 40, 1, 1 << 16},
      {"seven to a call", many, 1, 0, 1, 40, 7, 1 << 16},
      {"room for two of the longest", many, 1, 0, 1, 40, 4096, 2 * 42 + 5},
      {"fixed", "aaaabbbbcccc", 0, 4, 1, 4, 2, 100},
      {"no records", "", 1, 0, 1, 10, 5, 100},
      {"a cut record", std::string("\0\3abc\0\11ab", 9), 1, 0, 0, 10, 10, 100},
      {"a record longer than the longest", std::string("\0\3abc\0\5hello", 12), 1, 0, 1, 4, 10,
       100},
  };
  for (const auto& c : cases) {
    std::vector<std::string> want;
    int wantStatus = 0;
    openReturning(c.bytes, c.variable, c.recordLength, c.last);
    // The single-record call sets the standard. The loop ends at the first status other than 0,
    // whether end of data or an error, and keeps that status and its number for comparison.
    for (;;) {
      std::vector<char> buffer(static_cast<size_t>(c.longest) + 1);
      int length = c.longest;
      wantStatus = varn_get_record(buffer.data(), &length, handle_);
      if (wantStatus != 0) break;
      want.emplace_back(buffer.data(), static_cast<size_t>(length));
    }
    const int wantError = varn_get_error_number();
    endAllInvocations();

    openReturning(c.bytes, c.variable, c.recordLength, c.last);
    std::vector<char> bytes(static_cast<size_t>(c.room));
    std::vector<char*> records(static_cast<size_t>(c.most));
    std::vector<std::string> got;
    int status = 0;
    // The bound stops the loop should calls keep returning 0 without records. It has to stay above
    // 300, since the case of one record to a call needs at least that many.
    for (int calls = 0; status == 0 && calls < 1000; ++calls) {
      FetchedRecords area{bytes.data(), c.room, c.longest, c.most, records.data(), 0, 0};
      status = varn_return_records_internal(handle_, &area);
      ASSERT_LE(area.count, c.most) << c.name;
      ASSERT_LE(area.used, c.room) << c.name;
      // The records are collected whatever the status is, because a call may deliver some and
      // report the end or an error at the same time.
      for (int32_t i = 0; i < area.count; ++i) {
        const auto* at = reinterpret_cast<const unsigned char*>(area.records[i]);
        // Fetched records carry the two-byte prefix even when the source is fixed, so the data
        // starts at +2.
        got.emplace_back(area.records[i] + 2, static_cast<size_t>((at[0] << 8) | at[1]));
      }
    }
    EXPECT_EQ(got, want) << c.name;
    EXPECT_EQ(status, wantStatus) << c.name;
    EXPECT_EQ(varn_get_error_number(), wantError) << c.name;
    // After the end of data a further call must repeat status 2 and deliver no records, so a
    // caller may ask again without harm.
    if (status == 2) {
      FetchedRecords area{bytes.data(), c.room, c.longest, c.most, records.data(), 0, 0};
      EXPECT_EQ(varn_return_records_internal(handle_, &area), 2) << c.name;
      EXPECT_EQ(area.count, 0) << c.name;
    }
    endAllInvocations();
  }
}

// First checks the fast path on a bare buffer, with no invocation: 1 means declined, with position
// and length left alone, so the same record can be fetched again with enough room. The wrapped
// call then turns the same shortage into error 1212.
TEST_F(RecordExchange, AShortCallerBufferDoesNotConsumeTheRecord) {
  std::string bytes("\0\5hello", 7);
  OutputRecordBuffer b{};
  b.next = bytes.data();
  b.end = bytes.data() + bytes.size();
  b.variable = 1;
  char buffer[8];
  int length = 4;
  EXPECT_EQ(vhfetch_fast_buffer(&b, buffer, &length), 1);
  EXPECT_EQ(length, 4);
  EXPECT_EQ(b.next, bytes.data());
  length = 5;
  EXPECT_EQ(vhfetch_fast_buffer(&b, buffer, &length), 0);
  EXPECT_EQ(std::string(buffer, 5), "hello");
  // The declined attempt is not counted as a record handed out.
  EXPECT_EQ(b.recordsOut, 1);

  openReturning(bytes, 1, 0, 1);
  length = 4;
  EXPECT_EQ(varn_return_record(buffer, &length, &handle_), -1);
  EXPECT_EQ(varn_get_error_number(), 1212);
}

TEST_F(RecordExchange, ANullHandleNamesTheDefaultInvocation) {
  // Handle 1 is the default invocation. Both forms must reach it, the null pointer as well as the
  // plain value 1, which is why two keys are expected in the same area.
  int one = 1;
  callMapped(
      [](StateRecord* state) {
        state->state = 5;
        state->applicationType = 1;
        vhs1_set_current(vhs1_new(64, 4, 0, 0, 10, 1));
      },
      StatePair{0, 7}, &one);
  int length = 3;
  EXPECT_EQ(varn_release_record("abc", &length, nullptr), 0);
  EXPECT_EQ(varn_put_record("def", 3, 1), 0);
  vhinvocation_attach(&one);
  EXPECT_EQ(vhs1_current()->keyCount, 2);
}

// Two callers release into their own invocations at once: each invocation's area receives
// exactly its caller's records, in order, whatever the other thread does meanwhile.
TEST_F(RecordExchange, CallersOnTwoThreadsFillTheirOwnInvocations) {
  constexpr int kRecords = 20000;
  int handles[2] = {0, 0};
  for (int& h : handles) {
    callMapped(
        [](StateRecord* state) {
          state->state = 5;
          state->applicationType = 1;
          // A record takes 2 + 5 = 7 bytes, so 8 for each is enough. The key table has exactly
          // kRecords entries and is full at the end, so one stray record from the other thread
          // would not fit.
          vhs1_set_current(vhs1_new(kRecords * 8, kRecords, 1, 0, 16, 1));
        },
        StatePair{0, 7}, &h);
  }
  int failures[2] = {0, 0};
  auto releaseAll = [&](int which) {
    for (int i = 0; i < kRecords; ++i) {
      char record[16];
      // One letter for the thread and four digits, always five characters. The digits start over
      // after 9999, so i and i + 10000 write the same text.
      std::snprintf(record, sizeof record, "%c%04d", 'a' + which, i % 10000);
      int length = 5;
      // Each thread counts in its own element, and the counts are read after both joins, so no
      // lock is needed.
      if (varn_release_record(record, &length, &handles[which]) != 0) ++failures[which];
    }
  };
  std::thread first(releaseAll, 0);
  std::thread second(releaseAll, 1);
  first.join();
  second.join();
  for (int which = 0; which < 2; ++which) {
    EXPECT_EQ(failures[which], 0);
    // The main thread attaches to each invocation in turn, since the releases were made on other
    // threads.
    vhinvocation_attach(&handles[which]);
    SortPhase1* p = vhs1_current();
    ASSERT_EQ(p->keyCount, kRecords);
    // Samples 21 of the 20000 records; the key count above has already shown that none is missing
    // or extra.
    for (int i = 0; i < kRecords; i += 997) {
      const char* at = p->areaStart + p->keyTable[i];
      char expected[16];
      std::snprintf(expected, sizeof expected, "%c%04d", 'a' + which, i % 10000);
      EXPECT_EQ(std::string(at + 2, 5), expected) << which << " " << i;
    }
  }
}

}  // namespace
