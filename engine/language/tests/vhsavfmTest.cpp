// The value-format language: type keywords with lengths in either order, byte order, bit counts,
// encodings (only for character types), nullability, date masks, and the faults that make a text
// no value format.
#include <gtest/gtest.h>
#include <stdlib.h>

#include <fstream>
#include <string>
#include <vector>

#include "engine/api/tests/CallFilesFixture.h"
#include "engine/api/tests/CallHarness.h"
#include "engine/api/tests/MessageCapture.h"
#include "engine/api/vhrc.h"
#include "engine/definitions/vhfldtyp.h"
#include "common/ResourceInterlude/MessageCatalogue.h"
#include "engine/api/vhinvstate.h"
#include "engine/api/vhmsgctl.h"
#include "engine/api/vhperr.h"
#include "engine/language/vhread.h"
#include "engine/language/vhsavfm.h"
#include "engine/conversions/vhvalfmt.h"

namespace {

// Each text is parsed in a call of one invocation, ended with its run context afterwards.
class ValueFormatTest : public CallFilesTest {
 protected:
  using Messages = std::vector<int>;
  // What one parse leaves behind: its answer, the three records the parser fills for its caller,
  // and the numbers of the messages it logged.
  struct Outcome {
    int answer;
    ValueFormatRecord format;
    int32_t encoding;
    int32_t nullabilityGiven;
    Messages messages;
  };

  // Parses the text in a call of the invocation (whose run context owns what the parse makes),
  // with every fault reported to a message log.
  Outcome parseFormat(const std::string& text) {
    // Each parse gets its own log name (log1, log2 and so on), so a test that parses several texts
    // reads back only the messages of the latest one.
    const std::string log = dir_ + "/log" + std::to_string(++logs_);
    Outcome outcome{};
    outcome.format.dataType = -7;  // untouched unless the text is a value format
    // Like the -7 above, -1 differs from every value the tests expect here, so an expected 9 or 0
    // proves that the parser wrote the field.
    outcome.encoding = -1;
    outcome.nullabilityGiven = -1;
    callMapped(
        [&](StateRecord*) {
          vhperr_set_message_mode(1);
          vhctx_set_run_mode(4, 2);
          // The log is opened before the text reaches the reader and closed before the call ends,
          // so it is complete when numbersIn reads it after callMapped.
          vhmsglog_open_for_text_task(log.data(), static_cast<int>(log.size()));
          reader_ = TaskTextReader{};
          TaskTextSource* sources = nullptr;
          vhread_program_text(&reader_, &sources, text.data(), static_cast<int>(text.size()));
          outcome.answer = vhparse_value_format(&reader_, &outcome.format, nullptr,
                                                &outcome.encoding, &outcome.nullabilityGiven);
          // Read inside the call, right after the parse, to show what severity the caller is left
          // with. TrailingWordsAndBadLengths... allows at most 1, even for texts that logged an
          // error.
          severityAfter_ = vhrc_severity();
          vhmsglog_close();
        },
        StatePair{0, 7}, &handle_);
    outcome.messages = numbersIn(log);
    return outcome;
  }
  // The message numbers of a log, read from the mnemonic of each message line.
  static Messages numbersIn(const std::string& path) {
    return messageNumbersInLog(path);
  }

  int severityAfter_ = 0;
  int handle_ = 0;
  int logs_ = 0;
  TaskTextReader reader_{};

  // Looks up the type code that a key stands for, so the tests compare with the engine's own table
  // instead of repeating its codes. The settings made along with the type are handed out only on
  // request.
  static int32_t typeOfKey(int key, void** settings = nullptr) {
    int32_t type = 0;
    void* made = nullptr;
    vh_field_type_code(key, &type, &made);
    if (settings != nullptr) *settings = made;
    return type;
  }
};

// CHARACTER and TEXT share key 2, and a missing length is kept as 0. Every row also pins the
// defaults of a plain format: nullability 1 without being given, and encoding 9.
TEST_F(ValueFormatTest, TypesWithTheirLengthsInEitherOrder) {
  struct Case {
    const char* text;
    int key;
    int32_t length;
  };
  const std::vector<Case> cases = {
      {"CHARACTER 10", 2, 10}, {"10 CHARACTER", 2, 10}, {"CHARACTER", 2, 0},
      {"TEXT 3", 2, 3},        {"PD 5", 11, 5},         {"5 ZD", 20, 5},
      {"FLOAT 4", 6, 4},       {"DFLOAT 8", 4, 8}, {"EN", 5, 0},            {"SN", 12, 0},
      {"UINTEGER 2", 18, 2},   {"LOB 10", 10, 10},
  };
  for (const Case& c : cases) {
    Outcome o = parseFormat(c.text);
    EXPECT_EQ(o.answer, 1) << c.text;
    EXPECT_EQ(o.messages, Messages()) << c.text;
    EXPECT_EQ(o.format.dataType, typeOfKey(c.key)) << c.text;
    EXPECT_EQ(o.format.length, c.length) << c.text;
    EXPECT_EQ(o.format.nullability, 1) << c.text;
    EXPECT_EQ(o.encoding, 9) << c.text;
    EXPECT_EQ(o.nullabilityGiven, 0) << c.text;
  }
}

// The byte-order word may stand last, first or between the length and the type. In each place it
// turns the type of key 13 into that of key 14 and leaves the length at 4.
TEST_F(ValueFormatTest, BigEndianIntegersInEveryPosition) {
  void* plainSettings = nullptr;
  const int32_t plain = typeOfKey(13, &plainSettings);
  for (const char* text : {"INTEGER 4 BIGENDIAN", "BIGENDIAN INTEGER 4", "4 BIGENDIAN INTEGER"}) {
    Outcome o = parseFormat(text);
    ASSERT_EQ(o.answer, 1) << text << " " << (o.messages.empty() ? 0 : o.messages[0]);
    EXPECT_EQ(o.format.dataType, typeOfKey(14)) << text;
    EXPECT_EQ(o.format.length, 4) << text;
    // Settings that are present say something about the byte order only if the plain type has
    // none, so the check depends on what key 13 returned.
    if (plainSettings == nullptr) EXPECT_NE(o.format.formatSettings, nullptr) << text;
  }
  // The same type without the byte-order word must still yield exactly the type and settings
  // pointer of key 13.
  Outcome o = parseFormat("INTEGER 4");
  EXPECT_EQ(o.format.dataType, plain);
  EXPECT_EQ(o.format.formatSettings, plainSettings);
}

// A missing count means one bit, whereas an explicit 0 is refused with 119 and a fraction with
// 235. The count in the refused rows is a filler that is not compared.
TEST_F(ValueFormatTest, BitCounts) {
  struct Case {
    const char* text;
    int answer;
    int32_t count;
    Messages messages;
  };
  const std::vector<Case> cases = {{"BITS", 1, 1, {}},   {"BITS 3", 1, 3, {}},
                                   {"3 BITS", 1, 3, {}}, {"BITS 0", 0, 0, {119}},
                                   {"BITS 1.5", 0, 0, {235}}};
  for (const Case& c : cases) {
    Outcome o = parseFormat(c.text);
    EXPECT_EQ(o.answer, c.answer) << c.text;
    EXPECT_EQ(o.messages, c.messages) << c.text;
    if (c.answer == 1) {
      EXPECT_EQ(o.format.dataType, 19) << c.text;
      EXPECT_EQ(o.format.length, c.count) << c.text;
    } else {
      EXPECT_EQ(o.format.dataType, -7) << c.text;
    }
  }
}

TEST_F(ValueFormatTest, EncodingsOnlyForCharacterTypes) {
  struct Case {
    const char* text;
    const char* codePage;  // TLV_EBCDIC_CODEPAGE, or none
    int answer;
    int32_t encoding;
    Messages messages;
  };
  // A code page name of 40 characters. Its row expects encoding 10, the same as when the variable
  // is unset, so the value is passed over without a message.
  const std::string longValue(40, 'C');
  const std::vector<Case> cases = {
      {"CHARACTER 5 ENCODING UTF-8", nullptr, 1, 0, {}},
      {"CHARACTER 5 ENCODING ASCII", nullptr, 1, 8, {}},
      {"CHARACTER 5 ENCODING CP871ICELAND", nullptr, 1, 20, {}},
      {"CHARACTER 5 ENCODING EBCDIC", nullptr, 1, 10, {}},
      {"CHARACTER 5 ENCODING EBCDIC", "CP37USA", 1, 11, {}},
      {"CHARACTER 5 ENCODING EBCDIC", "CP37", 1, 11, {}},
      {"CHARACTER 5 ENCODING EBCDIC", longValue.c_str(), 1, 10, {}},
      {"INTEGER 4 ENCODING UTF-8", nullptr, 0, 9, {2424}},
      {"CHARACTER 5 ENCODING NOSUCH", nullptr, 0, 9, {120}},
  };
  for (const Case& c : cases) {
    // Set or removed before each parse, so that the page of one row cannot carry over into the
    // next.
    if (c.codePage != nullptr) {
      setenv("TLV_EBCDIC_CODEPAGE", c.codePage, 1);
    } else {
      unsetenv("TLV_EBCDIC_CODEPAGE");
    }
    Outcome o = parseFormat(c.text);
    EXPECT_EQ(o.answer, c.answer) << c.text;
    // Checked for refused texts too: both expect 9, so the parser replaces the preset -1 even when
    // it answers 0. The format record is compared only for accepted texts.
    EXPECT_EQ(o.encoding, c.encoding) << c.text << " " << (c.codePage ? c.codePage : "");
    EXPECT_EQ(o.messages, c.messages) << c.text;
    if (c.answer == 1) {
      EXPECT_EQ(o.format.encoding, c.encoding) << c.text;
      // Among the accepted rows only encoding 8, written as ASCII, comes without settings; the
      // others must have them.
      EXPECT_EQ(o.format.formatSettings == nullptr, c.encoding == 8) << c.text;
    }
  }
  // The environment belongs to the whole process, so the variable is removed before other tests
  // run.
  unsetenv("TLV_EBCDIC_CODEPAGE");
}

// NOTNULLABLE and saying nothing both give nullability 1; only the separate given flag, 1 against
// 0, tells them apart.
TEST_F(ValueFormatTest, NullabilityIsReportedAndKeptInTheFormat) {
  struct Case {
    const char* text;
    int32_t given;
    int32_t nullability;
  };
  for (const Case& c : std::vector<Case>{{"CHARACTER 10 NULLABLE", 1, 4},
                                         {"CHARACTER 10 NOTNULLABLE", 1, 1},
                                         {"CHARACTER 10", 0, 1}}) {
    Outcome o = parseFormat(c.text);
    ASSERT_EQ(o.answer, 1) << c.text;
    EXPECT_EQ(o.nullabilityGiven, c.given) << c.text;
    EXPECT_EQ(o.format.nullability, c.nullability) << c.text;
  }
}

// The length comes from what the mask stands for, not from its spelling: YEAR-MM0-DD0 has 12
// characters, yet the format's length is 10. A mask word without parentheses is refused with 105.
TEST_F(ValueFormatTest, ADatetimeTakesItsMasksLength) {
  Outcome o = parseFormat("DATETIME (YEAR-MM0-DD0)");
  ASSERT_EQ(o.answer, 1);
  EXPECT_EQ(o.messages, Messages());
  EXPECT_EQ(o.format.dataType, 15);
  EXPECT_EQ(o.format.length, 10);
  EXPECT_NE(o.format.formatSettings, nullptr);

  o = parseFormat("DATETIME YEAR");
  EXPECT_EQ(o.answer, 0);
  EXPECT_EQ(o.messages, Messages({105}));
}

// An explicit length of 0 is an error, although leaving the length out is accepted and stored as
// 0. BIGENDIAN after a character type gets the same 132 as any stray word, and PD, accepted with 5
// above, is refused with 17.
TEST_F(ValueFormatTest, TrailingWordsAndBadLengthsMakeNoValueFormatAndKeepTheCallersRecords) {
  struct Case {
    const char* text;
    Messages messages;
  };
  for (const Case& c : std::vector<Case>{{"CHARACTER 10 EXTRA", {132}},
                                         {"CHARACTER 0", {119}},
                                         {"CHARACTER 4 BIGENDIAN", {132}},
                                         {"PD 17", {113}}}) {
    Outcome o = parseFormat(c.text);
    EXPECT_EQ(o.answer, 0) << c.text;
    EXPECT_EQ(o.messages, c.messages) << c.text;
    EXPECT_EQ(o.format.dataType, -7) << c.text;
    EXPECT_LE(severityAfter_, 1) << c.text;  // the parse's errors are not the caller's
  }
}

}  // namespace
