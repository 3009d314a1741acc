// Faults of the field sub-grammar outside the call interface: every fault of a statement is
// reported once, and one fault does not bring a cascade of messages about the tokens after it.
#include "engine/language/vhfld60.h"

#include <gtest/gtest.h>

#include "engine/language/tests/StatementHarness.h"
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

}  // namespace
