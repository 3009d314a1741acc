// Diagnostics of the Sybase client calls, and the client-library context, over the in-process
// stand-in of the client: which codes are failures, which queued messages make the text of
// 2163, and the message of each failing step of a context's start.
#include <functional>

#include "common/DatabaseIo/Sybase/SybaseDatabaseDriver.h"
#include "common/DatabaseIo/Sybase/SybaseDiagnostics.h"
#include "common/DatabaseIo/Sybase/tests/FakeSybaseServer.h"
#include "common/MessageFormatting/StatusMessage.h"

namespace TALVANE_UNITY_ID {

using sybtest::FakeSybaseServer;

// The message a call throws, or 0 with an empty text when it returns.
StatusMessage thrown(const std::function<void()>& call) {
  // Just ExceptionWithStatus is turned into a message. An exception of an unrelated type passes
  // through and fails the test that made the call.
  try {
    call();
  } catch (const ExceptionWithStatus& e) {
    return e.getStatusMessage();
  }
  return StatusMessage(0, 0);
}

// A message without arguments gives an empty text instead of reading the front of an empty vector,
// so "no argument" and "an empty argument" look the same to the comparisons below.
std::string firstArgument(const StatusMessage& m) {
  return m.getArguments().empty() ? std::string() : m.getArguments().front();
}

TEST(SybaseDiagnostics, ReturnCodesAndTheCollectedText) {
  struct Case {
    const char* name;
    int32_t code;
    std::vector<std::string> client;
    std::vector<std::string> cs;
    std::vector<std::pair<int32_t, std::string>> server;
    int expectedId;  // 0: no failure
    std::string expectedText;
  };
  // Codes 1, -204 and -205 must pass while 0 and -1 must fail. The "success" row queues a client
  // message all the same, to show that the code decides and a waiting message alone is no failure.
  const Case cases[] = {
      {"success", 1, {"ignored"}, {}, {}, 0, ""},
      {"end of data", -204, {}, {}, {}, 0, ""},
      {"end of results", -205, {}, {}, {}, 0, ""},
      {"a failure without messages", 0, {}, {}, {}, 2163, ""},
      {"the first of three client messages", 0, {"first", "second", "third"}, {}, {}, 2163,
       "first"},
      {"5701 and 0 are passed over, one newline dropped", -1, {}, {},
       {{5701, "Changed database context to 'sales'.\n"}, {0, "printed"}, {208, "x\n"},
        {209, "later"}},
       2163, "x"},
      {"a text without newline stays whole", 0, {}, {}, {{208, "no newline"}}, 2163,
       "no newline"},
      {"client, CS-Library and server texts joined as they are", 0, {"ct "}, {"cs "},
       {{207, "server"}}, 2163, "ct cs server"},
  };
  for (const Case& c : cases) {
    FakeSybaseServer client;
    for (const auto& t : c.client) client.addClientMessage(t);
    for (const auto& t : c.cs) client.addCsMessage(t);
    for (const auto& [number, text] : c.server) client.addServerMessage(number, 16, text);
    SybaseDiagnostics diagnostics(&client, &client, &client);
    const StatusMessage m = thrown([&] { diagnostics.checkReturnCode(c.code); });
    EXPECT_EQ(m.getMessageId(), c.expectedId) << c.name;
    // The queues are checked for failing codes alone. The "success" row has left "ignored" in the
    // client queue, and nothing here says what becomes of it.
    if (c.expectedId != 0) {
      EXPECT_EQ(firstArgument(m), c.expectedText) << c.name;
      EXPECT_EQ(m.getSeverity(), 2) << c.name;
      // Every queue was emptied: a second collection finds nothing.
      EXPECT_TRUE(client.clientMessages.empty()) << c.name;
      EXPECT_TRUE(client.csMessages.empty()) << c.name;
      EXPECT_TRUE(client.serverMessages.empty()) << c.name;
      EXPECT_EQ(diagnostics.collectMessageText(), "") << c.name;
    }
  }
}

TEST(SybaseDiagnostics, FailingDiagnosticCallsAndMemoryErrors) {
  FakeSybaseServer client;
  // The map makes the named call return the given status. The status matters as well as the call:
  // further down, 0 and -1 from the same call lead to different messages.
  client.failures["connectionDiagnostics"] = 0;
  SybaseDiagnostics diagnostics(&client, &client, &client);
  // Code 0 would normally end in 2163 with the collected text. As the collection itself fails,
  // 2153 takes its place and names the library and the operation that failed.
  const StatusMessage count = thrown([&] { diagnostics.checkReturnCode(0); });
  EXPECT_EQ(count.getMessageId(), 2153);
  EXPECT_EQ(count.getArguments(), (std::vector<std::string>{"Sybase ct-lib", "information"}));
  // With -1 clearServerMessages reports 2150, and with 0 it reports 2166, which names the side
  // whose messages could not be cleared.
  client.failures["connectionDiagnostics"] = -1;
  EXPECT_EQ(thrown([&] { diagnostics.clearServerMessages(); }).getMessageId(), 2150);
  client.failures["connectionDiagnostics"] = 0;
  const StatusMessage clear = thrown([&] { diagnostics.clearServerMessages(); });
  EXPECT_EQ(clear.getMessageId(), 2166);
  EXPECT_EQ(clear.getArguments(), (std::vector<std::string>{"Sybase server"}));
}

TEST(SybaseContext, EachFailingStepOfTheStartHasItsMessage) {
  struct Case {
    const char* failure;
    int32_t status;
    int expectedId;
    std::vector<std::string> arguments;
    // True where the failing step comes after the client library was started. It is also the
    // expected isInitialized(): a start that fails at the locale still counts as initialized,
    // because the library has to be exited.
    bool libraryExited;
  };
  const Case cases[] = {
      {"allocateContext", 0, 2164, {}, false},
      {"allocateContext", -1, 2150, {}, false},
      {"contextDiagnostics", 0, 2154, {}, false},
      {"initializeClientLibrary", 0, 2157, {"12.5"}, false},
      {"config 9148", 0, 0, {}, false},  // not checked
      {"allocateLocale", 0, 2162, {}, true},
      {"config 9125", 0, 2151, {}, true},
  };
  for (const Case& c : cases) {
    FakeSybaseServer client;
    client.failures[c.failure] = c.status;
    {
      // The inner block destroys the context before the checks that follow it. Without the block
      // the context would still exist when the contexts are counted and the exit is looked for.
      SybaseContext context(&client);
      const StatusMessage m = thrown([&] { context.initialize(); });
      EXPECT_EQ(m.getMessageId(), c.expectedId) << c.failure;
      if (c.expectedId != 0) {
        EXPECT_EQ(m.getArguments(), c.arguments) << c.failure;
        EXPECT_EQ(context.isInitialized(), c.libraryExited) << c.failure;
      }
    }
    // The client version is 12.5 whatever the wrapper; the context is gone with its object.
    EXPECT_TRUE(client.logged("allocateContext 12500")) << c.failure;
    EXPECT_EQ(client.contexts, 0) << c.failure;
    // The exit must be logged exactly when the library was started: after a complete start, as in
    // the "config 9148" row, or after a failure in a later step. A failing initializeClientLibrary
    // must leave no exit in the log.
    EXPECT_EQ(client.logged("exit 300"), c.expectedId == 0 || c.libraryExited) << c.failure;
  }
}

TEST(SybaseDatabaseDriver, KeepsOneWrapperAndReplacesADifferentOne) {
  // Being static, the pointer is reachable from the lambda without a capture, which keeps the
  // lambda convertible to a plain function pointer. Changing next changes what the same entry
  // returns.
  static FakeSybaseServer* next = nullptr;
  auto entry = []() -> void* { return next; };
  SybaseDatabaseDriver driver;
  next = new FakeSybaseServer();
  FakeSybaseServer* first = next;
  driver.setServiceWrapper(entry, nullptr);
  driver.setServiceWrapper(entry, nullptr);  // the same object: kept, nothing deleted
  EXPECT_EQ(driver.getWrapper(), first);
  // The test deletes neither server itself; both are left to the driver.
  next = new FakeSybaseServer();
  driver.setServiceWrapper(entry, nullptr);  // a new one: the old one is deleted (ASan)
  EXPECT_EQ(driver.getWrapper(), next);
}

}  // namespace TALVANE_UNITY_ID
