// Sorted records leave the sort core through the output record procedures into real files:
// stream, fixed and variable targets, compared byte for byte with GNU sort's order of the same
// records.
#include <gtest/gtest.h>
#include <sys/resource.h>

#include <string>
#include <vector>

#include "engine/api/tests/InvocationFixture.h"
#include "engine/api/tests/MessageCapture.h"
#include "engine/api/vhmem.h"
#include "engine/api/vhmsgctl.h"
#include "engine/definitions/DefinitionRecords.h"
#include "engine/definitions/TaskDefinition.h"
#include "engine/definitions/vhdefalloc.h"
#include "engine/fields/RecordInstance.h"
#include "engine/records/tests/OutputRecords.h"
#include "engine/sort/tests/SortCoreRun.h"
#include "engine/sort/tests/FileTarget.h"
#include "engine/records/vhods.h"
#include "engine/records/vhofxsi.h"
#include "engine/records/vhoupfn.h"
#include "engine/sort/vhsrtcore.h"

namespace {

using namespace sortcore_test;

// One output of the sorted records: its target, its procedure and its open file.
struct OutputSide {
  RecLevelProcInfo source{};
  RecLevelProcInfo target{};
  // The target's counters pointer is aimed here, so the procedure's counts land in this object. It
  // must therefore stay at the same address while a run is writing.
  OutputStatistics stats{};
  RecordInstance record{};
  OutputRecordProcedure procedure = nullptr;
  OutputFileControl control{};
};

// The merge's sink: each block of sorted records goes through the output procedure into the
// output buffer, whose whole blocks are written as the buffer fills.
void toOutput(void* context, const KeyAddress* records, int32_t count, const SortRunState*) {
  auto* side = static_cast<OutputSide*>(context);
  // The addresses go on as record starts without adjustment, which holds because the sort key
  // begins at the first byte of these records.
  auto** pointers = reinterpret_cast<char**>(const_cast<KeyAddress*>(records));
  int32_t first = 0;
  while (first < count) {
    OutputBuffer& b = side->control.buffer;
    char* cursor = b.start + b.length;
    // On the way in n is the number of records still waiting, on the way out the number the
    // procedure took. When the buffer has room for only part of them, the loop goes on from the
    // first one left over.
    int32_t n = count - first;
    side->record.recordsWrittenTarget = side->stats.recordsWritten;
    side->procedure(&side->source, &side->target, &side->record, nullptr, pointers + first,
                    nullptr, b.capacity - b.length, &n, &cursor, nullptr);
    // The new fill level has to be stored before the flush, which works from the buffer's own
    // length and makes room for the next round.
    b.length = cursor - b.start;
    first += n;
    vhofflush(&side->control, 0);
  }
}

class SortedOutputTest : public InvocationTest {
 protected:
  void SetUp() override {
    InvocationTest::SetUp();
    char pattern[] = "/tmp/tlv_sortout_XXXXXX";
    // mkdtemp writes the final name into its argument, hence the local array instead of a literal,
    // and dir_ is set only afterwards.
    ASSERT_NE(mkdtemp(pattern), nullptr);
    dir_ = pattern;
    vhmsgctl_set_warning_limit(0);
  }
  void TearDown() override {
    InvocationTest::TearDown();
    shell("rm -rf '" + dir_ + "'");
  }
  // Opens the named file target for writing.
  void open(OutputSide* side, const std::string& name) {
    openFileTarget(&side->control, name);
  }
  std::string dir_;
};

TEST_F(SortedOutputTest, SortedRecordsAreWrittenInEveryOrganisationInGnuSortsOrder) {
  const int length = 20, keyLength = 10;
  const std::string input = dir_ + "/in.dat";
  writeFile(input, makeRecords(200000, length, keyLength, 5000, 11));
  const std::string gnu = dir_ + "/gnu.dat";
  // The -s option keeps records with equal keys in input order, so the comparison also demands a
  // stable order from the sort core. LC_ALL=C makes GNU sort compare plain bytes.
  ASSERT_EQ(shell("LC_ALL=C sort -s -k1.1,1." + std::to_string(keyLength) + " '" + input +
                  "' > '" + gnu + "'"),
            0);
  const std::string sorted = readFile(gnu);

  TerminatorsOf ascii(bytesOf({10, 11, 12, 13, 27}), 1);
  StreamOutputFormat stream{};
  stream.terminatorKind = 4;
  stream.terminators = &ascii.list;
  stream.tablePresent = 1;
  stream.width = 1;
  stream.maximumLength = 100;
  stream.alignment = 1;
  FixedOutputFormat fixed{};
  fixed.recordLength = 16;
  fixed.unblocked = 1;
  fixed.alignment = 1;
  VariableOutputFormat variable{};
  variable.maximumLength = 100;
  variable.headerLength = 2;
  variable.alignment = 1;
  variable.unblocked = 1;

  std::string cut, framed;
  // Both expected files are cut from GNU sort's output: 16 of each 20 bytes for the fixed target,
  // and the bytes 0 and 20 as a length in front of the whole record for the variable one.
  for (size_t at = 0; at < sorted.size(); at += length) {
    cut += sorted.substr(at, 16);
    framed += bytesOf({0, length}) + sorted.substr(at, length);
  }
  struct Case {
    const char* name;
    int32_t code;
    void* format;
    const std::string* expected;
  };
  const Case cases[] = {
      {"stream lines keep their line feed", kLevelOutputStream, &stream, &sorted},
      {"fixed records cut to 16 bytes", kLevelOutputFixed, &fixed, &cut},
      {"variable records behind their length", kLevelOutputVariable, &variable, &framed},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::vector<std::string> work = {dir_ + "/work"};
    mkdir(work[0].c_str(), 0700);
    OutputSide side;
    side.source.code = kLevelInputFixed;
    side.source.recordLength = length;
    side.target.code = c.code;
    side.target.format = c.format;
    side.target.counters = &side.stats;
    // The choice depends on the codes of both sides, so source and target are filled in first.
    side.procedure = vhoupfn(&side.source, &side.target, 1);
    const std::string out = dir_ + "/out.dat";
    unlink(out.c_str());
    open(&side, out);
    {
      CoreRun core({input}, work, 1 << 20, length, keyLength);
      core.run.sink = toOutput;
      core.run.sinkContext = &side;
      EXPECT_EQ(raisedMessageNumber([&] { vh_run_sort_phases(&core.run); }), 0);
      vh_sort_core_end(&core.run);
    }
    // The sink's flushes pass 0 and may leave a partly filled block behind. Passing 1 after the
    // last record writes that rest, and it has to happen before the close and the comparison.
    vhofflush(&side.control, 1);
    vhofclose(&side.control);
    EXPECT_EQ(side.stats.recordsWritten, 200000);
    // Comparing inside EXPECT_TRUE keeps a failure from printing megabytes of records.
    EXPECT_TRUE(readFile(out) == *c.expected) << "output differs";
    renew();
    vhmsgctl_set_warning_limit(0);
  }
}

}  // namespace
