// Formatting of message chains: prefixes, inserts, placeholders, location and trailer lines.
#include "common/MessageFormatting/MessageFormatterHelper.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <string>
#include <string_view>
#include <vector>

#include "common/Generic/Utilities/DefaultGarbageCollectedMemoryAllocator.h"
#include "common/MessageFormatting/Vhomadjb.h"
#include "common/MessageFormatting/MessageRecord.h"

namespace {

// A record built on the test's side, as the engine's message issue would fill it.
struct Record {
  MessageRecord record{};
  // The issuer defaults to 13, the key that format() also passes to the helper; an issuer of 0
  // yields a message without prefix or mnemonic.
  explicit Record(int number, int issuer = 13) {
    record.number = number;
    record.severity = 2;
    record.issuerKey = issuer;
  }
  // The view must outlive the record: a literal or a string of the test.
  Record& text(std::string_view value) {
    MessageInsert& insert = next(kInsertText);
    insert.pointer = value.data();
    insert.length = static_cast<int32_t>(value.size());
    return *this;
  }
  Record& integer(int type, int64_t value) {
    MessageInsert& insert = next(type);
    insert.value = value;
    // The length is 4 whatever the value is; the number itself travels in value, not through the
    // pointer.
    insert.length = 4;
    return *this;
  }
  Record& pointer(int type, const void* value, int length) {
    MessageInsert& insert = next(type);
    insert.pointer = value;
    insert.length = length;
    return *this;
  }
  // Inserts take their slots in call order, and the numbered placeholders %{0}, %{1} count those
  // slots, so the order of the chained calls is part of each test. The count is the index of the
  // next slot, so a test must not add more inserts than the array holds.
  MessageInsert& next(int type) {
    MessageInsert& insert = record.inserts[record.insertCount++];
    insert.type = type;
    return insert;
  }
};

std::string format(const MessageRecord* chain, bool showLocation = true,
                   GarbageCollectedMemoryAllocator* allocator = nullptr) {
  MessageFormatterHelper helper(allocator, showLocation, chain, 64, 13);
  helper.format();
  int capacity = 0;
  char* output = helper.output(&capacity);
  // The text is copied out before the release, because output belongs to the allocator and is gone
  // afterwards. The release has to get the same allocator the helper was given, including null.
  std::string text = output;
  vhomadjb_release(allocator, output);
  return text;
}

TEST(MessageChains, LinesCarryTheIssuerAndMnemonicAndContinuationsAlignUnderThem) {
  std::string name = "a.log";
  Record first(2167);
  first.text(name);
  Record second(20);
  second.integer(kInsertInteger, 7).text("VHX");
  // The chain holds plain pointers to records on the stack, so each linked record must live until
  // format() returns.
  first.record.next = &second.record;
  EXPECT_EQ(format(&first.record),
            "Talvane : (LOGCLFL) unable to close log file \"a.log\"\n"
            "          (INERR) an internal error has occurred (7 in VHX)\n");
  // With issuer 0 neither the name nor the mnemonic in parentheses is printed, and the text starts
  // at the first column.
  Record anonymous(2167, 0);
  anonymous.text(name);
  EXPECT_EQ(format(&anonymous.record), "unable to close log file \"a.log\"\n");
}

// A name holding control characters cannot start a line of its own: they are shown escaped,
// other bytes as they are.
TEST(MessageChains, ControlCharactersOfTextInsertsAreShownEscaped) {
  struct Case {
    std::string name;
    std::string shown;
  };
  // The explicit length 18 keeps the embedded NUL: built from the literal alone, the name would
  // end after "nul". The last case shows that bytes of 0x80 and above pass unchanged, so UTF-8
  // names stay readable.
  const std::vector<Case> cases = {
      {"plain name.log", "plain name.log"},
      {"a\nTalvane : (COMPL) Talvane has completed",
       "a\\nTalvane : (COMPL) Talvane has completed"},
      {"tab\there\r", "tab\\there\\r"},
      {std::string("esc\x1b[31m nul\0 del\x7f", 18), "esc\\x1B[31m nul\\x00 del\\x7F"},
      {"caf\xc3\xa9", "caf\xc3\xa9"},
  };
  for (const Case& c : cases) {
    Record record(2167);
    record.text(c.name);
    EXPECT_EQ(format(&record.record),
              "Talvane : (LOGCLFL) unable to close log file \"" + c.shown + "\"\n")
        << c.shown;
  }
}

TEST(MessageChains, TrailerInsertsFollowAsContinuationLines) {
  std::string detail = "a detail line";
  // The wording of the system's error text depends on the platform, so the expectation is built
  // from strerror itself. It is copied because a later strerror call may overwrite the returned
  // buffer.
  std::string none = std::strerror(ENOENT);
  struct Case {
    const char* name;
    // Copying a case into the vector copies only the insert pointers, so the texts must be
    // literals or strings of the test body, such as detail.
    Record record;
    std::string expected;
  };
  std::vector<Case> cases;
  // A system error never fills a placeholder: the quotes stay empty and the error text follows on
  // its own line, with empty parentheses where a mnemonic would stand.
  cases.push_back({"system error number before any argument", Record(2171), ""});
  cases.back().record.integer(kInsertSystemError, ENOENT);
  cases.back().expected =
      "Talvane : (LOGOPFL) unable to open log file \"\"\n          () " + none + "\n";
  cases.push_back({"text, then a system error and a line", Record(2171), ""});
  cases.back().record.text("x").integer(kInsertSystemError, ENOENT).pointer(
      kInsertLine, detail.c_str(), static_cast<int>(detail.size()));
  cases.back().expected = "Talvane : (LOGOPFL) unable to open log file \"x\"\n          () " +
                          none + "\n          () a detail line\n";
  cases.push_back({"file-handler status and indexed-file error", Record(2167), ""});
  // The status packs two parts: the character '9' in the high byte and the number 68 in the low
  // byte, 57 * 256 + 68 = 14660, printed as 9/68.
  cases.back().record.text("y").integer(kInsertFileStatus, ('9' << 8) | 68).integer(
      kInsertIsamError, 5);
  cases.back().expected =
      "Talvane : (LOGCLFL) unable to close log file \"y\"\n"
      "          (MFERR) Micro Focus run-time error 9/68\n"
      "          (ISERR) ISAM error 5\n";
  // The pointer comes first in the record but takes no argument position, so the text after it
  // still fills the first placeholder.
  cases.push_back({"opaque pointers print nothing", Record(2167), ""});
  cases.back().record.pointer(kInsertPointer, &detail, 0).text("z");
  cases.back().expected = "Talvane : (LOGCLFL) unable to close log file \"z\"\n";
  for (auto& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(format(&c.record.record), c.expected);
  }
}

TEST(MessageChains, LocationLinesPointAtTheColumnOnlyWhenAsked) {
  std::string source = "task.txt";
  std::string line = "/INFILE=x /OUTFILE";
  // Column 11 counts from 1 and is the slash of /OUTFILE, after nine characters and a blank. The
  // source line is indented by four, so the caret follows 4 + 10 = 14 blanks.
  MessageLocation place{3, source.data(), 8, line.data(), static_cast<int32_t>(line.size()), 11};
  // Without a source name and line number the heading line is dropped, and only the line and its
  // caret remain.
  MessageLocation noLine{0, nullptr, 0, line.data(), static_cast<int32_t>(line.size()), 1};
  Record record(2167);
  record.pointer(kInsertLocation, &place, sizeof place).text("w");
  const std::string message = "Talvane : (LOGCLFL) unable to close log file \"w\"\n";
  EXPECT_EQ(format(&record.record, true),
            "A problem has been found at line 3 of task.txt\n"
            "    /INFILE=x /OUTFILE\n"
            "              ^\n" + message);
  // The same record is formatted again, which also shows that the first pass left its inserts as
  // they were.
  EXPECT_EQ(format(&record.record, false), message);
  Record first(2167);
  first.pointer(kInsertLocation, &noLine, sizeof noLine).text("w");
  EXPECT_EQ(format(&first.record), "    /INFILE=x /OUTFILE\n    ^\n" + message);
}

TEST(MessageChains, TheHelperTellsWhereTheFirstMessagesPartsStand) {
  std::string bytes = "RECORD-BYTES";
  std::string stamp = "12:00:00";
  // The property holds only a pointer to the stamp's characters and their length, so stamp must
  // outlive the formatting.
  AdditionalMessageProperty property{static_cast<int32_t>(stamp.size()), stamp.data(), nullptr};
  Record first(2167);
  first.text("f");
  first.record.additionalProperty = &property;
  Record middle(20);
  middle.integer(kInsertInteger, 1).text("M");
  Record record(1888);
  record.text(bytes);
  Record last(20);
  last.integer(kInsertInteger, 2).text("L");
  // The order matters: one error stands before the record message 1888 and one after it, so the
  // checks can tell where the following lines end.
  first.record.next = &middle.record;
  middle.record.next = &record.record;
  record.record.next = &last.record;

  DefaultGarbageCollectedMemoryAllocator allocator;
  MessageFormatterHelper helper(&allocator, true, &first.record, 16, 13);
  helper.format();
  // Each accessor fills its length before the view is made.
  auto view = [](const char* (MessageFormatterHelper::*part)(int*) const,
                 const MessageFormatterHelper& h) {
    // Starting at -1 exposes an accessor that returns a pointer without setting its length:
    // converted to a size, -1 is too large and the string constructor throws.
    int length = -1;
    const char* p = (h.*part)(&length);
    return p != nullptr ? std::string(p, length) : std::string("(none)");
  };
  EXPECT_EQ(view(&MessageFormatterHelper::issuer, helper), "Talvane");
  EXPECT_EQ(view(&MessageFormatterHelper::mnemonic, helper), "LOGCLFL");
  EXPECT_EQ(view(&MessageFormatterHelper::text, helper), "unable to close log file \"f\"");
  const char* location = nullptr;
  const char* following = nullptr;
  int locationLength = -1;
  int followingLength = -1;
  helper.locationAndFollowing(&location, &locationLength, &following, &followingLength);
  // Location lines were asked for, but no record carries a location insert, so that part is empty.
  EXPECT_EQ(locationLength, 0);
  // The following part stops before the record message; the error with "L" appears only in the
  // whole output.
  EXPECT_EQ(std::string(following, followingLength),
            "          (INERR) an internal error has occurred (1 in M)\n");
  EXPECT_EQ(view(&MessageFormatterHelper::recordBytes, helper), bytes);
  int capacity = 0;
  std::string all = helper.output(&capacity);
  // Searching backwards from position 0 can match only at the start, so this checks that the time
  // stamp precedes the issuer. The issuer accessor above leaves the stamp out.
  EXPECT_EQ(all.rfind("12:00:00 - Talvane : (LOGCLFL)", 0), 0u) << all;
  EXPECT_NE(all.find("(RECORD) Record is :\nRECORD-BYTES\n"), std::string::npos) << all;
  EXPECT_NE(all.find("(2 in L)"), std::string::npos) << all;
  // The capacity has to cover the terminating NUL as well as the text.
  EXPECT_GE(capacity, static_cast<int>(all.size()) + 1);
}

TEST(MessageChains, ATextLongerThanTheWorkAreaAppendsWhole) {
  std::string big(40000, 'q');
  Record record(2167);
  record.text(big);
  std::string out = format(&record.record, true);
  EXPECT_EQ(out, "Talvane : (LOGCLFL) unable to close log file \"" + big + "\"\n");
}

// Prints a template with the record's inserts, as the formatter does with a catalogue text.
std::string printTemplate(const char* text, const MessageRecord* record) {
  // Eight bytes are too few for results such as "100% of abc", so the call must enlarge the
  // buffer. Buffer and capacity go in by address for that reason, and the pointer released below
  // may differ from the one allocated here.
  int capacity = 8;
  char* buffer = vhomadjb_allocate(nullptr, capacity);
  buffer[0] = '\0';
  int length = MessageFormatterHelper::appendMessageText(nullptr, &buffer, &capacity, 0, text, record);
  std::string out(buffer, length);
  vhomadjb_release(nullptr, buffer);
  return out;
}

TEST(MessagePlaceholders, NumberedAndPlainConversionsTakeTheirArguments) {
  Record record(0);
  record.text("abc").integer(kInsertInteger, 42);
  Record none(0);
  none.integer(kInsertSystemError, 2);
  struct Case {
    const char* text;
    const MessageRecord* record;
    std::string expected;
  };
  // Numbers count from 0, and a plain conversion takes the next insert whatever its type. So %d on
  // "abc" prints its length 3, while %.*s on the integer 42 prints nothing. With no insert left,
  // plain %d prints 0 but numbered %{9}d prints nothing.
  const Case cases[] = {
      {"%.*s=%d", &record.record, "abc=42"},
      {"%{1}d then %{0}.*s", &record.record, "42 then abc"},
      {"%{0}.*s again %{0}.*s", &record.record, "abc again abc"},
      {"[%{5}.*s][%{9}d]", &record.record, "[][]"},
      {"100%% of %.*s", &record.record, "100% of abc"},
      {"%.*s %.*s %d", &record.record, "abc  0"},
      {"[%.*s]", &none.record, "[]"},
      {"%d of %.*s", &record.record, "3 of "},
      {"%05d|%08X|%u", &record.record, "00003|0000002A|0"},
  };
  for (const auto& c : cases) EXPECT_EQ(printTemplate(c.text, c.record), c.expected) << c.text;
}

// Three forms end the process: a missing closing brace, an index that is not a number, and index
// 17. An index such as 9 is merely empty, as the cases above show. Each EXPECT_DEATH runs its
// statement in a child process and matches the text against its error output.
TEST(MessagePlaceholdersDeathTest, MalformedPlaceholdersAreBrokenInvariants) {
  Record record(0);
  record.text("abc");
  EXPECT_DEATH(printTemplate("%{0.*s", &record.record), "684 in MessageFormatterHelper");
  EXPECT_DEATH(printTemplate("%{x}.*s", &record.record), "712 in MessageFormatterHelper");
  EXPECT_DEATH(printTemplate("%{17}.*s", &record.record), "455 in MessageFormatterHelper");
}

}  // namespace
