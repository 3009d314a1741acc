// The summariser's fold over batches of record addresses: in phase 1 over one sorted load, and at
// the merge over batches that a group may span, with its overflow and short-record messages.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "engine/api/vhinvoc.h"
#include "engine/api/vhmsgctl.h"
#include "engine/definitions/tests/CheckMessages.h"
#include "engine/conversions/vhdtypes.h"
#include "engine/sort/vhkeycmp.h"
#include "engine/tasks/vhppctl.h"
#include "engine/sort/vhsrtcore.h"
#include "engine/tasks/vhsum.h"

namespace {

constexpr uint32_t kTotal = 2;
constexpr uint32_t kMaximum = 4;
constexpr uint32_t kMinimum = 5;
constexpr uint32_t kAverage = 6;
constexpr uint32_t kFirst = 12;
constexpr uint32_t kLast = 13;
constexpr uint32_t kAny = 14;

// Records of a one-byte key in their stored form: a 2-byte big-endian length in front of the
// data when variable. Each record has its own block, so that a test can overwrite a batch.
class SummaryFold : public CheckMessagesTest {
 protected:
  void setUp(bool variable, int32_t fixedLength) {
    part_.kind = kKeyBytes;
    part_.length = 1;
    keys_ = vh_sort_core_context(&part_, 1, variable ? 1 : 0, fixedLength, ' ');
    if (variable) keys_->lengthAdjustment = 2;
    control_ = vhsmini_new_control();
    control_->maximumSummaryLength = 64;
    variable_ = variable;
    fixedLength_ = fixedLength;
  }
  void geometry() { vhsum_set_geometry(control_, variable_ ? 1 : 0, fixedLength_, 0); }
  unsigned char* record(const std::string& data) {
    auto& block = blocks_.emplace_back(data.size() + 2);
    block[0] = static_cast<unsigned char>(data.size() >> 8);
    block[1] = static_cast<unsigned char>(data.size());
    std::memcpy(block.data() + 2, data.data(), data.size());
    return block.data() + 2;
  }
  static std::string text(const unsigned char* r, const SummaryControl* c) {
    const int32_t length = c->variable != 0 ? (r[-2] << 8) | r[-1] : c->fixedLength;
    return std::string(reinterpret_cast<const char*>(r), static_cast<size_t>(length));
  }
  // One batch in phase 1 (in place) or at the merge; the surviving records' bytes.
  std::vector<std::string> batch(std::vector<unsigned char*> in, bool phase1, bool flush,
                                 std::vector<unsigned char*>* pointers = nullptr) {
    control_->inPhase1 = phase1 ? 1 : 0;
    if (flush) vhsum_request_flush(control_);
    std::vector<unsigned char*> out(in.size() + 1);
    int32_t count = static_cast<int32_t>(in.size());
    int32_t pending = -1;
    EXPECT_EQ(vhsum_summarize_batch(control_, keys_, in.data(), &count,
                                    phase1 ? in.data() : out.data(), &pending),
              42);
    EXPECT_EQ(pending, 0);
    std::vector<unsigned char*>& result = phase1 ? in : out;
    result.resize(static_cast<size_t>(count));
    std::vector<std::string> texts;
    for (unsigned char* r : result) texts.push_back(text(r, control_));
    if (pointers != nullptr) *pointers = result;
    return texts;
  }
  KeyPart part_{};
  KeyCompareContext* keys_ = nullptr;
  SummaryControl* control_ = nullptr;
  bool variable_ = false;
  int32_t fixedLength_ = 0;
  std::vector<std::vector<unsigned char>> blocks_;
};

using Texts = std::vector<std::string>;

TEST_F(SummaryFold, IntegerTotalsFoldIntoTheGroupsFirstRecord) {
  auto rec = [this](char key, int32_t value) {
    std::string r(1, key);
    r.append(reinterpret_cast<const char*>(&value), 4);
    return record(r);
  };
  for (bool phase1 : {true, false}) {
    SCOPED_TRACE(phase1 ? "phase 1" : "merge");
    setUp(false, 5);
    vhsmini_add_field(control_, kTotal, kTypeSignedInteger, 1, 4);
    geometry();
    unsigned char* first = rec('a', 5);
    std::vector<unsigned char*> pointers;
    const Texts out =
        batch({first, rec('a', 7), rec('a', 9), rec('b', -4)}, phase1, true, &pointers);
    int32_t sum = 0;
    ASSERT_EQ(out.size(), 2u);
    std::memcpy(&sum, out[0].data() + 1, 4);
    EXPECT_EQ(sum, 21);
    // Phase 1 folds in place: the summary record is the group's first.
    if (phase1) {
      EXPECT_EQ(pointers[0], first);
    }
    EXPECT_EQ(out[1][0], 'b');
  }
}

TEST_F(SummaryFold, EachFunctionKeepsItsValue) {
  // Edited numerics of 3 characters; values that read equal show which record was kept.
  struct Case {
    uint32_t function;
    Texts values;
    std::string kept;
  };
  const Case cases[] = {
      {kTotal, {" 10", " -3", "  5"}, " 12"},
      {kMaximum, {"  3", "  7", "007"}, "  7"},
      {kMinimum, {"  7", "  3", "003"}, "  3"},
      {kAverage, {"  1", "  2", "  2"}, "  2"},
      {kAverage, {" -1", " -2", " -2"}, " -2"},
      {kFirst, {"  1", "  2", "  3"}, "  1"},
      {kLast, {"  1", "  2", "  3"}, "  3"},
      {kAny, {"  1", "  2", "  3"}, "  1"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.function);
    setUp(true, 0);
    vhsmini_add_field(control_, c.function, kTypeEditedNumeric, 1, 3);
    geometry();
    std::vector<unsigned char*> in;
    for (const std::string& v : c.values) in.push_back(record("a" + v));
    in.push_back(record("b  4"));
    EXPECT_EQ(batch(in, false, true), (Texts{"a" + c.kept, "b  4"}));
  }
}

TEST_F(SummaryFold, NullValuesAreNotCountedAndGiveWayToPresentOnes) {
  // Edited numerics of 3 characters, null when blank (kind 2).
  struct Case {
    uint32_t function;
    Texts values;
    std::string kept;
  };
  const Case cases[] = {
      {kAverage, {" 10", "   ", " 20"}, " 15"},
      {kTotal, {"   ", "  4", "  5"}, "  9"},
      {kMinimum, {"   ", "  7", "  3"}, "  3"},
      {kMaximum, {"  3", "   ", "  1"}, "  3"},
      {kFirst, {"   ", "  7", "  3"}, "  7"},
      {kLast, {"  7", "  3", "   "}, "  3"},
      {kTotal, {"   ", "   "}, "   "},
  };
  for (bool phase1 : {true, false}) {
    for (const Case& c : cases) {
      SCOPED_TRACE(testing::Message() << c.function << (phase1 ? " phase 1" : " merge"));
      setUp(true, 0);
      SummaryField* f = vhsmini_add_field(control_, c.function, kTypeEditedNumeric, 1, 3);
      f->nullKind = 2;
      geometry();
      std::vector<unsigned char*> in;
      for (const std::string& v : c.values) in.push_back(record("a" + v));
      EXPECT_EQ(batch(in, phase1, true), (Texts{"a" + c.kept}));
    }
  }
}

TEST_F(SummaryFold, ANullIndicatorByteFollowsTheGroupsValue) {
  // A key, an indicator byte (0 null) and a 4-byte integer; the group's first value is null.
  auto rec = [this](char key, char indicator, int32_t value) {
    std::string r{key, indicator};
    r.append(reinterpret_cast<const char*>(&value), 4);
    return record(r);
  };
  setUp(false, 6);
  SummaryField* f = vhsmini_add_field(control_, kTotal, kTypeSignedInteger, 2, 4);
  f->nullKind = 8;
  f->nullPosition = 1;
  geometry();
  const Texts out = batch({rec('a', 0, 99), rec('a', 1, 7), rec('a', 'Y', 9), rec('b', 0, 5),
                           rec('b', 0, 6)},
                          false, true);
  ASSERT_EQ(out.size(), 2u);
  int32_t sum = 0;
  std::memcpy(&sum, out[0].data() + 2, 4);
  EXPECT_EQ(out[0][1], 1);
  EXPECT_EQ(sum, 16);
  // A group without a value stays null: its value is the pad pattern.
  EXPECT_EQ(out[1], std::string("b\0    ", 6));
}

TEST_F(SummaryFold, ComparedEditedNumericsAsWideAsASummedValueKeepTheirText) {
  // 64 characters: the length of the exact decimal values that totals are summed in.
  const std::string seven = std::string(63, ' ') + "7";
  const std::string twelve = std::string(62, ' ') + "12";
  for (uint32_t function : {kMaximum, kLast}) {
    setUp(true, 0);
    control_->maximumSummaryLength = 80;
    vhsmini_add_field(control_, function, kTypeEditedNumeric, 1, 64);
    geometry();
    EXPECT_EQ(batch({record("a" + seven), record("a" + twelve)}, false, true),
              (Texts{"a" + twelve}))
        << function;
  }
}

TEST_F(SummaryFold, SingleRecordsPassUnchanged) {
  setUp(true, 0);
  vhsmini_add_field(control_, kTotal, kTypeEditedNumeric, 1, 3);
  geometry();
  std::vector<unsigned char*> pointers;
  unsigned char* a = record("a 01");
  unsigned char* b = record("b002");
  EXPECT_EQ(batch({a, b}, true, false, &pointers), (Texts{"a 01", "b002"}));
  EXPECT_EQ(pointers, (std::vector<unsigned char*>{a, b}));
}

TEST_F(SummaryFold, AGroupSpanningMergeBatchesIsWrittenOnceWhenItsKeyEnds) {
  setUp(true, 0);
  vhsmini_add_field(control_, kTotal, kTypeEditedNumeric, 1, 3);
  geometry();
  std::vector<unsigned char*> first = {record("a  1"), record("a  2")};
  EXPECT_EQ(batch(first, false, false), Texts{});
  // The merge reuses its buffers: the open group must not live in them.
  for (unsigned char* r : first) std::memset(r, '#', 4);
  EXPECT_EQ(batch({record("a  3"), record("b  1"), record("b  1")}, false, false),
            (Texts{"a  6"}));
  EXPECT_EQ(batch({record("b  1")}, false, false), Texts{});
  EXPECT_EQ(batch({}, false, true), (Texts{"b  3"}));
  EXPECT_EQ(messages(), std::vector<int>{});
}

TEST_F(SummaryFold, AnOverflowAtTheMergeLeavesTwoRecordsAndWarns) {
  setUp(true, 0);
  vhsmini_add_field(control_, kTotal, kTypeEditedNumeric, 1, 2);
  geometry();
  EXPECT_EQ(batch({record("a60"), record("a30"), record("a50"), record("a 5")}, false, true),
            (Texts{"a90", "a55"}));
  EXPECT_EQ(messages(), (std::vector<int>{435}));
  // Phase 1 starts its new group without a message.
  EXPECT_EQ(batch({record("a60"), record("a30"), record("a50")}, true, false),
            (Texts{"a90", "a50"}));
  EXPECT_EQ(messages(), std::vector<int>{});
}

TEST_F(SummaryFold, ARecordTooShortForAFieldPassesAndClosesItsGroup) {
  setUp(true, 0);
  vhsmini_add_field(control_, kTotal, kTypeEditedNumeric, 1, 2);
  geometry();
  EXPECT_EQ(batch({record("a 1"), record("a 2"), record("a"), record("a 4"), record("a 5")},
                  false, true),
            (Texts{"a 3", "a", "a 9"}));
  EXPECT_EQ(messages(), (std::vector<int>{942}));
}

TEST_F(SummaryFold, TextThatIsNotANumberIsNotSummed) {
  setUp(true, 0);
  vhsmini_add_field(control_, kTotal, kTypeEditedNumeric, 1, 3);
  geometry();
  EXPECT_EQ(batch({record("a  1"), record("a x2"), record("a  2"), record("a1.5"), record("a   ")},
                  true, false),
            (Texts{"a  1", "a x2", "a3.5"}));
}

TEST_F(SummaryFold, BinaryTotalsFoldedInOneStepAsReadThenAdded) {
  // Records of a key byte and edited numerics of 4 and 3 bytes; the totals held before the fold.
  struct Case {
    int32_t fields;
    std::string data;
    int64_t totals[2];
    int32_t fractions[2];
    int answer;
  };
  const Case cases[] = {
      {1, "a  12", {30, 0}, {0, 0}, 1},
      {1, "a 1.5", {30, 0}, {0, 0}, 1},      // the total takes the value's fraction
      {1, "a  -7", {725, 0}, {2, 0}, 1},     // the value takes the total's: 0.25
      {1, "a 999", {9990, 0}, {1, 0}, 3},    // 1098.9 does not fit 4 bytes
      {1, "a  +7", {30, 0}, {0, 0}, 1},
      {1, "a  -0", {30, 0}, {0, 0}, 1},
      {1, "a-999", {30, 0}, {0, 0}, 1},
      {1, "a   -", {30, 0}, {0, 0}, -1},     // a sign without digits
      {1, "a - 7", {30, 0}, {0, 0}, -1},     // a blank behind the sign
      {1, "a -+7", {30, 0}, {0, 0}, -1},
      {1, "a 1-2", {30, 0}, {0, 0}, -1},
      {1, "a    ", {30, 0}, {0, 0}, -1},
      {2, "a  12 .5", {30, 4}, {0, 1}, 1},
      {2, "a9999  1", {30, 4}, {0, 0}, 3},   // the first overflows, the second fits
      {2, "a9999 x1", {30, 4}, {0, 0}, -1},  // the first overflows, the second is not plain
      {2, "a   1999", {30, 4}, {0, 0}, 3},   // the second overflows
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.data);
    setUp(false, 8);
    vhsmini_add_field(control_, kTotal, kTypeEditedNumeric, 1, 4);
    if (c.fields == 2) vhsmini_add_field(control_, kTotal, kTypeEditedNumeric, 5, 3);
    geometry();
    ASSERT_EQ(vhsum_binary_total_count(control_), c.fields);
    const std::string data = c.data + std::string(8 - c.data.size(), ' ');
    unsigned char* r = record(data);
    int64_t totals[2] = {c.totals[0], c.totals[1]};
    int32_t fractions[2] = {c.fractions[0], c.fractions[1]};
    EXPECT_EQ(vhsum_fold_binary_totals(control_, r, totals, fractions), c.answer);
    // What reading the record and adding its values gives.
    int64_t expected[2] = {c.totals[0], c.totals[1]};
    int32_t expectedFractions[2] = {c.fractions[0], c.fractions[1]};
    int64_t values[2] = {};
    int32_t valueFractions[2] = {};
    const int answer =
        vhsum_read_binary_totals(control_, r, values, valueFractions)
            ? vhsum_add_binary_totals(control_, expected, expectedFractions, values,
                                      valueFractions)
            : -1;
    EXPECT_EQ(answer, c.answer);
    for (int32_t i = 0; i < c.fields; ++i) {
      EXPECT_EQ(totals[i], expected[i]) << i;
      EXPECT_EQ(fractions[i], expectedFractions[i]) << i;
    }
  }
}

// Floating-point fields of another length than 4 or 8 bytes hold no float: they are refused with
// the length check's 113 whatever the function, FIRST and LAST too; a total of a type the option
// checks never let through (432) is an internal error.
TEST_F(SummaryFold, TypesWithoutAFoldRoutineAreRefused) {
  setUp(false, 8);
  struct Case {
    uint32_t function;
    int32_t type;
    int32_t length;
  };
  for (const Case& c : {Case{kTotal, kTypeFloat, 2}, Case{kMinimum, kTypeDouble, 5},
                        Case{kAverage, kTypeDouble, 7}, Case{kFirst, kTypeFloat, 3},
                        Case{kLast, kTypeDouble, 4}}) {
    int raised = 0;
    ErrorFrame frame{};
    vherrframe_guard(
        frame, [](ErrorFrame*, int*) { return kFrameJump; }, nullptr,
        [&] { vhsmini_add_field(control_, c.function, static_cast<uint32_t>(c.type), 0, c.length); },
        [&] {
          raised = vhmsg_first_pending() != nullptr ? vhmsg_first_pending()->number : -1;
          vhmsg_discard_pending();
        });
    EXPECT_EQ(raised, 113) << c.function << " " << c.type << " " << c.length;
  }
  const std::string style = GTEST_FLAG_GET(death_test_style);
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  EXPECT_DEATH(vhsmini_add_field(control_, kTotal, kTypeCharacter, 0, 4), "");
  GTEST_FLAG_SET(death_test_style, style);
}

// Values of the wide floating-point forms of type 10 and their folds, written by python3 from
// exact fractions: 8 bytes through struct's doubles, 16 bytes as IEEE binary128 built bit by bit.
// Each line: function, length, the group's values, "=", the values of the records that remain.
const char kWideFloatCases[] = R"(
import struct
from fractions import Fraction as F

def quad(v):
    v = F(v)
    if v == 0:
        return bytes(16)
    a = abs(v)
    e = a.numerator.bit_length() - a.denominator.bit_length()
    if F(2) ** e > a:
        e -= 1
    m = a / F(2) ** (e - 112)
    assert m.denominator == 1 and 2 ** 112 <= m < 2 ** 113 and 0 < e + 16383 < 32767
    bits = (1 << 127 if v < 0 else 0) | (e + 16383) << 112 | (int(m) - 2 ** 112)
    return bits.to_bytes(16, "little")

def double(v):
    assert F(float(v)) == F(v)
    return struct.pack("<d", float(v))

def average(values):
    total = 0.0
    for v in values:
        total += float(v)
    return total / len(values)

big = F(3, 2) * F(2) ** 16383
cases = [
    (2, 8, [F(1, 2), F(2) ** -30, -3], [F(1, 2) + F(2) ** -30 - 3]),
    (2, 16, [1, F(2) ** -100, F(2) ** -60], [1 + F(2) ** -100 + F(2) ** -60]),
    (2, 16, [big, big, F(2) ** 16280], [big, big + F(2) ** 16280]),
    (5, 8, [F(5, 2), -F(2) ** 1000, 7], [-F(2) ** 1000]),
    (4, 8, [F(5, 2), -F(2) ** 1000, 7], [7]),
    (4, 16, [1 + F(2) ** -101, 1 + F(2) ** -100, 1], [1 + F(2) ** -100]),
    (4, 16, [F(2) ** 2000, -F(2) ** 3000, 3], [F(2) ** 2000]),
    (5, 16, [3, -F(2) ** 2999, -F(2) ** 3000], [-F(2) ** 3000]),
    (6, 8, [1, 2, 4], [F(average([1, 2, 4]))]),
    (6, 16, [1, 2, 4, F(1, 8)], [F(average([1, 2, 4, F(1, 8)]))]),
]
for function, length, values, kept in cases:
    form = double if length == 8 else quad
    print(function, length, " ".join(form(v).hex() for v in values), "=",
          " ".join(form(v).hex() for v in kept))
)";

std::string fromHex(const std::string& hex) {
  std::string bytes;
  for (size_t i = 0; i + 1 < hex.size(); i += 2)
    bytes += static_cast<char>(std::stoi(hex.substr(i, 2), nullptr, 16));
  return bytes;
}

// The 8- and 16-byte forms of type 10 that the conversion settings allow: totalled and compared
// in their own precision and range (a 16-byte sum beyond the range closes the group), averaged
// in double precision, each result written back in the field's form, in phase 1 and at the merge.
TEST_F(SummaryFold, WideFloatingPointFormsFoldByTheirValues) {
  {
    std::ofstream script(dir_ + "/cases.py");
    script << kWideFloatCases;
  }
  const std::string command = "python3 '" + dir_ + "/cases.py' > '" + dir_ + "/cases.txt'";
  ASSERT_EQ(std::system(command.c_str()), 0);
  std::ifstream lines(dir_ + "/cases.txt");
  char settings = 0;
  vhctx()->conversionSettings = &settings;
  for (std::string line; std::getline(lines, line);) {
    std::istringstream in(line);
    uint32_t function = 0;
    int32_t length = 0;
    in >> function >> length;
    Texts values;
    Texts kept;
    for (std::string word; in >> word && word != "=";) values.push_back(fromHex(word));
    for (std::string word; in >> word;) kept.push_back("a" + fromHex(word));
    kept.push_back("b" + values[0]);
    for (bool phase1 : {true, false}) {
      SCOPED_TRACE(line + (phase1 ? " phase 1" : " merge"));
      setUp(false, 1 + length);
      vhsmini_add_field(control_, function, kTypeFloat, 1, length);
      geometry();
      std::vector<unsigned char*> records;
      for (const std::string& v : values) records.push_back(record("a" + v));
      records.push_back(record("b" + values[0]));
      EXPECT_EQ(batch(records, phase1, true), kept);
      messages();
    }
  }
  vhctx()->conversionSettings = nullptr;
}

TEST_F(SummaryFold, ASerialRunForWantOfTheMemoryMonitorIsWarnedOf) {
  struct Case {
    int32_t reason;
    std::vector<int> messages;
  };
  // Performance warnings issued at once, not held for a long run.
  vhmsgctl_warning_channel()->performance = 0;
  for (const Case& c : {Case{14, {604}}, Case{0, {}}}) {
    vhppctl_is_parallel();
    ParallelProcessingControl* p = vhppctl_get();
    ASSERT_NE(p, nullptr);
    vhsetppa(12);
    p->degradeReason = c.reason;
    vh_check_parallel_resources();
    EXPECT_EQ(messages(), c.messages) << c.reason;
  }
}

}  // namespace
