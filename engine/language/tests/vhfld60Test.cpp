// Faults of the field sub-grammar outside the call interface: every fault of a statement is
// reported once, and one fault does not bring a cascade of messages about the tokens after it.
#include "engine/language/vhfld60.h"

#include <gtest/gtest.h>

#include <stdlib.h>

#include <string>

#include "engine/api/tests/InvocationFixture.h"
#include "engine/language/tests/CommandPathFixture.h"
#include "engine/api/vhinvstate.h"
#include "engine/api/vhmsgctl.h"
#include "engine/api/vhperr.h"
#include "engine/language/tests/StatementHarness.h"
#include "engine/language/vhread.h"
#include "engine/language/vhtaskparse.h"
#include "engine/language/vhsafld.h"
#include "engine/language/vhsakey.h"

namespace {

class FieldFaults : public StatementTest {};

TEST_F(FieldFaults, EachFaultIsReportedOnce) {
  struct Case {
    const char* text;
    GrammarSetup setup;
    ParserAction action;
    Messages messages;
  };
  const Case cases[] = {
      {"/FIELDS a 1 AN 40, b 0 CH 2, c 3b9 BITS", vhgrammar_fields_init, vhsafld,
       {113, 128, 652}},
      // The faults within three tokens of the first are one burst.
      {"/FIELDS a 1 AN 40 41 42, b 1 5", vhgrammar_fields_init, vhsafld, {113}},
      {"/FIELDS d 4: - 2:, e 2:0, f 1 5 x.y", vhgrammar_fields_init, vhsafld, {502, 556, 472}},
      {"/FIELDS a 1 5 /FIELDS b 0 5", vhgrammar_fields_init, vhsafld, {128}},
      {"/KEYS a ASCENDING DESCENDING, 1 AN 40, b BYYEAR BYDAY", vhgrammar_keys_init, vhsakey,
       {87, 113, 87}},
  };
  for (const Case& c : cases) {
    fresh();
    EXPECT_EQ(parse(c.text, c.setup, c.action), c.messages) << c.text;
  }
}

// The command path: the whole task text is parsed, and each fault stands once in the message
// log, its caret under the token it blames.
using FieldCommandPath = CommandPathTest;

TEST_F(FieldCommandPath, EveryFaultIsReportedOnceAtItsToken) {
  const std::string text =
      "/FIELDS a 1 AN 40, b 0 CH 2, c 3b9 BITS\n"
      "/KEYS a ASCENDING DESCENDING\n"
      "/STOPAFTER 0\n"
      "/PADBYTE 'ab'\n";
  const std::string log = parse(text);
  struct Fault {
    const char* mnemonic;
    std::string token;  // the token the message points at
    int offset;         // of the token's first character within the text searched for
  };
  const Fault faults[] = {
      {"(PICDL)", "AN 40", 0},             // unsigned decimal of 40 bytes
      {"(PSPIV)", "b 0", 2},               // start position 0
      {"(BADBITLOC)", "3b9", 0},           // bit 9
      {"(PDPAR)", "DESCENDING", 0},        // a second direction
      {"(PSAOR)", "0\n/PADBYTE", 0},       // no records at all
      {"(PPDSC)", "'ab'", 0},              // two pad bytes
  };
  for (const Fault& f : faults) {
    size_t count = 0;
    for (size_t at = log.find(f.mnemonic); at != std::string::npos;
         at = log.find(f.mnemonic, at + 1)) {
      ++count;
    }
    EXPECT_EQ(count, 1u) << f.mnemonic << "\n" << log;
    const size_t message = log.find(f.mnemonic);
    ASSERT_NE(message, std::string::npos) << f.mnemonic;
    // The message line follows the line whose caret marks the column within the task line
    // that holds the token (after four blanks).
    const size_t caretEnd = log.rfind('\n', message);
    const size_t caretStart = log.rfind('\n', caretEnd - 1) + 1;
    const size_t caret = log.find('^', caretStart);
    ASSERT_LT(caret, caretEnd) << f.mnemonic;
    const size_t at = text.find(f.token) + f.offset;
    const size_t lineStart = text.rfind('\n', at - 1) + 1;
    EXPECT_EQ(caret - caretStart - 4, at - lineStart) << f.mnemonic << "\n" << log;
  }
}

}  // namespace
