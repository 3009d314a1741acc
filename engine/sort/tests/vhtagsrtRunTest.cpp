// Sorts that run as tag sorts end to end: a sort whose sortwork cannot hold the records but can
// hold their keys and tags stores only those, and the merge reads each record back from its
// input for the outputs. The sortwork room is the only thing the tests set (through the set-up's
// services); the needs, the choice and the messages are the engine's own. Outputs are compared
// with GNU sort (LC_ALL=C sort -s) and with the same sort of whole records.
#include <gtest/gtest.h>
#include <stdlib.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <random>
#include <map>
#include <string>
#include <vector>

#include "engine/api/tests/CallHarness.h"
#include "engine/api/tests/MessageCapture.h"
#include "engine/sort/tests/TestFiles.h"
#include "engine/sort/vhkeycmp.h"
#include "engine/sort/vhsetup.h"
#include "engine/sort/vhsplit.h"
#include "engine/sort/vhtagsrt.h"
#include "talvane/varn.h"

namespace TALVANE_UNITY_ID {

// The room the sortwork devices report: midway between the two needs (tag sort only), none at
// all, or plenty (record sort). With kAskedForTags the check runs on no room and the answer is
// the tag sort, as an operator's "[T]ag sort" would give.
enum class Room { kBetween, kNone, kPlenty, kAskedForTags };
Room room = Room::kPlenty;
SortSetupServices services;
double wholeNeedSeen = 0;
double tagNeedSeen = 0;

double reportedRoom(SortworkDirectorySet* directories) {
  if (room == Room::kPlenty) return vh_setup_default_services().sortworkFreeSpace(directories);
  return 0;
}

int spaceCheck(SortworkSet* sortwork, double* freeBlocks, double wholeNeed, double tagNeed) {
  wholeNeedSeen = wholeNeed;
  tagNeedSeen = tagNeed;
  if (room == Room::kBetween) *freeBlocks = (wholeNeed + tagNeed) / 2;
  const int answer =
      vh_setup_default_services().tagSortSpaceCheck(sortwork, freeBlocks, wholeNeed, tagNeed);
  return room == Room::kAskedForTags ? 1 : answer;
}

bool has(const std::vector<int>& numbers, int number) {
  return std::find(numbers.begin(), numbers.end(), number) != numbers.end();
}

class TagSortEndToEnd : public ::testing::Test {
 protected:
  void SetUp() override {
    char pattern[] = "/tmp/tlv_tagsort_XXXXXX";
    ASSERT_NE(mkdtemp(pattern), nullptr);
    dir_ = pattern;
    services = vh_setup_default_services();
    services.sortworkFreeSpace = reportedRoom;
    services.tagSortSpaceCheck = spaceCheck;
    vh_setup_use_services(&services);
    wholeNeedSeen = tagNeedSeen = 0;
  }
  void TearDown() override {
    vh_setup_use_services(nullptr);
    endAllInvocations();
    if (!dir_.empty()) shell("rm -rf '" + dir_ + "'");
  }
  static int shell(const std::string& command) {
    const int status = std::system(command.c_str());
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  }
  // Runs the task in this process; 0, or the error number of a call that answers -1, and the
  // message numbers of its log.
  int run(const std::string& task, std::vector<int>* messages) {
    const std::string log = dir_ + "/job.log";
    std::remove(log.c_str());
    int handle = 0;
    int answer = varn_define_application(task.data(), static_cast<int>(task.size()), log.data(),
                                         static_cast<int>(log.size()), &handle);
    if (answer == 0) answer = varn_run(handle);
    if (answer != 0) answer = varn_get_error_number();
    varn_end(&handle);
    *messages = messageNumbersInLog(log);
    return answer;
  }
  std::string gnuSort(const std::string& keys, const std::string& files) {
    EXPECT_EQ(shell("cd '" + dir_ + "' && LC_ALL=C sort -s " + keys + " " + files + " > gnu.out"),
              0);
    return readFile(dir_ + "/gnu.out");
  }
  std::string file(const std::string& name) const { return dir_ + "/" + name; }
  std::string dir_;
};

// count lines of printable text between shortest and longest bytes (line feed not counted), keys
// drawn from a small pool so that equal keys show their input order, each line numbered.
std::string makeLines(int count, int shortest, int longest, unsigned seed) {
  std::mt19937 rng(seed);
  std::vector<std::string> pool(61);
  for (auto& k : pool) {
    for (int i = 0; i < 8; ++i) k += static_cast<char>('!' + rng() % 94);
  }
  std::string all;
  for (int r = 0; r < count; ++r) {
    std::string line = pool[rng() % pool.size()] + "|" + std::to_string(seed) + ":" +
                       std::to_string(r) + "|";
    const int length = shortest + static_cast<int>(rng() % (longest - shortest + 1));
    while (static_cast<int>(line.size()) < length) line += static_cast<char>('a' + rng() % 26);
    line.resize(static_cast<size_t>(length));
    all += line + "\n";
  }
  return all;
}

// Fixed records of 5000 bytes (4999 and a line feed), 1 MiB of memory: the records need far
// more sortwork than is there, their keys and tags fit. The engine warns that the tag sort may
// be up to twice slower (67) and that the record sort would not fit (96), does the tag sort and
// writes what the record sort writes.
TEST_F(TagSortEndToEnd, LongFixedRecordsShortOfSortworkAreSortedByTheirTags) {
  writeFile(file("in.dat"), makeLines(3000, 4999, 4999, 3));
  const std::string task = "/MEMORY 1 MEGABYTES\n/WORKSPACE " + dir_ +
                           "\n/INFILE " + file("in.dat") + " 5000 FIXED\n/KEYS 1 CHARACTER 8\n"
                           "/OUTFILE " + file("tags.dat") + " 5000 FIXED\n";
  room = Room::kBetween;
  std::vector<int> messages;
  ASSERT_EQ(run(task, &messages), 0);
  EXPECT_GT(wholeNeedSeen, 2 * tagNeedSeen) << "the tag sort needs far less sortwork";
  EXPECT_TRUE(has(messages, 67)) << "performance may degrade up to a factor";
  EXPECT_TRUE(has(messages, 96)) << "insufficient work space for a record sort";
  EXPECT_FALSE(has(messages, 429)) << "the tag sort fits";
  EXPECT_NE(readFile(file("job.log")).find("degraded up to a factor of 2"), std::string::npos)
      << readFile(file("job.log"));
  const std::string tagged = readFile(file("tags.dat"));
  EXPECT_TRUE(tagged == gnuSort("-k1.1,1.8", "in.dat")) << "the order GNU sort -s gives";

  room = Room::kPlenty;
  const std::string whole = "/MEMORY 1 MEGABYTES\n/WORKSPACE " + dir_ + "\n/INFILE " +
                            file("in.dat") + " 5000 FIXED\n/KEYS 1 CHARACTER 8\n/OUTFILE " +
                            file("whole.dat") + " 5000 FIXED\n";
  ASSERT_EQ(run(whole, &messages), 0);
  EXPECT_FALSE(has(messages, 67)) << "room for the records: no tag sort is weighed";
  EXPECT_TRUE(readFile(file("whole.dat")) == tagged) << "the record sort writes the same";
}

// Two line inputs (tags of 7 bytes name the input), lines up to 6000 bytes, keys in two places,
// one descending. Lines of varying length weigh the tag sort at a factor of 10, so
// only an operator's answer makes it. Every output line is read back from the input its tag
// names.
TEST_F(TagSortEndToEnd, TwoLineInputsAreReadBackFromTheInputEachTagNames) {
  writeFile(file("a.txt"), makeLines(1500, 3000, 6000, 11));
  writeFile(file("b.txt"), makeLines(1500, 2900, 6000, 12));
  const std::string task = "/MEMORY 1 MEGABYTES\n/WORKSPACE " + dir_ + "\n/INFILE " +
                           file("a.txt") + " STREAM LF\n/INFILE " + file("b.txt") +
                           " STREAM LF\n/KEYS 1 CHARACTER 4 DESCENDING, 5 CHARACTER 4\n"
                           "/OUTFILE " + file("out.txt") + " STREAM LF\n";
  room = Room::kAskedForTags;
  std::vector<int> messages;
  ASSERT_EQ(run(task, &messages), 0);
  EXPECT_TRUE(has(messages, 518) || has(messages, 67)) << "the degradation is told";
  EXPECT_GT(wholeNeedSeen, 2 * tagNeedSeen);
  shell("cd '" + dir_ + "' && cat a.txt b.txt > both.txt");
  EXPECT_TRUE(readFile(file("out.txt")) == gnuSort("-k1.1,1.4r -k1.5,1.8", "both.txt"))
      << "the order GNU sort -s gives";
}

// A target whose selection tests the records' source (ALIAS) needs each record's source number,
// which tags do not carry: short of sortwork, such a sort is not turned into a tag sort but
// sorts its records whole, and the target gets the second input's lines in GNU sort's order.
TEST_F(TagSortEndToEnd, ASourceTestingTargetKeepsTheRecordSort) {
  writeFile(file("a.txt"), makeLines(1500, 3000, 6000, 31));
  writeFile(file("b.txt"), makeLines(1500, 2900, 6000, 32));
  const std::string task = "/MEMORY 1 MEGABYTES\n/WORKSPACE " + dir_ + "\n/INFILE " +
                           file("a.txt") + " ALIAS one STREAM LF\n/INFILE " + file("b.txt") +
                           " ALIAS two STREAM LF\n/KEYS 1 CHARACTER 8\n"
                           "/CONDITION fromTwo ALIAS EQ two\n/OUTFILE " + file("out.txt") +
                           " STREAM LF OVERWRITE\n/INCLUDE fromTwo\n";
  for (Room given : {Room::kAskedForTags, Room::kBetween}) {
    room = given;
    std::vector<int> messages;
    ASSERT_EQ(run(task, &messages), 0);
    EXPECT_FALSE(has(messages, 67)) << "no tag sort is weighed";
    EXPECT_TRUE(readFile(file("out.txt")) == gnuSort("-k1.1,1.8", "b.txt"))
        << "the second input's lines in the order GNU sort -s gives";
  }
}

// A variable input (each record behind its 2-byte big-endian length) of records of 3000 to 6000
// bytes into a variable output: the tags locate records of every length, and each record read
// back has its own length. The tag sort writes what the record sort writes, in GNU sort's order.
TEST_F(TagSortEndToEnd, VariableRecordsAreReadBackWithTheirOwnLengths) {
  const std::string lines = makeLines(1500, 3000, 6000, 19);
  std::string framed;
  for (size_t at = 0; at < lines.size();) {
    const size_t end = lines.find('\n', at);
    const std::string record = lines.substr(at, end - at);
    framed += static_cast<char>(record.size() >> 8);
    framed += static_cast<char>(record.size() & 0xff);
    framed += record;
    at = end + 1;
  }
  writeFile(file("in.var"), framed);
  writeFile(file("in.txt"), lines);
  auto task = [&](const std::string& out) {
    return "/MEMORY 1 MEGABYTES\n/WORKSPACE " + dir_ + "\n/INFILE " + file("in.var") +
           " VARIABLE 6000\n/KEYS 1 CHARACTER 8 DESCENDING\n/OUTFILE " + file(out) +
           " VARIABLE\n";
  };
  room = Room::kAskedForTags;
  std::vector<int> messages;
  ASSERT_EQ(run(task("tags.var"), &messages), 0);
  EXPECT_GT(wholeNeedSeen, 2 * tagNeedSeen) << "a tag sort was weighed";
  EXPECT_TRUE(has(messages, 518) || has(messages, 67)) << "the degradation is told";
  std::string expected;
  const std::string sorted = gnuSort("-k1.1,1.8r", "in.txt");
  for (size_t at = 0; at < sorted.size();) {
    const size_t end = sorted.find('\n', at);
    expected += static_cast<char>((end - at) >> 8);
    expected += static_cast<char>((end - at) & 0xff);
    expected += sorted.substr(at, end - at);
    at = end + 1;
  }
  const std::string tagged = readFile(file("tags.var"));
  EXPECT_TRUE(tagged == expected) << "the order GNU sort -s gives, each record framed";

  room = Room::kPlenty;
  ASSERT_EQ(run(task("whole.var"), &messages), 0);
  EXPECT_FALSE(has(messages, 67)) << "room for the records: no tag sort";
  EXPECT_TRUE(readFile(file("whole.var")) == tagged) << "the record sort writes the same";
}

// A tag sort applies the key end as the record sort does: a line too short for the number key
// in position 9 (which may not be padded) is left out with 189, a line
// ending inside the character key is kept and sorts as if padded. /DEBUG lets the run go on
// after a message of severity 32. Both sorts write GNU sort's order of the lines kept.
TEST_F(TagSortEndToEnd, ATagSortLeavesOutRecordsTooShortForANumberKey) {
  std::string lines = makeLines(1500, 3000, 6000, 23);
  const std::vector<std::string> shortLines = {"ab", "!!!!!!!!", "zz", "!!!!", "!!!!!!!!!"};
  std::string kept;
  for (size_t i = 0; i < shortLines.size(); ++i) {
    lines.insert(lines.find('\n', i * 20000) + 1, shortLines[i] + "\n");
  }
  for (size_t at = 0; at < lines.size();) {
    const size_t end = lines.find('\n', at);
    if (end - at >= 9) kept += lines.substr(at, end + 1 - at);
    at = end + 1;
  }
  writeFile(file("in.txt"), lines);
  writeFile(file("kept.txt"), kept);
  const std::string expected = gnuSort("-k1.1,1.9", "kept.txt");
  auto task = [&](const std::string& out) {
    return "/DEBUG\n/MEMORY 1 MEGABYTES\n/WORKSPACE " + dir_ + "\n/INFILE " + file("in.txt") +
           " STREAM LF\n/KEYS 1 CHARACTER 8, 9 UINTEGER 1\n/OUTFILE " + file(out) +
           " STREAM LF\n";
  };
  for (const Room r : {Room::kAskedForTags, Room::kPlenty}) {
    const bool tags = r == Room::kAskedForTags;
    SCOPED_TRACE(tags ? "tag sort" : "record sort");
    room = r;
    unlink(file("out.txt").c_str());
    std::vector<int> messages;
    ASSERT_EQ(run(task("out.txt"), &messages), 0);
    EXPECT_EQ(has(messages, 518) || has(messages, 67), tags) << "the degradation is told";
    EXPECT_EQ(std::count(messages.begin(), messages.end(), 189), 4);
    EXPECT_TRUE(readFile(file("out.txt")) == expected) << "the order GNU sort -s gives";
  }
}

// The record sort stays: records of 400 bytes weigh the tag sort at a factor of 10 (518) and
// there is no operator to ask; records of 3000 bytes with a key of 200 bytes find no room for
// the tags either (429). Both run as record sorts.
TEST_F(TagSortEndToEnd, WithoutAnOperatorASlowOrTooLargeTagSortKeepsTheRecordSort) {
  struct Case {
    const char* what;
    int length;
    const char* keys;
    const char* gnu;
    Room room;
    int degradation;
    bool tagsShort;
  };
  const Case cases[] = {
      {"short records", 400, "1 CHARACTER 8", "-k1.1,1.8", Room::kBetween, 518, false},
      {"long keys", 3000, "1 CHARACTER 200", "-k1.1,1.200", Room::kNone, 67, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    writeFile(file("in.dat"), makeLines(4000, c.length - 1, c.length - 1, 5));
    const std::string length = std::to_string(c.length);
    const std::string task = "/MEMORY 1 MEGABYTES\n/WORKSPACE " + dir_ + "\n/INFILE " +
                             file("in.dat") + " " + length + " FIXED\n/KEYS " + c.keys +
                             "\n/OUTFILE " + file("out.dat") + " " + length + " FIXED\n";
    unlink(file("out.dat").c_str());
    room = c.room;
    std::vector<int> messages;
    ASSERT_EQ(run(task, &messages), 0);
    EXPECT_TRUE(has(messages, c.degradation));
    EXPECT_TRUE(has(messages, 96));
    EXPECT_EQ(has(messages, 429), c.tagsShort) << "insufficient work space for a tag sort";
    EXPECT_TRUE(readFile(file("out.dat")) == gnuSort(c.gnu, "in.dat"));
  }
}

// A tag record holds each key part's bytes one after the other, the tail a short record lacks
// as the pad byte, then the record's length and its tag: the 512-byte unit (from 1) and offset of
// the record in its input, and the input's number.
TEST(TagRecord, PartsSideBySideThenTheLengthAndWhereTheRecordLies) {
  KeyPart parts[2] = {};
  parts[0].offset = 5;
  parts[0].length = 4;
  parts[1].offset = 0;
  parts[1].length = 3;
  int32_t places[2] = {0, 4};
  unsigned char built[7 + 2 + 7] = {};
  TagSortRun tag{};
  tag.tagLength = 7;
  tag.keyLength = 7;
  tag.recordLength = 16;
  tag.partCount = 2;
  tag.parts = parts;
  tag.places = places;
  tag.padByte = '#';
  tag.built = built;
  InputReadState reading{};
  reading.position = InputPosition{3, 11};  // byte 1034 of the input, counted from 0
  vh_tag_run_follow(&tag, &reading);
  const std::string buffer = std::string(90, '.') + "ABCDEFGHIJ" + "abc";
  const auto* begin = reinterpret_cast<const unsigned char*>(buffer.data());
  vh_tag_run_range(&tag, begin, begin + buffer.size(), 2);
  struct Case {
    const char* what;
    int at;
    int length;
    const char* key;
    uint64_t offset;
  };
  const Case cases[] = {
      {"whole record", 90, 10, "FGHIABC", 1034 + 90},
      {"second part cut short", 90, 6, "F###ABC", 1034 + 90},
      {"first part beyond the end", 100, 3, "####abc", 1034 + 100},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const unsigned char* out = vh_tag_run_record(&tag, begin + c.at, c.length);
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(out), 7), c.key);
    EXPECT_EQ(out[7] << 8 | out[8], c.length);
    const uint64_t unit = static_cast<uint64_t>(out[9]) << 24 | out[10] << 16 | out[11] << 8 |
                          out[12];
    EXPECT_EQ((unit - 1) * 512 + (out[13] << 8 | out[14]), c.offset);
    EXPECT_EQ(out[15], 2) << "the input's number";
  }
  // The completed last record of an input lies where its unfinished bytes began.
  vh_tag_run_rest(&tag, begin + 100);
  const std::string completed = "abc";
  const unsigned char* out =
      vh_tag_run_record(&tag, reinterpret_cast<const unsigned char*>(completed.data()), 3);
  const uint64_t unit = static_cast<uint64_t>(out[9]) << 24 | out[10] << 16 | out[11] << 8 | out[12];
  EXPECT_EQ((unit - 1) * 512 + (out[13] << 8 | out[14]), 1034u + 100);
}

// Partitioned targets of a tag sort: round robin and by condition, each partition file gets the
// records the record sort gives it, read back by their tags. A target partitioned by key makes
// the sort keep its records whole (no tag sort), with the same files.
TEST_F(TagSortEndToEnd, PartitionedTargetsGetWhatTheRecordSortGivesThem) {
  writeFile(file("in.dat"), makeLines(2000, 4999, 4999, 5));
  struct Case {
    const char* statements;
    std::vector<std::string> files;
    bool tagged;
  };
  const Case cases[] = {
      {"/PARTITION p RANDOM 7 RECORDS PARTITIONCOUNT 3\n", {"out_1.dat", "out_2.dat", "out_3.dat"},
       true},
      {"/FIELDS k 1 CHARACTER 1\n/CONDITION c1 k LT \"M\"\n"
       "/PARTITION p BYCONDITION c1 UNSELECTEDRECORDS rest\n",
       {"out_c1.dat", "out_rest.dat"}, true},
      {"/PARTITION p BYFIELD PARTITIONCOUNT 4\n",
       {"out_1.dat", "out_2.dat", "out_3.dat", "out_4.dat"}, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.statements);
    std::map<Room, std::vector<std::string>> written;
    for (Room r : {Room::kBetween, Room::kPlenty}) {
      room = r;
      shell("rm -f '" + dir_ + "'/out_*");
      const std::string task = std::string(c.statements) + "/MEMORY 1 MEGABYTES\n/WORKSPACE " +
                               dir_ + "\n/INFILE " + file("in.dat") +
                               " 5000 FIXED\n/KEYS 1 CHARACTER 8\n/OUTFILE " + file("out.dat") +
                               " 5000 FIXED PARTITION p\n";
      std::vector<int> messages;
      ASSERT_EQ(run(task, &messages), 0);
      EXPECT_EQ(has(messages, 67), r == Room::kBetween && c.tagged) << "a tag sort was made";
      for (const std::string& name : c.files) {
        written[r].push_back(readFile(file(name)));
        EXPECT_FALSE(written[r].back().empty()) << name;
      }
    }
    EXPECT_TRUE(written[Room::kBetween] == written[Room::kPlenty]);
  }
}

}  // namespace TALVANE_UNITY_ID
