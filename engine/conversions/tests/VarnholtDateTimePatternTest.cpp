// Engine date masks and code-base date patterns copy into each other.
#include "engine/conversions/VarnholtDateTimePattern.h"

#include <gtest/gtest.h>

#include <string>

#include "common/Generic/Utilities/DefaultGarbageCollectedMemoryAllocator.h"
#include "common/ValueHandling/DatePattern.h"
#include "common/ValueHandling/VHDateMaskElement.h"

namespace {

// Renders a mask as text so that whole lists compare in one check: tokens as their numbers,
// literals in quotes, fractions as SF or SF0 followed by the digit count. SF03 is thus the
// leading-zero form with 3 digits, not 03 digits.
std::string describe(const DateMaskElement* e) {
  std::string out;
  for (; e; e = e->next) {
    if (!out.empty()) out += ' ';
    if (e->kind == kDateMaskTokenElement) out += std::to_string(e->value);
    // For a literal, value holds the text length, so the string is built from pointer and length
    // and does not rely on a terminating zero.
    if (e->kind == kDateMaskLiteralElement) out += "'" + std::string(e->text, e->value) + "'";
    if (e->kind == kDateMaskFractionElement) {
      out += (dateMaskFractionHasNoLeadingZero(e) ? "SF" : "SF0") + std::to_string(e->digits);
    }
  }
  return out;
}

TEST(VarnholtDateTimePatternTest, CopiesBothWaysKeepingFractionForms) {
  DefaultGarbageCollectedMemoryAllocator allocator;
  VarnholtDateTimePattern engine(&allocator);
  engine.addYear(false);
  engine.addLiteral("-");
  engine.addMonth(false, false);
  EXPECT_EQ(describe(engine.getList()), "12 '-' 7");
  EXPECT_EQ(engine.getParts(), 12);

  engine.addLiteral(" ");
  engine.addSecond(false, 3);  // SF0[3]
  engine.addSecond(true, 6);   // SF[6]
  DatePattern pattern;
  engine.copyTo(pattern);
  VarnholtDateTimePattern back(&allocator);
  pattern.copyTo(back);
  EXPECT_EQ(describe(back.getList()), "12 '-' 7 ' ' SF03 SF6");
  // With two fractions in one mask the classes answer differently: 6 from the engine pattern, 3
  // from the code-base pattern. The getters are not interchangeable.
  EXPECT_EQ(back.getFractionDigits(), 6);
  EXPECT_EQ(pattern.getFractionDigits(), 3);

  VarnholtDateTimePattern copy(back);
  EXPECT_EQ(describe(copy.getList()), describe(back.getList()));
  // Equal text but a different head element: the copy constructor must build its own list.
  EXPECT_NE(copy.getList(), back.getList());
}

}  // namespace

#include "engine/api/tests/CallHarness.h"

namespace {

TEST(VarnholtDateTimePatternTest, DefaultMasks) {
  int handle = 0;
  std::string time, stamp;
  // The masks are turned into strings inside the call, so the checks afterwards do not touch the
  // element lists.
  callMapped(
      [&](StateRecord*) {
        time = describe(compileDefaultDateMask(240));
        stamp = describe(compileDefaultDateMask(255));
      },
      StatePair{0, 7}, &handle);
  EXPECT_EQ(time, "14 ':' 18 ':' 20");
  EXPECT_EQ(stamp, "12 '-' 7 '-' 1 ' ' 14 ':' 18 ':' 20");
  endAllInvocations();
}

}  // namespace
