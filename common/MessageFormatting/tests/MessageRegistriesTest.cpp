// Once-only message registries and validation settings texts.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "common/MessageFormatting/DefinitionErrorProcessor.h"
#include "common/MessageFormatting/DuplicateSuppressingMessageProcessor.h"
#include "common/MessageFormatting/ValidationSettings.h"
#include "common/Generic/Utilities/CountedText.h"

namespace {

// Checks two registries that remember what was already reported, and the object that turns a
// settings text into values and severities. A registry is used in pairs of calls: one stores a
// number with its text or inserts, the other asks whether that combination was stored before. The
// two differ in how they compare: definition errors ignore letter case, issued messages do not.
// Settings are parsed as a whole, so a refused text changes nothing. Each test builds its own
// objects, so no state passes between them.
TEST(DefinitionErrorProcessor, TextsCompareWithoutCaseUnderTheirOwnNumber) {
  DefinitionErrorProcessor processor;
  processor.recordError(5, "amount", 6);
  EXPECT_TRUE(processor.wasReported(5, "AMOUNT", 6));
  EXPECT_FALSE(processor.wasReported(6, "amount", 6));
  EXPECT_FALSE(processor.wasReported(5, "amoun", 5));
  EXPECT_FALSE(processor.wasReported(5, "amounts", 7));
}

TEST(DefinitionErrorProcessor, TextWithEmbeddedNulIsFoundAgainButNotItsPrefix) {
  DefinitionErrorProcessor processor;
  // The array has no terminator and holds a NUL in the middle, so the length 3 passed along is
  // what delimits it; strlen would stop after the first letter.
  const char text[] = {'a', '\0', 'b'};
  processor.recordError(7, text, 3);
  EXPECT_TRUE(processor.wasReported(7, text, 3));
  EXPECT_FALSE(processor.wasReported(7, "a", 1));
  const char other[] = {'a', '\0', 'c'};
  EXPECT_FALSE(processor.wasReported(7, other, 3));
}

TEST(DefinitionErrorProcessor, SuppressAllAnswersReportedForAnything) {
  DefinitionErrorProcessor processor;
  // Asked first without suppression, so that the same question answering true below can come from
  // suppressAll alone, as nothing is recorded in this test.
  EXPECT_FALSE(processor.wasReported(1, "x", 1));
  processor.suppressAll();
  EXPECT_TRUE(processor.wasReported(1, "x", 1));
  EXPECT_TRUE(processor.wasReported(99, "never", 5));
}

TEST(DuplicateSuppressingMessageProcessor, InsertTextsCompareExactly) {
  DuplicateSuppressingMessageProcessor processor;
  std::string a = "HOME_DIR", b = "/tmp";
  // The lengths are written by hand and must equal the byte counts: 8 for HOME_DIR, 4 for /tmp.
  CountedText inserts[] = {{8, a.data()}, {4, b.data()}};
  EXPECT_FALSE(processor.wasIssued(2536, inserts, 2));
  processor.recordMessage(2536, inserts, 2);
  std::string a2 = "HOME_DIR", b2 = "/tmp";  // other memory, same bytes
  CountedText same[] = {{8, a2.data()}, {4, b2.data()}};
  EXPECT_TRUE(processor.wasIssued(2536, same, 2));
  std::string lower = "home_dir";
  CountedText differs[] = {{8, lower.data()}, {4, b2.data()}};
  EXPECT_FALSE(processor.wasIssued(2536, differs, 2));
  // The inserts are the recorded ones, but the number differs, so the number is part of the key.
  EXPECT_FALSE(processor.wasIssued(2079, same, 2));
}

struct SettingsCase {
  const char* text;
  bool accepted;
  int value;  // of setting 0 afterwards
};

TEST(ValidationSettings, SettingsTexts) {
  // Empty items between semicolons are skipped, a run of equals signs counts as one, and the later
  // of two items for a setting wins. Names must match in case, and blanks around the equals sign
  // make a text invalid.
  const SettingsCase cases[] = {
      {"", true, kValidationTreatAsError},
      {";;", true, kValidationTreatAsError},
      {"VALIDATION_SETTING_UNRESOLVED_ENV_VARS=VALIDATION_SETTING_VALUE_IGNORE", true,
       kValidationIgnore},
      {";VALIDATION_SETTING_UNRESOLVED_ENV_VARS==VALIDATION_SETTING_VALUE_TREAT_AS_WARNING;", true,
       kValidationTreatAsWarning},
      {"VALIDATION_SETTING_UNRESOLVED_ENV_VARS=VALIDATION_SETTING_VALUE_TREAT_AS_WARNING;"
       "VALIDATION_SETTING_UNRESOLVED_ENV_VARS=VALIDATION_SETTING_VALUE_IGNORE",
       true, kValidationIgnore},
      {"validation_setting_unresolved_env_vars=VALIDATION_SETTING_VALUE_IGNORE", false,
       kValidationTreatAsError},
      {"VALIDATION_SETTING_UNRESOLVED_ENV_VARS = VALIDATION_SETTING_VALUE_IGNORE", false,
       kValidationTreatAsError},
      {"VALIDATION_SETTING_UNRESOLVED_ENV_VARS=", false, kValidationTreatAsError},
      {"VALIDATION_SETTING_UNRESOLVED_ENV_VARS=VALIDATION_SETTING_VALUE_IGNORE=X", false,
       kValidationTreatAsError},
      // A bad item later in the text leaves the good one before it unapplied as well.
      {"VALIDATION_SETTING_UNRESOLVED_ENV_VARS=VALIDATION_SETTING_VALUE_IGNORE;nonsense", false,
       kValidationTreatAsError},
  };
  for (const SettingsCase& c : cases) {
    // A new object for each case, so a refused text must show the initial value and not one left
    // by the case before.
    ValidationSettings settings;
    EXPECT_EQ(settings.parse(c.text), c.accepted) << c.text;
    EXPECT_EQ(settings.getValue(kValidationUnresolvedEnvVars), c.value) << c.text;
  }
}

TEST(ValidationSettings, SeverityByValueAndCopiesAreIndependent) {
  ValidationSettings settings;
  int32_t severity = -1;
  EXPECT_TRUE(settings.getSeverity(kValidationUnresolvedEnvVars, &severity));
  EXPECT_EQ(severity, 32);
  ValidationSettings copy(settings);
  copy.setValue(kValidationUnresolvedEnvVars, kValidationTreatAsWarning);
  EXPECT_TRUE(copy.getSeverity(kValidationUnresolvedEnvVars, &severity));
  EXPECT_EQ(severity, 2);
  copy.setValue(kValidationUnresolvedEnvVars, kValidationIgnore);
  // Set back to a value no severity above has, to show that an ignored setting returns false and
  // leaves the output alone.
  severity = -1;
  EXPECT_FALSE(copy.getSeverity(kValidationUnresolvedEnvVars, &severity));
  EXPECT_EQ(severity, -1);
  // The copy was changed twice by now; the source still has its initial value.
  EXPECT_EQ(settings.getValue(kValidationUnresolvedEnvVars), kValidationTreatAsError);
}

}  // namespace
