// The job-log XML formatter: message elements, completion status, job-control entries and the
// statistics element, checked with xmllint; the writer pool and durations.
#include "common/MessageFormatting/XMLMessageFormatter.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <memory>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "common/Generic/Utilities/BasicExceptionMessage.h"
#include "common/Generic/Utilities/DefaultGarbageCollectedMemoryAllocator.h"
#include "common/MessageFormatting/StatisticsSummary.h"
#include "common/ValueHandling/DatePattern.h"
#include "common/ValueHandling/ValueFormat.h"
#include "common/ValueHandling/ValueFormatConversionEnvironment.h"
#include "common/ValueHandling/ValueFormatCreatorImp.h"
#include "engine/definitions/AdditionalMessageProperty.h"
#include "common/Generic/Utilities/tests/LocaleTestSupport.h"
#include "common/MessageFormatting/tests/XmlCheck.h"
#include "common/XML/XMLWriter.h"
#include "common/Generic/Utilities/CountedText.h"
#include "engine/api/tests/InvocationFixture.h"
#include "engine/api/vhperr.h"

namespace TALVANE_UNITY_ID {

// Splits at line feeds. A line feed at the very end adds no empty line, so the number of lines
// equals the number of elements written one to a line.
std::vector<std::string> linesOf(const std::string& text) {
  std::vector<std::string> lines;
  std::stringstream stream(text);
  for (std::string line; std::getline(stream, line);) lines.push_back(line);
  return lines;
}

// Turns message chains into XML fragments and compares them both as raw lines and through XPath.
// The fragments start at elements such as Message, while the paths start at TalvaneJobLog, so the
// checking helpers put the root around them.
class XmlMessages : public InvocationTest {
 protected:
  // Takes over the chain and frees it, so a test must not use its records afterwards.
  std::string format(MessageRecord* chain) {
    char* text = nullptr;
    formatter_.formatMessage(&allocator_, chain, &text);
    std::string result = text;
    // releaseMemory takes the address of a void pointer, hence the separate variable; the text was
    // copied to result before, since it belongs to the allocator.
    void* block = text;
    allocator_.releaseMemory(&block);
    vhmsg_free_chain(chain);
    return result;
  }
  // Formats without freeing the chain's additional properties, which the test owns.
  std::string format_(MessageRecord* chain) {
    char* text = nullptr;
    formatter_.formatMessage(&allocator_, chain, &text);
    std::string result = text;
    void* block = text;
    allocator_.releaseMemory(&block);
    // The properties live on the test's stack, so they are detached before the chain is freed;
    // otherwise freeing the chain could reach them.
    for (MessageRecord* r = chain; r != nullptr; r = r->next) r->additionalProperty = nullptr;
    vhmsg_free_chain(chain);
    return result;
  }
  // The same key as the tests stamp into issuerKey.
  XMLMessageFormatter formatter_{13};
  DefaultGarbageCollectedMemoryAllocator allocator_;
};

TEST_F(XmlMessages, MessageTextIsEscapedAndWellFormed) {
  // Holds the five characters that XML escapes: less-than, ampersand, apostrophe and quote here,
  // with greater-than absent from the value, so that raw and decoded text can be compared.
  const std::string value = "a<b & c'\"d\"";
  MessageRecord* record = vhmsg_new_record(2167, 2, 1, kInsertText, value.data(), (int)value.size());
  record->issuerKey = 13;  // as the channels stamp it
  const std::string xml = format(record);
  ASSERT_TRUE(xmlWellFormed(xml)) << xml;
  const auto lines = linesOf(xml);
  ASSERT_EQ(lines.size(), 5u) << xml;
  EXPECT_EQ(lines[0], "<Message>");
  EXPECT_EQ(lines[1], "<Issuer>Talvane</Issuer>");
  EXPECT_EQ(lines[2], "<Mnemonic>LOGCLFL</Mnemonic>");
  EXPECT_EQ(lines[3],
            "<Text>unable to close log file &quot;a&lt;b &amp; c&apos;&quot;d&quot;&quot;</Text>");
  // Reading the element back undoes the escapes and has to return the original value unchanged.
  EXPECT_EQ(xmlValue(xml, "/TalvaneJobLog/Message/Text"),
            "unable to close log file \"" + value + "\"");
}

TEST_F(XmlMessages, ChainedLinesAndTheRecordHaveTheirOwnElements) {
  MessageRecord* chain = vhmsg_new_record(2167, 2, 1, kInsertText, "one", 3);
  chain->issuerKey = 13;
  chain->next = vhmsg_new_record(2940, 2, 1, kInsertText, "two", 3);
  // Number 1888 is treated apart from the other chained lines: its insert becomes the Record
  // content and is kept out of the associated messages, where a plain line appears as its mnemonic
  // in parentheses, its text and a line feed.
  chain->next->next = vhmsg_new_record(1888, 1, 1, kInsertText, "ABC", 3);
  const std::string xml = format(chain);
  ASSERT_TRUE(xmlWellFormed(xml)) << xml;
  const std::string associated = xmlValue(xml, "/TalvaneJobLog/Message/AssociatedMessages");
  EXPECT_NE(associated.find("(JCLMSG) two\n"), std::string::npos) << associated;
  EXPECT_EQ(associated.find("Record"), std::string::npos) << associated;
  EXPECT_EQ(xmlValue(xml, "/TalvaneJobLog/Message/Record/Content"), "ABC");
}

TEST_F(XmlMessages, InvalidCharacterGivesTheMessageAndADump) {
  // 0xFF is no character of the C locale's set (a Latin-1 locale would take it as a letter).
  ScopedLocale plain("C");
  // The literal is split because a hex escape takes as many hex digits as follow, and B would
  // otherwise become part of it. The three bytes 41, FF and 42 are the dump expected below.
  const std::string xml = format(vhmsg_new_record(2940, 2, 1, kInsertText, "A\xFF" "B", 3));
  ASSERT_TRUE(xmlWellFormed(xml)) << xml;
  EXPECT_EQ(xmlValue(xml, "/TalvaneJobLog/Message/Text"),
            "Character is not valid in the locale character set, hex dump of original text:"
            "X'41FF42'");
  // The apostrophes around the dump are escaped too, which only the raw text can show.
  EXPECT_NE(xml.find("X&apos;41FF42&apos;"), std::string::npos);
}

TEST_F(XmlMessages, CompletionStatusCarriesTheStatusCode) {
  MessageRecord* chain = vhmsg_new_record(59, 1, 0);
  int status = 0;
  // An integer insert is passed by address with its size, here 4 bytes; the value 0 becomes the
  // StatusCode element.
  chain->next = vhmsg_new_record(2946, 1, 1, kInsertInteger, &status, 4);
  const std::string xml = format(chain);
  EXPECT_EQ(linesOf(xml), (std::vector<std::string>{"<CompletionStatus>",
                                                    "<Text>Talvane has completed</Text>",
                                                    "<StatusCode>0</StatusCode>",
                                                    "</CompletionStatus>"}));
  EXPECT_TRUE(xmlWellFormed(xml));
  // Number 59 depends on the chained status: without it the process ends with 1853. The death test
  // runs the call in a child process, so this test goes on.
  EXPECT_DEATH(format(vhmsg_new_record(59, 1, 0)), "1853 in XMLMessageFormatter");
}

TEST_F(XmlMessages, TimeStampsAreWrittenInTheJobLogForm) {
  std::unique_ptr<ValueFormatConversionEnvironment> environment(
      newValueFormatConversionEnvironment());
  // The formatter gets a plain pointer and the test keeps ownership, so the environment must live
  // as long as messages with time stamps are formatted.
  message_formatter_set_conversion_environment(&formatter_, environment.get());
  // The run's time stamps as a character date "YYYY-MM-DD HH:MI:SS".
  DatePattern pattern;
  pattern.addYear(false);
  pattern.addLiteral("-");
  pattern.addMonth(false, false);
  pattern.addLiteral("-");
  pattern.addDay(false, false);
  pattern.addLiteral(" ");
  pattern.addHour(false, false);
  pattern.addLiteral(":");
  pattern.addMinute(false);
  pattern.addLiteral(":");
  pattern.addSecond(false, 0);
  ValueFormatCreatorImp creator;
  // The length 19 is the sum of the parts: 4 for the year, 2 for each of the five others and 5
  // separators.
  creator.designateCharDate(pattern, 19, nullptr, nullptr, kEncodingLocal);
  std::unique_ptr<ValueFormat> format(creator.getValueFormat());
  const std::string value = "2026-12-13 01:02:03";
  // Carries the value together with the format that explains it; both are declared in this test
  // and outlive the calls below.
  AdditionalMessageProperty stamp{static_cast<int32_t>(value.size()), value.data(), format.get(), 0};

  MessageRecord* message = vhmsg_new_record(2167, 2, 1, kInsertText, "x", 1);
  message->issuerKey = 13;
  message->additionalProperty = &stamp;
  const std::string xml = format_(message);
  ASSERT_TRUE(xmlWellFormed(xml)) << xml;
  // The stamp stands after the issuer and the mnemonic and before the text, and the blank between
  // date and time has become a T.
  EXPECT_EQ(linesOf(xml)[3], "<TimeStamp>2026-12-13T01:02:03</TimeStamp>") << xml;

  MessageRecord* chain = vhmsg_new_record(59, 1, 0);
  chain->additionalProperty = &stamp;
  int status = 0;
  chain->next = vhmsg_new_record(2946, 1, 1, kInsertInteger, &status, 4);
  // A completion status has no issuer or mnemonic, so the stamp follows the opening tag directly.
  EXPECT_EQ(linesOf(format_(chain))[1], "<TimeStamp>2026-12-13T01:02:03</TimeStamp>");

  // A value that is no date of its format gives no element.
  const std::string wrong = "not a time stamp!!!";
  AdditionalMessageProperty bad{static_cast<int32_t>(wrong.size()), wrong.data(), format.get(), 0};
  MessageRecord* other = vhmsg_new_record(2167, 2, 1, kInsertText, "x", 1);
  other->additionalProperty = &bad;
  EXPECT_EQ(format_(other).find("TimeStamp"), std::string::npos);
}

TEST_F(XmlMessages, BannerNamesReleaseAndDistribution) {
  const std::string xml =
      format(vhmsg_new_record(1502, 1, 2, kInsertText, "1.0", 3, kInsertText, "Linux", 5));
  ASSERT_TRUE(xmlWellFormed(xml)) << xml;
  EXPECT_EQ(xmlValue(xml, "/TalvaneJobLog/Banner/Copyright"), "Talvane release 1.0 (Linux)");
  EXPECT_EQ(xmlValue(xml, "/TalvaneJobLog/Banner/Distribution"), "Linux");
}

TEST_F(XmlMessages, BuffersGrowAndPooledWritersAreReused) {
  // A fragment that fills its first window exactly doubles the buffer and still ends in a NUL.
  const std::string sixteen = "0123456789abcdef";
  // Its address identifies the user of a pooled writer, so release must get the same address as
  // acquire.
  int owner = 0;
  XMLWriter* writer = formatter_.acquireWriter(&owner, &allocator_, 16);
  // Sixteen bytes fill the window of 16 completely, and the closing NUL needs a seventeenth, which
  // forces the growth to 32.
  writer->write(sixteen.data(), 16);
  char* text = formatter_.releaseWriter(&owner);
  EXPECT_EQ(std::string(text), sixteen);
  void* block = text;
  allocator_.releaseMemory(&block);
  // The entry starts its next call with the doubled size; longer texts keep growing it.
  writer = formatter_.acquireWriter(&owner, &allocator_, 16);
  std::string longer;
  // 300 times 16 gives 4800 characters, far more than one doubling can hold, so the buffer has to
  // grow several times within one call.
  for (int i = 0; i < 300; ++i) longer += sixteen;
  XMLMessageFormatter::writeTextElement(writer, "Text", longer);
  text = formatter_.releaseWriter(&owner);
  EXPECT_EQ(std::string(text), "<Text>" + longer + "</Text>\n");
  block = text;
  allocator_.releaseMemory(&block);
  // Acquire and release followed each other, so the second call found the first entry free and
  // added none.
  EXPECT_EQ(formatter_.poolSize(), 1);

  std::vector<std::thread> threads;
  // Sized before the threads start, so that each writes its own element and the vector never
  // moves.
  std::vector<std::string> results(2);
  int owners[2];
  for (int t = 0; t < 2; ++t) {
    // The index is captured by value, since the loop changes t while the thread may still be
    // starting.
    threads.emplace_back([&, t] {
      // Each thread has an allocator of its own and releases its text there, so the formatter's
      // pool is what the threads share.
      DefaultGarbageCollectedMemoryAllocator local;
      XMLWriter* w = formatter_.acquireWriter(&owners[t], &local, 8);
      for (int i = 0; i < 200; ++i) XMLMessageFormatter::writeTextElement(w, "N", std::to_string(t));
      char* out = formatter_.releaseWriter(&owners[t]);
      results[t] = out;
      void* b = out;
      local.releaseMemory(&b);
    });
  }
  // The results and the pool counts are read after both threads have ended.
  for (auto& thread : threads) thread.join();
  for (int t = 0; t < 2; ++t) EXPECT_EQ(linesOf(results[t]).size(), 200u);
  // The count depends on timing: threads that overlap need two writers, while one that starts
  // after the other has finished reuses its writer. Either way no writer may remain in use.
  EXPECT_GE(formatter_.poolSize(), 1);
  EXPECT_LE(formatter_.poolSize(), 2);
  EXPECT_EQ(formatter_.freeWriters(), formatter_.poolSize());
}

TEST(XmlDurations, TicksBecomeIsoDurationsAndMilliseconds) {
  // The clock rate comes from the system, so the cases are built from it. At 100 ticks a second,
  // the second case is 12550 ticks or 125.5 seconds, that is 2 minutes and 5.50 seconds.
  const int64_t t = sysconf(_SC_CLK_TCK);
  struct Case {
    int64_t ticks;
    const char* duration;
    const char* milliseconds;
  } cases[] = {{0, "PT0H0M0.00S", "0"},
               {125 * t + t / 2, "PT0H2M5.50S", "125500"},
               {(25 * 3600 + 60 + 1) * t + t / 20, "PT25H1M1.05S", "90061050"}};
  // The last case is 90061.05 seconds and shows that hours run on past 24 instead of turning into
  // days. Minutes and seconds are written without leading zeros, the fraction with two digits.
  for (const Case& c : cases) {
    EXPECT_EQ(XMLMessageFormatter::formatDuration(c.ticks), c.duration);
    EXPECT_EQ(XMLMessageFormatter::formatMilliseconds(c.ticks), c.milliseconds);
  }
}

// Formats job-control messages, each into a string of its own. Some yield only the opening or the
// closing half of an entry, so tests join several results before checking that they are well
// formed.
class XmlJobMessages : public ::testing::Test {
 protected:
  // Environment variables belong to the whole process, so they are removed to keep one test's job
  // name out of the next.
  void TearDown() override {
    unsetenv("TLVCurrentJob");
    unsetenv("TLVParentJob");
  }
  std::string format(BasicExceptionMessage* message) {
    // Takes ownership, and the chained messages are reached through the same object while it is
    // formatted.
    std::unique_ptr<BasicExceptionMessage> owned(message);
    // The earlier content has to disappear: formatJobMessage replaces the string and does not
    // append to it.
    std::string text = "old";
    formatter_.formatJobMessage(*owned, text);
    return text;
  }
  XMLMessageFormatter formatter_{13};
};

TEST_F(XmlJobMessages, JobBeginHasTheHeaderOnly) {
  // With no parent job set, the entry has just the job name and the type.
  unsetenv("TLVParentJob");
  setenv("TLVCurrentJob", "J1", 1);
  EXPECT_EQ(linesOf(format(BasicExceptionMessage::create(2187, 0))),
            (std::vector<std::string>{"<JobLogEntry>", "<JobName>J1</JobName>", "<Type>1</Type>",
                                      "</JobLogEntry>"}));
}

TEST_F(XmlJobMessages, TaskEntriesEncloseTheTaskLog) {
  // 2525 leaves its entry open and 2524 closes it, so the message in between becomes a child of
  // the task. 2875 and 2882 form a second pair the same way, without a grid server.
  const std::string xml = format(BasicExceptionMessage::create(2525, "T", "S", 0)) +
                          "<Message><Text>inside</Text></Message>\n" +
                          format(BasicExceptionMessage::create(2524, 0)) +
                          format(BasicExceptionMessage::create(2875, "plain", 0)) +
                          format(BasicExceptionMessage::create(2882, 0));
  ASSERT_TRUE(xmlWellFormed(xml)) << xml;
  EXPECT_EQ(xmlValue(xml, "//JobLogEntry[1]/TalvaneTask/GridDistributionType"), "3");
  EXPECT_EQ(xmlValue(xml, "//JobLogEntry[1]/TalvaneTask/GridServer"), "S");
  EXPECT_EQ(xmlValue(xml, "//JobLogEntry[1]/TalvaneTask/Message/Text"), "inside");
  // The task started by 2875 has a single child, so the grid elements are left out and not written
  // empty.
  EXPECT_EQ(xmlValue(xml, "count(//JobLogEntry[2]/TalvaneTask/*)"), "1");
}

TEST_F(XmlJobMessages, CustomTasksEndWithTheirReturnCode) {
  // Builds an end message with two candidate return codes, a time and a status line whose second
  // argument, 8, becomes the StatusCode.
  auto end = [](int number, const char* a0, const char* a1) {
    BasicExceptionMessage* m = BasicExceptionMessage::create(number, a0, a1, 0);
    m->addChainedMessage(BasicExceptionMessage::create(3080, "2026-12-12T22:00:00", 0));
    m->addChainedMessage(BasicExceptionMessage::create(2879, "failed", "8", 0));
    return m;
  };
  for (int number : {3078, 3079, 3081}) {
    const std::string xml = format(BasicExceptionMessage::create(2881, "step", 0)) +
                            "output & more\n" + format(end(number, "rc0", "rc1"));
    ASSERT_TRUE(xmlWellFormed(xml)) << xml;
    // The ampersand was put in raw and the document still parses, so the start and end messages
    // must wrap the log in a section that is not parsed as markup.
    EXPECT_EQ(xmlValue(xml, "//CustomTask/Log"), "output & more\n");
    EXPECT_EQ(xmlValue(xml, "//CompletionStatus/StatusCode"), "8");
    const std::string code = xmlValue(xml, "//CompletionStatus/ReturnCode");
    // 3078 has no return code, 3079 takes the second argument and 3081 the first.
    EXPECT_EQ(code, number == 3078 ? "" : number == 3079 ? "rc1" : "rc0");
    if (number == 3078) {
      // An empty element and a missing one both read as an empty value, so the nil mark is looked
      // for in the raw text.
      EXPECT_NE(xml.find("<ReturnCode xsi:nil=\"true\"/>"), std::string::npos);
    }
  }
}

TEST_F(XmlJobMessages, TrailerTimesAndPlainTexts) {
  // The trailer is put together from the chained lines: 2946 brings the status, 2024 the elapsed
  // time and 2947 the milliseconds. Both times agree, as 1:02:03.45 is 3723.45 seconds.
  BasicExceptionMessage* done = BasicExceptionMessage::create(2032, 0);
  done->addChainedMessage(BasicExceptionMessage::create(2946, "0", 0));
  done->addChainedMessage(BasicExceptionMessage::create(2024, "1:02:03.45", 0));
  done->addChainedMessage(BasicExceptionMessage::create(2186, 0));
  done->addChainedMessage(BasicExceptionMessage::create(2947, "3723450", 0));
  const std::string xml = format(done);
  ASSERT_TRUE(xmlWellFormed(xml)) << xml;
  EXPECT_EQ(xmlValue(xml, "//Trailer/ElapsedTime"), "PT1H2M3.45S");
  EXPECT_EQ(xmlValue(xml, "//Trailer/ElapsedTimeInMilliseconds"), "3723450");
  EXPECT_EQ(xmlValue(xml, "//JobLogEntry/Type"), "4");
  // A number with no job-control form comes back as plain text, without tags or escapes.
  EXPECT_EQ(format(BasicExceptionMessage::create(487, "not <xml", 0)), "not <xml");
  // The chained 2947 does not suit a 2027 message, and the process ends with 1525 instead of
  // writing a faulty entry.
  EXPECT_DEATH(
      {
        BasicExceptionMessage* wrong = BasicExceptionMessage::create(2027, 0);
        wrong->addChainedMessage(BasicExceptionMessage::create(2947, "1", 0));
        format(wrong);
      },
      "1525 in XMLMessageFormatter");
}

TEST_F(XmlJobMessages, FreeTextEntryWrapsTheBodyInCdata) {
  std::unique_ptr<BasicExceptionMessage> message(BasicExceptionMessage::create(2940, 0));
  message->setUserFlag(false);
  // The body is not passed to the formatter; the caller writes it between the two halves, so begin
  // has to open the CDATA section and end has to close it.
  std::string begin, end;
  formatter_.beginTextEntry(*message, begin);
  formatter_.endTextEntry(*message, end);
  const std::string xml = begin + "a < b & c" + end;
  ASSERT_TRUE(xmlWellFormed(xml)) << xml;
  EXPECT_EQ(xmlValue(xml, "//JobLogEntry/Message/Text"), "a < b & c");
  EXPECT_EQ(xmlValue(xml, "//JobLogEntry/Message/Mnemonic"), "JCLMSG");
}

class XmlStatistics : public ::testing::Test {
 protected:
  // Points at the caller's characters without copying and counts them without the NUL. The cast
  // only satisfies the field's type; the literals must not be written to.
  static CountedText text(const char* value) {
    return CountedText{static_cast<int32_t>(std::strlen(value)), const_cast<char*>(value)};
  }
  std::string format(const StatisticsSummary& summary) {
    // The allocator lives for one call, so the text is copied and released before it goes out of
    // scope.
    DefaultGarbageCollectedMemoryAllocator allocator;
    char* out = nullptr;
    formatter_.formatStatistics(&allocator, nullptr, ",", 1, &summary, &out);
    std::string result = out;
    void* block = out;
    allocator.releaseMemory(&block);
    return result;
  }
  XMLMessageFormatter formatter_{13};
};

TEST_F(XmlStatistics, SortOfOneFileWithoutDeletions) {
  CountedText in = text("in.dat"), when = text("2026-12-01"), out = text("out.dat"),
              one = text("1");
  // Empty braces set the remaining fields to zero or null, so what a test does not name counts as
  // absent.
  StatisticsLayoutNode source{};
  source.name = &in;
  source.version = &when;
  // Both pointers name the same node, as the list holds just one.
  StatisticsLayoutList sources{&source, &source};
  StatisticsLayoutNode target{};
  target.name = &out;
  target.label = &one;
  target.number = 1;
  target.recordsWritten = 3;
  target.bytesWritten = 30;
  target.longestRecord = 10;
  StatisticsLayoutList targets{&target, &target};
  StatisticsSummary summary{};
  summary.kind = 1;
  summary.sources = &sources;
  summary.targets = &targets;
  // The two zeros are the deletions. They give no elements, which leaves 7 - 2 = 5 children under
  // Task.
  double figures[] = {3, 30, 3, 30, 0, 0, 10};
  std::copy(figures, figures + 7, summary.figures);
  // Guidelines of zero mean none was given, and the MemoryGuideline element is left out.
  summary.taskMemoryGuideline = 0;
  summary.jobMemoryGuideline = 0;
  summary.elapsedTicks = 125 * sysconf(_SC_CLK_TCK) + sysconf(_SC_CLK_TCK) / 2;
  const std::string xml = format(summary);
  ASSERT_TRUE(xmlWellFormed(xml)) << xml;
  EXPECT_EQ(xmlValue(xml, "/TalvaneJobLog/Statistics/Type"), "1");
  EXPECT_EQ(xmlValue(xml, "count(//Task/*)"), "5");
  EXPECT_EQ(xmlValue(xml, "count(//RecordsDeleted)"), "0");
  EXPECT_EQ(xmlValue(xml, "count(//Source/Side)"), "0");
  EXPECT_EQ(xmlValue(xml, "count(//MemoryGuideline)"), "0");
  // Name and version are joined into one description; the target has no version here.
  EXPECT_EQ(xmlValue(xml, "//Source/Description"), "in.dat    last modified on 2026-12-01");
  EXPECT_EQ(xmlValue(xml, "//Target/Number"), "1");
  EXPECT_EQ(xmlValue(xml, "//Target/RecordLength"), "10");
  EXPECT_EQ(xmlValue(xml, "//Statistics/ElapsedTime"), "PT0H2M5.50S");
  EXPECT_EQ(xmlValue(xml, "//Statistics/ElapsedTimeInMilliseconds"), "125500");
}

TEST_F(XmlStatistics, JoinLeavesOutFiguresThatDoNotApply) {
  StatisticsSummary summary{};
  summary.kind = 2;
  // -1 marks a figure that does not apply. Ten are then set, of which 13, 14 and 15 are zero
  // deletions and are left out too, so 10 - 3 = 7 elements remain.
  for (double& f : summary.figures) f = -1;
  summary.figures[0] = 4;
  summary.figures[1] = 40;
  summary.figures[2] = 5;
  summary.figures[3] = 50;
  summary.figures[12] = 2;  // deleted left
  summary.figures[13] = 0;
  summary.figures[14] = 0;
  summary.figures[15] = 0;
  summary.figures[16] = 10;
  summary.figures[17] = 10;
  // With both guidelines given, the element carries the task's 64 and origin 1, not the job's 128.
  summary.taskMemoryGuideline = 64;
  summary.jobMemoryGuideline = 128;
  const std::string xml = format(summary);
  ASSERT_TRUE(xmlWellFormed(xml)) << xml;
  EXPECT_EQ(xmlValue(xml, "count(//JoinTask/*)"), "7");
  EXPECT_EQ(xmlValue(xml, "//JoinTask/RecordsDeletedLeft"), "2");
  EXPECT_EQ(xmlValue(xml, "//MemoryGuideline/Origin"), "1");
  EXPECT_EQ(xmlValue(xml, "//MemoryGuideline/SizeInMegaBytes"), "64");
}

}  // namespace TALVANE_UNITY_ID
