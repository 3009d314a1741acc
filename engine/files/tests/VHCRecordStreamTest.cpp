// Mainframe record streams through the raw-to-record adapter over a plain file: the blocks and
// descriptor words a python3 parser reads back, records cut at any chunk boundary, and the
// limits of record descriptor words.
#include "engine/files/VHCRecordStream.h"

#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "engine/api/tests/InvocationFixture.h"

namespace TALVANE_UNITY_ID {

// Prints one line per block: its length, then code:length of each segment.
const char kParser[] = R"(import sys
data = open(sys.argv[1], 'rb').read()
i = 0
while i < len(data):
    size = int.from_bytes(data[i:i+2], 'big')
    assert data[i+2:i+4] == b'\0\0', 'BDW bytes 2-3'
    assert size >= 8, 'block too short'
    j = i + 4
    parts = []
    while j < i + size:
        length = int.from_bytes(data[j:j+2], 'big')
        assert data[j+3] == 0, 'RDW byte 3'
        parts.append('%d:%d' % (data[j+2], length - 4))
        j += length
    assert j == i + size, 'segments overrun the block'
    print(size, ' '.join(parts))
    i += size
)";

class RecordStreams : public InvocationTest {
 protected:
  void SetUp() override {
    InvocationTest::SetUp();
    char pattern[] = "/tmp/tlv_rdw_XXXXXX";
    ASSERT_NE(mkdtemp(pattern), nullptr);
    dir_ = pattern;
    std::ofstream(dir_ + "/blocks.py") << kParser;
  }
  void TearDown() override {
    std::system(("rm -rf '" + dir_ + "'").c_str());
    InvocationTest::TearDown();
  }
  std::string read(const std::string& name) {
    std::ifstream in(dir_ + "/" + name, std::ios::binary);
    std::ostringstream s;
    s << in.rdbuf();
    return s.str();
  }
  // The records, each behind its record descriptor word.
  static std::string withRdws(const std::vector<std::string>& records) {
    std::string out;
    for (const std::string& r : records) {
      const size_t size = r.size() + 4;
      out += static_cast<char>(size >> 8);
      out += static_cast<char>(size & 0xFF);
      out += std::string(2, '\0');
      out += r;
    }
    return out;
  }
  // Writes the bytes in chunks of the size through a variable target; the file's bytes.
  std::string variable(const std::string& bytes, bool spanned, bool blocked, int blockSize,
                       size_t chunk) {
    const std::string name = dir_ + "/out.dat";
    std::remove(name.c_str());
    auto* file = new VHCFile(name.c_str());
    VHCOutputRawToRecordIOAdapter adapter(new VHCUnblockedVariableInputStream(),
                                          new VHCMVSVariableOutputStream(file, spanned, blocked,
                                                                         blockSize),
                                          true);
    int status = 0;
    int detail = 0;
    status = vhcfile_guard_call(kVhcSlotWrite, &detail, [&] { adapter.open(2); });
    EXPECT_EQ(status, kVhcSuccess);
    for (size_t done = 0; done < bytes.size(); done += chunk) {
      const int64_t size = static_cast<int64_t>(std::min(chunk, bytes.size() - done));
      EXPECT_EQ(vhcfile_guarded_write(&adapter, bytes.data() + done, size, &status, &detail),
                size);
    }
    EXPECT_EQ(vhcfile_guarded_close(&adapter), 0);
    return read("out.dat");
  }
  // The parser's lines for the blocks of the file written last.
  std::string parsed() {
    const std::string command = "{ command -v /usr/bin/python3 > /dev/null && P=/usr/bin/python3 "
                                "|| P=python3; }; $P '" + dir_ + "/blocks.py' '" + dir_ +
                                "/out.dat' > '" + dir_ + "/blocks.txt' 2>&1";
    const int raw = std::system(command.c_str());
    EXPECT_TRUE(WIFEXITED(raw) && WEXITSTATUS(raw) == 0) << read("blocks.txt");
    return read("blocks.txt");
  }
  std::string dir_;
};

TEST_F(RecordStreams, VariableBlocksAsTheParserReadsThem) {
  struct Case {
    const char* what;
    std::vector<std::string> records;
    bool spanned;
    bool blocked;
    int blockSize;
    const char* blocks;
  };
  const std::string r250(250, 'r');
  const Case cases[] = {
      // 92 data bytes fit a block of 100 behind its BDW and RDW: 92 + 92 + 66.
      {"spanned and blocked", {r250}, true, true, 100, "100 1:92\n100 3:92\n74 2:66\n"},
      {"spanned, the next record in the last block",
       {r250, "abc"},
       true,
       true,
       100,
       "100 1:92\n100 3:92\n81 2:66 0:3\n"},
      // Not blocked, the last segment of each record stands in a block of its own.
      {"spanned, not blocked",
       {r250, "abc"},
       true,
       false,
       100,
       "100 1:92\n100 3:92\n74 2:66\n11 0:3\n"},
      // A block with room for one data byte beyond the next word gets a one-byte segment.
      {"one free byte",
       {std::string(87, 'a'), "xyz"},
       true,
       true,
       100,
       "100 0:87 1:1\n10 2:2\n"},
      {"not spanned, blocked",
       {std::string(50, 'a'), std::string(50, 'b'), "c"},
       false,
       true,
       100,
       "58 0:50\n63 0:50 0:1\n"},
      // An empty record (a word of length 4) is a record.
      {"empty records", {"", "ab", ""}, false, true, 100, "18 0:0 0:2 0:0\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const std::string bytes = withRdws(c.records);
    const std::string whole = variable(bytes, c.spanned, c.blocked, c.blockSize, bytes.size());
    EXPECT_EQ(parsed(), c.blocks);
    // Records cut anywhere by the chunks of the writes make the same blocks.
    for (size_t chunk : {size_t{1}, size_t{7}}) {
      SCOPED_TRACE(chunk);
      EXPECT_EQ(variable(bytes, c.spanned, c.blocked, c.blockSize, chunk), whole);
    }
  }
}

TEST_F(RecordStreams, RecordDescriptorWordLimits) {
  struct Case {
    int64_t rdwLength;
    int status;
  };
  for (const Case c : {Case{32756, kVhcSuccess}, Case{32757, kVhcUnexpected},
                       Case{4, kVhcSuccess}, Case{3, kVhcUnexpected}}) {
    SCOPED_TRACE(c.rdwLength);
    std::string bytes;
    bytes += static_cast<char>(c.rdwLength >> 8);
    bytes += static_cast<char>(c.rdwLength & 0xFF);
    bytes += std::string(2, '\0');
    if (c.rdwLength > 4) bytes += std::string(static_cast<size_t>(c.rdwLength - 4), 'd');
    const std::string name = dir_ + "/limit.dat";
    std::remove(name.c_str());
    auto* file = new VHCFile(name.c_str());
    VHCOutputRawToRecordIOAdapter adapter(new VHCUnblockedVariableInputStream(),
                                          new VHCMVSVariableOutputStream(file, true, true, 32760),
                                          true);
    int status = 0;
    int detail = 0;
    ASSERT_EQ(vhcfile_guard_call(kVhcSlotWrite, &detail, [&] { adapter.open(2); }), kVhcSuccess);
    vhcfile_guarded_write(&adapter, bytes.data(), static_cast<int64_t>(bytes.size()), &status,
                          &detail);
    EXPECT_EQ(status, c.status);
    EXPECT_EQ(vhcfile_guarded_close(&adapter), 0);
    if (c.status == kVhcSuccess) {
      const std::string written = read("limit.dat");
      ASSERT_EQ(written.size(), bytes.size() + 4);  // the record behind its block's BDW
      EXPECT_EQ(written.substr(4), bytes);
    }
  }
}

TEST_F(RecordStreams, FixedRecordsFillBlocksAcrossChunks) {
  const std::string name = dir_ + "/fixed.dat";
  auto* file = new VHCFile(name.c_str());
  VHCOutputRawToRecordIOAdapter adapter(new VHCFixedInputStream(10),
                                        new VHCMVSFixedOutputStream(file, 10, 30), true);
  int status = 0;
  int detail = 0;
  ASSERT_EQ(vhcfile_guard_call(kVhcSlotWrite, &detail, [&] { adapter.open(2); }), kVhcSuccess);
  std::string bytes;
  for (int i = 0; i < 7; ++i) bytes += std::string(10, static_cast<char>('a' + i));
  // A record cut by a chunk's end comes with the next chunk; a partial record at the close
  // is dropped.
  bytes += "tail";
  for (size_t done = 0; done < bytes.size(); done += 13) {
    const int64_t size = static_cast<int64_t>(std::min<size_t>(13, bytes.size() - done));
    EXPECT_EQ(vhcfile_guarded_write(&adapter, bytes.data() + done, size, &status, &detail), size);
  }
  EXPECT_EQ(vhcfile_guarded_close(&adapter), 0);
  EXPECT_EQ(read("fixed.dat"), bytes.substr(0, 70));
}

}  // namespace TALVANE_UNITY_ID
