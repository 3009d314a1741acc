// Record messages: the record dump of message 1888 and when the record is shown.
#include "engine/api/RecordMessageReport.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdio>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>

#include "engine/api/tests/CallHarness.h"
#include "engine/api/tests/InvocationFixture.h"
#include "engine/api/tests/MessageCapture.h"
#include "engine/api/vhmem.h"
#include "engine/api/vhmsgctl.h"
#include "engine/api/vhmsglog.h"
#include "engine/api/vhperr.h"
#include "engine/api/VarnholtInternalRecordInformation.h"
#include "engine/fields/RecordInstance.h"
#include "common/FieldHandling/UserRecordDescriptor.h"
#include "common/FieldHandling/ValueDescriptor.h"
#include "common/FieldHandling/ValueId.h"
#include "common/Generic/Utilities/MemoryDescriptor.h"
#include "common/Generic/Utilities/WorkBuffer.h"
#include "common/ValueHandling/ValueFormat.h"
#include "common/ValueHandling/ValueFormatCreator.h"

namespace {

// The tests here pin the layout of a record dump to the column, then check whether a reported
// record reaches the message log and in which form. RecordDump tests call the formatter directly,
// inside the invocation that InvocationTest opens. RecordMessages tests go through
// record_message_report within callMapped, with the log opened before the body and closed after
// it, and search the log file's text. The later tests add a ShownLayout, so that the shown text is
// built from fields instead of the raw bytes.
class RecordDump : public InvocationTest {
 protected:
  // Buffer and size are passed by address because the formatter may change both: on return size is
  // the length of the text, no longer the capacity.
  std::string dump(const std::string& bytes) {
    char stack[1024];
    char* buffer = stack;
    int size = sizeof stack;
    EXPECT_EQ(vhmsg_format_record_dump(bytes.data(), static_cast<int>(bytes.size()), &buffer,
                                       &size),
              42);
    std::string text(buffer, static_cast<size_t>(size));
    // A changed pointer means the text was put in a block of its own. It is given back only after
    // the text has been copied out of it.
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
  // Bytes 0 to 23 fill the first line, and the 25th, a printable Z, starts a second one.
  for (int i = 0; i < 25; ++i) bytes[i] = static_cast<char>(i == 24 ? 'Z' : i);
  const std::string text = dump(bytes);
  // A line has 54 hexadecimal columns (six groups of eight digits and a space), 24 character
  // columns and one closing character: 79, so two lines give 158.
  ASSERT_EQ(text.size(), 158u);
  EXPECT_EQ(text.substr(0, 54),
            "00010203 04050607 08090A0B 0C0D0E0F 10111213 14151617 ");
  EXPECT_EQ(text.substr(54, 24), std::string(24, '.'));
  EXPECT_EQ(text[78], '\n');
  const std::string last = text.substr(79);
  // A short last line is padded to full width: 2 + 52 hexadecimal columns, 1 + 23 character
  // columns, and a closing space where earlier lines have a newline.
  EXPECT_EQ(last, "5A" + std::string(52, ' ') + "Z" + std::string(23, ' ') + " ");
}

TEST_F(RecordDump, EdgesOfTheLine) {
  // Exactly 24 bytes make one line; no empty second line follows.
  const std::string full = dump(std::string(24, '\x01'));
  ASSERT_EQ(full.size(), 79u);
  EXPECT_EQ(full[78], ' ');
  // Column 45 is where the sixth group starts (5 x 9); it too is followed by a space.
  EXPECT_EQ(full.substr(45, 9), "01010101 ");
  const std::string five = dump(std::string("\x80\x81\x82\x83\x84", 5));
  ASSERT_EQ(five.size(), 79u);
  // Five bytes take 8 digits, a space and 2 digits, which is 11 columns, so 43 spaces complete the
  // 54.
  EXPECT_EQ(five.substr(0, 54), "80818283 84" + std::string(43, ' '));
  EXPECT_EQ(five.substr(54), "....." + std::string(20, ' '));

  // A record needing more than the 1024-byte stack buffer gets a block of the general area.
  const std::string big = dump(std::string(24 * 20, '\x02'));
  // 20 lines of 79 characters are 1580, so this case also takes the freeing branch of dump.
  EXPECT_EQ(big.size(), 20u * 79u);
}

TEST_F(RecordDump, NoDataIs184) {
  char stack[16];
  char* buffer = stack;
  int size = sizeof stack;
  EXPECT_EQ(vhmsg_format_record_dump(nullptr, 5, &buffer, &size), 184);
  EXPECT_EQ(size, 0);
  // The refused call above set size to 0, so the capacity is restored before the zero-length case.
  size = sizeof stack;
  EXPECT_EQ(vhmsg_format_record_dump("x", 0, &buffer, &size), 184);
}

class RecordMessages : public ::testing::Test {
 protected:
  void TearDown() override {
    endAllInvocations();
    std::remove(log_.c_str());
  }
  // Returns the log text that one body produces. The old log is removed first, so a test may call
  // this twice without seeing earlier messages. A log that cannot be read gives an empty string,
  // so tests that expect text to be absent also look for text that must be present.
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
  // The process number keeps test processes running at the same time from sharing a log.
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
    // Here display is on, but the third argument is 0, which also keeps the record out. The
    // message itself is still logged.
    record_message_report(record.data(), 10, 0, 0, 2167, 2, 1, kInsertText, "b", 1);
  });
  EXPECT_EQ(text.find("Record is"), std::string::npos) << text;
  EXPECT_NE(text.find("\"b\""), std::string::npos) << text;

  text = run([&] {
    vhmsgctl_set_show_record(1);
    // With a limit of 1 the first report uses up the allowance and the second is not logged at
    // all. The third passes 1 as its fourth argument and appears with its record in spite of the
    // limit.
    vhmsgctl_set_warning_limit(1);
    record_message_report(record.data(), 10, 1, 0, 2167, 2, 1, kInsertText, "first", 5);
    record_message_report(record.data(), 10, 1, 0, 2167, 2, 1, kInsertText, "second", 6);
    record_message_report(record.data(), 10, 1, 1, 2167, 2, 1, kInsertText, "third", 5);
  });
  EXPECT_EQ(text.find("\"second\""), std::string::npos) << text;
  const auto third = text.find("\"third\"");
  ASSERT_NE(third, std::string::npos) << text;
  // The search starts at the third message because the first one shows the same bytes.
  EXPECT_NE(text.find("ABCDEFGHIJ", third), std::string::npos) << text;
}

// A record layout over records of 10 bytes: field 1 in bytes 1-4, field 2 in bytes 7-10, and the
// record shown as field 2 followed by field 1 (or as one field alone).
struct ShownLayout {
  // The argument selects the value shown as the record: 3 gives both fields, "efghabcd" for a
  // record holding abcd and efgh, and 2 gives field 2 alone.
  explicit ShownLayout(int32_t recordValue) {
    std::unique_ptr<ValueFormatCreator> creator(newValueFormatCreator());
    creator->designateFixedChar(4, kEncodingDefaultAscii);
    four.reset(creator->getValueFormat());
    creator.reset(newValueFormatCreator());
    creator->designateFixedChar(8, kEncodingDefaultAscii);
    eight.reset(creator->getValueFormat());
    user->createDefaultScanner();
    // Offsets count from 0, so fields at 0 and 6 with length 4 leave bytes 4 and 5 in neither
    // field.
    user->addPositionalField(CustomValueId(1), 0, four.get());
    user->addPositionalField(CustomValueId(2), 6, four.get());
    const CustomValueId one(1), two(2);
    user->addCompositeValue(CustomValueId(3), {&two, &one}, eight.get());
    user->setRecordValueId(CustomValueId(recordValue));
  }
  // The descriptor is handed plain pointers to these formats. Declared before it, they are
  // destroyed after it.
  std::unique_ptr<ValueFormat> four, eight;
  std::unique_ptr<UserRecordDescriptorImp> user{new UserRecordDescriptorImp()};
  RecordDescriptor* layout() { return user.get(); }
};

// A record that is the current record is shown through the layout bound to it: its fields as the
// layout puts them together, not its bytes; any other record, and the same record without a
// layout, as its bytes (here a hexadecimal dump, for the two bytes between the fields).
TEST_F(RecordMessages, TheCurrentRecordIsShownThroughItsLayout) {
  ShownLayout shown(3);
  // The literal is split because the e and f would otherwise be read as further hexadecimal digits
  // of \x02.
  const std::string record("abcd\x01\x02" "efgh", 10);
  const std::string other = record;  // the same bytes elsewhere: not the current record
  struct Case {
    const char* what;
    const std::string* reported;
    bool bound;
    bool throughLayout;
  };
  const Case cases[] = {
      {"the current record with its layout", &record, true, true},
      {"another record", &other, true, false},
      {"the current record without a layout", &record, false, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const std::string text = run([&] {
      vhmsgctl_set_show_record(1);
      RecordInstance* saved = recordinstance_get_current();
      RecordInstance current{};
      current.data = record.data();
      current.length = 10;
      current.recordDescriptor = c.bound ? shown.layout() : nullptr;
      recordinstance_set_current(&current);
      record_message_report(c.reported->data(), 10, 1, 0, 2167, 2, 1, kInsertText, "in", 2);
      // current lives only in this body, so the previous record is put back before it goes out of
      // scope.
      recordinstance_set_current(saved);
    });
    const auto at = text.find("Record is :");
    ASSERT_NE(at, std::string::npos) << text;
    // Both forms are checked in each case, so exactly one of them may appear.
    EXPECT_EQ(text.find("efghabcd", at) != std::string::npos, c.throughLayout) << text;
    EXPECT_EQ(text.find("61626364 0102", at) != std::string::npos, !c.throughLayout) << text;
  }
}

// The shown record's length, and a record expanded before it is shown: the value the layout
// takes from the expanded copy outlives the copy (the sanitizers see a read of the freed copy).
TEST_F(RecordMessages, ARecordIsMeasuredAndExpandedAsItIsShown) {
  ShownLayout composite(3);
  ShownLayout single(2);
  const std::string record = "abcd--efgh";
  EXPECT_EQ(record_display_length(record.data(), 10, nullptr, nullptr), 10);
  // The length is that of the shown value, not of the record: 4 + 4 for the composite, 4 for the
  // single field.
  EXPECT_EQ(record_display_length(record.data(), 10, composite.layout(), nullptr), 8);
  EXPECT_EQ(record_display_length(record.data(), 10, single.layout(), nullptr), 4);
  struct Case {
    RecordDescriptor* layout;
    std::string shown;
  };
  const Case cases[] = {
      {nullptr, record}, {composite.layout(), "efghabcd"}, {single.layout(), "efgh"}};
  for (const Case& c : cases) {
    // information and work stay in scope until the text behind out has been compared.
    VarnholtInternalRecordInformation information(record.data(), 10, c.layout, nullptr, 1);
    WorkBuffer work(nullptr, 0, 0x7fffffff);
    MemoryDescriptor out;
    information.getRecord(out, &work, 0);
    ASSERT_NE(out.address, nullptr);
    EXPECT_NE(out.address, static_cast<const void*>(record.data())) << "an expanded copy";
    EXPECT_EQ(std::string(static_cast<const char*>(out.address), static_cast<size_t>(out.length)),
              c.shown);
  }
}

}  // namespace
