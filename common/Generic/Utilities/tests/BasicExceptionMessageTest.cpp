/*
 * Pins down a message object that carries a number, a severity, text arguments, system error data,
 * record information and chained messages, plus a notifier that ignores what it is given. The
 * factory returns raw pointers; top-level messages are held in a unique_ptr, while records and
 * chained messages are handed over to a message and not deleted here. A record class with a count
 * of its live instances makes that ownership visible. Argument forms that are not supported end
 * the process, so they are run as death tests.
 */
#include "common/Generic/Utilities/BasicExceptionMessage.h"

#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

#include "common/Generic/Utilities/MemoryDescriptor.h"
#include "common/Generic/Utilities/RecordInformation.h"
#include "common/Generic/Utilities/SilentExceptionNotifier.h"

namespace {

// Record information that counts the live instances, so ownership faults show as a count.
class CountedRecord : public RecordInformation {
 public:
  // A copy made by an implicit copy constructor would not raise the count, though its destruction
  // would lower it, so copies have to be made through this constructor, as clone does.
  explicit CountedRecord(int id) : id(id) { ++live; }
  ~CountedRecord() override { --live; }
  void getRecord(MemoryDescriptor& record, WorkBuffer*, int) override {
    // The descriptor points at the member itself, so the address is good only while this record
    // lives.
    record.address = &id;
    record.length = sizeof id;
  }
  RecordInformation* clone() const override { return new CountedRecord(id); }
  int id;
  static int live;
};
// Shared by the whole test process, so a test that relies on the count sets it to 0 first.
int CountedRecord::live = 0;

using Message = std::unique_ptr<BasicExceptionMessage>;

TEST(BasicExceptionMessageTest, FreshMessageHasOnlyItsNumberAndSeverity) {
  Message m(BasicExceptionMessage::create(2671, 2));
  EXPECT_EQ(m->getMessageNumber(), 2671);
  EXPECT_EQ(m->getSeverity(), 2);
  EXPECT_EQ(m->getArgumentCount(), 0);
  EXPECT_EQ(m->getChainedMessageCount(), 0);
  EXPECT_FALSE(m->hasRecordInformation());
  EXPECT_EQ(m->getRecordInformation(), nullptr);
  // The outputs start with values other than the expected ones: a getter that returns false still
  // overwrites them, here with 0 and below with the empty text.
  int code = -1;
  EXPECT_FALSE(m->getSystemErrorCode(code));
  EXPECT_EQ(code, 0);
  std::string text = "stale";
  EXPECT_FALSE(m->getSystemErrorText(text));
  EXPECT_EQ(text, "");
  // The flag starts out true, which is why the clone test sets it to false to tell a copied value
  // from a default.
  EXPECT_TRUE(m->getUserFlag());
  EXPECT_EQ(m->getUserValue(), 0);
  EXPECT_EQ(m->getUserData(), nullptr);
  EXPECT_EQ(m->getSubjectId(), nullptr);
  EXPECT_EQ(m->getDisposition(), 0);
}

// The last number of a call is the severity. In the pointer and length forms the length ends an
// argument, not a terminator: bytes with 2 and bytes + 2 with 4 give "ab" and "cdef". A length of
// 0 gives an empty argument that still takes its place in the list.
TEST(BasicExceptionMessageTest, FactoryFormsKeepTheirArgumentsInOrder) {
  const char bytes[] = "abcdef";
  struct Case {
    Message message;
    std::vector<std::string> arguments;
  };
  Case cases[] = {
      {Message(BasicExceptionMessage::create(1, "a", 3)), {"a"}},
      {Message(BasicExceptionMessage::create(2, "a", "b", 1)), {"a", "b"}},
      {Message(BasicExceptionMessage::create(3, "a", "b", "c", 2)), {"a", "b", "c"}},
      {Message(BasicExceptionMessage::create(4, "a", "", "c", "d", 2)), {"a", "", "c", "d"}},
      {Message(BasicExceptionMessage::create(5, bytes, 3, 2)), {"abc"}},
      {Message(BasicExceptionMessage::create(6, bytes, 2, bytes + 2, 4, 2)), {"ab", "cdef"}},
      {Message(BasicExceptionMessage::create(7, bytes, 1, bytes, 0, bytes + 5, 1, 2)),
       {"a", "", "f"}},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(c.message->getArguments(), c.arguments) << c.message->getMessageNumber();
    // Has to be an ASSERT, because the loop below uses this count to index c.arguments and a
    // larger count would read past the end of that vector.
    ASSERT_EQ(c.message->getArgumentCount(), static_cast<int>(c.arguments.size()));
    for (int i = 0; i < c.message->getArgumentCount(); ++i) {
      EXPECT_EQ(c.message->getArgument(i), c.arguments[i]);
    }
  }
}

TEST(BasicExceptionMessageTest, IndexOutOfRangeThrowsVector) {
  Message m(BasicExceptionMessage::create(365, "x", 2));
  // With one argument and one chained message, 0 is the only valid index in both lists, so 1 is
  // the first position past the end.
  m->addChainedMessage(BasicExceptionMessage::create(1, 1));
  for (int index : {-1, 1, 1000}) {
    try {
      m->getArgument(index);
      // Reached only when nothing was thrown. An exception of another type passes the handler and
      // GoogleTest reports it as a failure.
      ADD_FAILURE() << "argument " << index;
    } catch (const std::out_of_range& e) {
      EXPECT_STREQ(e.what(), "vector");
    }
    try {
      m->getChainedMessage(index);
      ADD_FAILURE() << "chained " << index;
    } catch (const std::out_of_range& e) {
      EXPECT_STREQ(e.what(), "vector");
    }
  }
}

// The link goes one way: code 2 brings the text of strerror(2) with it, while a text set alone
// leaves the code unset.
TEST(BasicExceptionMessageTest, SystemErrorCodeAlsoSetsTheLibrarysText) {
  Message m(BasicExceptionMessage::create(2568, 2));
  m->setSystemErrorCode(2);
  int code = 0;
  std::string text;
  EXPECT_TRUE(m->getSystemErrorCode(code));
  EXPECT_EQ(code, 2);
  EXPECT_TRUE(m->getSystemErrorText(text));
  EXPECT_EQ(text, strerror(2));

  Message t(BasicExceptionMessage::create(2568, 2));
  t->setSystemErrorText("refused");
  EXPECT_TRUE(t->getSystemErrorText(text));
  EXPECT_EQ(text, "refused");
  EXPECT_FALSE(t->getSystemErrorCode(code));
}

TEST(BasicExceptionMessageTest, RecordInformationIsOwnedAndReplaced) {
  CountedRecord::live = 0;
  {
    // The inner scope destroys the message before the last check, so the final count of 0 shows
    // that its destructor deletes the record.
    Message m(BasicExceptionMessage::create(1, 2));
    auto* first = new CountedRecord(1);
    m->setRecordInformation(first);
    m->setRecordInformation(first);  // same pointer: kept, not deleted
    EXPECT_EQ(CountedRecord::live, 1);
    EXPECT_EQ(m->getRecordInformation(), first);
    // Two records have been created and one is left. Reading back id 2 below proves that the
    // survivor is the new one.
    m->setRecordInformation(new CountedRecord(2));
    EXPECT_EQ(CountedRecord::live, 1);
    EXPECT_TRUE(m->hasRecordInformation());
    MemoryDescriptor d;
    m->getRecordInformation()->getRecord(d, nullptr, 0);
    EXPECT_EQ(*static_cast<int*>(d.address), 2);
  }
  EXPECT_EQ(CountedRecord::live, 0);
}

TEST(BasicExceptionMessageTest, CloneIsDeepExceptForUserData) {
  CountedRecord::live = 0;
  int userData = 0;
  Message original(BasicExceptionMessage::create(2642, "a", "b", 3));
  original->setSystemErrorCode(13);
  // These values differ from those of a fresh message, so a field that clone left out would show
  // up as its default.
  original->setUserFlag(false);
  original->setUserValue(9);
  original->setUserData(&userData);
  original->setRecordInformation(new CountedRecord(5));
  original->addChainedMessage(BasicExceptionMessage::create(10, "first", 2));
  // A chained message with one of its own: a copy that went only one level deep would lose number
  // 12.
  BasicExceptionMessage* second = BasicExceptionMessage::create(11, "second", 1);
  second->addChainedMessage(BasicExceptionMessage::create(12, 0));
  original->addChainedMessage(second);

  // The cast gives null when the clone is of another type, so the assertion below must come before
  // any use of copy.
  Message copy(dynamic_cast<BasicExceptionMessage*>(original->clone()));
  ASSERT_NE(copy, nullptr);
  // One record belongs to the original and one to the copy; a shared pointer would leave the count
  // at 1.
  EXPECT_EQ(CountedRecord::live, 2);
  original.reset();  // the copy must not share anything the original owned
  EXPECT_EQ(CountedRecord::live, 1);

  EXPECT_EQ(copy->getMessageNumber(), 2642);
  EXPECT_EQ(copy->getSeverity(), 3);
  EXPECT_EQ(copy->getArguments(), (std::vector<std::string>{"a", "b"}));
  int code;
  std::string text;
  EXPECT_TRUE(copy->getSystemErrorCode(code));
  EXPECT_EQ(code, 13);
  EXPECT_TRUE(copy->getSystemErrorText(text));
  EXPECT_EQ(text, strerror(13));
  EXPECT_FALSE(copy->getUserFlag());
  EXPECT_EQ(copy->getUserValue(), 9);
  // Only the pointer is copied. Both messages refer to the local variable of the caller, which
  // neither of them owns.
  EXPECT_EQ(copy->getUserData(), &userData);
  MemoryDescriptor d;
  copy->getRecordInformation()->getRecord(d, nullptr, 0);
  EXPECT_EQ(*static_cast<int*>(d.address), 5);
  ASSERT_EQ(copy->getChainedMessageCount(), 2);
  EXPECT_EQ(copy->getChainedMessage(0)->getArgument(0), "first");
  EXPECT_EQ(copy->getChainedMessage(1)->getArgument(0), "second");
  ASSERT_EQ(copy->getChainedMessage(1)->getChainedMessageCount(), 1);
  EXPECT_EQ(copy->getChainedMessage(1)->getChainedMessage(0)->getMessageNumber(), 12);
}

// Five to eight strings, and four to eight pairs of text and length, are forms the factory
// declares but refuses. The number in the pattern differs for each form, so a match also shows
// which one was reached. The doubled backslash makes the parenthesis a literal character in the
// regular expression.
TEST(BasicExceptionMessageTest, UnsupportedFormsStop) {
  const std::string s = "s";
  const char* t = "t";
  EXPECT_DEATH(BasicExceptionMessage::create(1, s, s, s, s, s, 2), "\\(140 in .*BasicExceptionMessage");
  EXPECT_DEATH(BasicExceptionMessage::create(1, s, s, s, s, s, s, 2), "\\(162 in ");
  EXPECT_DEATH(BasicExceptionMessage::create(1, s, s, s, s, s, s, s, 2), "\\(185 in ");
  EXPECT_DEATH(BasicExceptionMessage::create(1, s, s, s, s, s, s, s, s, 2), "\\(209 in ");
  EXPECT_DEATH(BasicExceptionMessage::create(1, t, 1, t, 1, t, 1, t, 1, 2), "\\(306 in ");
  EXPECT_DEATH(BasicExceptionMessage::create(1, t, 1, t, 1, t, 1, t, 1, t, 1, 2), "\\(333 in ");
  EXPECT_DEATH(BasicExceptionMessage::create(1, t, 1, t, 1, t, 1, t, 1, t, 1, t, 1, 2), "\\(362 in ");
  EXPECT_DEATH(BasicExceptionMessage::create(1, t, 1, t, 1, t, 1, t, 1, t, 1, t, 1, t, 1, 2),
               "\\(393 in ");
  EXPECT_DEATH(
      BasicExceptionMessage::create(1, t, 1, t, 1, t, 1, t, 1, t, 1, t, 1, t, 1, t, 1, 2),
      "\\(425 in ");
}

TEST(SilentExceptionNotifierTest, AcceptsAnyMessageAndLeavesItAlone) {
  SilentExceptionNotifier silent;
  ExceptionNotifier& notifier = silent;
  Message m(BasicExceptionMessage::create(2568, "x", 2));
  notifier.notify(m.get());
  notifier.notifyException(m.get(), false);
  // Null is accepted by both calls, with either value of the flag's position covered across the
  // two notifyException calls.
  notifier.notify(nullptr);
  notifier.notifyException(nullptr, true);
  // The message must still be readable here, and m still deletes it at the end of the test, so a
  // notifier may not take ownership.
  EXPECT_EQ(m->getArgument(0), "x");
}

}  // namespace
