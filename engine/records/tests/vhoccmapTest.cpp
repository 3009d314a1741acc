// Occurrence maps of copybook records read by the copybook reader, and the records they expand.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <sstream>
#include <string>
#include <vector>

#include "engine/api/vhmem.h"
#include "engine/conversions/vhexpodo.h"
#include "engine/definitions/FieldRecords.h"
#include "engine/definitions/TaskDefinition.h"
#include "engine/fields/RecordInstance.h"
#include "engine/language/tests/CopybookLines.h"
#include "engine/language/tests/StatementHarness.h"
#include "engine/language/vhread.h"
#include "engine/language/vhsacbl.h"
#include "engine/records/vhoccicp.h"
#include "engine/records/vhoccmap.h"

namespace {

using Bytes = std::string;

class CopybookExpansion : public StatementTest {
 protected:
  // Reads the copybook entries (fixed reference format, the text from column 8).
  void read(const std::vector<std::string>& entries) {
    fresh();
    std::vector<std::string> lines;
    for (const std::string& entry : entries) lines.push_back("       " + entry);
    TextLineBuffer* first = copybookLines(lines);
    vhparse_cobol_copybook_lines(task_, first);
  }

  // The record expanded by the conversion of the copybook's record; *answer vhexpodo's.
  Bytes expand(const Bytes& in, int* answer = nullptr) {
    FieldConversion* conversion = vh_occurrence_field_conversion(task_, task_->layoutFields, 4096);
    EXPECT_NE(conversion, nullptr);
    if (conversion == nullptr) return "";
    std::vector<char> buffer(static_cast<size_t>(conversion->capacity));
    RecordInstance record{};
    record.data = in.data();
    record.length = static_cast<int32_t>(in.size());
    record.counters[2] = 1;
    int32_t out = 0;
    const int a = vhexpodo(conversion->selection, conversion->layouts, conversion->binding, &record,
                           nullptr, buffer.data(), conversion->capacity, conversion->lengthLimit,
                           &out);
    if (answer != nullptr) *answer = a;
    return Bytes(record.data, static_cast<size_t>(out));
  }
};

TEST_F(CopybookExpansion, RecordsTakeTheLayoutsLargestCounts) {
  struct Case {
    const char* name;
    std::vector<std::string> copybook;
    Bytes in;
    Bytes expanded;
  };
  const std::vector<std::string> nested = {
      "01 R.",
      "   05 K PIC X(3).",
      "   05 N PIC 9.",
      "   05 M PIC 9.",
      "   05 G OCCURS 0 TO 3 TIMES DEPENDING ON N.",
      "      10 A PIC 9(4).",
      "      10 H OCCURS 0 TO 2 TIMES DEPENDING ON M.",
      "         15 B PIC 9(4).",
      "      10 C PIC X.",
      "   05 P PIC 9.",
      "   05 J OCCURS 1 TO 4 TIMES DEPENDING ON P.",
      "      10 D PIC 9(4).",
      "   05 T PIC 9(5).",
  };
  const Case cases[] = {
      {"a group and the field after it",
       {"01 R.", "   05 K PIC X(3).", "   05 N PIC 9.",
        "   05 G OCCURS 0 TO 3 TIMES DEPENDING ON N.", "      10 A PIC 9(2).", "      10 C PIC X.",
        "   05 T PIC X(2)."},
       "abc1" "12x" "TT",
       "abc1" "12x" "00 " "00 " "TT"},
      // Numbers are filled with the value 0 in their own form: packed decimal 0 with its sign.
      {"packed decimal at the record's end",
       {"01 R.", "   05 N PIC 9.", "   05 G OCCURS 1 TO 3 TIMES DEPENDING ON N.",
        "      10 Q PIC S9(3) COMP-3."},
       Bytes("1\x12\x3c", 3),
       Bytes("1\x12\x3c\x00\x0c\x00\x0c", 7)},
      {"an item that occurs as its count says",
       {"01 R.", "   05 N PIC 9.", "   05 T PIC X(2) OCCURS 0 TO 2 TIMES DEPENDING ON N.",
        "   05 Z PIC 9."},
       "0" "7",
       "0" "    " "7"},
      // Items that redefine others add no bytes of their own.
      {"a redefined item",
       {"01 R.", "   05 K PIC X(2).", "   05 KN REDEFINES K PIC 9(2).", "   05 N PIC 9.",
        "   05 G OCCURS 0 TO 2 TIMES DEPENDING ON N.", "      10 A PIC X."},
       "ab1x",
       "ab1x "},
      // The copybook of the command program's counted-group tests: two counted groups, the
      // first holding a third.
      {"nested, both counts small", nested,
       "key" "11" "0001" "0002" "z" "1" "0003" "12345",
       "key" "11" "0001" "0002" "0000" "z" "0000" "0000" "0000" " " "0000" "0000" "0000" " "
       "1" "0003" "0000" "0000" "0000" "12345"},
      {"nested, no occurrence", nested,
       "key" "02" "4" "0001" "0002" "0003" "0004" "54321",
       "key" "02" "0000" "0000" "0000" " " "0000" "0000" "0000" " " "0000" "0000" "0000" " "
       "4" "0001" "0002" "0003" "0004" "54321"},
      {"nested, largest counts", nested,
       "key" "32" "0001" "1111" "1112" "a" "0002" "2221" "2222" "b" "0003" "3331" "3332" "c"
       "1" "0009" "99999",
       "key" "32" "0001" "1111" "1112" "a" "0002" "2221" "2222" "b" "0003" "3331" "3332" "c"
       "1" "0009" "0000" "0000" "0000" "99999"},
  };
  for (const Case& c : cases) {
    read(c.copybook);
    int answer = -1;
    EXPECT_EQ(expand(c.in, &answer), c.expanded) << c.name;
    EXPECT_EQ(answer, 1) << c.name;
  }

  // Generated records of every count, against python3's expansion of the same records.
  const char* script = R"(
import random
rng = random.Random(53)
for _ in range(400):
    m = rng.randrange(3)
    gs = [(rng.randrange(10000), [rng.randrange(10000) for _ in range(m)],
           chr(rng.randrange(97, 123))) for _ in range(rng.randrange(4))]
    ds = [rng.randrange(10000) for _ in range(rng.randrange(1, 5))]
    head = "key%d%d" % (len(gs), m)
    tail = "%05d" % rng.randrange(100000)
    rec = head + "".join("%04d" % a + "".join("%04d" % b for b in bs) + c for a, bs, c in gs)
    rec += "%d" % len(ds) + "".join("%04d" % d for d in ds) + tail
    full = head
    for i in range(3):
        a, bs, c = gs[i] if i < len(gs) else (0, [], " ")
        full += "%04d" % a + "".join("%04d" % (bs[j] if j < len(bs) else 0) for j in range(2)) + c
    full += "%d" % len(ds) + "".join("%04d" % (ds[j] if j < len(ds) else 0) for j in range(4))
    print(rec + "|" + full + tail)
)";
  const std::string path = dir_ + "/expand.py";
  FILE* f = std::fopen(path.c_str(), "w");
  ASSERT_NE(f, nullptr);
  std::fputs(script, f);
  std::fclose(f);
  FILE* out = popen(("python3 " + path).c_str(), "r");
  ASSERT_NE(out, nullptr);
  std::string text;
  char chunk[4096];
  for (size_t n; (n = std::fread(chunk, 1, sizeof chunk, out)) > 0;) text.append(chunk, n);
  ASSERT_EQ(pclose(out), 0);
  read(nested);
  std::istringstream lines(text);
  int checked = 0;
  for (std::string line; std::getline(lines, line); ++checked) {
    const size_t bar = line.find('|');
    ASSERT_NE(bar, std::string::npos) << line;
    EXPECT_EQ(expand(line.substr(0, bar)), line.substr(bar + 1)) << line;
  }
  EXPECT_EQ(checked, 400);
}

// More counted groups than a walk keeps room for in its own context: each count is still read
// where the walk finds it.
TEST_F(CopybookExpansion, RecordsOfManyCountedGroupsExpand) {
  constexpr int kGroups = 70;
  std::vector<std::string> copybook = {"01 R.", "   05 K PIC X(2)."};
  Bytes in = "kk";
  Bytes expanded = "kk";
  size_t lastCount = 0;
  for (int g = 0; g < kGroups; ++g) {
    lastCount = in.size();
    copybook.push_back("   05 N" + std::to_string(g) + " PIC 9.");
    copybook.push_back("   05 G" + std::to_string(g) + " OCCURS 0 TO 2 DEPENDING ON N" +
                       std::to_string(g) + " PIC X.");
    const int count = g % 3;
    const Bytes present =
        std::to_string(count) + Bytes(static_cast<size_t>(count), static_cast<char>('a' + g % 26));
    in += present;
    expanded += present + Bytes(static_cast<size_t>(2 - count), ' ');
  }
  copybook.push_back("   05 T PIC X(3).");
  in += "end";
  expanded += "end";
  read(copybook);
  int answer = -1;
  EXPECT_EQ(expand(in, &answer), expanded);
  EXPECT_EQ(answer, 1);
  // A count out of its limits in a group past the stack's room.
  Bytes wrong = in;
  wrong[lastCount] = '3';
  EXPECT_EQ(raisedMessageNumber([&] { expand(wrong); }), 2169);
}

TEST_F(CopybookExpansion, RecordsNoCountVariesHaveNoMap) {
  read({"01 R.", "   05 K PIC X(3).", "   05 G OCCURS 3 TIMES.", "      10 A PIC X."});
  EXPECT_EQ(vh_occurrence_map(task_, task_->layoutFields), nullptr);
}

// A count inside the group it counts has no one place: refused as a field after a variable
// length one (PFAVF), as the record's fields are.
TEST_F(CopybookExpansion, ACountInsideTheGroupItCountsIsRefused) {
  read({"01 R.", "   05 G OCCURS 1 TO 3 TIMES DEPENDING ON N.", "      10 N PIC 9."});
  EXPECT_EQ(raisedMessageNumber([&] { vh_occurrence_map(task_, task_->layoutFields); }), 241);
}

}  // namespace
