#include <gtest/gtest.h>
#include <stdlib.h>

#include <cstring>
#include <string>
#include <vector>

#include "engine/conversions/vhexpodo.h"
#include "engine/definitions/KeyInformation.h"
#include "engine/definitions/tests/CheckMessages.h"
#include "engine/fields/RecordInstance.h"
#include "engine/records/tests/OccurrenceLayouts.h"
#include "engine/records/vhrecproc.h"
#include "engine/tasks/vhrpini.h"

namespace {

using Bytes = std::string;

// A stream input's batch of records and a run whose internal records are variable, with a key
// area of 4 bytes: a 2-byte key part (the record's first two bytes), then the file number.
struct BuildRun {
  KeyBuildPart part{};
  KeyBuildPart* parts[1] = {&part};
  KeyInformation keys{};
  RecordProcessingDescriptor descriptor{};
  RecLevelProcInfo processing{};
  InputCounters counters{};
  StreamInputFormat format{};
  RecLevelProcInfo input{};
  RecordInstance record{};
  int32_t smallestSeen = 2147483647;
  decltype(&vhbkrfm) procedure = vhbkrfm;
  std::vector<RecordPositionEntry> addresses;  // one per record offered, for tag records

  BuildRun(int32_t minimum, int32_t shortestKeyRecord, int32_t alignment) {
    part.kind = 0;
    part.offset = 0;
    part.length = 2;
    part.minimumLength = 2;
    keys.fillByte = '_';
    keys.entryOffset = 2 + 4;  // the data: records are compared where they lie
    keys.sourceCount = 1;
    keys.sourceParts = parts;
    keys.shortestKeyRecord = shortestKeyRecord;
    descriptor.variableInternal = 1;
    descriptor.keyAreaLength = 4;
    descriptor.trailer = 1;
    descriptor.keyLength = static_cast<uint32_t>(minimum);
    descriptor.alignment = alignment;
    descriptor.keyInfo = &keys;
    descriptor.smallestRecordLength = 2147483647;
    descriptor.smallestLengthCell = &smallestSeen;
    processing.code = kLevelProcessing;
    processing.format = &descriptor;
    input.code = kLevelInputStream;
    input.format = &format;
    input.counters = &counters;
    record.fileNumber = 0x0102;
  }

  // Offers the records to the builder with the given storage; answers the built records' bytes.
  std::vector<Bytes> build(const std::vector<Bytes>& records, int64_t storageBytes,
                           int32_t* consumed, std::vector<unsigned char>* storage) {
    std::vector<char*> pointers;
    std::vector<int32_t> lengths;
    for (const Bytes& r : records) {
      pointers.push_back(const_cast<char*>(r.data()));
      lengths.push_back(static_cast<int32_t>(r.size()));
    }
    storage->assign(static_cast<size_t>(storageBytes), 0xEE);
    std::vector<unsigned char*> table(records.size());
    int32_t count = static_cast<int32_t>(records.size());
    int32_t room = count;
    char* cursor = reinterpret_cast<char*>(storage->data());
    int32_t nullKey = 0;
    procedure(&input, &processing, &record, nullptr, pointers.data(), lengths.data(),
              addresses.empty() ? nullptr : addresses.data(), nullptr, storageBytes, table.data(),
              &count, &room, &cursor, &nullKey);
    *consumed = count;
    std::vector<Bytes> built;
    for (int32_t i = 0; i < room; ++i) {
      const unsigned char* start = table[static_cast<size_t>(i)] - keys.entryOffset;
      const unsigned char* next = i + 1 < room ? table[static_cast<size_t>(i) + 1] - keys.entryOffset
                                               : reinterpret_cast<unsigned char*>(cursor);
      built.emplace_back(reinterpret_cast<const char*>(start), static_cast<size_t>(next - start));
    }
    return built;
  }
};

class RecordBuilder : public CheckMessagesTest {};

Bytes internal(int length, const Bytes& key, const Bytes& data) {
  return Bytes{static_cast<char>(length >> 8), static_cast<char>(length)} + key + "\x01\x02" + data;
}

TEST_F(RecordBuilder, ShortRecordsArePaddedOrDiscarded) {
  BuildRun run(8, 5, 1);
  int32_t consumed = 0;
  std::vector<unsigned char> storage;
  const std::vector<Bytes> built =
      run.build({"abc", "abcdef", "abcdefghij", std::string("", 0)}, 4096, &consumed, &storage);
  EXPECT_EQ(consumed, 4);
  ASSERT_EQ(built.size(), 2u);
  // Between the key end and the minimum: padded with the key fill byte; the length word keeps
  // the record's own length.
  EXPECT_EQ(built[0], internal(6, "ab", "abcdef__"));
  EXPECT_EQ(built[1], internal(10, "ab", "abcdefghij"));
  EXPECT_EQ(messages(), (std::vector<int>{189, 189}));
  EXPECT_EQ(run.counters.recordsDiscarded, 2.0);
  EXPECT_EQ(run.counters.recordsKept, 2.0);
  EXPECT_EQ(run.counters.bytesKept, 16.0);
  EXPECT_EQ(run.smallestSeen, 14);
}

TEST_F(RecordBuilder, RecordThatDoesNotFitLeavesTheStorageUntouched) {
  BuildRun run(0, 0, 4);
  int32_t consumed = 0;
  std::vector<unsigned char> storage;
  // Sizes 2 + 4 + 5 = 11 -> 12 each; 30 bytes take two records.
  const std::vector<Bytes> built = run.build({"aaaaa", "bbbbb", "ccccc"}, 30, &consumed, &storage);
  EXPECT_EQ(consumed, 2);
  ASSERT_EQ(built.size(), 2u);
  EXPECT_EQ(built[1], internal(5, "bb", "bbbbb") + std::string(1, '\0'));
  EXPECT_EQ(storage[24], 0xEE);
}

TEST_F(RecordBuilder, MoversCopyWholeRecordsAndStopInsideOne) {
  BuildRun run(0, 0, 4);
  int32_t consumed = 0;
  std::vector<unsigned char> storage;
  run.build({"aaaaa", "bbbbbbbbb", "cc"}, 4096, &consumed, &storage);
  // In storage: 12, 16 and 8 bytes. The block procedure finds them again.
  std::vector<unsigned char*> pointers(3);
  unsigned char* cursor = storage.data();
  int32_t count = 3;
  vh_move_variable_block(&run.descriptor, 36, pointers.data(), &cursor, &count);
  ASSERT_EQ(count, 3);
  EXPECT_EQ(pointers[1], storage.data() + 12 + 6);
  EXPECT_EQ(cursor, storage.data() + 36);
  // The mover copies them into a 20-byte buffer: the first whole, the second in part.
  std::vector<unsigned char> out(20);
  unsigned char* at = out.data();
  unsigned char* continuation = nullptr;
  int64_t still = 0;
  count = 3;
  vh_move_variable_records(&run.descriptor, pointers.data(), 20, &count, &at, &continuation,
                           &still, 0);
  EXPECT_EQ(count, 2);
  EXPECT_EQ(still, 8);
  EXPECT_EQ(continuation, storage.data() + 12 + 8);
  EXPECT_EQ(std::memcmp(out.data(), storage.data(), 20), 0);
}

TEST_F(RecordBuilder, PhaseOneProcessorStreamRecordsAreNeitherPaddedNorDiscarded) {
  BuildRun run(8, 5, 1);
  run.procedure = vhbkatst;
  run.descriptor.prefixSize = 2;  // a prefix slot stays empty: stream records carry none
  run.descriptor.keyAreaLength = 6;
  int32_t consumed = 0;
  std::vector<unsigned char> storage;
  const std::vector<Bytes> built =
      run.build({"abc", "abcdef", "a"}, 4096, &consumed, &storage);
  EXPECT_EQ(consumed, 3);
  ASSERT_EQ(built.size(), 3u);
  const Bytes noPrefix(2, '\0');
  EXPECT_EQ(built[0], internal(3, "ab", noPrefix + "abc"));
  EXPECT_EQ(built[1], internal(6, "ab", noPrefix + "abcdef"));
  EXPECT_EQ(built[2], internal(1, "a_", noPrefix + "a"));  // the key part beyond the end: fill
  EXPECT_EQ(messages(), std::vector<int>{});
  EXPECT_EQ(run.counters.recordsDiscarded, 0.0);
  EXPECT_EQ(run.counters.recordsKept, 3.0);
}

TEST_F(RecordBuilder, IndexSortTagRecordsHoldKeyLengthAndLocator) {
  // Key area: the 2-byte key part, then room for the record's length; the tag: 6 locator bytes
  // and the file number's low byte.
  BuildRun run(0, 0, 4);
  run.procedure = VHBKTAI;
  run.keys.entryOffset = 2;
  for (uint64_t i = 0; i < 3; ++i) {
    run.addresses.push_back(RecordPositionEntry{0x0000060504030201ull + (i << 40), 0x0a0b});
  }
  int32_t consumed = 0;
  std::vector<unsigned char> storage;
  const std::vector<Bytes> built =
      run.build({"hello world", "a", "xyz"}, 4096, &consumed, &storage);
  EXPECT_EQ(consumed, 3);
  ASSERT_EQ(built.size(), 2u);
  // 2 + 4 + 7 = 13 bytes, aligned to 16.
  EXPECT_EQ(built[0], Bytes("\x00\x07he\x00\x0b\x01\x02\x03\x04\x05\x06\x02\0\0\0", 16));
  EXPECT_EQ(built[1], Bytes("\x00\x07xy\x00\x03\x01\x02\x03\x04\x05\x08\x02\0\0\0", 16));
  // The one-byte record cannot hold the key field.
  EXPECT_EQ(messages(), std::vector<int>{189});
  EXPECT_EQ(run.counters.recordsDiscarded, 1.0);
  EXPECT_EQ(run.counters.bytesKept, 14.0);
}

// K PIC X(3). N PIC 9. G OCCURS 0 TO 3 DEPENDING ON N: A PIC 9(2), C PIC X. T PIC X(2).
struct CountedInput {
  OccurrenceLayout layout;
  ExpansionLayout expansion{};
  ExpansionLayoutSet set{&expansion, 1};
  FieldConversion conversion{};

  explicit CountedInput(RecLevelProcInfo* input) {
    layout.field(3, "   ");
    const int32_t n = layout.count(1);
    layout.group(0, 3, n, [](OccurrenceLayout& o) { o.field(2, "00").field(1, " "); });
    layout.field(2, "  ");
    expansion.occurrenceMap = layout.map();
    conversion.layouts = &set;
    conversion.lengthLimit = 4096;
    conversion.capacity = vh_field_conversion_capacity(&set, conversion.lengthLimit);
    input->fieldConversionMode = 1;
    input->fieldConversion = &conversion;
  }
};

TEST_F(RecordBuilder, RecordsConvertedFieldByFieldAreBuiltExpanded) {
  BuildRun run(0, 0, 1);
  CountedInput counted(&run.input);
  run.part.offset = 13;  // the key: T, where the expanded record holds it
  int32_t consumed = 0;
  std::vector<unsigned char> storage;
  const std::vector<Bytes> built = run.build(
      {"abc1" "11a" "TT", "abc0" "UU", "abc3" "11a" "22b" "33c" "VV"}, 4096, &consumed, &storage);
  ASSERT_EQ(built.size(), 3u);
  EXPECT_EQ(built[0], internal(15, "TT", "abc1" "11a" "00 " "00 " "TT"));
  EXPECT_EQ(built[1], internal(15, "UU", "abc0" "00 " "00 " "00 " "UU"));
  EXPECT_EQ(built[2], internal(15, "VV", "abc3" "11a" "22b" "33c" "VV"));
  EXPECT_EQ(run.counters.bytesKept, 45.0);

  // The phase-1 processor's stream builder has no field conversion.
  run.procedure = vhbkatst;
  EXPECT_EQ(run.build({"abc0" "UU"}, 4096, &consumed, &storage)[0],
            internal(6, "__", "abc0" "UU"));
}

TEST_F(RecordBuilder, ConvertedRecordWithACountOutOfItsLimitsStopsTheRunNamingIt) {
  BuildRun run(0, 0, 1);
  CountedInput counted(&run.input);
  run.record.recordsReadBefore = 10;
  int32_t consumed = 0;
  std::vector<unsigned char> storage;
  int32_t number = 0;
  ErrorFrame frame{};
  vherrframe_guard(
      frame, [](ErrorFrame*, int*) { return kFrameJump; }, nullptr,
      [&] { run.build({"abc1" "11a" "TT", "abc5" "TT"}, 4096, &consumed, &storage); },
      [&] {
        const MessageRecord* m = vhmsg_first_pending();
        if (m != nullptr && m->number == 2169) number = static_cast<int32_t>(m->inserts[3].value);
        vhmsg_discard_pending();
      });
  // Ten records before the batch, then its second.
  EXPECT_EQ(number, 12);
}

TEST_F(RecordBuilder, LengthRules) {
  EXPECT_EQ(vhrpini_blend(100, 10100), 995);
  EXPECT_EQ(vhrpini_blend(80, 80), 80);
  struct Case {
    const char* slots;  // null: unset
    int64_t bytes;
  };
  for (const Case& c : {Case{nullptr, 800}, Case{"0", 300}, Case{"-4", 300}, Case{"3", 500}}) {
    if (c.slots != nullptr) {
      setenv("VARNHOLT_SUM_BUFFER_SLOTS", c.slots, 1);
    } else {
      unsetenv("VARNHOLT_SUM_BUFFER_SLOTS");
    }
    EXPECT_EQ(vhrpini_summary_buffer_bytes(100, 0), c.bytes) << (c.slots ? c.slots : "unset");
  }
  unsetenv("VARNHOLT_SUM_BUFFER_SLOTS");
  EXPECT_EQ(vhrpini_summary_buffer_bytes(100, 1), 200);
}

}  // namespace
