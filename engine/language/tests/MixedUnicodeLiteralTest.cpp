// L'...' literals: UTF-8 text with escapes, converted into the locale's encoding.
#include <gtest/gtest.h>
#include <stdlib.h>

#include <string>

#include "engine/api/tests/InvocationFixture.h"
#include "engine/api/vhinvstate.h"
#include "engine/api/vhperr.h"
#include "engine/api/vhrc.h"
#include "engine/language/vhparse.h"
#include "engine/language/vhread.h"
#include "engine/language/vhscan.h"
#include "engine/execution/RunContext.h"

namespace {

// Each case scans one literal and checks three results: the converted bytes, the segments that
// separate text from back references, and the message number. The fixture sets the modes and
// starts the converters around every test, and lexOne resets the reader, scanner and message state
// before each token.
class MixedUnicodeLiteral : public InvocationTest {
 protected:
  void SetUp() override {
    InvocationTest::SetUp();
    vhperr_set_message_mode(1);
    vhctx_set_run_mode(4, 2);
    vhpiini();  // the converters live in the invocation's collector
  }
  void TearDown() override {
    // Must come before the base TearDown, while the invocation that holds the converters still
    // exists.
    vhpiini_term();
    InvocationTest::TearDown();
  }
  // The one string token of the text: its bytes, its segments and the message it caused.
  std::string lexOne(const std::string& text, std::string* segments, int* message) {
    // The reader is a member, so it is cleared to keep one literal's state out of the next.
    reader_ = TaskTextReader{};
    TaskTextSource* sources = nullptr;
    vhread_program_text(&reader_, &sources, text.data(), static_cast<int>(text.size()));
    vhscan_init();
    vhrc_reset();
    ParserValue value{};
    TokenLocation location{};
    EXPECT_EQ(vhscan_next_token(&reader_, sources, &value, &location), 261);
    *message = vhrc_message_number();
    // The list is empty when the literal has no back reference.
    for (auto* s = static_cast<const StringSegment*>(value.third); s; s = s->next) {
      *segments += s->kind == 0 ? "t:" + std::string(s->text, s->length) + " "
                                : "r:" + std::to_string(s->length) + " ";
    }
    return std::string(value.second.text, value.first.integer);
  }
  TaskTextReader reader_{};
};

// A malformed \x escape stays in the bytes as written and gives 915. A back reference also stays,
// but splits the text into segments.
TEST_F(MixedUnicodeLiteral, EscapesAndBackReferences) {
  struct Case {
    const char* text;
    std::string bytes;
    const char* segments;
    int message;
  } cases[] = {
      {"L'plain'", "plain", "", 42},
      {"L'\\x41'", "A", "", 42},
      {"L'\\xG1'", "\\xG1", "", 915},
      {"L'\\\\'", "\\", "", 42},
      {"L'ab\\x'", "ab\\x", "", 915},
      {"L'a\\1b'", "a\\1b", "t:a r:1 t:b ", 42},
  };
  for (const auto& c : cases) {
    std::string segments;
    int message = 0;
    EXPECT_EQ(lexOne(c.text, &segments, &message), c.bytes) << c.text;
    EXPECT_EQ(segments, c.segments) << c.text;
    EXPECT_EQ(message, c.message) << c.text;
  }
}

}  // namespace
