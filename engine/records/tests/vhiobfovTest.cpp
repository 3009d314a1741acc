/*
 * Checks the way from an input file to built records, and some checks around it. In readAll a
 * buffer is refilled from the file, vhiobfov_run cuts it into a batch of record pointers, and
 * copyLevel copies the batch into a Storage whose entries the tests compare with the expected
 * text. Two pieces of state link the rounds: the unconsumed tail of the buffer, handed to the next
 * refill, and the storage, which has to be read out and emptied before it is reused. Other tests
 * make single read requests, including interrupted ones, call the cutting of prefixed records
 * directly, and compare the longest record length and the overlap of caller buffers with worked
 * values.
 */
#include "engine/records/vhiobfov.h"

#include <gtest/gtest.h>
#include <signal.h>
#include <unistd.h>

#include <cstring>
#include <string>
#include <thread>
#include <vector>

#include "engine/definitions/tests/CheckMessages.h"
#include "engine/fields/RecordInstance.h"
#include "engine/records/tests/EngineFileFixture.h"
#include "engine/records/vhfile.h"
#include "engine/records/vhfreq.h"
#include "engine/records/vhfrchk.h"
#include "engine/api/vhcallerspec.h"
#include "engine/definitions/DefinitionRecords.h"
#include <algorithm>
#include <cstdio>
#include <random>

namespace TALVANE_UNITY_ID {

using Records = std::vector<std::string>;

// A level procedure of the tests' own: copies each record (its data, by the lengths or the
// format's record length) into the storage behind a 2-byte big-endian length, one entry each,
// until the storage or its entries run out.
int copyLevel(RecLevelProcInfo* input, RecLevelProcInfo*, RecordInstance*, ValueEvaluationState*,
              char** pointers, int32_t* lengths, RecordPositionEntry*, int32_t*, int64_t bytesFree,
              KeyAddress* table, int32_t* count, int32_t* room, char** cursor, int32_t*) {
  int32_t taken = 0;
  int32_t entries = 0;
  // Stopping early is normal: the count handed back is the number of records taken, so the caller
  // can offer the rest again once there is room.
  for (; taken < *count && entries < *room; ++taken) {
    const char* data = pointers[taken];
    int32_t length = 0;
    if (input->code == kLevelInputFixed) {
      length = static_cast<FixedInputFormat*>(input->format)->recordLength;
    } else if (input->code == kLevelInputStream) {
      length = lengths[taken];
    } else {
      // Neither fixed nor stream: the record brings its own 2-byte big-endian length, so 0x01 0x2C
      // is 300, and the data starts after it. The bytes are read as unsigned, or a low byte of
      // 0x80 and above would turn negative.
      const auto* u = reinterpret_cast<const unsigned char*>(data);
      length = (u[0] << 8) | u[1];
      data += 2;
    }
    // Tested before anything is written, so a record that does not fit leaves cursor, table and
    // counts as they were. The 2 is the length stored ahead of the data.
    if (length + 2 > bytesFree) break;
    (*cursor)[0] = static_cast<char>(length >> 8);
    (*cursor)[1] = static_cast<char>(length);
    std::memcpy(*cursor + 2, data, static_cast<size_t>(length));
    // The entry points past the length, at the data itself; Storage::records relies on this when
    // it looks two bytes back.
    table[entries++] = reinterpret_cast<KeyAddress>(*cursor + 2);
    *cursor += length + 2;
    bytesFree -= length + 2;
  }
  *count = taken;
  *room = entries;
  return 42;
}

// A storage area of the tests' own with room for the given bytes and entries.
struct Storage {
  std::vector<unsigned char> bytes;
  std::vector<KeyAddress> table;
  // Holds raw pointers into the two vectors above, so neither may be resized, and a copied Storage
  // would still point into the memory of the one it was copied from.
  RecordStorageArea area{};
  Storage(size_t size, int32_t entries) : bytes(size), table(static_cast<size_t>(entries)) {
    area.areaStart = bytes.data();
    area.recordBytes = static_cast<int64_t>(size);
    area.recordCursor = bytes.data();
    area.tableStart = table.data();
    area.tableCursor = table.data();
    area.tableCapacity = entries;
  }
  Records records() const {
    Records out;
    for (int32_t i = 0; i < area.entryCount; ++i) {
      // The length lies in the two bytes before the data, high byte first, where copyLevel put it.
      const unsigned char* data = table[static_cast<size_t>(i)];
      out.emplace_back(reinterpret_cast<const char*>(data), static_cast<size_t>((data[-2] << 8) | data[-1]));
    }
    return out;
  }
  // Setting the entry count to zero makes records() answer nothing, so the records have to be
  // fetched before this call.
  void empty() {
    area.recordCursor = bytes.data();
    area.tableCursor = table.data();
    area.entryCount = 0;
  }
};

// Gives each test a fresh temporary directory for its input files and removes it with its contents
// afterwards.
class InputReads : public CheckMessagesTest {
 protected:
  void SetUp() override {
    CheckMessagesTest::SetUp();
    // A writable array, because mkdtemp replaces the six X characters in place with the name it
    // made.
    char pattern[] = "/tmp/inputreadsXXXXXX";
    ASSERT_NE(mkdtemp(pattern), nullptr);
    files_ = pattern;
  }
  void TearDown() override {
    vhregistry_cleanup(0);
    CheckMessagesTest::TearDown();
    std::string command = "rm -rf '" + files_ + "'";
    ASSERT_EQ(std::system(command.c_str()), 0);
  }

  EngineFile* openInput(const std::string& bytes) {
    const std::string path = files_ + "/in" + std::to_string(++made_);
    // The stream is a temporary, so it is flushed and closed at the end of this statement, before
    // the engine opens the file.
    std::ofstream(path, std::ios::binary) << bytes;
    // The definition is built from a pointer into this kept string, which outlives the call, where
    // the local path would not.
    names_.push_back(path);
    int32_t isDirectory = 0;
    void* definition = nullptr;
    const std::string& name = names_.back();
    vhfiledef_build(1, name.data(), static_cast<int32_t>(name.size()), name.data(),
                    static_cast<int32_t>(name.size()), -1, nullptr, &isDirectory, &definition);
    static_cast<FileDefinition*>(definition)->access = kAccessRead;
    return static_cast<EngineFile*>(vhfile_open(static_cast<FileDefinition*>(definition)));
  }

  // Reads a whole file buffer by buffer through the driver, as phase 1 does, and answers the
  // records built; the storage is emptied (and its records kept) whenever it fills.
  Records readAll(EngineFile* file, RecLevelProcInfo* info, int64_t bufferSize,
                  size_t storageBytes = 1 << 20, int32_t capacity = 64) {
    std::vector<char> memory(static_cast<size_t>(bufferSize));
    InputBuffer buffer{memory.data(), bufferSize, 0, memory.data(), 0, 0};
    InputContext input{info, nullptr, 0, vhrtbfn(info), copyLevel};
    RecordInstance record{};
    record.sourceName = "in";
    record.sourceNameLength = 2;
    std::vector<char*> pointers(static_cast<size_t>(capacity));
    std::vector<int32_t> lengths(static_cast<size_t>(capacity));
    CutRecordBatch batch{pointers.data(), lengths.data(), nullptr, capacity, 0, 0, nullptr, nullptr, 0};
    Storage storage(storageBytes, 1000);
    FilePosition position{1, 1};
    Records all;
    int status = 42;
    while (status == 42) {
      // A status of 42 means more may follow. At the end of the data it is 80: the loop body still
      // runs for the bytes that came with it, and then the loop ends.
      status = vh_refill_buffer(file, &buffer, 512);
      InputRange range{buffer.cursor, buffer.unconsumed};
      // A result of 1 means the storage is full. The call is repeated with the same position,
      // range and batch, so that it goes on from where it stopped. The last argument tells it that
      // no more data follows, which lets an unfinished record at the end be settled.
      while (vhiobfov_run(&position, &input, &record, &range, &batch, &storage.area,
                          status == 80 ? 1 : 0) == 1) {
        Records some = storage.records();
        all.insert(all.end(), some.begin(), some.end());
        storage.empty();
      }
      // What was not consumed goes back to the buffer, since the next refill has to keep the start
      // of a record whose end has not been read yet.
      buffer.cursor = range.cursor;
      buffer.unconsumed = range.available;
      Records some = storage.records();
      all.insert(all.end(), some.begin(), some.end());
      // Without this the records just collected would be collected again after the next buffer.
      storage.empty();
    }
    return all;
  }

  std::string files_;
  std::vector<std::string> names_;
  int made_ = 0;
};

// A description of line-feed records of up to the given length. Its members point at one another
// (info to format, format to list and carry), so it has to be used where it was made and not
// copied.
struct StreamInput {
  TerminatorList list{};
  OverlongRecordCarry carry{};
  StreamInputFormat format{};
  InputCounters counters{};
  RecLevelProcInfo info{};
  explicit StreamInput(int32_t maximum) {
    // Static because the list keeps its address after the constructor has returned.
    static const uint8_t lf = '\n';
    list.entries = &lf;
    list.count = 1;
    // The terminator is given twice, in the list and as a flag at its byte value; a test that
    // changes one has to change the other.
    list.table['\n'] = 1;
    format.terminatorKind = 4;
    format.maxLength = maximum;
    format.carry = &carry;
    format.alignment = 1;
    format.width = 1;
    format.terminators = &list;
    info.code = kLevelInputStream;
    info.format = &format;
    info.counters = &counters;
  }
};

TEST_F(InputReads, TextFileIsReadWholeAcrossBuffersAndStorageLoads) {
  std::string text;
  Records expected;
  for (int i = 0; i < 3000; ++i) {
    std::string line = "line " + std::to_string(i * 7919 % 3001) + std::string(static_cast<size_t>(i % 37), 'x');
    expected.push_back(line);
    text += line + "\n";
  }
  // Both sizes are multiples of the 512 that readAll passes to the refill, and neither matches the
  // line lengths, so lines are split across buffer ends.
  for (int64_t bufferSize : {int64_t{4096}, int64_t{1536}}) {
    // Made anew for each size, so that the counter starts at zero and has to reach 3000 in each
    // pass.
    StreamInput input(200);
    EngineFile* file = openInput(text);
    // A small storage fills many times: pending records are built before the next cut.
    EXPECT_EQ(readAll(file, &input.info, bufferSize, 5000, 50), expected) << bufferSize;
    EXPECT_EQ(input.counters.recordsRead, 3000.0);
    vhfile_close(file);
  }
  EXPECT_EQ(messages(), std::vector<int>{});
}

TEST_F(InputReads, LastLineWithoutTerminatorIsKeptWith987) {
  struct Case {
    std::string text;
    Records records;
    std::vector<int> messages;
  };
  // Declared outside the loop because each case's terminator list points into this string.
  const std::string terminators = std::string("\n") + '\f' + '\v' + '\r';
  const Case cases[] = {
      {"ab\nxyz", {"ab", "xyz"}, {987}},
      {"ab\nxyz\r", {"ab", "xyz"}, {}},  // a lone carriage return completes its pair
      {"ab\n", {"ab"}, {}},
  };
  for (const Case& c : cases) {
    StreamInput input(80);
    input.list.entries = reinterpret_cast<const uint8_t*>(terminators.data());
    input.list.count = 4;
    for (unsigned char t : terminators) input.list.table[t] = 1;
    EngineFile* file = openInput(c.text);
    EXPECT_EQ(readAll(file, &input.info, 1024), c.records) << c.text;
    // Each case expects just its own messages: the second wants none although the first raised
    // 987, so messages() has to start afresh after each call.
    EXPECT_EQ(messages(), c.messages) << c.text;
    vhfile_close(file);
  }
}

TEST_F(InputReads, PartialFixedRecordAtTheEndIsDroppedWith985) {
  FixedInputFormat format{};
  format.recordLength = 10;
  format.unblocked = 1;
  format.alignment = 1;
  InputCounters counters{};
  RecLevelProcInfo info{kLevelInputFixed, &format, &counters, nullptr, nullptr, 0, nullptr, nullptr};
  // 23 bytes are two records of 10 and a rest of 3, "klm", which must not come out as a short
  // record.
  EngineFile* file = openInput("0123456789abcdefghijklm");
  EXPECT_EQ(readAll(file, &info, 1024), (Records{"0123456789", "abcdefghij"}));
  EXPECT_EQ(messages(), std::vector<int>{985});
  vhfile_close(file);
}

TEST_F(InputReads, CarriedRecordEndsOnTheAlignmentAndTheReadFollowsIt) {
  EngineFile* file = openInput(std::string(2000, 'z'));
  std::vector<char> memory(1024);
  InputBuffer buffer{memory.data(), 1024, 0, memory.data(), 0, 0};
  ASSERT_EQ(vh_refill_buffer(file, &buffer, 512), 42);
  EXPECT_EQ(buffer.unconsumed, 1024);
  // 100 bytes stay unconsumed at the end: they are moved to end at offset 512.
  buffer.cursor = memory.data() + 924;
  // Stands for a cutter that has used up 924 of the 1024 bytes.
  buffer.unconsumed = 100;
  ASSERT_EQ(vh_refill_buffer(file, &buffer, 512), 42);
  // The 100 bytes now lie at 412 to 511, so the new data is read to offset 512, a multiple of the
  // alignment. The buffer has 512 bytes left there, which makes 100 + 512 = 612 unconsumed.
  EXPECT_EQ(buffer.cursor, memory.data() + 412);
  EXPECT_EQ(buffer.unconsumed, 612);
  // Positions count from 1: 1024 + 512 = 1536 bytes have been read, and the next is number 1537.
  EXPECT_EQ(file->nextPosition, 1537.0);
  vhfile_close(file);
}

TEST_F(InputReads, ReadFailuresAreMessages) {
  EngineFile* file = openInput("abc");
  FileRequest* request = nullptr;
  char data[8];
  vhfrchk_new_reader(file, 0, sizeof data, data, kRequestRead, &request);
  uint64_t done = 0;
  double units = 0;
  // Eight bytes are asked of a file of three, so the request ends with the end-of-data status and
  // the three bytes that were there.
  EXPECT_EQ(vhfrchk(&request, &done, &units), 80);
  EXPECT_EQ(done, 3u);
  EXPECT_EQ(units, 1.0);
  // A request that failed for another reason names its status as the message.
  vhfrchk_new_reader(file, 1, sizeof data, data, kRequestRead, &request);
  // The failure is written into the finished request by hand, so no faulty device is needed to
  // reach this path.
  request->status = 184;
  request->systemError = 5;
  EXPECT_EQ(raisedMessageNumber([&] { vhfrchk(&request, &done, &units); }), 184);
  vhfile_close(file);
}

// A request that comes back interrupted after part of its bytes is started again from there.
TEST_F(InputReads, InterruptedRequestIsStartedAgainFromWhereItStopped) {
  EngineFile* file = openInput("abcdef");
  char data[6] = {};
  FileRequest* request = nullptr;
  vhfrchk_new_reader(file, 0, sizeof data, data, kRequestRead, &request);
  request->status = 81;
  request->systemError = EINTR;
  request->bytesDone = 2;
  // Clears the last four bytes, so that "cdef" in the final comparison must come from the
  // restarted read and not from the first one.
  std::memset(data + 2, 0, 4);
  uint64_t done = 0;
  double units = 0;
  EXPECT_EQ(vhfrchk(&request, &done, &units), 42);
  // The count covers the whole request: the 2 bytes done before the interruption and the 4 after
  // it.
  EXPECT_EQ(done, 6u);
  EXPECT_EQ(std::string(data, 6), "abcdef");
  vhfile_close(file);
}

// A signal that interrupts a read of a pipe does not end the input: the rest still arrives.
void onSignal(int) {}

TEST_F(InputReads, InterruptedPipeReadGoesOn) {
  int pipeEnds[2];
  ASSERT_EQ(pipe(pipeEnds), 0);
  struct sigaction action {};
  action.sa_handler = onSignal;  // no SA_RESTART: a blocked read fails with EINTR
  struct sigaction previous {};
  // The handler does nothing but has to be installed, as the default action of SIGUSR1 ends the
  // process. The former action is kept and put back below.
  sigaction(SIGUSR1, &action, &previous);
  FileDefinition definition{};
  vhfiledef_from_descriptor(pipeEnds[0], nullptr, 0, 0, &definition);
  auto* file = static_cast<EngineFile*>(vhfile_open(&definition));
  // Taken in the test's own thread, which does the reading. The writer aims its signals at this
  // thread, because one sent to the process could be delivered to another thread and interrupt
  // nothing.
  const pthread_t reader = pthread_self();
  std::thread writer([&] {
    // Interrupt the reader a few times before and while it waits, then give it the data.
    for (int i = 0; i < 20; ++i) {
      pthread_kill(reader, SIGUSR1);
      usleep(1000);
    }
    ASSERT_EQ(write(pipeEnds[1], "hello", 5), 5);
    close(pipeEnds[1]);
  });
  char data[16];
  FileRequest* request = nullptr;
  // Asks for exactly the five bytes that will be written, so the request can complete with 42
  // instead of meeting the end of the data.
  vhfrchk_new_reader(file, 0, 5, data, kRequestRead, &request);
  uint64_t done = 0;
  double units = 0;
  const int status = vhfrchk(&request, &done, &units);
  // The writer must have finished before the old action returns, or a late SIGUSR1 could end the
  // test program.
  writer.join();
  sigaction(SIGUSR1, &previous, nullptr);
  EXPECT_EQ(status, 42);
  EXPECT_EQ(std::string(data, done), "hello");
  close(pipeEnds[0]);
}

TEST_F(InputReads, UnopenableInputIsNamedAsADataFile) {
  const std::string missing = files_ + "/missing";
  int32_t isDirectory = 0;
  void* definition = nullptr;
  vhfiledef_build(1, missing.data(), static_cast<int32_t>(missing.size()), missing.data(),
                  static_cast<int32_t>(missing.size()), -1, nullptr, &isDirectory, &definition);
  static_cast<FileDefinition*>(definition)->access = kAccessRead;
  EngineFile* file = nullptr;
  EXPECT_EQ(raisedMessageNumber([&] {
              vh_open_input_file(static_cast<FileDefinition*>(definition), &file);
            }),
            204);
  // A failed open must leave the caller's pointer untouched.
  EXPECT_EQ(file, nullptr);
}

class BufferOverlap : public InvocationTest {};

TEST_F(BufferOverlap, OneSharedByteIsAnOverlap) {
  static char memory[100];
  struct Case {
    int inputStart;
    int inputLength;
    int outputKind;
    int overlap;
  };
  // The output takes bytes 40 to 59. An input of 41 bytes from 0 reaches byte 40 and overlaps, one
  // of 40 stops at 39; an input from 60 starts just past the end, one from 59 shares the last
  // byte. The final case overlaps in memory, but its output is of another kind, so its address
  // does not count.
  const Case cases[] = {{0, 41, 1, 1}, {0, 40, 1, 0}, {60, 10, 1, 0}, {59, 10, 1, 1}, {0, 41, 2, 0}};
  for (const Case& c : cases) {
    OtherSourcePart sourcePart{};
    SourceSpecification sourceSpec{};
    sourceSpec.specKind = 2;
    sourceSpec.specPart = &sourcePart;
    InputEntry input{};
    input.sourceKind = 2;
    input.sourcePart = &sourceSpec;
    TargetBufferPart targetPart{};
    TargetSpecification targetSpec{};
    targetSpec.specKind = 2;
    targetSpec.specPart = &targetPart;
    OutputEntry output{};
    output.targetKind = 2;
    output.targetSpecification = &targetSpec;
    // The source is filled in through the returned pointer, while vhiobfov gets just the entry, so
    // the pointer has to lead to the specification that the entry itself uses. The target below
    // works the same way.
    CallerSourceSpecification* source = vhsrc_caller_spec(&input);
    source->kind = 1;
    source->buffer = CallerSourceBuffer{memory + c.inputStart, c.inputLength};
    CallerTargetSpecification* target = vhtgt_caller_spec(&output);
    target->kind = c.outputKind;
    target->buffer.address = memory + 40;
    target->buffer.capacity = 20;
    EXPECT_EQ(vhiobfov(&input, &output), c.overlap) << c.inputStart << "+" << c.inputLength;
  }
}

// The lines cut from a text file, ordered bytewise, are the lines GNU sort puts out for it.
TEST_F(InputReads, CutLinesAgreeWithGnuSort) {
  // A fixed seed gives the same text in each run, so a difference can be reproduced.
  std::mt19937 random(20261212);
  std::string text;
  for (int i = 0; i < 5000; ++i) {
    const int length = static_cast<int>(random() % 120);
    for (int j = 0; j < length; ++j) {
      char c = static_cast<char>(random() % 256);
      // A line feed inside a line would split it and upset the count of 5001 expected below.
      if (c == '\n' || c == '\0') c = 'x';
      text += c;
    }
    text += '\n';
  }
  text += "last line without terminator";
  const std::string path = files_ + "/text";
  std::ofstream(path, std::ios::binary) << text;
  StreamInput input(200);
  input.format.keepNul = 1;
  EngineFile* file = openInput(text);
  Records records = readAll(file, &input.info, 4096);
  vhfile_close(file);
  // std::string compares its characters as unsigned bytes and puts a prefix before the longer
  // string, which is the order sort uses under LC_ALL=C.
  std::stable_sort(records.begin(), records.end());
  std::string ours;
  // GNU sort adds the line feed missing from the last line, so one is added after each record here
  // too.
  for (const std::string& record : records) ours += record + "\n";

  const std::string command = "LC_ALL=C sort -s '" + path + "'";
  FILE* pipe = popen(command.c_str(), "r");
  ASSERT_NE(pipe, nullptr);
  std::string theirs;
  char chunk[65536];
  size_t got = 0;
  while ((got = std::fread(chunk, 1, sizeof chunk, pipe)) > 0) theirs.append(chunk, got);
  // A sort that failed or is not installed is noticed here by its exit status, not as a puzzling
  // difference in the text.
  ASSERT_EQ(pclose(pipe), 0);
  EXPECT_EQ(records.size(), 5001u);
  // Compared as a plain condition, so that a failure does not print two texts of some hundred
  // thousand bytes.
  EXPECT_TRUE(ours == theirs);
  EXPECT_EQ(messages(), std::vector<int>{987});
}

// A Micro Focus variable file begins with a 128-byte file header that is never cut as records;
// fixed records with a prefix carry their own position in it.
TEST_F(InputReads, FileHeadersArePassedOverAndPrefixesGiveThePosition) {
  std::string header(128, 'H');
  header[0] = 0x30;
  std::string body;
  // The 0x40 is not part of the length: 0x4004 taken whole would be 16388, yet four bytes are
  // expected. As copyLevel takes both bytes as the length, the record it is handed must already be
  // free of those bits.
  body += std::string{0x40, 0x04} + "abcd";
  body += std::string{0x40, 0x06} + "efghij";
  VariableInputFormat format{};
  format.headerSize = 2;
  format.maxLength = 100;
  format.unblocked = 1;
  format.alignment = 1;
  format.microFocus = 1;
  format.microFocusFileHeader = 1;
  InputCounters counters{};
  RecLevelProcInfo info{kLevelInputVariable, &format, &counters, nullptr, nullptr, 0, nullptr,
                        nullptr};
  EngineFile* file = openInput(header + body);
  EXPECT_EQ(readAll(file, &info, 4096), (Records{"abcd", "efghij"}));
  vhfile_close(file);

  FixedInputFormat fixed{};
  fixed.prefixLength = 6;
  fixed.recordLength = 4;
  fixed.unblocked = 1;
  fixed.alignment = 1;
  InputCounters fixedCounters{};
  RecLevelProcInfo fixedInfo{kLevelInputFixed, &fixed, &fixedCounters, nullptr, nullptr, 0,
                             nullptr, nullptr};
  // The lengths are given explicitly because the prefixes contain zero bytes, at which a plain
  // literal would end.
  std::string records = std::string("\x01\x00\x00\x00\x07\x00", 6) + "wxyz" +
                        std::string("\x02\x00\x00\x00\x09\x01", 6) + "stuv";
  char* pointers[2];
  RecordPositionEntry positions[2];
  char* cursor = records.data();
  // Goes in as the number of entries the arrays can take and comes back as the number of records
  // cut.
  int32_t count = 2;
  FilePosition position{1, 1};
  vhbrrff(&position, &fixedInfo, nullptr, nullptr, static_cast<int64_t>(records.size()), pointers,
          nullptr, positions, &cursor, &count);
  ASSERT_EQ(count, 2);
  // Prefix and data make 10 bytes a record, so the second prefix starts at offset 10. Its six
  // bytes have to arrive unchanged and in the same order.
  EXPECT_EQ(std::memcmp(&positions[1], records.data() + 10, 6), 0);
}

TEST_F(InputReads, LongestRecordOfEachOrganisation) {
  FixedInputFormat fixed{};
  fixed.prefixLength = 6;
  fixed.recordLength = 99;
  fixed.alignment = 4;
  StreamInputFormat stream{};
  stream.maxLength = 80;
  stream.alignment = 8;
  VariableInputFormat variable{};
  variable.countedHeaderBytes = 4;
  variable.maxLength = 1000;
  variable.alignment = 1;
  MvsState state{};
  VariableInputFormat descriptorWords = variable;
  descriptorWords.mvs = &state;
  VariableInputFormat native = variable;
  native.nativeLengthWord = 1;
  struct Case {
    int32_t code;
    void* format;
    int64_t longest;
  };
  // Fixed: 6 + 99 = 105, rounded up to a multiple of 4, is 108. Stream: 80 is already a multiple
  // of 8, so 88 shows that more than the data is counted before rounding. Variable: 1000 and 4
  // counted header bytes make 1004, to which the plain form adds 2, the one with mvs set 4 and the
  // one with nativeLengthWord 8.
  const Case cases[] = {{kLevelInputFixed, &fixed, 108},        {kLevelInputStream, &stream, 88},
                        {kLevelInputVariable, &variable, 1006}, {kLevelInputVariable, &descriptorWords, 1008},
                        {kLevelInputVariable, &native, 1012}};
  for (const Case& c : cases) {
    RecLevelProcInfo info{};
    info.code = c.code;
    info.format = c.format;
    EXPECT_EQ(vh_input_longest_record(&info), c.longest) << c.code;
  }
}

}  // namespace TALVANE_UNITY_ID
