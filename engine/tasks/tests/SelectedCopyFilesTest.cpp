// Copies that select records by a field at a fixed place against a constant and lay out fields at
// fixed places, run end to end through the command program: the records each comparison keeps
// are those a byte-by-byte comparison of the field with the constant keeps (the constant filled
// with blanks, or cut, to the field's length; bytes compared unsigned), both in the task's groups
// and in a target's own, over fixed records and over lines of every length.
#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

#include "engine/definitions/tests/TargetTable.h"

namespace {

constexpr int kFieldAt = 3;      // the compared field: 4 bytes from the third
constexpr int kFieldLength = 4;

// The comparison's answer for one record: the field against the constant, blank-filled or cut
// to the field's length.
bool holds(const std::string& record, const std::string& op, std::string constant) {
  const std::string field = record.substr(kFieldAt - 1, kFieldLength);
  constant.resize(kFieldLength, ' ');
  const int r = field.compare(constant) < 0 ? -1 : field == constant ? 0 : 1;
  if (op == "EQ") return r == 0;
  if (op == "NE") return r != 0;
  if (op == "LT") return r < 0;
  if (op == "GT") return r > 0;
  if (op == "LE") return r <= 0;
  return r >= 0;
}

// count records of a few letters, blanks and bytes above 127, each of the given length, or of a
// length from shortest to 14 when the length is 0.
std::vector<std::string> makeRecords(int count, int length, int shortest, unsigned seed) {
  std::mt19937 rng(seed);
  const std::string bytes = "abc  \xe9\x81";
  std::vector<std::string> records;
  for (int i = 0; i < count; ++i) {
    const int n = length > 0 ? length : shortest + static_cast<int>(rng() % (15 - shortest));
    std::string r;
    for (int k = 0; k < n; ++k) r += bytes[rng() % bytes.size()];
    records.push_back(r);
  }
  return records;
}

// Where two outputs first differ, with the next bytes of each (whole files are too long to show).
std::string firstDifference(const std::string& got, const std::string& expected) {
  size_t at = 0;
  while (at < got.size() && at < expected.size() && got[at] == expected[at]) ++at;
  if (at == got.size() && at == expected.size()) return "";
  return "at byte " + std::to_string(at) + ": got \"" + got.substr(at, 40) + "\", expected \"" +
         expected.substr(at, 40) + "\"";
}

std::string joined(const std::vector<std::string>& records, const std::string& after) {
  std::string s;
  for (const auto& r : records) s += r + after;
  return s;
}

class SelectedCopies : public TargetTableTest {};

TEST_F(SelectedCopies, TargetsKeepWhatTheBytesOfTheFieldAgainstTheConstantSay) {
  const std::vector<std::string> records = makeRecords(3000, 9, 0, 5);
  writeFile(dir_ + "/in.dat", joined(records, ""));
  std::vector<std::string> conditions;
  std::vector<std::string> ops, constants;
  for (const char* op : {"EQ", "NE", "LT", "GT", "LE", "GE"}) {
    for (const char* constant : {"b", "ba", "b  a", "bab ", "babcb", ""}) {
      conditions.push_back(std::string("f ") + op + " \"" + constant + "\"");
      ops.push_back(op);
      constants.push_back(constant);
    }
  }
  std::vector<std::string> outputs;
  std::string log;
  ASSERT_EQ(runTargets("/INFILE in.dat 9 FIXED\n/FIELDS f 3 CHARACTER 4\n" +
                           conditionsOf(conditions) + "/COPY\n",
                       includesOf(conditions.size()), "9 FIXED", &outputs, &log),
            0)
      << log;
  for (size_t i = 0; i < conditions.size(); ++i) {
    std::string expected;
    for (const auto& r : records) {
      if (holds(r, ops[i], constants[i])) expected += r;
    }
    EXPECT_EQ(firstDifference(outputs[i], expected), "") << conditions[i];
  }
}

TEST_F(SelectedCopies, TheTasksGroupsKeepTheSameRecordsAndTheReformatPadsShortOnes) {
  // Fixed records of 14 bytes (reads cut some across their ends) and lines of 6 to 14 bytes;
  // the reformat takes the field, the first two bytes, bytes 9-14 and bytes 5-14, which short
  // lines fill with blanks.
  struct Form {
    const char* name;
    std::vector<std::string> records;
    std::string file;
    const char* statement;
  };
  const std::vector<std::string> fixed = makeRecords(40000, 14, 0, 7);
  const std::vector<std::string> lines = makeRecords(40000, 0, 6, 8);
  const Form forms[] = {{"fixed", fixed, joined(fixed, ""), "14 FIXED"},
                        {"lines", lines, joined(lines, "\n"), "STREAM LF"}};
  struct Case {
    const char* groups;
    const char* op;
    const char* constant;
    bool keep;  // the group includes the records the comparison holds for, else omits them
  };
  const Case cases[] = {{"/INCLUDE pick\n", "LT", "b", true},
                        {"/OMIT pick\n", "GE", "b  a", false},
                        {"/INCLUDE pick\n", "GT", "\xe9", true}};
  for (const Form& form : forms) {
    writeFile(dir_ + "/in.dat", form.file);
    for (const Case& c : cases) {
      const std::string condition = std::string("f ") + c.op + " \"" + c.constant + "\"";
      std::string log;
      shell("rm -f '" + dir_ + "/out.txt'");
      ASSERT_EQ(run(std::string("/INFILE in.dat ") + form.statement +
                        "\n/FIELDS f 3 CHARACTER 4, g 1 CHARACTER 2, h 9 CHARACTER 6, "
                        "k 5 CHARACTER 10\n"
                        "/CONDITION pick " + condition + "\n/COPY\n" + c.groups +
                        "/OUTFILE out.txt STREAM LF\n/REFORMAT f, g, h, k\n",
                    &log),
                0)
          << log;
      std::string expected;
      for (const auto& r : form.records) {
        if (holds(r, c.op, c.constant) != c.keep) continue;
        std::string tail = r.size() > 8 ? r.substr(8, 6) : "";
        tail.resize(6, ' ');
        std::string rest = r.substr(4);
        rest.resize(10, ' ');
        expected += r.substr(kFieldAt - 1, kFieldLength) + r.substr(0, 2) + tail + rest + "\n";
      }
      EXPECT_EQ(firstDifference(readFile(dir_ + "/out.txt"), expected), "")
          << form.name << ": " << condition;
    }
  }
}

}  // namespace
