// Date masks, patterns and edits: matching, the ambiguity check, part writers and the edit run.
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "common/Generic/Utilities/DefaultGarbageCollectedMemoryAllocator.h"
#include "common/Generic/Utilities/LocaleInfo.h"
#include "common/ValueHandling/CompiledDateMask.h"
#include "common/ValueHandling/DatePartWriters.h"
#include "common/ValueHandling/DatePattern.h"
#include "common/ValueHandling/DateTimeEdit.h"
#include "common/ValueHandling/VHDateMaskElement.h"
#include "common/ValueHandling/vhckdtre.h"
#include "common/ValueHandling/DefaultDateTimePattern.h"
#include "common/ValueHandling/ValueFormat.h"

namespace TALVANE_UNITY_ID {

// A mask element: a token number, a literal text, or seconds with a fraction.
struct Item {
  // Negative marks an item that is no token. Zero cannot serve for that, since it is a token
  // number itself, used as T(0) below.
  int token = -1;
  std::string literal;
  int fraction = 0;
  bool noLeadingZero = false;
};
// The three makers list the members in declaration order: token, literal, fraction, noLeadingZero.
// A member added in between would shift their values.
Item T(int token) { return {token, "", 0, false}; }
Item L(const std::string& text) { return {-1, text, 0, false}; }
Item F(int digits, bool noLeadingZero) { return {-1, "", digits, noLeadingZero}; }

// Google Test builds a new fixture for each test, so allocator_ and the masks made from it belong
// to one test and must not be kept beyond it.
class DateMaskTest : public testing::Test {
 protected:
  // Appends through tail, the address of the pointer to fill next: first head, then the next
  // member of the element just made. No items give a null list. The last element's next is not set
  // here, so the functions that make the elements must return it null.
  DateMaskElement* mask(const std::vector<Item>& items) {
    DateMaskElement* head = nullptr;
    DateMaskElement** tail = &head;
    for (const Item& item : items) {
      // The order of the checks decides the kind: a token number wins, then a positive fraction,
      // and what is left is a literal, even an empty one.
      if (item.token >= 0) {
        *tail = newDateMaskToken(&allocator_, item.token);
      } else if (item.fraction > 0) {
        *tail = newDateMaskFraction(&allocator_, 128, item.fraction, item.noLeadingZero);
      } else {
        *tail = newDateMaskLiteral(&allocator_, item.literal.data(), item.literal.size());
      }
      tail = &(*tail)->next;
    }
    return head;
  }
  // Matches text against the entries up to index last and returns the matcher's status, 1 for a
  // match. On a match, pieces gets the text taken by each entry, appended to what it already
  // holds.
  int match(const std::vector<Item>& items, const std::string& text, bool toEnd, int last,
            std::vector<std::string>* pieces = nullptr) {
    CompiledDateMask* compiled = compileDateMask(&allocator_, mask(items), conventions_);
    compiled->setMatchToEnd(toEnd);
    // Two numbers per entry: the offset in the text, then the length. They start at 0, so an entry
    // the matcher leaves alone reads as an empty piece.
    std::vector<std::int32_t> positions(2 * compiled->entryCount);
    int status = matchDateMask(text.data(), text.size(), compiled, last, positions.data(), false);
    if (pieces && status == 1) {
      for (int i = 0; i < compiled->entryCount; ++i) {
        pieces->push_back(text.substr(positions[2 * i], positions[2 * i + 1]));
      }
    }
    return status;
  }
  // Runs one edit from the mask "from" to the mask "to" and returns the written text. The edit's
  // status goes to the caller, while the match status is dropped. A minimum of 0 also turns the
  // minimum length off.
  std::string edit(const std::vector<Item>& from, const std::vector<Item>& to,
                   const std::string& text, int* status, bool withDefault = true,
                   const char* window = nullptr, int minimum = 0) {
    DateTimeEdit prepared;
    setUpDateTimeEdit(&allocator_, &prepared, mask(from), mask(to), false, minimum > 0, minimum,
                      conventions_, window, nullptr, withDefault);
    char out[64];
    // Goes in as the room in out and comes back as the length written, which is why the result is
    // built from it and not from a terminator.
    std::int32_t length = sizeof out;
    int matchStatus;
    vh_edit_date_time_value(text.data(), text.size(), out, &length, &prepared, status,
                            &matchStatus);
    return std::string(out, length);
  }

  // The C locale's names and AM/PM texts, whatever locale the test program was started under:
  // the expectations below are written in them.
  static const LocaleConventions* cLocaleConventions() {
    // Made on the first call and then shared by the tests, so the environment is changed just
    // once.
    static const LocaleInfo* const info = [] {
      const char* old = getenv("LC_ALL");
      // Copied before setenv, which may invalidate the pointer that getenv returned.
      const std::string saved = old != nullptr ? old : "";
      setenv("LC_ALL", "C", 1);
      const LocaleInfo* made = new LocaleInfo();  // private: the process locale stays
      // An unset variable is unset again, because setting it to an empty text would leave a
      // different environment behind.
      if (old != nullptr) setenv("LC_ALL", saved.c_str(), 1);
      else unsetenv("LC_ALL");
      return made;
    }();
    // The LocaleInfo is not deleted, so this address stays good for every fixture that keeps it.
    return &info->getConventions();
  }

  DefaultGarbageCollectedMemoryAllocator allocator_;
  const LocaleConventions* conventions_ = cLocaleConventions();
};

// Year, month and day with two dashes make five entries, so index 4 is the last one and a position
// array for this mask needs ten numbers.
const std::vector<Item> kIsoDate = {T(12), L("-"), T(7), L("-"), T(1)};

// T(0) takes one or two digits, T(7) and T(11) two each. Of the five digits in "10599" the fixed
// ones need four, which leaves "1" for T(0); of the six in "100599" two are left, "10".
TEST_F(DateMaskTest, ShortNumbersLeaveDigitsForTheFixedOnes) {
  std::vector<std::string> pieces;
  EXPECT_EQ(match({T(0), T(7), T(11)}, "10599", false, 2, &pieces), 1);
  EXPECT_EQ(pieces, (std::vector<std::string>{"1", "05", "99"}));
  // match() appends, so without this pieces[0] would still be the "1" of the first call.
  pieces.clear();
  EXPECT_EQ(match({T(0), T(7), T(11)}, "100599", false, 2, &pieces), 1);
  EXPECT_EQ(pieces[0], "10");
}

// Status 1 is a match and 0 a text that ends too early; the others tell which part failed, such as
// 4 for month 13, 6 for hour 24, 7 for "XM" and 9 for a fourth fraction digit where three are
// allowed. A "/" is accepted for the "-" of the mask. Leading blanks are skipped before the ISO
// date, but after a literal blank the year fails on the second one with 5.
TEST_F(DateMaskTest, MatchStatusesNameTheFailingPart) {
  struct Case {
    std::vector<Item> items;
    const char* text;
    bool toEnd;
    // Index of the last entry to match. "2024-02" is too short with 4, but matches with 2, where
    // the month ends the match and toEnd is off.
    int last;
    int status;
  } cases[] = {
      {kIsoDate, "2024-13-01", true, 4, 4},
      {kIsoDate, "2024-02", true, 4, 0},
      {kIsoDate, "2024-02", false, 2, 1},
      {kIsoDate, "2024/02/01", true, 4, 1},
      {kIsoDate, "  2024-01-02", true, 4, 1},
      {{L(" "), T(12)}, "  2024", true, 1, 5},
      {{T(14), L(":"), T(18), L(":"), F(3, false)}, "10:20:30.125", true, 4, 1},
      {{T(14), L(":"), T(18), L(":"), F(3, false)}, "10:20:30.1254", true, 4, 9},
      {{T(14), L(":"), T(18), L(":"), F(3, false)}, "10:20:30 x", true, 4, 9},
      {{T(14), L(":"), T(18)}, "24:00", true, 2, 6},
      {{T(8), L(" "), T(12)}, "March 2024", true, 2, 1},
      {{T(23), T(15)}, "PM7", true, 1, 1},
      {{T(23), T(15)}, "XM7", true, 1, 7},
      {{T(5)}, "22nd", true, 0, 1},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(match(c.items, c.text, c.toEnd, c.last), c.status) << c.text;
  }
}

// The answer is 1 when a text can be split among the elements in one way only. T(0) before the two
// fixed digits of T(7) passes, as the fixed ones settle its length. A month name passes before
// "-", but not before the letter "x", which could belong to a name.
TEST_F(DateMaskTest, AmbiguityCheck) {
  struct Case {
    std::vector<Item> items;
    int unambiguous;
  } cases[] = {
      {{T(0), T(7)}, 1},
      {{T(0), T(6)}, 0},
      {{T(8), L("-"), T(11)}, 1},
      {{T(8), L("x")}, 0},
      {{T(2), T(9)}, 0},
      {{T(12)}, 1},
  };
  for (const auto& c : cases) EXPECT_EQ(vhckdtre(mask(c.items), conventions_), c.unambiguous);
}

// Month 13 does not match, so the default date is written and the status is 2. February 30 passes
// with status 0: the edit checks the range of each part, not the calendar.
TEST_F(DateMaskTest, EditsRewriteTheDate) {
  const std::vector<Item> german = {T(1), L("."), T(7), L("."), T(12)};
  struct Case {
    const char* text;
    const char* out;
    int status;
  } cases[] = {{"2024-02-29", "29.02.2024", 0},
               {"2023-13-01", "01.01.1900", 2},
               {"2023-02-30", "30.02.2023", 0}};
  for (const auto& c : cases) {
    // Preset to a value no case expects, so an edit that leaves the status alone is noticed.
    int status = -1;
    EXPECT_EQ(edit(kIsoDate, german, c.text, &status), c.out);
    EXPECT_EQ(status, c.status);
  }
  int status;
  // The date has 10 characters, so the minimum of 12 adds two blanks on the right.
  EXPECT_EQ(edit(kIsoDate, german, "2024-02-29", &status, false, nullptr, 12), "29.02.2024  ");
}

TEST_F(DateMaskTest, DigitEditsLeaveOutLiteralsAndPackTwoDigitsToAByte) {
  // DD.MM.YYYY read, the target's parts as digits: literals left out, packed high nibble first.
  const std::vector<Item> german = {T(1), L("."), T(7), L("."), T(12)};
  const std::vector<Item> compact = {T(12), L("-"), T(7), L("-"), T(1)};
  const std::vector<Item> odd = {T(12), T(7), T(0)};  // YYYYMMD: the day without its zero
  struct Case {
    const std::vector<Item>* from;
    const std::vector<Item>* to;
    const char* text;
    bool withDefault;
    // One character per digit here; packed holds the same digits two to a byte, so "20240229"
    // becomes the four bytes 20 24 02 29 in hexadecimal.
    const char* digits;
    std::vector<unsigned char> packed;
    int status;
  } cases[] = {
      {&german, &compact, "29.02.2024", false, "20240229", {0x20, 0x24, 0x02, 0x29}, 42},
      {&kIsoDate, &compact, "2024-12-05", false, "20241205", {0x20, 0x24, 0x12, 0x05}, 42},
      // Seven digits: four bytes, the last low nibble 0.
      {&kIsoDate, &odd, "2024-12-05", false, "2024125", {0x20, 0x24, 0x12, 0x50}, 42},
      // A source that does not match writes the default's digits and answers 975.
      {&german, &compact, "31.13.2024", true, "19000101", {0x19, 0x00, 0x01, 0x01}, 975},
  };
  for (const auto& c : cases) {
    DateTimeEdit prepared;
    // The default is switched on only for the row whose source has month 13; the other rows must
    // get their digits from the source.
    setUpDateTimeEdit(&allocator_, &prepared, mask(*c.from), mask(*c.to), false, false, 0,
                      conventions_, nullptr, nullptr, c.withDefault);
    char out[32];
    // Set by the call to the place where the result begins. The room in out is passed separately,
    // so length is purely a result.
    char* at = nullptr;
    std::int32_t length = 0;
    EXPECT_EQ(VHEditDateTimeValue::editDigits(c.text, std::strlen(c.text), &prepared, nullptr, out,
                                              sizeof out, &at, &length),
              c.status)
        << c.text;
    EXPECT_EQ(at, out);
    EXPECT_EQ(std::string(out, length), c.digits) << c.text;
    // Wipes the digits of the first call. The filler has no zero nibble, so the 0 that completes
    // the odd seventh digit must really be written: 0x50 and not 0x55.
    std::memset(out, 0x55, sizeof out);
    EXPECT_EQ(VHEditDateTimeValue::editPacked(c.text, std::strlen(c.text), &prepared, nullptr, out,
                                              sizeof out, &at, &length),
              c.status)
        << c.text;
    EXPECT_EQ(std::vector<unsigned char>(out, out + length), c.packed) << c.text;
  }
}

// With the window text "192050" year 49 becomes 2049 and 50 becomes 1950. The hours turn at
// twelve: 12 AM is 00, 12 PM stays 12 and 7 PM is 19. The suffix goes by the last digit except in
// the teens, so 22nd but 11th and 13th. Without leading zeros a fraction also loses its trailing
// ones: 5.250000 gives "5.25", otherwise "05.2500".
TEST_F(DateMaskTest, PartsInOtherForms) {
  struct Case {
    std::vector<Item> from, to;
    const char* text;
    const char* out;
  } cases[] = {
      {{T(11)}, {T(12)}, "49", "2049"},
      {{T(11)}, {T(12)}, "50", "1950"},
      {{T(12)}, {T(11)}, "2024", "24"},
      {{T(0)}, {T(5)}, "1", "1st"},
      {{T(0)}, {T(5)}, "11", "11th"},
      {{T(0)}, {T(5)}, "22", "22nd"},
      {{T(0)}, {T(5)}, "13", "13th"},
      {{T(5)}, {T(1)}, "3rd", "03"},
      {{T(15), L(" "), T(23)}, {T(14)}, "12 PM", "12"},
      {{T(15), L(" "), T(23)}, {T(14)}, "12 AM", "00"},
      {{T(15), L(" "), T(23)}, {T(14)}, "7 PM", "19"},
      {{T(14)}, {T(15)}, "00", "12"},
      {{T(14)}, {T(16), T(23)}, "13", "01PM"},
      {{F(6, true)}, {F(4, false)}, "5.250000", "05.2500"},
      {{F(6, true)}, {F(4, true)}, "5.250000", "5.25"},
      {{T(7)}, {T(8)}, "03", "March"},
      {{T(8)}, {T(7)}, "March", "03"},
      {{T(12), T(7), T(1)}, {T(2)}, "20050315", "Tuesday"},
  };
  for (const auto& c : cases) {
    int status = -1;
    EXPECT_EQ(edit(c.from, c.to, c.text, &status, false, "192050"), c.out) << c.text;
    EXPECT_EQ(status, 0) << c.text;
  }
}

// The record is 24 bytes: eight digits of date, then 16 bytes for the time, which stay NUL because
// the source mask has no time part.
TEST_F(DateMaskTest, NumericRecordOfADate) {
  DateTimeEdit prepared;
  setUpDateTimeEdit(&allocator_, &prepared, mask(kIsoDate), mask({T(4)}), false, false, 0,
                    conventions_, nullptr, nullptr, false);
  char record[24];
  int status, matchStatus;
  parseDateToNumericStrings("2005-03-15", 10, &prepared, record, 24, &status, &matchStatus);
  EXPECT_EQ(status, 0);
  EXPECT_EQ(std::string(record, 8), "20050315");
  EXPECT_EQ(std::string(record + 8, 16), std::string(16, '\0'));
  char day[2];
  std::int32_t length = 2;
  std::int32_t positions[10];
  // Must succeed first, since writeDayName takes the date from these positions.
  ASSERT_EQ(matchDateMask("2005-03-15", 10, prepared.source, 4, positions, false), 1);
  int dayStatus;
  writeDayName("2005-03-15", &prepared, positions, day, prepared.nodes->entry, &length, &dayStatus);
  // March 15, 2005 was a Tuesday, so "03" means that the days count from Sunday as 01.
  EXPECT_EQ(std::string(day, length), "03");
}

TEST_F(DateMaskTest, PatternsBuildTheirElements) {
  DatePattern pattern;
  pattern.addDay(false, false);
  pattern.addLiteral("/");
  pattern.addMonth(false, false);
  pattern.addLiteral("/");
  pattern.addYear(false);
  EXPECT_EQ(pattern.getParts(), 15);
  DateMaskElement* list = pattern.makeDateMaskElements(&allocator_);
  std::vector<int> kinds;
  // Kind 2 is a token and its value the token number. Other kinds are noted as -1, which here
  // stands for the two slashes.
  for (DateMaskElement* e = list; e; e = e->next) kinds.push_back(e->kind == 2 ? e->value : -1);
  EXPECT_EQ(kinds, (std::vector<int>{1, -1, 7, -1, 12}));

  DatePattern hours;
  hours.addHour(false, false);
  // An hour sets two of the bits in 240, the mask of a full time. The 12-hour form with AM/PM
  // below reaches the same 48, so the parts do not tell the two forms apart.
  EXPECT_EQ(hours.getParts(), 48);
  DatePattern twelve;
  twelve.addHour(true, false);
  twelve.addAmPm(true);
  EXPECT_EQ(twelve.getParts(), 48);
  DatePattern seconds;
  seconds.addSecond(false, 3);
  EXPECT_EQ(seconds.getFractionDigits(), 3);
  EXPECT_EQ(seconds.makeDateMaskElements(&allocator_)->kind, 3);
  EXPECT_FALSE(dateMaskFractionHasNoLeadingZero(seconds.makeDateMaskElements(&allocator_)));

  DatePattern copy;
  pattern.copyTo(copy);
  std::int32_t a, b;
  // The function names the tokens and literals are copied as they are, so tokens 1, 7 and 12 with
  // two slashes give "DD0/MM0/YEAR".
  EXPECT_STREQ(makeDateMaskText([](std::int32_t t) { return t == 1 ? "DD0" : t == 7 ? "MM0" : "YEAR"; },
                                &allocator_, copy.makeDateMaskElements(&allocator_), &a),
               "DD0/MM0/YEAR");
  (void)b;
}

TEST_F(DateMaskTest, LengthsOfAMask) {
  std::int32_t maximum, minimum;
  // T(0) takes 1 to 2 characters, the point 1, the year 4 and the fraction 4 to 6, which adds up
  // to 10 and 13.
  computeDateMaskLengths(mask({T(0), L("."), T(12), F(3, true)}), conventions_, &maximum, &minimum);
  EXPECT_EQ(maximum, 2 + 1 + 4 + 6);
  EXPECT_EQ(minimum, 1 + 1 + 4 + 4);
}

// Form 15 is a date, 240 a time and 255 both. A refused text gives parts 0, while an accepted one
// gives its form. Parts is the value to go by, since the accepted date answers 6 and the time and
// timestamp 1. Unlike the edits above, this check knows the calendar, so 2023-02-29 is refused,
// and it does not take "/" for "-".
TEST(DefaultDateTimeTest, ChecksAgainstTheForms) {
  struct Case {
    const char* text;
    std::int32_t form;
    std::int32_t parts;
    int status;
  } cases[] = {
      {"2024-02-30", 15, 0, 2},   {"2024-02-29", 15, 15, 6},  {"10:61:00", 240, 0, 8},
      {"2024-01-01X", 15, 0, 11}, {"0000-01-01", 15, 0, 5},   {"2023-02-29", 15, 0, 2},
      {"2024-01-0", 15, 0, 2},    {"2024/01/01", 15, 0, 10},  {"23:59:59", 240, 240, 1},
      {"2024-01-01 00:00:00", 255, 255, 1},
  };
  for (const auto& c : cases) {
    std::int32_t parts = -1;
    int status = -1;
    checkDefaultDateTime(c.text, std::strlen(c.text), c.form, &parts, &status);
    EXPECT_EQ(parts, c.parts) << c.text;
    EXPECT_EQ(status, c.status) << c.text;
  }
  EXPECT_EQ(findDefaultDateTimeForm("23:59:59", 8), 240);
  // A timestamp without its seconds has the length of none of the forms, so the answer is 0.
  EXPECT_EQ(findDefaultDateTimeForm("2024-01-01 00:00", 16), 0);
  EXPECT_EQ(findDefaultDateTimeForm("2024-01-01", 10), 15);

  std::int32_t length = 0;
  std::unique_ptr<DatePattern> pattern(makeDefaultDatePattern(255, &length));
  // Ten characters of date, one between and eight of time.
  EXPECT_EQ(length, 19);
  EXPECT_EQ(pattern->getParts(), 255);

  // A text has exactly the parts of a mask only in that mask's form: a timestamp is no date.
  EXPECT_TRUE(hasExactDateTimeParts("2024-01-01 00:00:00", 19, 255));
  EXPECT_FALSE(hasExactDateTimeParts("2024-01-01 00:00:00", 19, 15));
  EXPECT_FALSE(hasExactDateTimeParts("2024-01-01", 10, 255));
  EXPECT_TRUE(hasExactDateTimeParts("23:59:59", 8, 240));
  for (std::int32_t parts : {15, 240, 255}) {
    ValueFormat* made = nullptr;
    const char* typeText = nullptr;
    makeDateTimeFormat(parts, &made, &typeText);
    // Takes over the format that makeDateTimeFormat returned through made, so each round frees its
    // own.
    std::unique_ptr<ValueFormat> format(made);
    ASSERT_NE(format, nullptr);
    EXPECT_EQ(ValueFormat::getDateTimeParts(*format), parts);
    EXPECT_EQ(format->getByteLength(), parts == 255 ? 19u : parts == 15 ? 10u : 8u) << parts;
    EXPECT_STREQ(typeText, "datetime");
  }
}

TEST_F(DateMaskTest, CanonicalMaskReadsOnlyItsParts) {
  CompiledDateMask* compiled =
      compileDateMask(&allocator_, canonicalDateMask(&allocator_, 15), conventions_);
  std::int32_t positions[12];
  const char* text = "20240131xxxxxxxxxxxxxxxx";
  // The match stops at the entry of the last part, so the x characters behind the eight date
  // digits are not looked at.
  ASSERT_EQ(matchDateMask(text, 24, compiled, compiled->partIndex[kDatePartLast], positions, false),
            1);
  EXPECT_EQ(std::string(text + positions[0], positions[1]), "2024");
  // The canonical text has no separators: entries 0, 1 and 2 are year, month and day, and the
  // day's offset and length are numbers 4 and 5.
  EXPECT_EQ(std::string(text + positions[4], positions[5]), "31");
}

TEST_F(DateMaskTest, CanonicalTextsEditIntoAnyDateMask) {
  struct Case {
    std::int32_t parts;
    std::string text;
    std::string expected;
  } cases[] = {
      // A date-only value: the time fields start with NUL and are passed over.
      {15, std::string("20240229") + std::string(1, '\0') + "1" + std::string(14, '\0'),
       "2024-02-29"},
      {255, VHCanonicalDateTime::defaultText(), "1900-01-01"},
      {255, "20261211235959.123456789", "2026-12-11"},
  };
  for (const Case& c : cases) {
    // The call below passes kLength whatever the text's size is, so a shorter row would be read
    // past its end.
    ASSERT_EQ(c.text.size(), static_cast<size_t>(VHCanonicalDateTime::kLength));
    DateTimeEdit prepared;
    // The target has only date parts, so the time digits of the third row are dropped without
    // changing the status.
    setUpDateTimeEdit(&allocator_, &prepared, canonicalDateMask(&allocator_, c.parts),
                      mask(kIsoDate), false, false, 0, conventions_, nullptr, nullptr, false);
    char out[32];
    std::int32_t length = sizeof out;
    int status = -1, matchStatus = -1;
    vh_edit_date_time_value(c.text.data(), VHCanonicalDateTime::kLength, out, &length, &prepared,
                            &status, &matchStatus);
    EXPECT_EQ(status, 0) << c.expected;
    EXPECT_EQ(std::string(out, length), c.expected);
  }
}

}  // namespace TALVANE_UNITY_ID
