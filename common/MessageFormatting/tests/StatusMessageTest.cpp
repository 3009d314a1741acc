// Status messages, the exceptions carrying them and the message writers.
#include "common/MessageFormatting/StatusMessage.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "common/Generic/Utilities/UserRecordInformation.h"
#include "common/MessageFormatting/MessageWriterInterface.h"

namespace {

// Checks that status messages own what they carry and that exceptions and writers hand on copies.
// This subject serves the copy test: it carries a name that can be read back after the message has
// cloned it. The later tests throw exceptions and read the message out of them, then pass messages
// through a delaying writer into a collecting one to see what arrives and when.
class NamedSubject : public StatusMessageSubjectID {
 public:
  explicit NamedSubject(std::string name) : name(std::move(name)) {}
  // Returns the derived type, so the name survives a copy made through the base class and the
  // dynamic_cast in the test succeeds.
  StatusMessageSubjectID* clone() const override { return new NamedSubject(name); }
  std::string name;
};

TEST(StatusMessage, CopiesAreDeep) {
  char record[] = "rec";
  auto original = std::make_unique<StatusMessage>(2087, "a", "b", 0);
  original->addAssociatedMessage(new StatusMessage(1326, "x", 2));
  original->addAssociatedMessage(new StatusMessage(2940, "y", 1));
  // The subject is a temporary that ends with this statement, so the message has to keep its own
  // clone.
  original->setSubjectId(NamedSubject("PRICE"));
  original->setRecordInformation(new UserRecordInformation(record, 3));
  original->setSystemErrorText("ORA-1");
  original->setDisposition(1);
  std::unique_ptr<StatusMessage> copy(static_cast<StatusMessage*>(original->clone()));
  const StatusMessage assigned = *original;
  // The source is destroyed before either copy is read; a pointer still shared with it would be
  // used after its release.
  original.reset();
  for (const StatusMessage* m : {static_cast<const StatusMessage*>(copy.get()), &assigned}) {
    EXPECT_EQ(m->getMessageId(), 2087);
    EXPECT_EQ(m->getArguments(), (std::vector<std::string>{"a", "b"}));
    ASSERT_EQ(m->getAssociatedMessages().size(), 2u);
    EXPECT_EQ(m->getAssociatedMessages()[1]->getArguments()[0], "y");
    EXPECT_EQ(dynamic_cast<const NamedSubject*>(m->getSubjectId())->name, "PRICE");
    ASSERT_NE(m->getRecordInformation(), nullptr);
    std::string text;
    EXPECT_TRUE(m->getSystemErrorText(text));
    EXPECT_EQ(text, "ORA-1");
    EXPECT_EQ(m->getDisposition(), 1);
  }
}

TEST(StatusMessage, SettingTheSameRecordInformationKeepsIt) {
  char record[] = "r";
  StatusMessage message(1, 0);
  auto* information = new UserRecordInformation(record, 1);
  message.setRecordInformation(information);
  // A setter that frees its old object before storing the new one would be left with a dangling
  // pointer here.
  message.setRecordInformation(information);
  EXPECT_EQ(message.getRecordInformation(), information);  // still alive under ASan
  StatusMessageSubject without;
  message.setSubjectId(NamedSubject("a"));
  // A subject without an ID clears the one set just before.
  message.setSubject(without);
  EXPECT_EQ(message.getSubjectId(), nullptr);
}

TEST(ExceptionWithStatus, RuntimeExceptionNamesTheSourceFile) {
  // The file name starts after the last slash, backslash or colon; a path with none of them is
  // used whole.
  struct Case {
    const char* path;
    const char* name;
  } cases[] = {{"/src/lib/Thing.cpp", "Thing.cpp"},
               {"C:\\src\\Thing.cpp", "Thing.cpp"},
               {"dev:Thing.cpp", "Thing.cpp"},
               {"Thing.cpp", "Thing.cpp"}};
  for (const Case& c : cases) {
    try {
      throwRuntimeExceptionWithStatus("p != NULL", c.path, "\"Stmt::run_1\"");
    } catch (const RuntimeExceptionWithStatus& e) {
      StatusMessage message = e.getStatusMessage();
      EXPECT_EQ(message.getMessageId(), 1326);
      EXPECT_EQ(message.getSeverity(), 2);
      EXPECT_EQ(message.getArguments(),
                (std::vector<std::string>{"p != NULL", c.name, "\"Stmt::run_1\""}));
      message.setSeverity(0);
      EXPECT_EQ(e.getStatusMessage().getSeverity(), 2);  // a copy was changed
    }
  }
  try {
    throwRuntimeExceptionWithStatusAtLine("ok", "a/b.cpp", 77);
  } catch (const AbstractExceptionWithStatus& e) {
    // The line variant puts the number, as text, where the other one has the function name.
    EXPECT_EQ(e.getStatusMessage().getArguments()[2], "77");
  }
}

class Collecting : public MessageWriterInterface {
 public:
  void writeMessage(const StatusMessage& message) override {
    ids.push_back(message.getMessageId());
    // A message without arguments adds an empty text, so both vectors keep the same length and
    // index.
    firstArguments.push_back(message.getArguments().empty() ? "" : message.getArguments()[0]);
  }
  std::vector<int> ids;
  std::vector<std::string> firstArguments;
};

TEST(MessageWriters, DelayedWriterPassesCopiesOnFlushOnly) {
  Collecting target;
  {
    DelayedMessageWriter delayed(&target);
    StatusMessage changing(3, "before", 0);
    delayed.writeMessage(StatusMessage(1, "one", 0));
    delayed.writeMessage(StatusMessage(2, "two", 1));
    delayed.writeMessage(changing);
    // Assigned after the message was written but before the flush, so the writer must have stored
    // a copy to deliver "before".
    changing = StatusMessage(9, "after", 0);
    EXPECT_TRUE(target.ids.empty());
    delayed.flush();
  }
  // Checked after the writer is gone: its destructor does not deliver the flushed messages a
  // second time.
  EXPECT_EQ(target.ids, (std::vector<int>{1, 2, 3}));
  EXPECT_EQ(target.firstArguments[2], "before");
  Collecting untouched;
  {
    // Destroyed without a flush, the writer drops what it holds.
    DelayedMessageWriter dropped(&untouched);
    dropped.writeMessage(StatusMessage(1, 0));
  }
  EXPECT_TRUE(untouched.ids.empty());
  SilentMessageWriter silent;
  silent.writeMessage(StatusMessage(1, 0));
}

}  // namespace
