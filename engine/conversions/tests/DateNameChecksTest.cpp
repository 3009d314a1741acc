// The locale's date names through a field's encoding.
#include "engine/conversions/DateNameChecks.h"

#include <gtest/gtest.h>

#include "common/Generic/Utilities/tests/LocaleTestSupport.h"
#include "common/ValueHandling/DateMaskElement.h"
#include "engine/api/tests/CallHarness.h"
#include "engine/conversions/UnicodeConverterOfVarnholt.h"

namespace {

TEST(DateNameChecksTest, AsciiNamesSurviveUtf8AndNotUtf16) {
  // The names are the locale's: the C locale's are ASCII (a German "M\xE4rz" in Latin-1 would
  // not survive UTF-8).
  ScopedLocale plain("C");
  int handle = 0;
  bool utf8[3] = {}, utf16 = true, other = false;
  callMapped(
      [&](StateRecord*) {
        UnicodeConverterOfVarnholt* toUtf8 = unicode_converter_new();
        toUtf8->setUpByEncodings(kEncodingLocal, 0, kEncodingUtf8, 0, 64, false, 0, false);
        utf8[0] = date_day_names_convert_unchanged(toUtf8);
        utf8[1] = date_month_names_convert_unchanged(toUtf8);
        utf8[2] = date_ampm_names_convert_unchanged(toUtf8);
        UnicodeConverterOfVarnholt* toUtf16 = unicode_converter_new();
        toUtf16->setUpByEncodings(kEncodingLocal, 0, kEncodingUtf16LE, 0, 64, false, 0, false);
        utf16 = date_month_names_convert_unchanged(toUtf16);
        DateMaskElement notAName{2, 5, 0, nullptr, nullptr};
        other = date_element_names_convert_unchanged(&notAName, toUtf16);
      },
      StatePair{0, 7}, &handle);
  EXPECT_TRUE(utf8[0]);
  EXPECT_TRUE(utf8[1]);
  EXPECT_TRUE(utf8[2]);
  EXPECT_FALSE(utf16);
  EXPECT_TRUE(other);
  endAllInvocations();
}

}  // namespace
