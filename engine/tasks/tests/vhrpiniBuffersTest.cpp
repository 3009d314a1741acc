// Runs whose records come from the calling program's buffers and readers and go to its buffers
// and writers, through the call interface as a program makes them. Expected orders are what GNU
// sort (LC_ALL=C sort -s) makes of the same records.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <random>
#include <stdexcept>
#include <string>
#include <vector>

#include <unistd.h>

#include "engine/api/tests/CallHarness.h"
#include "engine/sort/tests/TestFiles.h"
#include "talvane/varn.h"
#include "talvane/varn_settings.h"
#include "talvane/varn_statistics.h"

namespace {

// Lines of a 3-letter key over few letters (many equal keys) and a serial number, so that a
// run that loses the input order of equal keys or a record shows.
std::string randomLines(int count, unsigned seed) {
  std::mt19937 random(seed);
  std::string lines;
  for (int i = 0; i < count; ++i) {
    for (int j = 0; j < 3; ++j) lines += static_cast<char>('a' + random() % 4);
    lines += std::to_string(100000 + i) + "\n";
  }
  return lines;
}

// The same records as fixed records of 9 bytes (no line ends).
std::string fixedOf(const std::string& lines) {
  std::string fixed;
  for (size_t at = 0; at < lines.size(); at = lines.find('\n', at) + 1) {
    fixed += lines.substr(at, 9);
  }
  return fixed;
}

// The lines that start with the letter, in their order.
std::string linesStartingWith(const std::string& lines, char letter) {
  std::string kept;
  for (size_t at = 0; at < lines.size(); at = lines.find('\n', at) + 1) {
    if (lines[at] == letter) kept += lines.substr(at, lines.find('\n', at) + 1 - at);
  }
  return kept;
}

// GNU sort's stable order of the lines by their first three bytes.
std::string gnuSorted(const std::string& lines) {
  char path[] = "/tmp/tlv_buffers_XXXXXX";
  const int fd = mkstemp(path);
  EXPECT_GE(fd, 0);
  FILE* file = fdopen(fd, "w");
  std::fwrite(lines.data(), 1, lines.size(), file);
  std::fclose(file);
  FILE* sorted = popen((std::string("LC_ALL=C sort -s -k1.1,1.3 ") + path).c_str(), "r");
  std::string result;
  char block[4096];
  size_t n = 0;
  while ((n = std::fread(block, 1, sizeof block, sorted)) > 0) result.append(block, n);
  pclose(sorted);
  std::remove(path);
  return result;
}

// A reader that hands the input over in chunks of a given size, cutting records anywhere.
struct ChunkReader {
  varn_source_reader reader;  // first member: the engine hands its address back
  const std::string* data;
  size_t chunk;
  size_t next;
};

void nextChunk(varn_source_reader* reader) {
  auto* self = reinterpret_cast<ChunkReader*>(reader);
  const size_t n = std::min(self->chunk, self->data->size() - self->next);
  self->reader.buffer = const_cast<char*>(self->data->data()) + self->next;
  self->reader.length = static_cast<int>(n);
  self->next += n;
  self->reader.last = self->next >= self->data->size() ? 1 : 0;
}

ChunkReader chunkReader(const std::string* data, size_t chunk) {
  ChunkReader made{{nullptr, 0, 0, nextChunk}, data, chunk, 0};
  nextChunk(&made.reader);
  return made;
}

// A writer with a small buffer that keeps every hand-over apart, and may stop after some.
struct KeepingWriter {
  varn_target_writer writer;  // first member
  std::vector<std::string> handed;
  int lastCalls = 0;
  int stopAfter = -1;  // hand-overs after which it answers 0; -1 never
  char room[64];
};

int bufferFull(varn_target_writer* writer, int used, int last) {
  auto* self = reinterpret_cast<KeepingWriter*>(writer);
  if (used > 0) self->handed.emplace_back(writer->buffer, static_cast<size_t>(used));
  if (last != 0) ++self->lastCalls;
  if (self->stopAfter >= 0 && static_cast<int>(self->handed.size()) >= self->stopAfter) return 0;
  writer->buffer = self->room;
  return 1;
}

void prepareWriter(KeepingWriter* w, int capacity) {
  w->writer.buffer = w->room;
  w->writer.capacity = capacity;
  w->writer.buffer_full = bufferFull;
}

std::string joined(const std::vector<std::string>& parts) {
  std::string all;
  for (const std::string& p : parts) all += p;
  return all;
}

int define(const std::string& text) {
  int handle = 0;
  EXPECT_EQ(varn_define_application(text.c_str(), static_cast<int>(text.size()), nullptr, 0,
                                    &handle),
            0)
      << varn_get_error_number();
  return handle;
}

class CallerBuffersTest : public ::testing::Test {
 protected:
  void TearDown() override { endAllInvocations(); }
};

TEST_F(CallerBuffersTest, ASortFromASourceBufferFillsTheTargetBufferInKeyOrder) {
  const std::string lines = randomLines(3000, 1);
  const std::string fixed = fixedOf(lines);
  const std::string sortedLines = gnuSorted(lines);
  struct Case {
    const char* name;
    const char* text;
    const std::string* input;
    std::string expected;
  };
  const Case cases[] = {
      {"stream lines", "/INBUFFER STREAM LF /KEYS 1 CHARACTER 3 /OUTBUFFER STREAM LF", &lines,
       sortedLines},
      {"fixed records", "/INBUFFER 9 FIXED /KEYS 1 CHARACTER 3 /OUTBUFFER 9 FIXED", &fixed,
       fixedOf(sortedLines)},
      {"copied in input order", "/INBUFFER STREAM LF /COPY /OUTBUFFER STREAM LF", &lines, lines},
      {"the target's own group",
       "/FIELDS class 1 CHARACTER 1 /CONDITION isA class EQ \"a\" /INBUFFER STREAM LF "
       "/KEYS 1 CHARACTER 3 /OUTBUFFER STREAM LF /INCLUDE isA",
       &lines, linesStartingWith(sortedLines, 'a')},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::string input = *c.input;
    std::string output(input.size() + 100, '\0');
    int length = static_cast<int>(output.size());
    int handle = define(c.text);
    ASSERT_EQ(varn_set_source_buffer(input.data(), static_cast<int>(input.size()), handle), 0);
    ASSERT_EQ(varn_set_target_buffer(output.data(), &length, handle), 0);
    EXPECT_EQ(varn_run(handle), 0) << varn_get_error_number();
    EXPECT_EQ(output.substr(0, static_cast<size_t>(length)), c.expected);
    EXPECT_EQ(varn_end(&handle), 0);
  }
}

// An item's own separator option: NOFIELDSEPARATOR joins the item to the next one, and
// FIELDSEPARATOR puts the target's separator after the item, after the last one too.
TEST_F(CallerBuffersTest, AnItemsSeparatorOptionJoinsItOrSeparatesIt) {
  const std::string input = "a1,b1,c1\na2,b2,c2\n";
  struct Case {
    const char* items;
    const char* expected;
  };
  const Case cases[] = {
      {"a, b, c", "a1;b1;c1\na2;b2;c2\n"},
      {"a NOFIELDSEPARATOR, b, c FIELDSEPARATOR", "a1b1;c1;\na2b2;c2;\n"},
      {"a, b NOFIELDSEPARATOR, c", "a1;b1c1\na2;b2c2\n"},
      {"a FIELDSEPARATOR, b NOFIELDSEPARATOR, c NOFIELDSEPARATOR", "a1;b1c1\na2;b2c2\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.items);
    std::string source = input;
    std::string output(200, '\0');
    int length = static_cast<int>(output.size());
    int handle = define(std::string("/INBUFFER STREAM LF FIELDSEPARATOR ',' /FIELDS a 1:, b 2:, "
                                    "c 3: /COPY /OUTBUFFER STREAM LF ';' "
                                    "/REFORMAT ") +
                        c.items);
    ASSERT_EQ(varn_set_source_buffer(source.data(), static_cast<int>(source.size()), handle), 0);
    ASSERT_EQ(varn_set_target_buffer(output.data(), &length, handle), 0);
    EXPECT_EQ(varn_run(handle), 0) << varn_get_error_number();
    EXPECT_EQ(output.substr(0, static_cast<size_t>(length)), c.expected);
    EXPECT_EQ(varn_end(&handle), 0);
  }
}

TEST_F(CallerBuffersTest, AReaderCutAnywhereGivesTheWriterWholeRecordsOnly) {
  const std::string lines = randomLines(2000, 2);
  const std::string expected = gnuSorted(lines);
  struct Case {
    const char* name;
    const char* text;
    size_t chunk;     // bytes per reader chunk
    int capacity;     // bytes of the writer's buffer
  };
  const Case cases[] = {
      {"sort, chunks inside records",
       "/INBUFFER STREAM LF /KEYS 1 CHARACTER 3 /OUTBUFFER STREAM LF", 7, 64},
      {"sort, one-byte chunks, room for one record",
       "/INBUFFER STREAM LF /KEYS 1 CHARACTER 3 /OUTBUFFER STREAM LF", 1, 10},
      {"merge of one sorted input", "/MERGE /INBUFFER STREAM LF /KEYS 1 CHARACTER 3 "
       "/OUTBUFFER STREAM LF", 4096, 64},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const std::string& input = std::string(c.name).rfind("merge", 0) == 0 ? expected : lines;
    ChunkReader reader = chunkReader(&input, c.chunk);
    KeepingWriter writer;
    prepareWriter(&writer, c.capacity);
    int handle = define(c.text);
    ASSERT_EQ(varn_set_source_reader(1, &reader.reader, handle), 0) << varn_get_error_number();
    ASSERT_EQ(varn_set_target_writer(1, &writer.writer, handle), 0) << varn_get_error_number();
    EXPECT_EQ(varn_run(handle), 0) << varn_get_error_number();
    EXPECT_EQ(joined(writer.handed), expected);
    EXPECT_EQ(writer.lastCalls, 1);
    for (const std::string& part : writer.handed) {
      ASSERT_LE(part.size(), static_cast<size_t>(c.capacity));
      ASSERT_EQ(part.back(), '\n') << "a record was split between two hand-overs";
    }
    EXPECT_EQ(varn_end(&handle), 0);
  }
}

TEST_F(CallerBuffersTest, ATargetBufferTooSmallKeepsTheWholeRecordsThatFitAndWarns) {
  const std::string lines = randomLines(100, 3);
  const std::string expected = gnuSorted(lines);
  std::string input = lines;
  // Room for 25 records and a half.
  std::string output(25 * 10 + 5, '\0');
  int length = static_cast<int>(output.size());
  int handle = define("/INBUFFER STREAM LF /KEYS 1 CHARACTER 3 /OUTBUFFER STREAM LF");
  ASSERT_EQ(varn_set_source_buffer(input.data(), static_cast<int>(input.size()), handle), 0);
  ASSERT_EQ(varn_set_target_buffer(output.data(), &length, handle), 0);
  EXPECT_EQ(varn_run(handle), 0) << "a warning does not fail";
  EXPECT_EQ(varn_get_error_number(), 1172);
  EXPECT_EQ(length, 250);
  EXPECT_EQ(output.substr(0, 250), expected.substr(0, 250));
  // The target's statistics count the 25 records it kept as written.
  short id = 5;  // records written
  short target = 1;
  unsigned written = 0;
  ASSERT_EQ(varn_statistic(&id, &written, &target, &handle), 0) << varn_get_error_number();
  EXPECT_EQ(written, 25u);
  varn_end(&handle);
}

TEST_F(CallerBuffersTest, AWriterFailureOrStopEndsTheOutputAsItsAnswerSays) {
  const std::string lines = randomLines(500, 4);
  const std::string expected = gnuSorted(lines);
  struct Case {
    const char* name;
    int capacity;
    int stopAfter;
    int status;       // of the run
    int error;        // the call's error number when it fails
  };
  const Case cases[] = {
      // A record of 10 bytes never fits 6: the writer's buffer is too small (1008).
      {"buffer smaller than a record", 6, -1, -1, 2008},
      // A writer that answers 0 after two hand-overs takes nothing more; the run succeeds.
      {"writer stops", 64, 2, 0, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::string input = lines;
    KeepingWriter writer;
    writer.stopAfter = c.stopAfter;
    prepareWriter(&writer, c.capacity);
    int handle = define("/INBUFFER STREAM LF /KEYS 1 CHARACTER 3 /OUTBUFFER STREAM LF");
    ASSERT_EQ(varn_set_source_buffer(input.data(), static_cast<int>(input.size()), handle), 0);
    ASSERT_EQ(varn_set_target_writer(1, &writer.writer, handle), 0);
    const int status = varn_run(handle);
    EXPECT_EQ(status, c.status);
    if (c.status == -1) {
      EXPECT_EQ(varn_get_error_number(), c.error);
      EXPECT_TRUE(writer.handed.empty());
    } else {
      ASSERT_EQ(writer.handed.size(), 2u);
      EXPECT_EQ(joined(writer.handed), expected.substr(0, joined(writer.handed).size()));
    }
    int end = handle;
    varn_end(&end);
  }
}

TEST_F(CallerBuffersTest, AReaderThatFailsEndsTheRunWithItsMessage) {
  // A chunk of negative length is refused by the reader's own check (211) once the run asks.
  struct FailingReader {
    varn_source_reader reader;
    int calls;
  };
  static FailingReader failing;
  failing = FailingReader{{const_cast<char*>("abc1\nabd2\n"), 10, 0,
                           [](varn_source_reader* r) {
                             r->buffer = nullptr;
                             r->length = -1;
                             r->last = 0;
                           }},
                          0};
  std::string output(100, '\0');
  int length = static_cast<int>(output.size());
  int handle = define("/INBUFFER STREAM LF /KEYS 1 CHARACTER 3 /OUTBUFFER STREAM LF");
  ASSERT_EQ(varn_set_source_reader(1, &failing.reader, handle), 0) << varn_get_error_number();
  ASSERT_EQ(varn_set_target_buffer(output.data(), &length, handle), 0);
  EXPECT_EQ(varn_run(handle), -1);
  EXPECT_EQ(varn_get_error_number(), 1211);
  EXPECT_EQ(length, 0);
}

// An exception out of the caller's reader is a failed read: the run ends with the engine's read
// error instead of unwinding through it.
TEST_F(CallerBuffersTest, AReaderThatThrowsEndsTheRunWithAReadError) {
  static varn_source_reader throwing;
  throwing = varn_source_reader{const_cast<char*>("abc1\nabd2\n"), 10, 0,
                                [](varn_source_reader*) { throw std::runtime_error("reader"); }};
  std::string output(100, '\0');
  int length = static_cast<int>(output.size());
  int handle = define("/INBUFFER STREAM LF /KEYS 1 CHARACTER 3 /OUTBUFFER STREAM LF");
  ASSERT_EQ(varn_set_source_reader(1, &throwing, handle), 0) << varn_get_error_number();
  ASSERT_EQ(varn_set_target_buffer(output.data(), &length, handle), 0);
  EXPECT_EQ(varn_run(handle), -1);
  EXPECT_EQ(varn_get_error_number(), 1081);  // unable to read from file
  EXPECT_EQ(length, 0);
  int end = handle;
  varn_end(&end);
}

}  // namespace

namespace {

TEST_F(CallerBuffersTest, ACopyOrMergeMayNotWriteIntoItsSourceBuffer) {
  const std::string lines = randomLines(50, 3);
  const std::string sortedLines = gnuSorted(lines);
  struct Case {
    const char* text;
    bool lastByteOnly;  // the target starts at the source's last byte, else at its first
    bool refused;
  };
  const Case cases[] = {
      {"/COPY /INBUFFER STREAM LF /OUTBUFFER STREAM LF", false, true},
      {"/MERGE /INBUFFER STREAM LF /KEYS 1 CHARACTER 3 /OUTBUFFER STREAM LF", false, true},
      // One shared byte is enough to overwrite what is still to be read.
      {"/COPY /INBUFFER STREAM LF /OUTBUFFER STREAM LF", true, true},
      // A sort reads all its records before it writes any.
      {"/INBUFFER STREAM LF /KEYS 1 CHARACTER 3 /OUTBUFFER STREAM LF", false, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    const std::string& input = std::string(c.text).rfind("/MERGE", 0) == 0 ? sortedLines : lines;
    std::string area = input + std::string(input.size() + 100, '\0');
    const size_t outputStart = c.lastByteOnly ? input.size() - 1 : 0;
    int length = static_cast<int>(area.size() - outputStart);
    int handle = define(c.text);
    ASSERT_EQ(varn_set_source_buffer(area.data(), static_cast<int>(input.size()), handle), 0);
    ASSERT_EQ(varn_set_target_buffer(area.data() + outputStart, &length, handle), 0);
    const int result = varn_run(handle);
    if (c.refused) {
      EXPECT_NE(result, 0);
      EXPECT_EQ(varn_get_error_number(), 1418);
    } else {
      EXPECT_EQ(result, 0) << varn_get_error_number();
      EXPECT_EQ(area.substr(0, static_cast<size_t>(length)), sortedLines);
    }
    varn_end(&handle);
  }
  // Apart, the copy runs.
  std::string input = lines;
  std::string output(input.size() + 10, '\0');
  int length = static_cast<int>(output.size());
  int handle = define("/COPY /INBUFFER STREAM LF /OUTBUFFER STREAM LF");
  ASSERT_EQ(varn_set_source_buffer(input.data(), static_cast<int>(input.size()), handle), 0);
  ASSERT_EQ(varn_set_target_buffer(output.data(), &length, handle), 0);
  EXPECT_EQ(varn_run(handle), 0) << varn_get_error_number();
  EXPECT_EQ(output.substr(0, static_cast<size_t>(length)), lines);
  varn_end(&handle);
}

}  // namespace

namespace {

// The output of a shell command.
std::string commandOutput(const std::string& command) {
  FILE* out = popen(command.c_str(), "r");
  std::string result;
  char block[65536];
  size_t n = 0;
  while ((n = std::fread(block, 1, sizeof block, out)) > 0) result.append(block, n);
  pclose(out);
  return result;
}

// A summarising sort whose keys hardly repeat, from the caller's buffer, runs as from a file of
// the same bytes: lines and fixed records, serial or with workers. The totals are what GNU sort -s
// and an awk fold make of the records, and in the run's own memory neither input writes to
// sortwork.
TEST_F(CallerBuffersTest, ASummaryOfABufferWhoseKeysHardlyRepeatStaysInMemoryAsFromAFile) {
  std::mt19937 random(53);
  std::string lines;
  char line[32];
  for (int i = 0; i < 600000; ++i) {
    std::snprintf(line, sizeof line, "k%07u%8d%04u\n", static_cast<unsigned>(random() % 10000000),
                  static_cast<int>(random() % 2001) - 1000, static_cast<unsigned>(random() % 10000));
    lines += line;
  }
  // The fixed records are the lines without their ends; awk reads them as lines.
  std::string fixed;
  for (size_t at = 0; at < lines.size(); at += 21) fixed += lines.substr(at, 20);
  char path[] = "/tmp/tlv_buffers_XXXXXX";
  const int fd = mkstemp(path);
  ASSERT_GE(fd, 0);
  close(fd);
  const std::string fold =
      "{k = substr($0, 1, 8); a = substr($0, 9, 8) + 0; t = substr($0, 17, 4); "
      "if (n && k == key) {v += a} else {if (n) printf \"%s%8d%s\\n\", key, v, tag; "
      "key = k; v = a; tag = t; n = 1}} END {if (n) printf \"%s%8d%s\\n\", key, v, tag}";
  const std::string summary =
      " /FIELDS k 1 CHARACTER 8, amount 9 EN 8 /KEYS k /SUMMARIZE TOTAL amount";
  struct Form {
    const char* name;
    const std::string* records;
    const char* format;  // of the source and the target
    const char* lineEnds;  // what makes the target's records lines for awk
  };
  const Form forms[] = {
      {"lines", &lines, " STREAM LF", ""},
      {"fixed records", &fixed, " 20 FIXED", " | fold -w 20"},
  };
  for (const Form& form : forms) {
    writeFile(path, *form.records);
    const std::string ordered = commandOutput(std::string("cat ") + path + form.lineEnds +
                                              " | LC_ALL=C sort -s -k1.1,1.8 | awk '" + fold + "'");
    ASSERT_FALSE(ordered.empty());
    const char* const processes[] = {"0", nullptr};  // serial phase 1, then the machine's workers
    for (const char* setting : processes) {
      if (setting != nullptr) {
        setenv("VARNHOLT_MAXIMUM_PROCESSES", setting, 1);
      } else {
        unsetenv("VARNHOLT_MAXIMUM_PROCESSES");
      }
      for (const bool fromBuffer : {true, false}) {
        SCOPED_TRACE(std::string(form.name) + (fromBuffer ? ", buffer" : ", file") +
                     ", processes " + (setting != nullptr ? setting : "unset"));
        std::string input = *form.records;
        std::string output(input.size() + 100, '\0');
        int length = static_cast<int>(output.size());
        const std::string source = fromBuffer ? std::string("/INBUFFER")
                                              : std::string("/INFILE ") + path;
        int handle = define(source + form.format + summary + " /OUTBUFFER" + form.format);
        if (fromBuffer) {
          ASSERT_EQ(varn_set_source_buffer(input.data(), static_cast<int>(input.size()), handle),
                    0);
        }
        ASSERT_EQ(varn_set_target_buffer(output.data(), &length, handle), 0);
        EXPECT_EQ(varn_run(handle), 0) << varn_get_error_number();
        std::string got = output.substr(0, static_cast<size_t>(length));
        if (*form.lineEnds != '\0') {
          std::string ended;
          for (size_t at = 0; at < got.size(); at += 20) ended += got.substr(at, 20) + "\n";
          got = ended;
        }
        EXPECT_TRUE(got == ordered) << "differs from sort -s | awk: " << got.size()
                                    << " bytes, " << ordered.size() << " expected";
        short id = 0x100 + 12;  // sortwork bytes used, as a double
        short target = 1;
        double sortwork = -1;
        ASSERT_EQ(varn_statistic(&id, &sortwork, &target, &handle), 0)
            << varn_get_error_number();
        EXPECT_EQ(sortwork, 0);
        EXPECT_EQ(varn_end(&handle), 0);
      }
    }
  }
  unsetenv("VARNHOLT_MAXIMUM_PROCESSES");
  std::remove(path);
}

// A target buffer names no encoding: its records are those of its sources as they stand, so the
// records of a UTF-16, UTF-32 or EBCDIC file end in that encoding's own line ends, copied as they
// are or reformatted, with the line feed a terminator names or the pair a STREAM target writes.
// (They ended in one ASCII byte: every record after the first was shifted, and in EBCDIC the line
// feed 0x25 was lost.) What the buffer holds is iconv's form of the same text.
TEST_F(CallerBuffersTest, ATargetBufferOfWideOrEbcdicRecordsEndsThemInTheirOwnLineEnds) {
  char path[] = "/tmp/tlv_buffers_XXXXXX";
  const int fd = mkstemp(path);
  ASSERT_GE(fd, 0);
  close(fd);
  writeFile(path, "b1\na2\nc3\n");
  struct Encoding {
    const char* name;   // in the task
    const char* iconv;  // iconv's name of the same encoding
    int width;          // bytes a character
  };
  const Encoding encodings[] = {
      {"UTF-16LE", "UTF-16LE", 2}, {"UTF-16BE", "UTF-16BE", 2}, {"UTF-16", "UTF-16BE", 2},
      {"UTF-32LE", "UTF-32LE", 4}, {"UTF-32BE", "UTF-32BE", 4}, {"CP37USA", "IBM037", 1},
  };
  struct Form {
    const char* name;
    const char* task;      // after the source; %d is the bytes of one character
    const char* expected;  // in ASCII, for iconv
  };
  const Form forms[] = {
      {"copied, LF", "/COPY /OUTBUFFER STREAM LF", "b1\\na2\\nc3\\n"},
      {"copied, CRLF", "/COPY /OUTBUFFER STREAM CRLF", "b1\\r\\na2\\r\\nc3\\r\\n"},
      {"copied, STREAM", "/COPY /OUTBUFFER STREAM", "b1\\r\\na2\\r\\nc3\\r\\n"},
      {"sorted, format not given", "/KEYS 1 CHARACTER %d /OUTBUFFER 100",
       "a2\\r\\nb1\\r\\nc3\\r\\n"},
      {"reformatted, LF", "/FIELDS f 1 CHARACTER %d /COPY /OUTBUFFER STREAM LF /REFORMAT f",
       "b\\na\\nc\\n"},
  };
  for (const Encoding& e : encodings) {
    const std::string source = commandOutput(std::string("iconv -f ASCII -t ") + e.iconv + " " +
                                             path);
    ASSERT_FALSE(source.empty()) << e.iconv;
    char encodedPath[] = "/tmp/tlv_buffers_XXXXXX";
    const int encodedFd = mkstemp(encodedPath);
    ASSERT_GE(encodedFd, 0);
    close(encodedFd);
    writeFile(encodedPath, source);
    for (const Form& form : forms) {
      SCOPED_TRACE(std::string(e.name) + ", " + form.name);
      char task[256];
      std::snprintf(task, sizeof task, form.task, e.width);
      const std::string expected = commandOutput(std::string("printf '") + form.expected +
                                                 "' | iconv -f ASCII -t " + e.iconv);
      std::string output(200, '\0');
      int length = static_cast<int>(output.size());
      int handle = define(std::string("/INFILE ") + encodedPath + " STREAM LF ENCODING " +
                          e.name + " " + task);
      ASSERT_EQ(varn_set_target_buffer(output.data(), &length, handle), 0);
      EXPECT_EQ(varn_run(handle), 0) << varn_get_error_number();
      EXPECT_EQ(output.substr(0, static_cast<size_t>(length)), expected);
      EXPECT_EQ(varn_end(&handle), 0);
    }
    std::remove(encodedPath);
  }
  std::remove(path);
}

}  // namespace
