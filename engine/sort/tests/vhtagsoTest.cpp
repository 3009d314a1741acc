// The outputs of a tag sort: records read back by their tags from two inputs reach every file
// output in the merged order, each through its own record procedure.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "engine/api/vherrframe.h"
#include "engine/api/vhmsgctl.h"
#include "engine/api/vhperr.h"
#include "engine/definitions/DefinitionRecords.h"
#include "engine/definitions/RecLevelProcInfo.h"
#include "engine/definitions/TaskDefinition.h"
#include "engine/definitions/vhdefalloc.h"
#include "engine/fields/RecordInstance.h"
#include "engine/records/EngineFile.h"
#include "engine/records/tests/EngineFileFixture.h"
#include "engine/records/vhfile.h"
#include "engine/records/vhfrchk.h"
#include "engine/sort/vhmrgloop.h"
#include "engine/sort/vhntgso.h"
#include "engine/sort/tests/FileTarget.h"
#include "engine/records/vhods.h"
#include "engine/records/vhofxsi.h"
#include "engine/records/vhoupfn.h"
#include "engine/records/vhrecproc.h"
#include "engine/tasks/vhrpini.h"
#include "engine/sort/vhrrctg.h"
#include "engine/records/vhblksz.h"
#include "engine/sort/vhtagsrt.h"

namespace TALVANE_UNITY_ID {

// Drives the output end of a tag sort without running a whole sort. The first test builds tags by
// hand, passes them block by block to vhtagso, and compares the files written with GNU sort and
// with each other. The second raises messages under the output's drop handler and checks how its
// counters move. The third feeds vhtaini small tables of inputs and checks the lengths and
// descriptors that come back.
constexpr int32_t kLength = 100;  // lines of 99 bytes and a line feed

// What one output needs, kept together because its parts point at each other: open links target to
// format and stats, and control to target. A Side must therefore stay at its address once opened;
// a copy would still point into the old one.
struct Side {
  RecLevelProcInfo source{};
  RecLevelProcInfo target{};
  OutputStatistics stats{};
  RecordInstance record{};
  OutputFileControl control{};
  FixedOutputFormat format{};
};

class TagSortOutput : public EngineFileTest {
 protected:
  void SetUp() override {
    EngineFileTest::SetUp();
    vhmsgctl_set_warning_limit(0);
  }
  // The source keeps the input's 100 bytes whatever length the output has, so a length of 8 makes
  // every record a truncated one.
  void open(Side* side, const std::string& name, int32_t length) {
    side->format.recordLength = length;
    side->format.unblocked = 1;
    side->format.alignment = 1;
    side->source.code = kLevelInputFixed;
    side->source.recordLength = kLength;
    side->target.code = kLevelOutputFixed;
    side->target.format = &side->format;
    side->target.counters = &side->stats;
    side->control.levelInfo = &side->target;
    openFileTarget(&side->control, name);
  }
  // The key is the first blank-delimited field, here the 8 digits that start each line. LC_ALL=C
  // compares bytes, and -s keeps equal keys in the order of the files named, which is the order
  // the merge must give.
  static std::string gnuSorted(const std::string& files) {
    std::string out;
    FILE* p = popen(("LC_ALL=C sort -s -k1,1 " + files).c_str(), "r");
    char chunk[4096];
    size_t n = 0;
    while ((n = fread(chunk, 1, sizeof chunk, p)) > 0) out.append(chunk, n);
    pclose(p);
    return out;
  }
};

// 30,000 lines over two inputs (more than an output buffer holds), tags of 7 bytes naming the
// input; the test plays the merge and orders the tags by key, earlier input first on equal
// keys. Output 1 keeps the records, output 2 cuts them to their 8-byte key; the re-read area
// takes 7 records, so the records come back in many batches.
TEST_F(TagSortOutput, EveryOutputGetsTheRecordsInTheMergedOrder) {
  std::string data[2];
  for (int f = 0; f < 2; ++f) {
    for (int r = 0; r < 15000; ++r) {
      // The parts add up to the record length: 8 digits and a blank, the input digit and a dash, 6
      // digits and a blank, 81 padded characters and the line feed make 9 + 2 + 7 + 81 + 1 = 100.
      // The keys take 4000 values over 15000 records, so each one occurs 3 or 4 times per input
      // and ties are tested within and across inputs.
      char line[128];
      std::snprintf(line, sizeof line, "%08d %01d-%06d %-81s\n", (r * 7919 + f * 13) % 4000, f, r,
                    "tagged");
      data[f].append(line, kLength);
    }
    writeFile(path(f == 0 ? "one" : "two"), data[f]);
  }
  FixedInputFormat format{};
  format.recordLength = kLength;
  format.alignment = 1;
  RecLevelProcInfo info{};
  info.code = kLevelInputFixed;
  info.format = &format;
  TagInput inputs[2] = {};
  for (int f = 0; f < 2; ++f) {
    vh_open_input_file(definitionOf(path(f == 0 ? "one" : "two")), &inputs[f].file);
    inputs[f].info = &info;
  }
  struct Tagged {
    std::string key;
    int file;
    int record;
    unsigned char bytes[2 + kTagLengthWithInput];
  };
  std::vector<Tagged> tags;
  for (int f = 0; f < 2; ++f) {
    for (int r = 0; r < 15000; ++r) {
      Tagged t{data[f].substr(static_cast<size_t>(r) * kLength, 8), f, r, {}};
      // The tag holds the record's length, its byte offset and its input: record 7 of either input
      // lies at 700. The tag starts at byte 2 of the array, and the pointers made for the merge
      // use the same offset.
      vh_write_tag(t.bytes + 2, kTagLengthWithInput, kLength, static_cast<uint64_t>(r) * kLength,
                   f);
      tags.push_back(t);
    }
  }
  // Tags were added input by input in record order, so a stable sort on the key alone leaves ties
  // as GNU sort -s does.
  std::stable_sort(tags.begin(), tags.end(),
                   [](const Tagged& a, const Tagged& b) { return a.key < b.key; });

  Side sides[2];
  open(&sides[0], path("whole"), kLength);
  open(&sides[1], path("keys"), 8);
  OutputTargetSide targets[2];
  for (int i = 0; i < 2; ++i) {
    targets[i] = OutputTargetSide{&sides[i].source, &sides[i].target, &sides[i].record,
                                  vhoupfn(&sides[i].source, &sides[i].target, 1),
                                  &sides[i].control, 1};
  }
  OutputTargetSet set{targets, 2, nullptr};
  std::vector<char> area(7 * kLength);
  std::vector<char*> records(7);
  // The area holds 7 records of 100 bytes, so a block of 1000 tags needs at least 143 fills.
  TagSortInputs reread{inputs, 2, kTagLengthWithInput, 0, area.data(),
                       static_cast<int64_t>(area.size()), kLength, records.data(), 7};
  // Merged blocks of 1000 tags; the last one writes the buffers out.
  std::vector<char*> pointers;
  // These pointers lead into the elements of tags, which must not grow or be reordered from here
  // on.
  for (Tagged& t : tags) pointers.push_back(reinterpret_cast<char*>(t.bytes + 2));
  for (size_t at = 0; at < pointers.size(); at += 1000) {
    // The count is fixed at 1000, so the number of tags must stay a multiple of 1000; with 30,000
    // the last block starts at 29,000 and is full.
    MergeOutputBlock block{reinterpret_cast<KeyAddress*>(pointers.data() + at), 1000, 1000,
                           nullptr};
    vhtagso(&block, &set, 0, &reread, at + 1000 >= pointers.size() ? 1 : 0);
    EXPECT_EQ(block.count, 0);
  }
  // The outputs are closed before their files are read back.
  for (auto& s : sides) vhofclose(&s.control);
  for (auto& input : inputs) vhfile_close(input.file);

  const std::string whole = readFile(path("whole"));
  EXPECT_TRUE(whole == gnuSorted(path("one") + " " + path("two")))
      << "the record sort's order, as GNU sort -s gives it";
  std::string keys;
  // The second file is checked against the first: the leading 8 bytes of each record, joined
  // without line feeds.
  for (size_t at = 0; at < whole.size(); at += kLength) keys += whole.substr(at, 8);
  EXPECT_TRUE(readFile(path("keys")) == keys);
  EXPECT_EQ(sides[0].stats.recordsWritten, 30000);
  EXPECT_EQ(sides[1].stats.recordsTruncated, 30000);
}

// A record the file layer drops while writing (99) is reported as information and counted as
// dropped on the output being written; the raiser goes on. Other messages pass the frame.
TEST_F(TagSortOutput, ADroppedRecordIsCountedAndTheWriteGoesOn) {
  Side side;
  // The counters start as if 10 records of 100 bytes had been counted, because a drop takes its
  // record back out: one of 40 bytes leaves 9 records and 960 bytes.
  side.stats.recordsWritten = 10;
  side.stats.bytesWritten = 1000;
  side.control.levelInfo = &side.target;
  side.target.counters = &side.stats;
  ErrorFrame outer{};
  int jumpedWith = 0;
  vherrframe_guard(
      outer, [](ErrorFrame*, int*) { return kFrameJump; }, nullptr,
      [&] {
        ErrorFrame frame{};
        // The owner is the handler's way to the counters, through the control's levelInfo.
        frame.owner = &side.control;
        vherrframe_push(vh_output_write_drop_handler, &frame);
        const int32_t size = 40;
        const FrameAnswer a = vhperr_raise_resumable(99, 1, kInsertInteger, &size, 4);
        EXPECT_EQ(a.answer, kFrameResume);
        EXPECT_EQ(vhmsg_first_pending(), nullptr) << "reported, not left pending";
        vhperr_raise(201, 1024, 0);
      },
      [&] {
        // The number is read before the pending message is discarded, as it is gone afterwards.
        jumpedWith = vhmsg_first_pending() != nullptr ? vhmsg_first_pending()->number : 0;
        vhmsg_discard_pending();
      });
  EXPECT_EQ(jumpedWith, 201) << "any other message goes to the next frame";
  EXPECT_EQ(side.stats.recordsDropped, 1);
  EXPECT_EQ(side.stats.recordsWritten, 9);
  EXPECT_EQ(side.stats.bytesDropped, 40);
  EXPECT_EQ(side.stats.bytesWritten, 960);
}

// The tag layout: its length from the input count, the stored entry from the whole-record
// switch, the descriptors from the inputs' organisations; both lengths grow by the tag entry.
TEST_F(TagSortOutput, TheTagLayoutFollowsTheInputsAndTheSwitches) {
  struct Case {
    const char* what;
    std::vector<int32_t> codes;
    int whole;
    int descriptors;
    int32_t tag;
    int32_t stored;
    int32_t dataUnit;  // -1: the I/O block size
    std::vector<int32_t> formatKinds;
  };
  const Case cases[] = {
      {"one input, tags only", {kLevelInputFixed}, 0, 0, 6, 6, 0, {}},
      {"two inputs name theirs", {kLevelInputFixed, kLevelInputFixed}, 0, 0, 7, 7, 0, {}},
      {"the key stored beside the tag", {kLevelInputFixed, kLevelInputStream}, 1, 1, 7, 7 + 12, 0,
       {}},
      {"descriptors over mixed inputs", {kLevelInputFixed, kLevelInputStream}, 0, 1, 7, 7, -1,
       {1, 2}},
      {"variable inputs count in bytes", {kLevelInputVariable, kLevelInputVariable}, 0, 1, 7, 7, 0,
       {4, 4}},
  };
  for (const Case& c : cases) {
    std::vector<RecLevelProcInfo> levels(c.codes.size());
    std::vector<RecLevelProcInfo*> pointers;
    for (size_t i = 0; i < c.codes.size(); ++i) {
      levels[i].code = c.codes[i];
      levels[i].recordLength = 80;
      pointers.push_back(&levels[i]);
    }
    // vhtaini adds to the lengths in settings, so each case starts from new ones; both grow by 16,
    // whether the tag has 6 or 7 bytes.
    RecordProcessingSettings settings{};
    settings.keyAreaLength = 12;
    settings.sortLength = 100;
    settings.workLength = 90;
    settings.maximumRecordLength = 5000;
    RecordProcessingControl control{};
    control.inputs = pointers.data();
    control.inputCount = static_cast<int32_t>(pointers.size());
    control.settings = &settings;
    TagLayout layout{};
    vhtaini(c.whole, c.descriptors, &control, &layout);
    EXPECT_EQ(layout.tagLength, c.tag) << c.what;
    EXPECT_EQ(layout.storedLength, c.stored) << c.what;
    EXPECT_EQ(settings.sortLength, 116) << c.what;
    EXPECT_EQ(settings.workLength, 106) << c.what;
    EXPECT_EQ(layout.dataUnit, c.dataUnit == -1 ? vh_block_size() : c.dataUnit) << c.what;
    // Asserted rather than expected, since the loop below would read through a null pointer.
    ASSERT_EQ(layout.descriptors != nullptr, !c.formatKinds.empty()) << c.what;
    for (size_t i = 0; i < c.formatKinds.size(); ++i) {
      EXPECT_EQ(layout.descriptors[i].kind, 4) << c.what;
      EXPECT_EQ(layout.descriptors[i].formatKind, c.formatKinds[i]) << c.what;
    }
    if (!c.formatKinds.empty()) {
      EXPECT_EQ(layout.reservedBytes, 2) << c.what;
      // A fixed first input gives its own record length of 80, a variable one the maximum of 5000
      // from the settings.
      EXPECT_EQ(layout.descriptors[0].length, c.formatKinds[0] == 1 ? 80 : 5000) << c.what;
    }
  }
}

}  // namespace TALVANE_UNITY_ID
