// Stream terminators by encoding, checked by the bytes a stream target then writes.
#include "engine/records/vhstrterm.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "common/Generic/Utilities/EncodingEnum.h"
#include "engine/definitions/DefinitionRecords.h"
#include "engine/definitions/tests/CheckMessages.h"
#include "engine/records/tests/OutputRecords.h"
#include "engine/records/vhoupfn.h"

namespace {

class StreamTerminatorTest : public CheckMessagesTest {};

TEST_F(StreamTerminatorTest, EachEncodingEndsItsLinesInItsOwnCharacters) {
  struct Case {
    const char* name;
    int32_t format;
    const char* terminator;
    int32_t encoding;
    std::string record, expected;
  };
  const std::string a16le = bytesOf({'a', 0});
  const std::string a16be = bytesOf({0, 'a'});
  // Under format 4 a record without a terminator gets carriage return and line feed in its own
  // encoding: 0x0D 0x25 in EBCDIC, and in UTF-16 or UTF-32 with the width and byte order of the
  // record's characters. A record that already ends in one keeps it, such as the form feed 0 12 in
  // UTF-16BE. Under format 5 the given string is widened in the same way.
  const std::vector<Case> cases = {
      {"ASCII", 4, nullptr, kEncodingAscii, "a", bytesOf({'a', 13, 10})},
      {"UTF-8 keeps a line feed", 4, nullptr, kEncodingUtf8, "a\n", "a\n"},
      {"EBCDIC", 4, nullptr, kEncodingCp37Usa, "\x81", bytesOf({0x81, 0x0D, 0x25})},
      {"UTF-16LE", 4, nullptr, kEncodingUtf16LE, a16le, a16le + bytesOf({13, 0, 10, 0})},
      {"UTF-16BE keeps its form feed", 4, nullptr, kEncodingUtf16BE, a16be + bytesOf({0, 12}),
       a16be + bytesOf({0, 12})},
      {"UTF-32LE", 4, nullptr, kEncodingUtf32LE, bytesOf({'a', 0, 0, 0}),
       bytesOf({'a', 0, 0, 0, 13, 0, 0, 0, 10, 0, 0, 0})},
      {"a string", 5, "|;", kEncodingAscii, "a", "a|;"},
      {"a widened string", 5, "|;", kEncodingUtf16LE, a16le, a16le + bytesOf({'|', 0, ';', 0})},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ByteText text{};
    if (c.terminator != nullptr) {
      text.bytes = c.terminator;
      // The length is fixed, so a terminator string in the table must have two characters.
      text.length = 2;
    }
    StreamOutputFormat fmt{};
    TerminatorList list{};
    // The list is filled along with the format, and both stay in scope until the record has been
    // written. Starting each case with new ones keeps terminators of one encoding out of the next.
    vh_setup_stream_terminators(c.format, &text, &fmt, &list, c.encoding);
    fmt.maximumLength = 100;
    fmt.alignment = 1;
    StoredSource source = StoredSource::variable({c.record});
    OutputStatistics stats{};
    RecLevelProcInfo target{};
    target.code = kLevelOutputStream;
    target.format = &fmt;
    target.counters = &stats;
    RecordInstance record{};
    EXPECT_EQ(writeAll(vhctosr, source, target, record, 4096), c.expected);
  }
}

}  // namespace
