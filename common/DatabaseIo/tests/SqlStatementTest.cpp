// The statement root: execute once, identifier quoting, the blocking timeout and the timer of
// a watched call, over the stand-in DBMS.
#include <chrono>
#include <thread>

#include "common/DatabaseIo/SqlStatement.h"
#include "common/DatabaseIo/tests/StandInDbms.h"
#include "common/ValueHandling/ValueFormatConversionEnvironment.h"

namespace TALVANE_UNITY_ID {

// Sets an environment variable for one scope (unset when value is null), restoring it after.
class ScopedVariable {
 public:
  ScopedVariable(const char* name, const char* value) : name_(name) {
    const char* old = getenv(name);
    if (old != nullptr) old_ = old;
    hadOld_ = old != nullptr;
    if (value == nullptr) {
      unsetenv(name);
    } else {
      setenv(name, value, 1);
    }
  }
  ~ScopedVariable() {
    if (hadOld_) {
      setenv(name_, old_.c_str(), 1);
    } else {
      unsetenv(name_);
    }
  }

 private:
  const char* name_;
  std::string old_;
  bool hadOld_ = false;
};

TEST(SqlStatement, BlockingTimeoutFromTheEnvironment) {
  const struct {
    const char* value;
    int32_t milliseconds;
  } cases[] = {
      {nullptr, 120000}, {"30", 30000},        {"abc", 120000},
      {"", 120000},      {"12x", 120000},      {"1", 1000},
      // Out of range: negative, zero, and seconds whose milliseconds do not fit 32 bits.
      {"-5", 120000},    {"0", 120000},        {"2147483", 2147483000},
      {"2147484", 120000}, {"4294967296", 120000}, {"99999999999999999999", 120000},
  };
  for (const auto& c : cases) {
    ScopedVariable variable("TLV_DBIO_BLOCKING_OPERATION_TIMEOUT", c.value);
    EXPECT_EQ(getBlockingOperationTimeout(), c.milliseconds) << (c.value ? c.value : "(unset)");
    standin::Connection connection(standin::Profile::Oracle);
    standin::BlockingStatement statement(&connection, "T", [] {});
    EXPECT_EQ(statement.getBlockingTimeout(), c.milliseconds);
  }
}

TEST(SqlStatement, QuotesIdentifiersWithTheConnectionsQuote) {
  standin::Connection connection(standin::Profile::Oracle);
  standin::BlockingStatement statement(&connection, "T", [] {});
  const struct {
    const char* name;
    const char* quoted;
    const char* qualified;
  } cases[] = {
      {"name", "\"name\"", "\"name\""},
      {"\"name\"", "\"name\"", "\"name\""},
      {"\"", "\"", "\""},
      {"", "\"\"", "\"\""},
      {"s.t", "\"s.t\"", "\"s\".\"t\""},
      {"a.b.c", "\"a.b.c\"", "\"a.b\".\"c\""},
      {".t", "\".t\"", "\"t\""},
      {"\"s\".\"t\"", "\"s\".\"t\"", "\"s\".\"t\""},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(statement.quoteIdentifier(c.name), c.quoted) << c.name;
    EXPECT_EQ(statement.quoteQualifiedName(c.name), c.qualified) << c.name;
  }
  std::string qualifier, name;
  SqlStatement::splitQualifiedName("a.b.c", qualifier, name);
  EXPECT_EQ(qualifier, "a.b");
  EXPECT_EQ(name, "c");
}

TEST(SqlStatement, RunsItsWorkOnceAndAgainAfterAFailure) {
  standin::Connection connection(standin::Profile::Oracle);
  standin::BlockingStatement statement(&connection, "T", [] {});
  standin::RecordingMessageWriter writer;
  statement.failNextRuns(1);
  EXPECT_THROW(statement.execute(writer), ExceptionWithStatus);
  EXPECT_FALSE(statement.isExecuted());
  statement.execute(writer);
  statement.execute(writer);
  EXPECT_TRUE(statement.isExecuted());
  EXPECT_EQ(statement.runs(), 2);
  standin::BlockingStatement optioned(&connection, "T", [] {});
  optioned.executeWithOption(true, writer);
  EXPECT_TRUE(optioned.getExecutionOption());
  EXPECT_EQ(optioned.runs(), 1);
  EXPECT_TRUE(writer.messages().empty());
}

// The environment is made once; without a run environment it has no time stamp.
TEST(SqlStatement, KeepsOneConversionEnvironment) {
  standin::Connection connection(standin::Profile::Oracle);
  standin::BlockingStatement statement(&connection, "T", [] {});
  ValueFormatConversionEnvironment* environment = statement.getValueFormatConversionEnvironment();
  ASSERT_NE(environment, nullptr);
  EXPECT_EQ(statement.getValueFormatConversionEnvironment(), environment);
  EXPECT_FALSE(environment->hasTimeStamp());
}

// A watched call longer than the timeout is reported once as blocked, and its completion once
// when it returns; the call itself runs on undisturbed.
TEST(SqlStatementExecutionTimer, ReportsABlockedCallAndItsCompletion) {
  ScopedVariable variable("TLV_DBIO_BLOCKING_OPERATION_TIMEOUT", "1");
  standin::Connection connection(standin::Profile::Oracle);
  standin::RecordingMessageWriter writer;
  bool blockedSeenDuringCall = false;
  const auto start = std::chrono::steady_clock::now();
  standin::BlockingStatement statement(&connection, "ORDERS", [&] {
    // The call lasts at least 1.5 s and until the timer has reported it (on a loaded machine
    // the timer thread may start late).
    std::this_thread::sleep_for(std::chrono::milliseconds(1500));
    blockedSeenDuringCall = writer.waitFor(3122, 60);
  });
  statement.execute(writer);
  EXPECT_TRUE(blockedSeenDuringCall);
  const std::vector<standin::WrittenMessage> messages = writer.messages();
  ASSERT_EQ(messages.size(), 2u);
  EXPECT_EQ(messages[0].id, 3122);
  EXPECT_EQ(messages[0].arguments, std::vector<std::string>{"ORDERS"});
  EXPECT_GE(messages[0].secondsSinceStart, 0.95);
  EXPECT_EQ(messages[1].id, 3121);
  EXPECT_EQ(messages[1].severity, 1);
  EXPECT_TRUE(messages[1].arguments.empty());
  EXPECT_GE(std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count(), 1.5);

  // A watched call that returns within the timeout reports nothing.
  standin::BlockingStatement quick(&connection, "ORDERS", [] {
    std::this_thread::sleep_for(std::chrono::milliseconds(500));
  });
  standin::RecordingMessageWriter quiet;
  quick.execute(quiet);
  EXPECT_TRUE(quiet.messages().empty());
}

TEST(SqlStatementExecutionTimer, AStatementWithoutABlockedReportStops) {
  EXPECT_DEATH(
      {
        setenv("TLV_DBIO_BLOCKING_OPERATION_TIMEOUT", "1", 1);
        standin::Connection connection(standin::Profile::Oracle);
        standin::ReadStatement statement(&connection, false);
        standin::RecordingMessageWriter writer;
        statement.startExecutionTimer(writer);
        std::this_thread::sleep_for(std::chrono::seconds(30));
      },
      "345 in HalvornEngine/implementation/DatabaseIo/SqlStatement");
}

}  // namespace TALVANE_UNITY_ID
