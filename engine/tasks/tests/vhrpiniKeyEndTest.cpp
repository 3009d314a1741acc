// The key end of a run: the record-processing set-up tells the internal record builder the
// shortest record that holds every key field that may not be padded and the length up to which
// records are compared where they lie (the key length, at least the key end). The builder then
// discards a shorter record with SHKEY (189), counted as discarded, and pads one between the two
// with the key fill byte.
#include <gtest/gtest.h>

#include <unistd.h>

#include <cstdio>
#include <string>
#include <vector>

#include "engine/api/tests/CallHarness.h"
#include "engine/api/tests/MessageCapture.h"
#include "engine/api/varninternal.h"
#include "engine/api/vhinvstate.h"
#include "engine/api/vhmsgctl.h"
#include "engine/api/vhmsglog.h"
#include "engine/api/vhperr.h"
#include "engine/definitions/DefinitionRecords.h"
#include "engine/definitions/KeyInformation.h"
#include "engine/fields/RecordInstance.h"
#include "engine/records/vhrecproc.h"
#include "engine/tasks/vhrpini.h"
#include "talvane/varn.h"

namespace {

using Bytes = std::string;

class KeyEnd : public ::testing::Test {
 protected:
  void SetUp() override {
    char pattern[] = "/tmp/tlv_keyend_XXXXXX";
    ASSERT_NE(mkdtemp(pattern), nullptr);
    dir_ = pattern;
    input_ = dir_ + "/in.dat";
    FILE* f = std::fopen(input_.c_str(), "wb");
    ASSERT_NE(f, nullptr);
    std::fclose(f);
  }
  void TearDown() override {
    endAllInvocations();
    std::remove(log_.c_str());
    std::remove(input_.c_str());
    rmdir(dir_.c_str());
  }

  // What the set-up of the task gives the builder, and what the builder makes of the records
  // (each given as its data, offered in the variable input's internal form).
  struct Outcome {
    int32_t shortestKeyRecord = -1;
    int32_t keyLength = -1;
    int32_t fill = -1;
    std::vector<Bytes> built;  // each built record's data, its padding included
    double discarded = 0;
    std::vector<int> messages;
  };

  Outcome run(const std::string& head, const std::string& keys, const std::vector<Bytes>& records) {
    Outcome outcome;
    const std::string text = head + "/INFILE " + input_ + " VARIABLE\n" + keys +
                             "\n/OUTFILE " + dir_ + "/out.dat STREAM LF\n";
    int handle = 0;
    if (varn_define_application(text.data(), static_cast<int>(text.size()), nullptr, 0,
                                &handle) != 0 ||
        varn_prepare_internal(handle) != 0) {
      ADD_FAILURE() << "the task is refused: " << text;
      return outcome;
    }
    std::remove(log_.c_str());
    callMapped(
        [&](StateRecord* state) {
          vhperr_set_message_mode(1);
          vhctx_set_run_mode(4, 2);  // messages of severity 32 are issued and the call goes on
          vhmsglog_open_for_text_task(log_.data(), static_cast<int>(log_.size()));
          int32_t mode = 0;
          vhrpini(state->task, &mode);
          RecordProcessingControl* control = vhrpini_get_control();
          auto* descriptor =
              static_cast<RecordProcessingDescriptor*>(control->processingInfo->format);
          outcome.shortestKeyRecord = descriptor->keyInfo->shortestKeyRecord;
          outcome.keyLength = static_cast<int32_t>(descriptor->keyLength);
          outcome.fill = descriptor->keyInfo->fillByte;

          std::vector<Bytes> offered;
          for (const Bytes& r : records) {
            offered.push_back(Bytes{static_cast<char>(r.size() >> 8), static_cast<char>(r.size())} + r);
          }
          std::vector<char*> pointers;
          std::vector<int32_t> lengths;
          for (Bytes& r : offered) {
            pointers.push_back(r.data());
            lengths.push_back(static_cast<int32_t>(r.size()) - 2);
          }
          std::vector<unsigned char> storage(4096);
          std::vector<unsigned char*> table(records.size());
          int32_t count = static_cast<int32_t>(records.size());
          int32_t room = count;
          char* cursor = reinterpret_cast<char*>(storage.data());
          int32_t nullKey = 0;
          RecordInstance record{};
          RecLevelProcInfo* input = control->inputs[0];
          vhbkrfm(input, control->processingInfo, &record, nullptr, pointers.data(),
                  lengths.data(), nullptr, nullptr, static_cast<int64_t>(storage.size()),
                  table.data(), &count, &room, &cursor, &nullKey);
          const int32_t entry = descriptor->keyInfo->entryOffset;
          for (int32_t i = 0; i < room; ++i) {
            const unsigned char* start = table[static_cast<size_t>(i)] - entry;
            const unsigned char* next = i + 1 < room ? table[static_cast<size_t>(i) + 1] - entry
                                                     : reinterpret_cast<unsigned char*>(cursor);
            // The data follows the 2-byte length; the rest up to the next record is padding of
            // the alignment, which these inputs do not have.
            outcome.built.emplace_back(reinterpret_cast<const char*>(start + 2),
                                       static_cast<size_t>(next - start - 2));
          }
          outcome.discarded = static_cast<InputCounters*>(input->counters)->recordsDiscarded;
          vhctx()->recordProcessing = nullptr;
          vhmsglog_close();
        },
        StatePair{0, 7}, &handle);
    outcome.messages = messageNumbersInLog(log_);
    return outcome;
  }

  std::string dir_;
  std::string input_;
  std::string log_ = "/tmp/tlv_keyend_" + std::to_string(getpid()) + ".log";
};

// Number keys may not be padded: a record that ends before the key in position 3, or before
// the two-byte key in positions 4-5 that a routine compares, cannot be keyed and is discarded;
// records reaching the key end are kept as they are.
TEST_F(KeyEnd, ARecordEndingBeforeANumberKeyIsDiscarded) {
  struct Case {
    const char* keys;
    int32_t keyEnd;
    std::vector<Bytes> records;
    std::vector<Bytes> built;
  };
  const Case cases[] = {
      {"/KEYS 3 UINTEGER 1", 3, {"BB", "AAAAAAAAAA", "C", "DDD"}, {"AAAAAAAAAA", "DDD"}},
      {"/KEYS 4 UINTEGER 2", 5, {"BBBB", "AAAAAAAAAA", "C", "DDDDD"}, {"AAAAAAAAAA", "DDDDD"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.keys);
    const Outcome o = run("", c.keys, c.records);
    EXPECT_EQ(o.shortestKeyRecord, c.keyEnd);
    EXPECT_EQ(o.keyLength, c.keyEnd);
    EXPECT_EQ(o.built, c.built);
    EXPECT_EQ(o.discarded, 2.0);
    EXPECT_EQ(o.messages, (std::vector<int>{189, 189}));
  }
}

// A character key compares a short record as if padded up to the record's end: a record
// ending before the key in positions 4-6 is kept as it is.
TEST_F(KeyEnd, ACharacterKeyKeepsShortRecords) {
  const Outcome o = run("", "/KEYS 4 CHARACTER 3", {"BB", "AAAAAAAAAA", "CCCCC"});
  EXPECT_EQ(o.shortestKeyRecord, 0);
  EXPECT_EQ(o.built, (std::vector<Bytes>{"BB", "AAAAAAAAAA", "CCCCC"}));
  EXPECT_EQ(o.discarded, 0.0);
  EXPECT_EQ(o.messages, std::vector<int>{});
}

// With /PADKEY every key part may be padded: a record shorter than the number key in positions
// 3-4 is padded with the pad key character up to the key end, however short.
TEST_F(KeyEnd, ARecordBelowTheKeyLengthIsPaddedWithTheKeyFillByte) {
  const Outcome o =
      run("/PADKEY \"~\"\n", "/KEYS 1 CHARACTER 2, 3 UINTEGER 2", {"AA\x01", "B", "CC\x02\x03"});
  EXPECT_EQ(o.shortestKeyRecord, 0);
  EXPECT_EQ(o.keyLength, 4);
  EXPECT_EQ(o.fill, '~');
  EXPECT_EQ(o.built, (std::vector<Bytes>{"AA\x01~", "B~~~", "CC\x02\x03"}));
  EXPECT_EQ(o.discarded, 0.0);
  EXPECT_EQ(o.messages, std::vector<int>{});
}

// A copy compares no keys: nothing is too short and nothing is padded.
TEST_F(KeyEnd, ACopyHasNoKeyEnd) {
  const Outcome o = run("/COPY\n", "", {"", "B"});
  EXPECT_EQ(o.shortestKeyRecord, 0);
  EXPECT_EQ(o.keyLength, 0);
  EXPECT_EQ(o.built, (std::vector<Bytes>{"", "B"}));
  EXPECT_EQ(o.messages, std::vector<int>{});
}

TEST(SourceDescriptors, OnlySourcesWithoutOneFromFirstToLastAreGivenTheirFilesDescriptor) {
  int kept = 0;
  int untouched = 0;
  InputEntry third{};
  InputEntry second{};
  second.databaseLayout = &kept;
  second.next = &third;
  InputEntry first{};
  first.next = &second;
  void* slots[3] = {&untouched, &untouched, &untouched};
  vhrpini_make_source_descriptors(&first, &second, 0, slots);
  // A file source has no descriptor of its own: the first gets none, in its slot too.
  EXPECT_EQ(first.databaseLayout, nullptr);
  EXPECT_EQ(slots[0], nullptr);
  EXPECT_EQ(second.databaseLayout, &kept);
  EXPECT_EQ(slots[1], &untouched);
  EXPECT_EQ(slots[2], &untouched);  // past the last source
  vhrpini_make_source_descriptors(&first, &third, 0, nullptr);
  EXPECT_EQ(third.databaseLayout, nullptr);
}

}  // namespace
