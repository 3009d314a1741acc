/*
 * Drives a unit reader through open, read, check and close over small files, then runs a
 * record-set consumer over a range in memory. The block size is set in the invocation context
 * before the open, and the reader's unit is expected to match it. A read hands back a request and
 * a position; the check on that request then gives the bytes that arrived. Answer 80 goes with the
 * read that reaches the known last unit, 42 with an earlier one.
 */
#include "engine/records/vhunitrd.h"

#include <gtest/gtest.h>

#include <string>

#include "engine/api/InvocationContext.h"
#include "engine/api/vhinvoc.h"
#include "engine/records/EngineFile.h"
#include "engine/records/tests/EngineFileFixture.h"

namespace {

class UnitReaders : public EngineFileTest {};

// 512 is not a multiple of 26, so the second unit starts with 's' rather than 'a' and a unit read
// from the wrong place shows up in the comparison.
std::string pattern(size_t n) {
  std::string s(n, '\0');
  for (size_t i = 0; i < n; ++i) s[i] = static_cast<char>('a' + i % 26);
  return s;
}

TEST_F(UnitReaders, ReadsWholeUnitsUpToTheEndOfTheFile) {
  vhctx()->ioBlockSize = 512;
  const std::string bytes = pattern(1000);
  writeFile(path("work"), bytes);
  struct Case {
    int64_t wanted;
    std::vector<int> answers;
  };
  // With 512 wanted, the first read gives 512 bytes and 42, the second the remaining 488 and 80.
  // 1024 covers both units at once, so 80 comes on the first read.
  const Case cases[] = {{4096, {80}}, {512, {42, 80}}, {1024, {80}}};
  for (const Case& c : cases) {
    UnitReader reader{};
    reader.definition = definitionOf(path("work"));
    vhunit_reader_open(&reader);
    EXPECT_EQ(reader.unit, 512);
    EXPECT_EQ(reader.unitsToRead, 2);  // 1000 bytes: one whole unit and a part
    std::string got;
    std::vector<int> answers;
    // The bound ends the loop even if 80 never comes; the list of answers then differs and the
    // test fails instead of hanging.
    for (int guard = 0; guard < 8; ++guard) {
      std::string buffer(static_cast<size_t>(c.wanted), '\0');
      FileRequest* request = nullptr;
      FilePosition position{};
      const int answer = vhunit_reader_read(buffer.data(), c.wanted, &reader, &request, &position);
      EXPECT_EQ(position.unit, got.size() / 512 + 1);
      uint64_t done = 0;
      vhunit_reader_check(&request, &reader, &done);
      got.append(buffer, 0, done);
      answers.push_back(answer);
      if (answer == 80) break;
    }
    EXPECT_EQ(answers, c.answers) << c.wanted;
    EXPECT_EQ(got, bytes) << c.wanted;
    vhunit_reader_close(&reader);
    EXPECT_EQ(reader.closed, 1);
  }
}

TEST_F(UnitReaders, UnsizedAndEmptyFilesReadWithoutLimit) {
  vhctx()->ioBlockSize = 512;
  writeFile(path("packed"), pattern(700));
  UnitReader reader{};
  reader.definition = definitionOf(path("packed"));
  reader.definition->inputType = 2;  // a file read without a known size limit
  vhunit_reader_open(&reader);
  EXPECT_EQ(reader.unitsToRead, -1);
  vhunit_reader_close(&reader);
  writeFile(path("empty"), "");
  UnitReader empty{};
  empty.definition = definitionOf(path("empty"));
  vhunit_reader_open(&empty);
  EXPECT_EQ(empty.unitsToRead, -1);
  std::string buffer(512, '\0');
  FileRequest* request = nullptr;
  FilePosition position{};
  EXPECT_EQ(vhunit_reader_read(buffer.data(), 512, &empty, &request, &position), 42);
  // Starts at 1 so that the zero below must have been written by the check.
  uint64_t done = 1;
  vhunit_reader_check(&request, &empty, &done);
  EXPECT_EQ(done, 0u);
  EXPECT_EQ(empty.unitsToRead, empty.unitsRead) << "the end reached ends the reading";
  vhunit_reader_close(&empty);
}

TEST_F(UnitReaders, ARecordSetConsumesPartOfItsRange) {
  std::string data = "abcdefgh";
  RecordSetRange range{3, data.data(), 8, 0, data.data(), 0};
  RecordSetConsumer set{[](void*, int64_t, const char*, char** cursor, int32_t* answer, int32_t* ended) {
                  EXPECT_EQ(*answer, 3);
                  *cursor += 5;
                  *ended = 1;
                  return 42;
                },
                nullptr};
  EXPECT_EQ(vhrecordset_run(&range, &set), 42);
  // The consumer moved the cursor 5 of 8 bytes, which leaves 3.
  EXPECT_EQ(range.dataLength, 3);
  EXPECT_EQ(range.ended, 1);
}

}  // namespace
