// Record messages: the record dump of message 1888 and when the record is shown.
#include "engine/api/RecordMessageReport.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdio>
#include <fstream>
#include <sstream>
#include <string>

#include "engine/api/tests/CallHarness.h"
#include "engine/api/tests/InvocationFixture.h"
#include "engine/api/tests/MessageCapture.h"
#include "engine/api/vhmem.h"
#include "engine/api/vhmsgctl.h"
#include "engine/api/vhmsglog.h"
#include "engine/api/vhperr.h"

namespace {

class RecordDump : public InvocationTest {
 protected:
  std::string dump(const std::string& bytes) {
    char stack[1024];
    char* buffer = stack;
    int size = sizeof stack;
    EXPECT_EQ(vhmsg_format_record_dump(bytes.data(), static_cast<int>(bytes.size()), &buffer,
                                       &size),
              42);
    std::string text(buffer, static_cast<size_t>(size));
    if (buffer != stack) {
      void* block = buffer;
      vhfrmef(&block);
    }
    return text;
  }
};

TEST_F(RecordDump, PrintableRecordIsShownAsItStands) {
  EXPECT_EQ(dump("0123456789"), "0123456789");
}

TEST_F(RecordDump, NonPrintableBytesGiveLinesOf79Characters) {
  std::string bytes(25, '\0');
  for (int i = 0; i < 25; ++i) bytes[i] = static_cast<char>(i == 24 ? 'Z' : i);
  const std::string text = dump(bytes);
  ASSERT_EQ(text.size(), 158u);
  EXPECT_EQ(text.substr(0, 54),
            "00010203 04050607 08090A0B 0C0D0E0F 10111213 14151617 ");
  EXPECT_EQ(text.substr(54, 24), std::string(24, '.'));
  EXPECT_EQ(text[78], '\n');
  const std::string last = text.substr(79);
  EXPECT_EQ(last, "5A" + std::string(52, ' ') + "Z" + std::string(23, ' ') + " ");
}

TEST_F(RecordDump, EdgesOfTheLine) {
  const std::string full = dump(std::string(24, '\x01'));
  ASSERT_EQ(full.size(), 79u);
  EXPECT_EQ(full[78], ' ');
  EXPECT_EQ(full.substr(45, 9), "01010101 ");
  const std::string five = dump(std::string("\x80\x81\x82\x83\x84", 5));
  ASSERT_EQ(five.size(), 79u);
  EXPECT_EQ(five.substr(0, 54), "80818283 84" + std::string(43, ' '));
  EXPECT_EQ(five.substr(54), "....." + std::string(20, ' '));

  // A record needing more than the 1024-byte stack buffer gets a block of the general area.
  const std::string big = dump(std::string(24 * 20, '\x02'));
  EXPECT_EQ(big.size(), 20u * 79u);
}

TEST_F(RecordDump, NoDataIs184) {
  char stack[16];
  char* buffer = stack;
  int size = sizeof stack;
  EXPECT_EQ(vhmsg_format_record_dump(nullptr, 5, &buffer, &size), 184);
  EXPECT_EQ(size, 0);
  size = sizeof stack;
  EXPECT_EQ(vhmsg_format_record_dump("x", 0, &buffer, &size), 184);
}

class RecordMessages : public ::testing::Test {
 protected:
  void TearDown() override {
    endAllInvocations();
    std::remove(log_.c_str());
  }
  std::string run(const std::function<void()>& body) {
    std::remove(log_.c_str());
    int handle = 0;
    callMapped(
        [&](StateRecord*) {
          vhctx_set_run_mode(4, 2);
          vhmsglog_open_for_text_task(log_.data(), static_cast<int>(log_.size()));
          body();
          vhmsglog_close();
        },
        StatePair{0, 7}, &handle);
    std::ifstream in(log_);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
  }
  std::string log_ = "/tmp/tlv_recmsg_" + std::to_string(getpid()) + ".log";
};

TEST_F(RecordMessages, AWarningShowsItsRecordWhenDisplayIsOn) {
  const std::string record(25, '\x07');
  const std::string text = run([&] {
    vhmsgctl_set_show_record(1);
    record_message_report(record.data(), 25, 1, 0, 2167, 2, 1, kInsertText, "in.dat", 6);
  });
  const auto at = text.find("Record is :");
  ASSERT_NE(at, std::string::npos) << text;
  EXPECT_NE(text.find("07070707 07070707 07070707 07070707 07070707 07070707 " +
                      std::string(24, '.') + "\n"),
            std::string::npos)
      << text;
  EXPECT_NE(text.find("07" + std::string(52, ' ') + "." + std::string(24, ' ')), std::string::npos)
      << text;
}

TEST_F(RecordMessages, RecordIsLeftOutWhenDisplayIsOffOrTheLimitIsReached) {
  const std::string record = "ABCDEFGHIJ";
  std::string text = run([&] {
    vhmsgctl_set_show_record(0);
    record_message_report(record.data(), 10, 1, 0, 2167, 2, 1, kInsertText, "a", 1);
    vhmsgctl_set_show_record(1);
    record_message_report(record.data(), 10, 0, 0, 2167, 2, 1, kInsertText, "b", 1);
  });
  EXPECT_EQ(text.find("Record is"), std::string::npos) << text;
  EXPECT_NE(text.find("\"b\""), std::string::npos) << text;

  text = run([&] {
    vhmsgctl_set_show_record(1);
    vhmsgctl_set_warning_limit(1);
    record_message_report(record.data(), 10, 1, 0, 2167, 2, 1, kInsertText, "first", 5);
    record_message_report(record.data(), 10, 1, 0, 2167, 2, 1, kInsertText, "second", 6);
    record_message_report(record.data(), 10, 1, 1, 2167, 2, 1, kInsertText, "third", 5);
  });
  EXPECT_EQ(text.find("\"second\""), std::string::npos) << text;
  const auto third = text.find("\"third\"");
  ASSERT_NE(third, std::string::npos) << text;
  EXPECT_NE(text.find("ABCDEFGHIJ", third), std::string::npos) << text;
}

}  // namespace
