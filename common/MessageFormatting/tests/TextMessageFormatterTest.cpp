// The text message formatter: the factory and its switches, message chains through the size
// estimate (also from several threads at once), and job-control messages.
#include "common/MessageFormatting/TextMessageFormatter.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <cstring>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "common/Generic/Utilities/BasicExceptionMessage.h"
#include "common/Generic/Utilities/DefaultGarbageCollectedMemoryAllocator.h"
#include "common/MessageFormatting/MessageLinePrefix.h"
#include "common/MessageFormatting/TextMessageFormattingFunction.h"
#include "common/Generic/Utilities/CountedText.h"
#include "common/MessageFormatting/MessageRecord.h"

namespace {

// Drives the text formatter from its C-style entry functions down to the functions that build
// message chains. The first tests cover the factory, the location switch and the checks that end
// the process on misuse. The next ones format records of chosen lengths and watch the size
// estimate, the one value that formatting leaves behind in a formatter, first in sequence and then
// from several threads. The last ones format exception messages with chained messages, into a
// string and into a buffer of limited size.
TEST(MessageFormatterFactory, MakesTheKindsItKnowsAndSwitchesLocationLines) {
  for (int kind : {0, 1}) {
    std::unique_ptr<MessageFormatter> formatter(message_formatter_new(kind, 13));
    ASSERT_NE(formatter, nullptr);
    EXPECT_EQ(formatter->productKey, 13);
    EXPECT_EQ(message_formatter_set_show_location(formatter.get(), 1), 1);
    EXPECT_EQ(message_formatter_set_show_location(formatter.get(), 0), 1);
    // The switch returns the value it had before, so the first call shows that location lines
    // start switched on. A value other than 0 or 1, such as 5, is not taken over: the setting
    // stays 0.
    EXPECT_EQ(message_formatter_set_show_location(formatter.get(), 5), 0);
    EXPECT_FALSE(formatter->showLocation);
  }
}

TEST(MessageFormatterFactoryDeathTest, MisuseIsABrokenInvariant) {
  // EXPECT_DEATH runs the call in a child process and searches its error output for this text, so
  // the number and name must be changed here whenever the checks' output changes.
  EXPECT_DEATH(message_formatter_new(2, 13), "176 in MessageFormatter");
  EXPECT_DEATH(message_formatter_set_show_location(nullptr, 1), "96 in MessageFormatter");
  EXPECT_DEATH(message_formatter_format(nullptr, nullptr, nullptr, nullptr),
               "115 in MessageFormatter");
  TextMessageFormatter formatter(13);
  EXPECT_DEATH(message_formatter_set_conversion_environment(&formatter, nullptr),
               "80 in MessageFormatter");
  std::unique_ptr<BasicExceptionMessage> message(BasicExceptionMessage::create(2167, 1));
  std::string text;
  EXPECT_DEATH(formatter.beginTextEntry(*message, text), "527 in TextMessageFormatter");
  EXPECT_DEATH(formatter.endTextEntry(*message, text), "542 in TextMessageFormatter");
}

// A message 2167 whose insert is a text of the given length.
struct LongMessage {
  std::string insert;
  MessageRecord record{};
  explicit LongMessage(size_t size) : insert(size, 'v') {
    record.number = 2167;
    record.severity = 2;
    record.issuerKey = 13;
    record.insertCount = 1;
    record.inserts[0].type = kInsertText;
    // The record points into the string of the same object, so a LongMessage must not be copied or
    // moved, and must live until the record has been formatted.
    record.inserts[0].pointer = insert.data();
    record.inserts[0].length = static_cast<int32_t>(insert.size());
  }
  std::string expected() const {
    return "Talvane : (LOGCLFL) unable to close log file \"" + insert + "\"\n";
  }
};

TEST(TextMessageFormatter, LaterMessagesStartWithTheLargestBufferSeen) {
  TextMessageFormatter formatter(13);
  DefaultGarbageCollectedMemoryAllocator allocator;
  EXPECT_EQ(formatter.sizeEstimate(), 3332);
  struct Case {
    size_t insert;
    int estimate;
  };
  // The estimate doubles until the message fits and does not shrink. 7000 bytes exceed 3332 * 2 =
  // 6664, so it becomes 3332 * 4 = 13328; the 100 bytes after it leave that alone; 20000 need 3332
  // * 8 = 26656.
  const Case cases[] = {{10, 3332}, {7000, 3332 * 4}, {100, 3332 * 4}, {20000, 3332 * 8}};
  for (const auto& c : cases) {
    LongMessage message(c.insert);
    char* text = nullptr;
    message_formatter_format(&formatter, &allocator, &message.record, &text);
    EXPECT_EQ(std::string(text), message.expected());
    EXPECT_EQ(formatter.sizeEstimate(), c.estimate) << c.insert;
    // releaseMemory takes the address of a void pointer, which a char pointer cannot supply
    // directly, hence the second variable.
    void* block = text;
    allocator.releaseMemory(&block);
  }
}

TEST(TextMessageFormatter, ThreadsFormattingAtOnceAllGetWholeLines) {
  TextMessageFormatter formatter(13);
  const size_t sizes[] = {5, 4000, 9000, 30000};
  std::vector<std::thread> threads;
  // Each thread counts in its own element, so no lock is needed; the counts are read after the
  // joins.
  std::vector<int> failures(4, 0);
  for (int t = 0; t < 4; ++t) {
    threads.emplace_back([&, t] {
      // Every thread has its own allocator; the formatter is the object they share.
      DefaultGarbageCollectedMemoryAllocator allocator;
      for (int i = 0; i < 40; ++i) {
        // The threads start at different sizes and each goes through all four ten times, so short
        // and long messages meet while the estimate grows.
        LongMessage message(sizes[(t + i) % 4]);
        char* text = nullptr;
        formatter.formatMessage(&allocator, &message.record, &text);
        if (std::string(text) != message.expected()) ++failures[t];
        void* block = text;
        allocator.releaseMemory(&block);
      }
    });
  }
  for (auto& thread : threads) thread.join();
  for (int t = 0; t < 4; ++t) EXPECT_EQ(failures[t], 0) << t;
  // The longest insert, 30000 bytes, exceeds 3332 * 8 = 26656 and fits 3332 * 16 = 53312, whatever
  // order the threads ran in.
  EXPECT_EQ(formatter.sizeEstimate(), 3332 * 16);
}

TEST(JobMessages, MessagesAndTheirChainedMessagesBecomeLines) {
  // The error text comes from the C library at run time, since its wording depends on the
  // platform.
  const std::string none = std::strerror(ENOENT);
  struct Case {
    const char* name;
    bool prefixFlag;
    int blankLines;
    bool systemError;
    bool chained;
    std::string expected;
  };
  // Without the prefix flag both the issuer and the name in parentheses disappear. Following lines
  // are indented by ten blanks, the length of "Talvane : ", so that they line up behind the
  // issuer.
  const Case cases[] = {
      {"plain", true, 0, false, false,
       "Talvane : (LOGCLFL) unable to close log file \"a\"\n"},
      {"without prefix", false, 0, false, false, "unable to close log file \"a\"\n"},
      {"blank lines and a system error", true, 2, true, false,
       "\n\nTalvane : (LOGCLFL) unable to close log file \"a\"\n          () " + none + "\n"},
      {"chained", true, 0, false, true,
       "Talvane : (LOGCLFL) unable to close log file \"a\"\n"
       "          (LOGOPFL) unable to open log file \"b\"\n"},
  };
  TextMessageFormatter formatter(13);
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    std::unique_ptr<BasicExceptionMessage> message(BasicExceptionMessage::create(2167, "a", 1));
    message->setUserFlag(c.prefixFlag);
    message->setUserValue(c.blankLines);
    if (c.systemError) message->setSystemErrorCode(ENOENT);
    if (c.chained) message->addChainedMessage(BasicExceptionMessage::create(2171, "b", 2));
    // Text already present must stay in front, as the formatter appends.
    std::string text = "before\n";
    formatter.formatJobMessage(*message, text);
    EXPECT_EQ(text, "before\n" + c.expected);
  }
}

TEST(JobMessages, TheChainReportsWhereTheTextAndTheFollowingLinesStand) {
  std::unique_ptr<BasicExceptionMessage> message(BasicExceptionMessage::create(2167, "a", 1));
  message->addChainedMessage(BasicExceptionMessage::create(2171, "b", 2));
  char prefix[128];
  // Passed in as the size of the prefix buffer; on return it is the length of the prefix, used as
  // such in the calls below.
  int prefixLength = sizeof prefix;
  int issuerLength = 0;
  vhmsgpre(13, prefix, &prefixLength, &issuerLength);
  std::string text;
  int textOffset = -1;
  int textLength = -1;
  int followingOffset = -1;
  int followingLength = -1;
  formatExceptionMessageChain(13, CountedText{prefixLength, prefix}, *message, text, &textOffset,
                              &textLength, &followingOffset, &followingLength);
  // The text range leaves out the prefix and the line end, while the range of the following lines
  // includes their line ends.
  EXPECT_EQ(text.substr(textOffset, textLength), "unable to close log file \"a\"");
  EXPECT_EQ(text.substr(followingOffset, followingLength),
            "          (LOGOPFL) unable to open log file \"b\"\n");

  struct Case {
    int capacity;
    std::string expected;
  };
  // The capacity counts the terminator: 1 leaves room for nothing else, and 8 for the seven
  // letters of the issuer. The length returned does not count it. The whole text has 97 characters
  // and fits into 200.
  const Case cases[] = {{1, ""}, {8, "Talvane"}, {200, text}};
  for (const auto& c : cases) {
    char buffer[200];
    int length = c.capacity;
    formatExceptionMessageToBuffer(13, CountedText{prefixLength, prefix}, *message, buffer, &length);
    EXPECT_EQ(std::string(buffer), c.expected) << c.capacity;
    EXPECT_EQ(length, static_cast<int>(c.expected.size()));
  }
}

}  // namespace
