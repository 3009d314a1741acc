// References to server connections: resolution (an undefined name reported once), host lookup,
// shallow copies and clones, and the connection objects made for a definition.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "engine/api/tests/CallHarness.h"
#include "engine/api/tests/MessageCapture.h"
#include "engine/api/vhinvstate.h"
#include "engine/api/vhmsgctl.h"
#include "engine/api/vhmsglog.h"
#include "engine/definitions/ConnectionRecords.h"
#include "engine/definitions/SmallRecords.h"
#include "engine/definitions/vhsecret.h"
#include "engine/definitions/vhsvcref.h"
#include "engine/language/vhsymb.h"

namespace TALVANE_UNITY_ID {

// Each test does its work inside inCall, since definitions and references need a running
// invocation. Checks on the messages come afterwards, from the numbers it answers.
class ServerConnectionReferences : public ::testing::Test {
 protected:
  void TearDown() override {
    endAllInvocations();
    std::remove(log_.c_str());
  }

  // Runs body in a call with its messages going to a log; answers the message numbers.
  std::vector<int> inCall(const std::function<void()>& body) {
    // Removes the log of an earlier call, so that the numbers read at the end belong to this body
    // alone.
    std::remove(log_.c_str());
    int handle = 0;
    callMapped(
        [&](StateRecord*) {
          vhctx_set_run_mode(4, 2);
          vhmsglog_open_for_text_task(log_.data(), static_cast<int>(log_.size()));
          body();
          // Closed inside the call, before the log is read back. An ASSERT that fails in the body
          // leaves only that lambda, so this line is still reached.
          vhmsglog_close();
        },
        StatePair{0, 7}, &handle);
    return messageNumbersInLog(log_);
  }

  // A definition entered in the symbol table under its alias.
  static ServerConnectionDefinition* define(const char* alias, const char* host, int protocol) {
    ServerConnectionDefinition* definition = vhserverdef_new();
    definition->protocol = protocol;
    // The definition points at the caller's characters without copying them. The tests pass string
    // literals, so nothing may write through this pointer.
    definition->host = CountedText{static_cast<int32_t>(std::strlen(host)), const_cast<char*>(host)};
    definition->alias =
        CountedText{static_cast<int32_t>(std::strlen(alias)), const_cast<char*>(alias)};
    std::int32_t level = 1;
    vhsymb_define(definition->alias.length, alias, definition, 5, &level);
    return definition;
  }

  // The process id keeps test processes that run at the same time from writing to each other's
  // log.
  std::string log_ = "/tmp/tlv_svcref_" + std::to_string(getpid()) + ".log";
};

// Both attempts answer 0, yet 2060 appears once: the failed state is kept in the reference, and
// neither the second resolve nor the connection lookup reports it again.
TEST_F(ServerConnectionReferences, ReportsAnUndefinedNameOnce) {
  int first = -1;
  int second = -1;
  const std::vector<int> messages = inCall([&] {
    ServerConnectionReference* reference = server_connection_reference_new("nosuch", 6, nullptr);
    first = vhserverref_resolve(reference);
    second = vhserverref_resolve(reference);
    EXPECT_FALSE(vhserverref_get_connection(reference));
  });
  EXPECT_EQ(first, 0);
  EXPECT_EQ(second, 0);
  EXPECT_EQ(messages, std::vector<int>{2060});
}

// The length is the buffer's capacity on entry and the number of bytes copied on return. With 5
// the 13-byte host is cut to "files" and still counts as success; with 32 it arrives whole.
TEST_F(ServerConnectionReferences, CopiesTheHostIntoABufferOfAnyLength) {
  inCall([&] {
    define("box", "files.example", 1);
    // Defined as "box" and looked up as "BOX", so the alias is matched without regard to case. No
    // resolve call comes first: the host lookup does that itself.
    ServerConnectionReference* reference = server_connection_reference_new("BOX", 3, nullptr);
    char buffer[32];
    int length = 5;
    ASSERT_EQ(vhserverref_get_host(reference, buffer, &length), 1);
    EXPECT_EQ(length, 5);
    EXPECT_EQ(std::string(buffer, 5), "files");
    length = static_cast<int>(sizeof buffer);
    ASSERT_EQ(vhserverref_get_host(reference, buffer, &length), 1);
    EXPECT_EQ(std::string(buffer, static_cast<size_t>(length)), "files.example");
  });
}

TEST_F(ServerConnectionReferences, CopiesShareAndClonesOwnTheirDefinition) {
  inCall([&] {
    ServerConnectionDefinition* definition = define("box", "files.example", 0);
    AuthenticationItem* authentication = vhserverauth_new();
    // An array rather than a literal, because the test later checks that a write to the clone's
    // user name left these bytes alone.
    char user[] = "jsmith";
    authentication->userName = CountedText{6, user};
    char secret[] = "pw";
    authentication->secret = vh_secret_protect(secret, 2);
    definition->authentication = authentication;
    ServerConnectionReference* reference = server_connection_reference_new("box", 3, nullptr);
    ASSERT_EQ(vhserverref_resolve(reference), 1);
    int marker = 0;
    // Stands for an open connection; only its address is compared, never what it points to.
    reference->connection = &marker;
    ServerConnectionReference* copy = server_connection_reference_copy(reference);
    EXPECT_EQ(copy->definition, reference->definition);
    EXPECT_EQ(copy->connection, &marker);
    EXPECT_EQ(copy->resolutionState, 1);
    ServerConnectionReference* clone = vhserverref_clone(reference);
    // A clone is resolved already but starts without a connection, whereas the copy above takes
    // over both the pointer and the state.
    EXPECT_EQ(clone->connection, nullptr);
    EXPECT_EQ(clone->resolutionState, 1);
    auto* cloned = static_cast<ServerConnectionDefinition*>(clone->definition);
    ASSERT_NE(cloned, definition);
    ASSERT_NE(cloned->authentication, authentication);
    // Writes into the clone's strings, then reads the originals. If only the records had been
    // copied and not their text, the changes would show there.
    cloned->host.data[0] = 'X';
    cloned->authentication->userName.data[0] = 'X';
    EXPECT_EQ(std::string(definition->host.data, 13), "files.example");
    EXPECT_EQ(std::string(user), "jsmith");
    char revealed[8];
    // The answer is the length of the revealed text, 2, not the capacity of 8 passed in.
    EXPECT_EQ(vh_secret_reveal(cloned->authentication->secret, revealed, 8), 2);
    EXPECT_EQ(std::string(revealed, 2), "pw");
    // The marker lives on this function's stack, so the reference must not keep its address once
    // the body returns.
    reference->connection = nullptr;
  });
}

}  // namespace TALVANE_UNITY_ID
