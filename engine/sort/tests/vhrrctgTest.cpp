#include "engine/sort/vhrrctg.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <random>
#include <string>
#include <vector>

#include "engine/definitions/RecLevelProcInfo.h"
#include "engine/records/EngineFile.h"
#include "engine/records/tests/EngineFileFixture.h"
#include "engine/records/vhfile.h"
#include "engine/records/vhfrchk.h"
#include "engine/records/vhrecproc.h"

namespace {

class TagReread : public EngineFileTest {};

// Records of two fixed files read back through 7-byte tags in a shuffled order; the last record
// of the second file is cut short by the file's end and comes back padded.
TEST_F(TagReread, RecordsComeBackFromTheInputTheirTagNames) {
  constexpr int32_t kLength = 700;  // records cross 512-byte units
  std::string files[2];
  for (int f = 0; f < 2; ++f) {
    for (int r = 0; r < 20; ++r) {
      std::string record(kLength, static_cast<char>('a' + r));
      record.replace(0, 4, std::to_string(f * 100 + r + 1000));
      files[f] += record;
    }
  }
  files[1].resize(files[1].size() - 300);  // the last record lost its tail
  writeFile(path("one"), files[0]);
  writeFile(path("two"), files[1]);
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
    int file;
    int record;
    unsigned char bytes[2 + kTagLengthWithInput];
  };
  std::vector<Tagged> tags;
  for (int f = 0; f < 2; ++f) {
    for (int r = 0; r < 20; ++r) {
      Tagged t{f, r, {}};
      vh_write_tag(t.bytes + 2, kTagLengthWithInput, kLength, static_cast<uint64_t>(r) * kLength,
                   f);
      tags.push_back(t);
    }
  }
  std::shuffle(tags.begin(), tags.end(), std::mt19937(5));
  for (const Tagged& t : tags) {
    std::string back(kLength, '\0');
    int32_t length = 0;
    vhrrctg(t.bytes + 2, kTagLengthWithInput, inputs, 2, back.data(), &length);
    std::string expected = files[t.file].substr(static_cast<size_t>(t.record) * kLength, kLength);
    expected.resize(kLength, '\0');  // the cut record padded with the pad byte (0)
    ASSERT_EQ(length, kLength);
    EXPECT_TRUE(back == expected) << t.file << "/" << t.record;
  }
  for (auto& input : inputs) vhfile_close(input.file);
}

}  // namespace
