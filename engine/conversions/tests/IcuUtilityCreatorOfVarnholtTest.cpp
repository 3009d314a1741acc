// The invocation's Unicode services: the collation switch, comparators over the driver, and
// conversions that need the driver (EBCDIC to UTF-8 through ASCII and UTF-16, checked by iconv).
#include "engine/conversions/IcuUtilityCreatorOfVarnholt.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>

#include "common/Generic/Utilities/UnicodeComparator.h"
#include "common/Generic/Utilities/UnicodeComparisonContext.h"
#include "common/ValueHandling/ValueFormat.h"
#include "common/ValueHandling/ValueFormatConversionEnvironment.h"
#include "common/ValueHandling/ValueFormatConverter.h"
#include "common/ValueHandling/ValueFormatConverterCreatorAllConversions.h"
#include "common/ValueHandling/ValueFormatCreatorImp.h"
#include "engine/api/tests/CallHarness.h"
#include "engine/conversions/FieldEncodings.h"

namespace {

// Checks the Unicode collation switch, which is read from an environment variable, and the
// comparators and format converters that need a running invocation. The first test runs without
// one and steps through the variable's values. The second gets EBCDIC bytes from iconv before the
// call, then works inside a mapped call, because the ICU utility hangs on the invocation's
// context. What the body finds goes into captured locals that are checked after the call returns.
TEST(IcuUtilityCreatorOfVarnholt, CollationIsOnOnlyForOne) {
  struct Case {
    const char* value;
    bool enabled;
  } cases[] = {{"1", true}, {"2", false}, {"x", false}, {"", false}, {nullptr, false}};
  for (const auto& c : cases) {
    // A null value stands for an unset variable, which has its own branch because setenv needs a
    // string.
    if (c.value) {
      setenv("TLV_UNICODE_COLLATION", c.value, 1);
    } else {
      unsetenv("TLV_UNICODE_COLLATION");
    }
    EXPECT_EQ(isUnicodeCollationEnabled(), c.enabled) << (c.value ? c.value : "unset");
  }
  // Environment changes last for the whole process, so the variable is removed before other tests
  // run.
  unsetenv("TLV_UNICODE_COLLATION");
}

TEST(IcuUtilityCreatorOfVarnholt, ComparatorsAndConversionsThroughTheDriver) {
  int handle = 0;
  std::string text, expected;
  int collated = 0, byCodePoint = 0;
  // The doubled backslashes hand printf the octal escapes 344 and 337, the ISO-8859-1 bytes E4 and
  // DF, so the shell command itself stays plain ASCII.
  FILE* pipe = popen("printf 'Gr\\344\\337e' | iconv -f ISO-8859-1 -t IBM037", "r");
  ASSERT_NE(pipe, nullptr);
  char buffer[64];
  size_t n = fread(buffer, 1, sizeof buffer, pipe);
  pclose(pipe);
  std::string ebcdic(buffer, n);
  CallOutcome outcome = callMapped(
      [&](StateRecord*) {
        auto* utility = static_cast<ICUUtility*>(vhctx()->icuUtility);
        ASSERT_NE(utility, nullptr);
        UnicodeComparisonContext* plain = icu_utility_create_default_comparator(utility);
        UnicodeComparisonContext* collating = icu_utility_create_comparator(utility);
        // "a" and "B" in UTF-16: code point order puts "B" first, collation "a".
        const char16_t a[] = u"a", b[] = u"B";
        // Lengths are in bytes, so one UTF-16 unit counts 2. By code point 'a' is 0x61 and 'B' is
        // 0x42, which makes this result positive.
        byCodePoint = plain->comparator->compareUtf16(a, b, 2, 2);
        collated = collating->comparator->compareUtf16(a, b, 2, 2);
        UnicodeComparisonContext copy{};
        icu_utility_copy_comparison_context(utility, collating, &copy);
        // The copied context must have a comparator of its own, not share the pointer of the one
        // it was copied from.
        EXPECT_NE(copy.comparator, collating->comparator);

        ValueFormatConversionEnvironment* environment = createConversionEnvironment();
        EXPECT_TRUE(environment->hasTimeStamp());
        ValueFormatCreatorImp creator;
        creator.designateVariableChar(16, 11);
        std::unique_ptr<ValueFormat> source(creator.getValueFormat());
        creator.designateVariableChar(32, 0);
        std::unique_ptr<ValueFormat> target(creator.getValueFormat());
        std::unique_ptr<ValueFormatConverter> converter(
            createValueFormatConverter(environment, *source, *target));
        ASSERT_NE(converter, nullptr);
        char out[32];
        // targetLength goes in as the room in out and comes back as the number of bytes written,
        // which the assign below relies on.
        std::uint32_t sourceLength = ebcdic.size(), targetLength = sizeof out;
        EXPECT_EQ(converter->convert(ebcdic.data(), sourceLength, out, targetLength), 0);
        text.assign(out, targetLength);
      },
      StatePair{0, 7}, &handle);
  // A fatal assertion in the body leaves only the lambda, so these checks still run, against the
  // initial values.
  EXPECT_EQ(outcome.result.errorNumber, 0) << outcome.result.text;
  EXPECT_GT(byCodePoint, 0);
  EXPECT_LT(collated, 0);
  // The literal is split before the last letter because a hexadecimal escape would otherwise take
  // 'e' as another digit.
  EXPECT_EQ(text, "Gr\xC3\xA4\xC3\x9F" "e");
  endAllInvocations();
}

}  // namespace
