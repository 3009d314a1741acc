// The checked OCI calls of a session over a scripted wrapper object: the banner's version, the
// error records, the fetch and large-object statuses that are not failures, the order in which
// a logoff frees its handles, and that a failed logon leaves no handle behind.
#include <memory>

#include "common/DatabaseIo/Oracle/Oci8DatabaseConnection.h"
#include "common/DatabaseIo/Oracle/OciServiceContext.h"
#include "common/DatabaseIo/Oracle/tests/FakeOciWrapper.h"
#include "common/MessageFormatting/StatusMessage.h"

namespace TALVANE_UNITY_ID {

using oratest::FakeOciWrapper;

// Runs the service context, and the connection built on it, against the scripted wrapper instead
// of a server. A test scripts statuses and error records, makes the calls, and compares return
// values, the message ids of exceptions, and the wrapper's log and live handles. In the tests that
// use a wrapper it is declared before the context or connection, so it outlives the object that
// calls it. Failed client calls are expected as message 1224 with the client's text as argument,
// unusable banners and a logoff without a session as 1326.
TEST(OciServiceContext, TheVersionOfABanner) {
  const struct {
    const char* banner;
    const char* version;
  } cases[] = {
      {"Oracle Database 11g Enterprise Edition Release 11.2.0.1.0 - 64bit Production",
       "11.2.0.1.0"},
      {"Oracle9i Release 9.2.0.1.0 - Production", "9.2.0.1.0"},
      {"Personal Oracle8 8.0.5.0.0 - Production", "8.0.5.0.0"},
      // The first " -" after the release, not an earlier one.
      {"Oracle - Edition Release 10.2.0.4.0 - Production", "10.2.0.4.0"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(OciServiceContext::parseServerVersion(c.banner), c.version) << c.banner;
  }
  // The first has no " -" at all, the second has nothing between the blank after Release and the "
  // -", and the third has a hyphen without a blank before it.
  for (const char* broken : {"Oracle Database 11g", "Release  - x", "-x"}) {
    try {
      OciServiceContext::parseServerVersion(broken);
      // Reached only if nothing was thrown. An exception of another type passes the handler and
      // fails the test as well.
      ADD_FAILURE() << broken;
    } catch (const RuntimeExceptionWithStatus& e) {
      EXPECT_EQ(e.getStatusMessage().getMessageId(), 1326) << broken;
    }
  }
}

TEST(OciServiceContext, UpdatingExistingRowsByTheServersMajorVersion) {
  const struct {
    const char* banner;
    int32_t status;  // of the version call
    bool updateOnly;
    bool both;
  } cases[] = {
      {"Oracle8 Enterprise Edition Release 8.1.7.0.0 - Production", 0, false, false},
      {"Oracle9i Enterprise Edition Release 9.2.0.1.0 - Production", 0, false, true},
      {"Oracle Database 10g Enterprise Edition Release 10.2.0.1.0 - Production", 0, true, true},
      {"Oracle Database 11g Enterprise Edition Release 11.2.0.1.0 - 64bit Production", 0, true,
       true},
      // A version call that fails leaves no version: the server is not trusted with updates
      // (the buffer of an earlier call is not parsed).
      {"Oracle Database 11g Enterprise Edition Release 11.2.0.1.0 - Production", -1, false,
       false},
  };
  for (const auto& c : cases) {
    // A wrapper and a connection per case, so that a version found for one banner cannot answer
    // for the next.
    FakeOciWrapper wrapper;
    wrapper.banner = c.banner;
    wrapper.versionStatus = c.status;
    Oci8DatabaseConnection connection(new OciServiceContext(&wrapper));
    // With neither flag set the answer is true in all five cases, even for release 8 and after a
    // failed version call.
    EXPECT_TRUE(connection.supportsUpdatingExistingRows(false, false)) << c.banner;
    EXPECT_EQ(connection.supportsUpdatingExistingRows(true, false), c.updateOnly) << c.banner;
    EXPECT_EQ(connection.supportsUpdatingExistingRows(true, true), c.both) << c.banner;
    // The second flag alone behaves like the first alone. Release 9.2 shows the difference: true,
    // false, true, false over the four calls, so there the two flags work only together.
    EXPECT_EQ(connection.supportsUpdatingExistingRows(false, true), c.updateOnly) << c.banner;
  }
}

TEST(OciServiceContext, ErrorRecordsAndTheirAbsence) {
  FakeOciWrapper wrapper;
  wrapper.failureRecords = {{942, "ORA-00942: table or view does not exist"},
                            {1, "second record"}};
  OciServiceContext context(&wrapper);
  OCIEnvironment* environment = context.getEnvironment();
  void* error = nullptr;
  // 2 is OCI's type number for an error handle.
  ASSERT_EQ(environment->handleAlloc(&error, 2), 0);
  // A value that no scripted record uses, so the check below shows that the code stays untouched
  // when there is no record.
  int32_t code = 77;
  EXPECT_EQ(environment->errorGet(error, 2, &code, 1), "");
  EXPECT_EQ(code, 77);
  wrapper.fail(error);
  // The wrapper ended the text with a blank and a newline; both must be gone.
  EXPECT_EQ(environment->errorGet(error, 2, &code, 1), "ORA-00942: table or view does not exist");
  EXPECT_EQ(code, 942);
  std::vector<std::string> texts;
  std::vector<int32_t> codes;
  // Texts and codes are filled in parallel, in the client's order: entry 0 is 942, entry 1 is 1.
  environment->errorGetAll(error, 2, texts, codes);
  EXPECT_EQ(texts, (std::vector<std::string>{"ORA-00942: table or view does not exist",
                                             "second record"}));
  EXPECT_EQ(codes, (std::vector<int32_t>{942, 1}));
  environment->handleFree(error, 2);
}

TEST(OciServiceContext, TruncationAndMorePiecesAreNotFailures) {
  FakeOciWrapper wrapper;
  OciServiceContext context(&wrapper);
  void* error = nullptr;
  context.getEnvironment()->handleAlloc(&error, 2);

  wrapper.failureRecords = {{1406, "ORA-01406: fetched column value was truncated"}};
  // The -1 is returned rather than thrown because its record is 1406, truncation; 0 and 100 are
  // returned as they are.
  wrapper.fetchStatuses = {-1, 0, 100};
  EXPECT_EQ(context.stmtFetch(nullptr, error, 10, true), -1);
  EXPECT_EQ(context.stmtFetch(nullptr, error, 10, true), 0);
  EXPECT_EQ(context.stmtFetch(nullptr, error, 10, true), 100);

  wrapper.failureRecords = {{942, "ORA-00942: table or view does not exist"}};
  // Both fetches fail with the same record, and only the last argument differs: false hands back
  // the status, true raises whatever is not a truncation.
  wrapper.fetchStatuses = {-1, -1};
  EXPECT_EQ(context.stmtFetch(nullptr, error, 10, false), -1);
  try {
    context.stmtFetch(nullptr, error, 10, true);
    ADD_FAILURE() << "a fetch error other than truncation raises";
  } catch (const ExceptionWithStatus& e) {
    EXPECT_EQ(e.getStatusMessage().getMessageId(), 1224);
    EXPECT_EQ(e.getStatusMessage().getArguments(),
              (std::vector<std::string>{"ORA-00942: table or view does not exist"}));
  }

  wrapper.lobData = std::string(100, 'x');
  char buffer[64];
  // Neither expected count is 5, so each check proves that the call wrote the amount.
  uint32_t amount = 5;
  EXPECT_EQ(context.lobRead(error, nullptr, &amount, 1, buffer, sizeof buffer, 0, 1), 99);
  EXPECT_EQ(amount, 64u);
  // The second piece starts at 1 + 64 = 65 and holds the remaining 100 - 64 = 36 bytes.
  EXPECT_EQ(context.lobRead(error, nullptr, &amount, 65, buffer, sizeof buffer, 0, 1), 0);
  EXPECT_EQ(amount, 36u);
  context.getEnvironment()->handleFree(error, 2);
}

TEST(OciServiceContext, LogoffFreesSessionServerAndServiceContextInThatOrder) {
  FakeOciWrapper wrapper;
  OciServiceContext context(&wrapper);
  context.logon("scott", "tiger", "ORCL");
  EXPECT_NE(context.getServiceContextHandle(), nullptr);
  EXPECT_NE(context.getSessionHandle(), nullptr);
  const size_t environmentOnly = 1;
  // The environment stays for the life of the context; a logon adds the service context, the
  // server and the session handle.
  EXPECT_EQ(wrapper.alive.size(), environmentOnly + 3);
  // Drops what the logon itself released, so the list below holds the logoff's frees alone.
  wrapper.freedTypes.clear();
  context.logoff();
  // 9 is the session, 8 the server, 3 the service context. The final 2 is an error handle that the
  // logoff takes for its own calls, since none was alive after the logon.
  EXPECT_EQ(wrapper.freedTypes, (std::vector<uint32_t>{9, 8, 3, 2}));
  EXPECT_EQ(context.getServiceContextHandle(), nullptr);
  EXPECT_EQ(context.getServerHandle(), nullptr);
  EXPECT_EQ(context.getSessionHandle(), nullptr);
  EXPECT_EQ(wrapper.alive.size(), environmentOnly);
  try {
    context.logoff();
    ADD_FAILURE() << "a logoff without a session";
  } catch (const RuntimeExceptionWithStatus& e) {
    EXPECT_EQ(e.getStatusMessage().getMessageId(), 1326);
  }
}

TEST(OciServiceContext, AFailedLogonLeavesNoHandleAndTheNextOneStartsClean) {
  FakeOciWrapper wrapper;
  // Only logons by user name and password are refused; the external one further down still
  // succeeds.
  wrapper.databaseLogonAccepted = false;
  OciServiceContext context(&wrapper);
  // Several attempts on one context, because a handle left behind would raise the live count with
  // each round.
  for (int attempt = 0; attempt < 3; ++attempt) {
    try {
      context.logon("scott", "wrong", "ORCL");
      ADD_FAILURE() << "the logon was refused";
    } catch (const ExceptionWithStatus& e) {
      EXPECT_EQ(e.getStatusMessage().getMessageId(), 1224);
      EXPECT_EQ(e.getStatusMessage().getArguments(),
                (std::vector<std::string>{"ORA-01017: invalid username/password"}));
    }
    // Only the environment is left: no server session per attempt.
    EXPECT_EQ(wrapper.alive.size(), 1u) << attempt;
    EXPECT_EQ(context.getServerHandle(), nullptr);
  }
  // Without user and password the logon uses external credentials, seen as 2 in the log. It also
  // shows that the refused attempts left the context usable.
  context.logon("ORCL");
  EXPECT_NE(context.getSessionHandle(), nullptr);
  EXPECT_NE(std::find(wrapper.calls.begin(), wrapper.calls.end(), "OCISessionBegin 2"),
            wrapper.calls.end());
  context.logoff();
}

TEST(OciServiceContext, EmptyLocatorsAreMarkedAndDescriptorFailuresHaveFixedTexts) {
  FakeOciWrapper wrapper;
  OciServiceContext context(&wrapper);
  context.getEnvironment();
  // The flag asks for an empty locator: attribute 45 is set to 0 on a descriptor of type 50, a
  // large-object locator.
  void* locator = context.allocateLobLocator(true);
  EXPECT_NE(std::find(wrapper.calls.begin(), wrapper.calls.end(), "OCIAttrSet 50 45 0"),
            wrapper.calls.end());
  void* file = context.allocateFileLocator(false);
  context.descriptorFree(locator, 50);
  context.descriptorFree(file, 56);
  try {
    // The address is no longer alive, so the wrapper answers -2 without a record, and the
    // exception carries a fixed text instead of a client message.
    context.descriptorFree(locator, 50);
    ADD_FAILURE() << "a descriptor freed twice";
  } catch (const ExceptionWithStatus& e) {
    EXPECT_EQ(e.getStatusMessage().getArguments(),
              (std::vector<std::string>{"descriptorFree failed."}));
  }
}

}  // namespace TALVANE_UNITY_ID
