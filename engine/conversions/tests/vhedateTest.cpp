// Dates: the century window, formatting by masks (ordinal suffixes, the 12-hour clock, the
// fraction of seconds), mask reduction and combination, and the tick formatter.
#include <cctype>
#include <cstring>
#include <deque>
#include <string>
#include <vector>

#include "common/ValueHandling/DateMaskElement.h"
#include "engine/api/vhtime.h"
#include "engine/definitions/tests/DefinitionsFixture.h"
#include "engine/conversions/vhedate.h"
#include "engine/conversions/vhvalsvc.h"

namespace {

// Checks date formatting, mask reduction and mask combination, mostly through masks written as
// short lists of strings. mask() links the elements, format() renders a date with them, and text()
// turns a mask back into a string such as "<12>-<7>" so that results compare as plain text. The
// fixture owns the elements and literal texts, so several masks of one test stay valid side by
// side. Tests that need another day, hour or second alter a copy of date_. The tick formatter and
// the byte and bit parser are checked without any mask.
class DateTest : public DefinitionsTest {
 protected:
  // A mask from a list: a number is a token, "#n" a fraction of n digits after a two-digit second
  // (SF0), "%n" one after a second of one or two digits (SF), anything else a literal.
  DateMaskElement* mask(const std::vector<std::string>& items) {
    DateMaskElement* head = nullptr;
    // Holds the address of the link to fill next: first head, then the next field of the newest
    // element. An empty list thus returns null without a special case.
    DateMaskElement** next = &head;
    for (const auto& item : items) {
      auto& e = elements_.emplace_back();
      if (item[0] == '#' || item[0] == '%') {
        // The last but one field carries 1 or 0 as a flag, not the address of a text, so it must
        // not be read as a string. Only one digit is taken: "#3" gives a fraction of 3.
        e = DateMaskElement{3, 128, item[1] - '0',
                            reinterpret_cast<const char*>(item[0] == '#' ? 1 : 0), nullptr};
      } else if (std::isdigit(static_cast<unsigned char>(item[0]))) {
        e = DateMaskElement{2, std::stoi(item), 0, nullptr, nullptr};
      } else {
        // The item's own characters belong to the caller's list, which is usually gone once mask()
        // returns. The element is therefore pointed at the copy in texts_ two lines below.
        e = DateMaskElement{1, static_cast<int32_t>(item.size()), 0, item.c_str(), nullptr};
        texts_.push_back(item);
        e.text = texts_.back().c_str();
      }
      *next = &e;
      next = &e.next;
    }
    return head;
  }
  static std::string format(const BrokenDownDate& d, const DateMaskElement* m, int upper = 0) {
    char out[64];
    // The result counts the text without its padding, so only that many characters are taken from
    // the buffer.
    const int32_t n = vhedate(&d, m, out, sizeof out, upper);
    return std::string(out, static_cast<size_t>(n));
  }
  static std::string text(const DateMaskElement* m) {
    std::string s;
    for (; m != nullptr; m = m->next) {
      s += m->kind == 1 ? std::string(m->text, static_cast<size_t>(m->value))
                        : "<" + std::to_string(m->value) + ">";
    }
    return s;
  }
  // Each name is followed by its length. March stands as 2 in the second field, yet element 7
  // prints it as 03.
  BrokenDownDate date_{21, 2, 2026, "Saturday", 8, "Sat", 3, "March", 5, "Mar", 3,
                       0,  5, 7, 250000000, "am", 2};
  // Elements point at each other, and a deque leaves existing ones in place when it grows at the
  // end. A vector could move them and break the links.
  std::deque<DateMaskElement> elements_;
  // Kept in a deque for the same reason: a short string may hold its characters inside the object,
  // so moving it would invalidate c_str().
  std::deque<std::string> texts_;
};

TEST_F(DateTest, CenturyWindowDefaultsTo1950) {
  // Must come before the loop, since vhdtops replaces the window and the default could no longer
  // be seen.
  EXPECT_EQ(std::string(vhdtops_get_century_window()), "192050");
  const struct {
    int32_t year;
    const char* window;
  } cases[] = {{1999, "192099"}, {2000, "202100"}, {1950, "192050"}, {2099, "202199"}};
  // The text is the year's century, the following century and the year's last two digits: 1999
  // gives 19, 20 and 99, while 2000 gives 20, 21 and 00.
  for (const auto& c : cases) {
    vhdtops(c.year);
    EXPECT_EQ(std::string(vhdtops_get_century_window()), c.window);
  }
}

TEST_F(DateTest, OrdinalSuffixesAndTheTwelveHourClock) {
  const struct {
    int32_t day;
    const char* text;
  } days[] = {{1, "1st"},   {2, "2nd"},   {3, "3rd"},   {4, "4th"},   {11, "11th"},
              {12, "12th"}, {13, "13th"}, {21, "21st"}, {22, "22nd"}, {23, "23rd"}};
  // 11, 12 and 13 take "th" although they end in 1, 2 and 3; from 21 on the last digit decides
  // again.
  for (const auto& c : days) {
    BrokenDownDate d = date_;
    d.day = c.day;
    EXPECT_EQ(format(d, mask({"5"})), c.text);
  }
  const struct {
    int32_t hour;
    const char* text;
  } hours[] = {{0, "12"}, {13, "1"}, {12, "12"}, {11, "11"}, {23, "11"}};
  // Midnight and noon both print 12, and 13 prints as 1 without a leading zero.
  for (const auto& c : hours) {
    BrokenDownDate d = date_;
    d.hour = c.hour;
    EXPECT_EQ(format(d, mask({"15"})), c.text);
  }
  // The last argument asks for capitals: "Sat" comes out as SAT, and the marker stored as "am" as
  // A.M. through element 24.
  EXPECT_EQ(format(date_, mask({"12", "-", "7", "-", "1", " ", "3", " ", "9", " ", "24"}), 1),
            "2026-03-21 SAT MAR A.M.");
}

TEST_F(DateTest, FractionOfSecondsIsTheValuesOwn) {
  BrokenDownDate d = date_;
  d.second = 7;
  d.nanoseconds = 123456789;
  EXPECT_EQ(format(d, mask({"18", ":", "#3"})), "05:07.123");
  // A value without a fraction still prints as many digits as the mask asks for.
  d.nanoseconds = 0;
  EXPECT_EQ(format(d, mask({"#2"})), "07.00");
  EXPECT_EQ(format(d, mask({"%1"})), "7.0");
}

TEST_F(DateTest, FormattedTextIsPaddedWithBlanks) {
  char out[12];
  // The result is 5, the length of "03/21", while the other seven bytes of the buffer become
  // blanks. No terminating null is written, so callers have to use the length.
  EXPECT_EQ(vhedate(&date_, mask({"7", "/", "1"}), out, sizeof out, 0), 5);
  EXPECT_EQ(std::string(out, sizeof out), "03/21       ");
}

TEST_F(DateTest, ReductionKeepsThePartsAskedFor) {
  DateMaskElement* full = mask({"12", "-", "7", "-", "1", " ", "14", ":", "18"});
  EXPECT_EQ(text(vhgtcdtp(255, full)), "<12>-<7>-<1> <14>:<18>");
  // Separators go with the parts they join: once the hour and minute are dropped, the blank and
  // the colon disappear too.
  EXPECT_EQ(text(vhgtcdtp(1 | 4 | 8, full)), "<12>-<7>-<1>");
  EXPECT_EQ(text(vhgtcdtp(8 | 1, full)), "<12> <1>");  // a dropped month becomes one blank
  EXPECT_EQ(text(vhgtcdtp(48 | 64, full)), "<14>:<18>");
  // Both hour bits with a 12-hour clock and its marker before a 24-hour element: the 12-hour pair.
  DateMaskElement* twelve = mask({"16", ":", "18", " ", "23", " ", "14"});
  EXPECT_EQ(text(vhgtcdtp(48 | 64, twelve)), "<16>:<18> <23>");
}

TEST_F(DateTest, CombiningMasks) {
  DateMaskElement* dateOnly = mask({"12", "-", "7", "-", "1"});
  DateMaskElement* timeOnly = mask({"14", ":", "18"});
  // The two masks have no part in common, so there is nothing to combine.
  EXPECT_EQ(vhcmbdtf(dateOnly, timeOnly), nullptr);
  DateMaskElement* same = mask({"12", "-", "7", "-", "1", " ", "14"});
  // The second mask also has an hour, which the first lacks. The shared parts are laid out alike,
  // so the result is the date alone.
  EXPECT_EQ(text(vhcmbdtf(dateOnly, same)), "<12>-<7>-<1>");
  // Different layouts of the same parts fall back to the default mask's layout.
  DateMaskElement* us = mask({"7", "/", "1", "/", "12"});
  EXPECT_EQ(text(vhcmbdtf(dateOnly, us)), "<7>/<1>/<12>");
  // Masks are compared by content, not by address, and the separators count.
  EXPECT_EQ(vhsamdtp(dateOnly, mask({"12", "-", "7", "-", "1"})), 1);
  EXPECT_EQ(vhsamdtp(dateOnly, mask({"12", "/", "7", "/", "1"})), 0);
}

TEST(TickFormat, HoursMinutesSecondsHundredths) {
  // The number of ticks in a second is asked for at run time, so the expected texts hold for
  // whatever rate the host has.
  const int64_t rate = vh_clock_ticks();
  char out[16] = {};
  // 367 seconds are 6 minutes and 7 seconds, and a quarter of the rate adds 25 hundredths. At a
  // rate of 100 that would be 36725 ticks. The hours are padded with blanks to six places.
  vh_format_ticks(367 * rate + rate / 4, out);
  EXPECT_EQ(std::string(out, 15), "     0:06:07.25");
  // A million hours need seven digits, which do not fit the six places, so asterisks replace them.
  vh_format_ticks((1000000LL * 3600 + 1) * rate, out);
  EXPECT_EQ(std::string(out, 6), "******");
  // The largest hour count that fits; the 61 seconds left over become 01:01.
  vh_format_ticks((999999LL * 3600 + 61) * rate, out);
  EXPECT_EQ(std::string(out, 15), "999999:01:01.00");
}

}  // namespace

namespace {

TEST_F(DateTest, MaskCopiesAndSmallValueServices) {
  // The mask includes a fraction element, whose text field is a flag. A copy may follow that field
  // only for literals.
  DateMaskElement* original = mask({"12", "-", "#3"});
  DateMaskElement* copy = vhdcdmel(original);
  EXPECT_EQ(vhsamdtp(original, copy), 1);
  EXPECT_NE(copy->next->text, original->next->text);  // the literal's text is copied
  EXPECT_EQ(vhdcdmel(nullptr), nullptr);
  EXPECT_EQ(vh_new_part_element(14)->value, 14);
  EXPECT_EQ(vh_new_literal_element(":", 1)->kind, 1);

  // The form is a byte number, the letter b in either case, and a bit number. An absent number is
  // reported as -1, and the bit may exceed 7, as in "4b10". At least the letter is required: "12"
  // fails.
  struct Case {
    const char* text;
    int ok;
    int32_t byte, bit;
  } cases[] = {{"12b3", 1, 12, 3}, {"12B", 1, 12, -1}, {"b7", 1, -1, 7}, {"12", 0, 12, -1},
               {"12bx", 0, 12, -1}, {"4b10", 1, 4, 10}};
  for (const auto& c : cases) {
    int32_t byte = 0, bit = 0;
    EXPECT_EQ(vh_parse_byte_bit(c.text, static_cast<int32_t>(std::strlen(c.text)), &byte, &bit),
              c.ok)
        << c.text;
    EXPECT_EQ(byte, c.byte) << c.text;
    // After a failure only the byte is checked; "12" is refused but has already stored 12.
    if (c.ok != 0) EXPECT_EQ(bit, c.bit) << c.text;
  }
  EXPECT_EQ(vh_bytes_equal("ab", 2, "ab", 2), 1);
  // An equal beginning is not enough: the lengths have to match as well.
  EXPECT_EQ(vh_bytes_equal("ab", 2, "abc", 3), 0);
}

}  // namespace
