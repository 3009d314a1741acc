// The record sequence check: the first fault of an output is reported once, modes without OUTPUT
// end the run, and the check carries on from one call to the next.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "engine/api/InvocationContext.h"
#include "engine/definitions/tests/CheckMessages.h"
#include "engine/definitions/vhchkseq.h"
#include "engine/sort/tests/KeyTestRecords.h"

namespace {

// Compares the first two bytes of the key area, as a one-part key would.
int32_t compareTwoBytes(const unsigned char* a, const unsigned char* b, const KeyCompareContext*) {
  const int c = std::memcmp(a, b, 2);
  return c < 0 ? -1 : (c > 0 ? 1 : 0);
}

class SequenceCheckTest : public CheckMessagesTest {
 protected:
  // Fixed 4-byte records, pointers at the record start.
  void start(int32_t mode) {
    vh_sequence_check_init(&state_, mode, compareTwoBytes, nullptr);
    format_ = SequenceRecordFormat{0, 0, 4, 0, &state_};
  }
  // Checks the records (each 4 characters) and answers the count on return and what was raised.
  int32_t check(std::vector<std::string> records, int* raised = nullptr, int32_t show = 1) {
    batch_ = std::move(records);
    std::vector<unsigned char*> pointers;
    for (std::string& r : batch_) pointers.push_back(reinterpret_cast<unsigned char*>(r.data()));
    int32_t count = static_cast<int32_t>(pointers.size());
    const int got = raisedBy([&] { vhchkseq(&output_, &format_, pointers.data(), &count, show); });
    if (raised != nullptr) *raised = got;
    return count;
  }

  SequenceCheckState state_{};
  SequenceRecordFormat format_{};
  SequenceOutputControl output_{1, 3, "OUT"};
  std::vector<std::string> batch_;
};

TEST(SequenceCheckMode, ChosenByOutputAndSummarization) {
  EXPECT_EQ(vh_sequence_check_mode(0, 0), 2);
  EXPECT_EQ(vh_sequence_check_mode(0, 1), 4);
  EXPECT_EQ(vh_sequence_check_mode(1, 0), 1);
  EXPECT_EQ(vh_sequence_check_mode(1, 1), 3);
}

TEST_F(SequenceCheckTest, WithoutOutputALowerKeyGives495Then380AndTheRunEnds) {
  start(vh_sequence_check_mode(0, 0));
  int raised = 0;
  check({"AA01", "BB02", "AB03", "CC04"}, &raised);
  EXPECT_EQ(raised, 380);
  EXPECT_EQ(messages(), Messages({495}));
}

TEST_F(SequenceCheckTest, TheFaultShowsTheStreamAndTheRecordOnlyWhenAsked) {
  start(2);
  check({"BB01", "AA02"});
  std::string text = logText();
  EXPECT_NE(text.find("record out of sequence in stream OUT: AA02"), std::string::npos) << text;
  start(2);
  check({"BB01", "AA02"}, nullptr, 0);
  text = logText();
  EXPECT_NE(text.find("record out of sequence in stream OUT: "), std::string::npos) << text;
  EXPECT_EQ(text.find("AA02"), std::string::npos) << text;
}

TEST_F(SequenceCheckTest, ModesAnswerEqualAndLowerKeysByTable) {
  struct Case {
    int32_t mode;
    std::vector<std::string> records;
    int raised;
    Messages messages;
    int32_t countAfter;
  };
  const std::vector<Case> cases = {
      {1, {"AA01", "AA02", "BB03"}, 0, {}, 3},        // equal keys accepted in mode 1
      {1, {"BB01", "AA02", "AA03", "00"}, 0, {495}, 4},
      {2, {"AA01", "AA02", "BB03"}, 0, {}, 0},        // nothing written without OUTPUT
      {3, {"AA01", "AA02", "AA03", "AA04"}, 0, {494}, 4},  // once, then no further checks
      {3, {"BB01", "AA02"}, 0, {495}, 2},
      {4, {"AA01", "AA02"}, 380, {494}, -1},
  };
  for (const Case& c : cases) {
    start(c.mode);
    int raised = 0;
    const int32_t count = check(c.records, &raised);
    EXPECT_EQ(raised, c.raised) << c.mode;
    EXPECT_EQ(messages(), c.messages) << c.mode;
    if (c.countAfter >= 0) EXPECT_EQ(count, c.countAfter) << c.mode;
    if (c.raised == 0 && !c.messages.empty()) {
      EXPECT_EQ(state_.mode, 0) << c.mode;  // only the first fault is reported
      check({"ZZ01", "AA02", "AA03"});
      EXPECT_EQ(messages(), Messages()) << c.mode;
    }
  }
}

TEST_F(SequenceCheckTest, TheCheckCarriesOnAcrossCalls) {
  start(1);  // with OUTPUT: the records are written, the check stays on
  EXPECT_EQ(check({"AA01", "CC02"}), 2);
  EXPECT_EQ(state_.mode, 1);
  EXPECT_EQ(check({}), 0);  // an empty call keeps the previous record
  EXPECT_EQ(check({"DD03"}), 1);
  EXPECT_EQ(messages(), Messages());
  EXPECT_EQ(check({"BB04", "EE05"}), 2);  // lower than DD03 of the call before
  EXPECT_EQ(messages(), Messages({495}));

  start(3);
  check({"AA01", "CC02"});
  check({"CC03"});  // equal to the last record of the call before
  EXPECT_EQ(messages(), Messages({494}));

  start(2);
  int raised = 0;
  check({"AA01", "CC02"}, &raised);
  EXPECT_EQ(raised, 0);
  check({"BB03"}, &raised);
  EXPECT_EQ(raised, 380);
  EXPECT_EQ(messages(), Messages({495}));
}

TEST_F(SequenceCheckTest, VariableRecordsShowTheirTextAfterTheLength) {
  // Each record: 2-byte big-endian length, then the text; the pointer is at the text.
  vh_sequence_check_init(&state_, 1, compareTwoBytes, nullptr);
  format_ = SequenceRecordFormat{1, 0, 0, 2, &state_};
  std::string first("\x00\x05" "BBxyz", 7);
  std::string second("\x00\x03" "AAq", 5);
  unsigned char* pointers[] = {reinterpret_cast<unsigned char*>(first.data()) + 2,
                               reinterpret_cast<unsigned char*>(second.data()) + 2};
  int32_t count = 2;
  vhchkseq(&output_, &format_, pointers, &count, 1);
  const std::string text = logText();
  EXPECT_NE(text.find("stream OUT: AAq"), std::string::npos) << text;
  EXPECT_EQ(count, 2);
}

// Records stored as the sort core keeps them (KeyTestRecords: a 2-byte length, then the data),
// checked by the task's keys: the comparison is the sort core's own unless the run gives another.
class SequenceByKeysTest : public SequenceCheckTest {
 protected:
  // Fixed 4-byte records; the record pointers are the data addresses, after the length.
  void startByKeys(int32_t mode, const KeyCompareContext* keys) {
    vh_sequence_check_init(&state_, mode, nullptr, keys);
    format_ = SequenceRecordFormat{0, 2, 4, 2, &state_};
  }
  int32_t checkStored(const std::vector<std::string>& records, int* raised) {
    std::vector<unsigned char*> pointers;
    for (const std::string& r : records) pointers.push_back(stored_.add(r));
    int32_t count = static_cast<int32_t>(pointers.size());
    *raised = raisedBy([&] { vhchkseq(&output_, &format_, pointers.data(), &count, 1); });
    return count;
  }
  // Bytes 0-1 ascending, then bytes 2-3 descending.
  KeyTestKey key_{{keyPart(kKeyBytes, 0, 2), keyPart(kKeyBytes, 2, 2, true)}};
  KeyTestRecords stored_;
};

TEST_F(SequenceByKeysTest, TheTaskKeysDecideTheOrder) {
  struct Case {
    std::vector<std::string> records;
    Messages messages;
  };
  const std::vector<Case> cases = {
      {{"AA09", "AA05", "BB99"}, {}},      // the second part descends
      {{"AA05", "AA09"}, {495}},           // a descending pair of the second part
      {{"BB01", "AA09"}, {495}},           // a descending pair of the first part
      {{"AA05", "AA05"}, {}},              // equal keys pass in mode 1
  };
  for (const Case& c : cases) {
    startByKeys(1, &key_.context);
    EXPECT_EQ(state_.compare, vh_compare_records_by_keys);
    int raised = 0;
    checkStored(c.records, &raised);
    EXPECT_EQ(raised, 0) << c.records[1];
    EXPECT_EQ(messages(), c.messages) << c.records[1];
  }
  startByKeys(1, &key_.context);
  int raised = 0;
  checkStored({"AA05", "AA09"}, &raised);
  const std::string text = logText();  // the record's text, from after its length
  EXPECT_NE(text.find("record out of sequence in stream OUT: AA09"), std::string::npos) << text;
}

TEST_F(SequenceByKeysTest, WithoutAContextTheInvocationsKeysAreUsed) {
  vhctx()->keyCompareContext = &key_.context;
  startByKeys(2, nullptr);  // no OUTPUT: the fault ends the run
  EXPECT_EQ(state_.keys, &key_.context);
  int raised = 0;
  checkStored({"AA01", "AA02"}, &raised);
  EXPECT_EQ(raised, 380);
  EXPECT_EQ(messages(), Messages({495}));

  // Set up before the run made its context: the context of the check's time is taken.
  vhctx()->keyCompareContext = nullptr;
  startByKeys(1, nullptr);
  vhctx()->keyCompareContext = &key_.context;
  checkStored({"AA01", "AA02"}, &raised);
  EXPECT_EQ(raised, 0);
  EXPECT_EQ(messages(), Messages({495}));
  vhctx()->keyCompareContext = nullptr;
}

}  // namespace
