// The select reader's direct steps against the converters they stand for: random NUMBERs,
// DATEs and VARCHAR2 values through the converter, the one-value step and the block step must
// agree on whether each value is clean and, when it is, on every byte of its place.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <functional>
#include <memory>
#include <random>
#include <string>
#include <utility>
#include <vector>

#include "common/DatabaseIo/Oracle/OracleDirectConversion.h"
#include "common/DatabaseIo/ReadSqlStatement.h"
#include "common/ValueHandling/DatePattern.h"
#include "common/ValueHandling/EditedNumericFormattingOptions.h"
#include "common/ValueHandling/ValueFormat.h"
#include "common/ValueHandling/ValueFormatConversionEnvironment.h"
#include "common/ValueHandling/ValueFormatConverter.h"
#include "common/ValueHandling/ValueFormatConverterCreatorAllConversions.h"
#include "common/ValueHandling/ValueFormatCreatorImp.h"

namespace {

using Designation = std::function<void(ValueFormatDesignator&)>;
using Bytes = std::vector<unsigned char>;

std::unique_ptr<ValueFormat> makeFormat(const Designation& designate) {
  ValueFormatCreatorImp creator;
  designate(creator);
  return std::unique_ptr<ValueFormat>(creator.getValueFormat());
}

// A VARCHAR2 column's format as the select reader binds it: the text behind a 2-byte length.
Designation fetchedText(uint32_t length) {
  return [length](ValueFormatDesignator& d) {
    d.designateVariableChar(length, static_cast<EncodingEnum>(7));
  };
}

// One converter and its direct steps; every value is a slot of slotLength bytes.
class Conversion {
 public:
  Conversion(const Designation& source, const Designation& target, uint32_t slotLength,
             bool lengthDescriptor = false)
      : environment_(newValueFormatConversionEnvironment()), slotLength_(slotLength) {
    auto from = makeFormat(source);
    if (lengthDescriptor) {
      from->setLengthDescriptor(true);
      from->adjustLength(2);
    }
    auto to = makeFormat(target);
    placeLength_ = to->getByteLength();
    converter_.reset(createValueFormatConverter(environment_.get(), *from, *to));
    found_ = converter_ && findOracleDirectConversion(converter_.get(), direct_);
  }
  bool found() const { return found_ && direct_.function && direct_.rows; }
  uint32_t placeLength() const { return placeLength_; }
  uint32_t slotLength() const { return slotLength_; }
  const DirectConversion& direct() const { return direct_; }

  // The converter's place, empty when the value is not clean.
  Bytes general(const Bytes& slot) {
    Bytes place(placeLength_, 0xEE);
    uint32_t sourceLength = slotLength_;
    uint32_t targetLength = placeLength_;
    const ConversionStatus status =
        converter_->convert(slot.data(), sourceLength, place.data(), targetLength);
    if (status != ConversionOk || targetLength != placeLength_) return {};
    return place;
  }
  // The one-value step's place, empty when it answers not clean.
  Bytes one(const Bytes& slot) {
    Bytes place(placeLength_, 0xDD);
    if (!direct_.function(direct_.info, slot.data(), slotLength_, place.data(), placeLength_)) {
      return {};
    }
    return place;
  }
  // The block step over row-wise rows (indicator, then the slot), a null where null[i] is set:
  // the places of the rows it answers.
  std::vector<Bytes> rows(const std::vector<Bytes>& slots, const std::vector<bool>& null) {
    const size_t stride = 2 + slotLength_ + 3;  // an odd row length: nothing is aligned
    Bytes block(stride * slots.size(), 0xAB);
    for (size_t r = 0; r < slots.size(); ++r) {
      const int16_t indicator = null[r] ? -1 : 0;
      std::memcpy(&block[r * stride], &indicator, 2);
      std::memcpy(&block[r * stride + 2], slots[r].data(), slotLength_);
    }
    const uint32_t recordLength = placeLength_ + 5;
    Bytes records(recordLength * slots.size(), 0xCC);
    const DirectConversion::Column column{block.data() + 2, block.data(), stride, slotLength_};
    const int32_t done =
        direct_.rows(direct_.info, column, static_cast<int32_t>(slots.size()),
                     records.data() + 3, recordLength, placeLength_);
    std::vector<Bytes> places;
    for (int32_t r = 0; r < done; ++r) {
      const unsigned char* record = records.data() + r * recordLength;
      places.emplace_back(record + 3, record + 3 + placeLength_);
      // The bytes around the place are left alone.
      EXPECT_EQ(Bytes(record, record + 3), Bytes(3, 0xCC));
      EXPECT_EQ(Bytes(record + 3 + placeLength_, record + recordLength), Bytes(2, 0xCC));
    }
    return places;
  }

 private:
  std::unique_ptr<ValueFormatConversionEnvironment> environment_;
  std::unique_ptr<ValueFormatConverter> converter_;
  DirectConversion direct_;
  uint32_t slotLength_;
  uint32_t placeLength_ = 0;
  bool found_ = false;
};

std::string show(const Bytes& bytes) {
  std::string text;
  char hex[4];
  for (unsigned char b : bytes) {
    std::snprintf(hex, sizeof hex, "%02X ", b);
    text += hex;
  }
  return text;
}

// Every value through the three ways: the same clean flags and bytes. The block step stops at
// the first null or unclean value, so the values are cut into blocks ending at one.
void expectSameBytes(Conversion& conversion, const std::vector<Bytes>& slots) {
  ASSERT_TRUE(conversion.found());
  std::vector<Bytes> expected;
  for (const Bytes& slot : slots) {
    expected.push_back(conversion.general(slot));
    EXPECT_EQ(conversion.one(slot), expected.back()) << show(slot);
  }
  std::mt19937 random(7);
  size_t start = 0;
  while (start < slots.size()) {
    size_t end = std::min(slots.size(), start + 1 + random() % 40);
    std::vector<Bytes> block(slots.begin() + start, slots.begin() + end);
    std::vector<bool> null(block.size(), false);
    size_t stop = block.size();
    for (size_t r = 0; r < block.size(); ++r) {
      if (expected[start + r].empty()) {
        stop = r;
        break;
      }
    }
    // Now and then a null in the middle of a clean block.
    if (stop == block.size() && block.size() > 2 && random() % 3 == 0) {
      stop = block.size() / 2;
      null[stop] = true;
    }
    const std::vector<Bytes> places = conversion.rows(block, null);
    EXPECT_EQ(places.size(), stop);
    for (size_t r = 0; r < places.size() && r < stop; ++r) {
      EXPECT_EQ(places[r], expected[start + r]) << show(block[r]);
    }
    start += stop + 1;
  }
}

// An Oracle NUMBER of digits (base 100, most significant first) and exponent, in a 22-byte slot.
Bytes oracleNumber(bool negative, int exponent, const std::vector<int>& digits) {
  Bytes slot(22, 0x5A);
  size_t n = 0;
  if (digits.empty()) {
    slot[0] = 1;
    slot[1] = 0x80;
    return slot;
  }
  slot[1] = static_cast<unsigned char>(negative ? 0x3F - exponent : 0xC0 + exponent);
  for (int d : digits) slot[2 + n++] = static_cast<unsigned char>(negative ? 101 - d : d + 1);
  if (negative && n < 20) slot[2 + n++] = 102;
  slot[0] = static_cast<unsigned char>(n + 1);
  return slot;
}

std::vector<Bytes> numberSlots() {
  std::mt19937 random(42);
  std::vector<Bytes> slots;
  // Zero, one digit, the largest whole numbers, a 38-digit number, fractions, small and large
  // exponents and a malformed length.
  slots.push_back(oracleNumber(false, 0, {}));
  slots.push_back(oracleNumber(false, 1, {7}));
  slots.push_back(oracleNumber(true, 1, {7}));
  slots.push_back(oracleNumber(false, 5, {99, 99, 99, 99, 99}));
  slots.push_back(oracleNumber(true, 5, {99, 99, 99, 99, 99}));
  slots.push_back(oracleNumber(false, 19, std::vector<int>(19, 12)));
  slots.push_back(oracleNumber(true, 19, std::vector<int>(19, 12)));
  slots.push_back(oracleNumber(false, 20, std::vector<int>(20, 98)));
  slots.push_back(oracleNumber(true, 20, std::vector<int>(20, 98)));
  slots.push_back(oracleNumber(false, 3, {1, 50}));
  slots.push_back(oracleNumber(true, 3, {1, 50}));
  slots.push_back(oracleNumber(false, 0, {5}));
  slots.push_back(oracleNumber(true, -2, {5, 10}));
  slots.push_back(oracleNumber(false, 2, {12, 34, 56}));
  slots.push_back(oracleNumber(false, 62, {1}));
  Bytes tooLong = oracleNumber(false, 2, {12, 34});
  tooLong[0] = 22;
  slots.push_back(tooLong);
  // Malformed length and exponent bytes: no mantissa under a positive exponent byte, a length
  // byte of 0, and lengths whose digit count matches the exponent byte beyond 20 digits.
  for (const auto& [length, exponent] : std::vector<std::pair<int, int>>{
           {1, 0xC0}, {0, 0xBF}, {1, 0x3F}, {22, 0xD5}, {23, 0xD6}, {0xFF, 0xC0 + 0xFE}}) {
    Bytes slot(22, 0x22);
    slot[0] = static_cast<unsigned char>(length);
    slot[1] = static_cast<unsigned char>(exponent);
    slots.push_back(slot);
  }
  for (int k = 0; k < 3000; ++k) {
    const bool negative = random() % 2 == 0;
    const size_t count = 1 + random() % 20;
    std::vector<int> digits(count);
    for (int& d : digits) d = static_cast<int>(random() % 100);
    if (random() % 4 != 0) digits[0] = 1 + static_cast<int>(random() % 99);
    if (random() % 4 != 0) digits.back() = 1 + static_cast<int>(random() % 99);
    const int exponent = random() % 3 == 0 ? static_cast<int>(random() % 30) - 8
                                           : static_cast<int>(count + random() % 4);
    slots.push_back(oracleNumber(negative, exponent, digits));
    // Now and then one mantissa byte set to a byte at the edges of the digit ranges or beyond
    // them: outside its sign's range the converter marks the value invalid.
    if (random() % 8 == 0) {
      static constexpr unsigned char kOutside[] = {0, 1, 101, 102, 103, 0xFF};
      Bytes& slot = slots.back();
      slot[2 + random() % (slot[0] - 1)] = kOutside[random() % sizeof kOutside];
    }
  }
  return slots;
}

// A NUMBER into an edited numeric place of width bytes.
std::unique_ptr<Conversion> numberConversion(uint32_t width) {
  return std::make_unique<Conversion>(
      [](ValueFormatDesignator& d) { d.designateOracleNumber(); },
      [width](ValueFormatDesignator& d) {
        std::unique_ptr<EditedNumericFormattingOptions> options(
            newEditedNumericFormattingOptions());
        options->setDecimalPoint(".");
        options->setThousandsSeparator("");
        d.designateFixedEditedNumeric(*options, width, 2, static_cast<EncodingEnum>(7));
      },
      22);
}

TEST(OracleDirectConversion, NumbersAsTheConverterWritesThem) {
  const std::vector<Bytes> slots = numberSlots();
  for (uint32_t width : {3u, 11u, 24u, 40u, 45u}) {
    SCOPED_TRACE(width);
    expectSameBytes(*numberConversion(width), slots);
  }
}

// Whole numbers encoded from their values, not from digit lists: the direct step writes each
// as its decimal text right-justified in the place, a minus before the first digit.
TEST(OracleDirectConversion, WholeNumbersAsTheirDecimalTexts) {
  // value's Oracle NUMBER: base-100 digits from the most significant on, trailing zero pairs
  // left out; a negative value's digits as 101 less each, with the terminator 102 when there
  // are fewer than 20.
  const auto encode = [](int64_t value) {
    Bytes slot(22, 0x77);
    uint64_t magnitude = value < 0 ? 0 - static_cast<uint64_t>(value) : value;
    std::vector<int> pairs;
    for (; magnitude != 0; magnitude /= 100) pairs.insert(pairs.begin(), magnitude % 100);
    const int exponent = static_cast<int>(pairs.size());
    while (pairs.back() == 0) pairs.pop_back();
    const bool negative = value < 0;
    slot[1] = static_cast<unsigned char>(negative ? 0x3F - exponent : 0xC0 + exponent);
    size_t n = 0;
    for (int d : pairs) slot[2 + n++] = static_cast<unsigned char>(negative ? 101 - d : d + 1);
    if (negative && n < 20) slot[2 + n++] = 102;
    slot[0] = static_cast<unsigned char>(n + 1);
    return slot;
  };
  std::mt19937_64 random(5);
  std::vector<int64_t> values = {1, 9, 10, 99, 100, 101, 1000000, 1000099, 9999999999, -1, -10,
                                 -99, -100, -1000000, -999999999, 4294967296, 100000000000000};
  for (int k = 0; k < 4000; ++k) {
    const int digits = 1 + static_cast<int>(random() % 18);
    int64_t bound = 1;
    for (int d = 0; d < digits; ++d) bound *= 10;
    const auto value = static_cast<int64_t>(random() % static_cast<uint64_t>(bound));
    if (value != 0) values.push_back(random() % 3 == 0 ? -value : value);
  }
  for (uint32_t width : {8u, 11u, 16u, 24u}) {
    SCOPED_TRACE(width);
    auto conversion = numberConversion(width);
    ASSERT_TRUE(conversion->found());
    std::vector<Bytes> slots;
    std::vector<Bytes> texts;
    for (int64_t value : values) {
      const std::string text = std::to_string(value);
      if (text.size() > width - 1) continue;  // a text that fills the place goes to the body
      slots.push_back(encode(value));
      Bytes place(width - text.size(), ' ');
      place.insert(place.end(), text.begin(), text.end());
      texts.push_back(place);
      EXPECT_EQ(conversion->one(slots.back()), texts.back()) << value;
    }
    const std::vector<Bytes> places = conversion->rows(slots, std::vector<bool>(slots.size()));
    ASSERT_EQ(places.size(), slots.size());
    EXPECT_EQ(places, texts);
  }
}

DatePattern pattern(const char* layout) {
  DatePattern p;
  for (const char* c = layout; *c != 0; ++c) {
    switch (*c) {
      case 'Y':
        p.addYear(false);
        break;
      case 'M':
        p.addMonth(false, false);
        break;
      case 'D':
        p.addDay(false, false);
        break;
      case 'h':
        p.addHour(false, false);
        break;
      case 'm':
        p.addMinute(false);
        break;
      case 's':
        p.addSecond(false, 0);
        break;
      default:
        p.addLiteral(std::string(1, *c));
    }
  }
  return p;
}

Bytes oracleDate(int year, int month, int day, int hour, int minute, int second) {
  // Years before 1 AD are stored below century 100.
  const int century = year >= 0 ? 100 + year / 100 : 100 - (-year) / 100;
  const int ofCentury = year >= 0 ? 100 + year % 100 : 100 - (-year) % 100;
  return Bytes{static_cast<unsigned char>(century),   static_cast<unsigned char>(ofCentury),
               static_cast<unsigned char>(month),     static_cast<unsigned char>(day),
               static_cast<unsigned char>(hour + 1),  static_cast<unsigned char>(minute + 1),
               static_cast<unsigned char>(second + 1)};
}

std::vector<Bytes> dateSlots() {
  static const int kMonthEnds[12] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
  std::mt19937 random(1);
  std::vector<Bytes> slots;
  // Every month end of common and leap years, the day after it, BC years, the years around
  // 1000 and 9999, invalid times, and random dates.
  for (int year : {-4712, -1, 1, 999, 1000, 1900, 1999, 2000, 2023, 2024, 2100, 9999}) {
    for (int month = 1; month <= 12; ++month) {
      const int end = kMonthEnds[month - 1];
      for (int day : {1, end, end + 1, 29}) {
        slots.push_back(oracleDate(year, month, day, static_cast<int>(random() % 24),
                                   static_cast<int>(random() % 60),
                                   static_cast<int>(random() % 60)));
      }
    }
  }
  slots.push_back(oracleDate(2024, 13, 1, 0, 0, 0));
  slots.push_back(oracleDate(2024, 0, 1, 0, 0, 0));
  slots.push_back(oracleDate(2024, 5, 0, 0, 0, 0));
  slots.push_back(oracleDate(2024, 5, 5, 24, 0, 0));
  slots.push_back(oracleDate(2024, 5, 5, 0, 60, 0));
  slots.push_back(oracleDate(2024, 5, 5, 0, 0, 60));
  // Each byte of a valid date at the bounds of its range and one past them, 0 and 255: every
  // byte must be tested, the time's too.
  static const int kLow[7] = {110, 100, 1, 1, 1, 1, 1};
  static const int kHigh[7] = {199, 199, 12, 31, 24, 60, 60};
  for (int at = 0; at < 7; ++at) {
    for (int byte : {0, kLow[at] - 1, kLow[at], kHigh[at], kHigh[at] + 1, 255}) {
      Bytes slot = oracleDate(2024, 1, 5, 10, 20, 30);
      slot[at] = static_cast<unsigned char>(byte);
      slots.push_back(slot);
    }
  }
  for (int k = 0; k < 3000; ++k) {
    slots.push_back(oracleDate(static_cast<int>(random() % 12000) - 2000,
                               1 + static_cast<int>(random() % 12),
                               1 + static_cast<int>(random() % 31),
                               static_cast<int>(random() % 24), static_cast<int>(random() % 60),
                               static_cast<int>(random() % 60)));
  }
  return slots;
}

// A DATE into a character date of layout, length bytes.
std::unique_ptr<Conversion> dateConversion(const char* layout, uint32_t length) {
  return std::make_unique<Conversion>(
      [](ValueFormatDesignator& d) { d.designateOracleDate(0); },
      [layout, length](ValueFormatDesignator& d) {
        d.designateCharDate(pattern(layout), length, nullptr, nullptr,
                            static_cast<EncodingEnum>(7));
      },
      7);
}

TEST(OracleDirectConversion, DatesAsTheConverterWritesThem) {
  const std::vector<Bytes> slots = dateSlots();
  struct Case {
    const char* layout;
    uint32_t length;
  } cases[] = {{"YMD", 8}, {"Y-M-D", 10}, {"D.M.Y", 10}, {"Y-M-D h:m:s", 19}, {"YMDhms", 14}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.layout);
    expectSameBytes(*dateConversion(c.layout, c.length), slots);
  }
}

// Every day of years whose February differs (common, leap, century and 400-year) by the
// calendar: the direct step writes each as its YYYYMMDD text.
TEST(OracleDirectConversion, EveryDayOfTheYearAsItsText) {
  auto conversion = dateConversion("YMD", 8);
  ASSERT_TRUE(conversion->found());
  for (int y : {1000, 1600, 1700, 1900, 2000, 2023, 2024, 2100, 2400, 9999}) {
    std::vector<Bytes> slots;
    std::vector<Bytes> texts;
    const std::chrono::sys_days last{std::chrono::year{y} / 12 / 31};
    for (std::chrono::sys_days day = std::chrono::year{y} / 1 / 1; day <= last;
         day += std::chrono::days{1}) {
      const std::chrono::year_month_day date{day};
      const int month = static_cast<int>(static_cast<unsigned>(date.month()));
      const int dayOfMonth = static_cast<int>(static_cast<unsigned>(date.day()));
      slots.push_back(oracleDate(y, month, dayOfMonth, dayOfMonth % 24, month * 4, 59));
      char text[9];
      std::snprintf(text, sizeof text, "%04d%02d%02d", y, month, dayOfMonth);
      texts.emplace_back(text, text + 8);
      EXPECT_EQ(conversion->one(slots.back()), texts.back()) << text;
    }
    ASSERT_EQ(slots.size(), std::chrono::year{y}.is_leap() ? 366u : 365u);
    EXPECT_EQ(conversion->rows(slots, std::vector<bool>(slots.size())), texts) << y;
  }
}

std::vector<Bytes> textSlots() {
  std::mt19937 random(3);
  std::vector<Bytes> slots;
  // Every length 0-20 of a VARCHAR2(20), each with text bytes and garbage behind them; then
  // lengths the slot cannot hold.
  for (int round = 0; round < 20; ++round) {
    for (uint16_t n = 0; n <= 25; ++n) {
      Bytes slot(22);
      for (unsigned char& b : slot) b = static_cast<unsigned char>(random());
      std::memcpy(slot.data(), &n, 2);
      for (uint16_t k = 0; k < n && 2 + k < 22; ++k) {
        slot[2 + k] = static_cast<unsigned char>('a' + random() % 26);
      }
      slots.push_back(slot);
    }
  }
  return slots;
}

// A VARCHAR2(20) into a fixed character place of width bytes.
std::unique_ptr<Conversion> textConversion(uint32_t width) {
  return std::make_unique<Conversion>(
      fetchedText(20),
      [width](ValueFormatDesignator& d) {
        d.designateFixedChar(width, static_cast<EncodingEnum>(7));
      },
      22, true);
}

TEST(OracleDirectConversion, TextsAsTheConverterWritesThem) {
  const std::vector<Bytes> slots = textSlots();
  for (uint32_t width : {1u, 10u, 15u, 16u, 17u, 20u, 32u}) {
    SCOPED_TRACE(width);
    expectSameBytes(*textConversion(width), slots);
  }
}

// How a row holds its columns' indicators: each right before its slot, or all of them side by
// side before the slots (the Oracle bind buffer's row).
enum class Indicators { kBeforeEachSlot, kSideBySide };

struct TogetherColumn {
  std::unique_ptr<Conversion> conversion;
  const std::vector<Bytes>* slots;
};

// Rows of the columns converted together (a row's values one after the other, columns in groups
// and alone) against the converter of each value: the rows answered are the leading rows whose
// values are all present and clean, and each of their places holds the converter's bytes; the
// bytes between the places are left alone.
void expectTogetherAsTheConverters(const std::vector<TogetherColumn>& columns,
                                   Indicators indicators, uint32_t seed) {
  // Each column's clean and unclean values, by the converter.
  struct Values {
    std::vector<Bytes> clean;
    std::vector<Bytes> cleanPlaces;
    std::vector<Bytes> unclean;
  };
  std::vector<Values> values(columns.size());
  for (size_t c = 0; c < columns.size(); ++c) {
    ASSERT_TRUE(columns[c].conversion->found());
    for (const Bytes& slot : *columns[c].slots) {
      const Bytes place = columns[c].conversion->general(slot);
      if (place.empty()) {
        values[c].unclean.push_back(slot);
      } else {
        values[c].clean.push_back(slot);
        values[c].cleanPlaces.push_back(place);
      }
    }
    ASSERT_FALSE(values[c].clean.empty());
    ASSERT_FALSE(values[c].unclean.empty());
  }
  // Row-wise rows (an odd row length) and records (a byte between places).
  std::vector<size_t> slotAt(columns.size());
  std::vector<size_t> indicatorAt(columns.size());
  std::vector<uint32_t> placeAt(columns.size());
  size_t stride = indicators == Indicators::kSideBySide ? 2 * columns.size() : 0;
  uint32_t recordLength = 1;
  for (size_t c = 0; c < columns.size(); ++c) {
    if (indicators == Indicators::kSideBySide) {
      indicatorAt[c] = 2 * c;
    } else {
      indicatorAt[c] = stride;
      stride += 2;
    }
    slotAt[c] = stride;
    stride += columns[c].conversion->slotLength();
    placeAt[c] = recordLength;
    recordLength += columns[c].conversion->placeLength() + 1;
  }
  stride += 3;
  constexpr size_t kRows = 3000;
  std::mt19937 random(seed);
  Bytes block(stride * kRows, 0xAB);
  // Per row and column: the converter's place, empty for a null or an unclean value.
  std::vector<std::vector<Bytes>> expected(kRows, std::vector<Bytes>(columns.size()));
  for (size_t r = 0; r < kRows; ++r) {
    for (size_t c = 0; c < columns.size(); ++c) {
      unsigned char* row = &block[r * stride];
      const uint32_t odds = static_cast<uint32_t>(random() % 400);
      // An indicator that is not 0: -1 (null), or the length of a value cut to its slot, whose
      // low byte may be 0.
      const int16_t indicator = odds == 0 ? -1 : odds == 2 ? 256 : 0;
      std::memcpy(row + indicatorAt[c], &indicator, 2);
      const Values& v = values[c];
      const bool clean = odds != 1;  // a null's slot holds a clean value
      const size_t k = random() % (clean ? v.clean.size() : v.unclean.size());
      const Bytes& slot = clean ? v.clean[k] : v.unclean[k];
      std::memcpy(row + slotAt[c], slot.data(), slot.size());
      if (indicator == 0 && clean) expected[r][c] = v.cleanPlaces[k];
    }
  }
  std::vector<DirectConversion::Placed> placed(columns.size());
  for (size_t c = 0; c < columns.size(); ++c) {
    const Conversion& conversion = *columns[c].conversion;
    ASSERT_EQ(conversion.direct().together, columns[0].conversion->direct().together);
    placed[c] = {{}, &conversion.direct(), placeAt[c], conversion.placeLength()};
  }
  // Blocks of 1-300 rows, each starting after the last one's first null or unclean row.
  size_t start = 0;
  size_t rowsWritten = 0;
  while (start < kRows) {
    const size_t rows = std::min(kRows - start, 1 + random() % 300);
    size_t stop = 0;
    while (stop < rows && std::none_of(expected[start + stop].begin(),
                                       expected[start + stop].end(),
                                       [](const Bytes& place) { return place.empty(); })) {
      ++stop;
    }
    for (size_t c = 0; c < columns.size(); ++c) {
      const unsigned char* row = &block[start * stride];
      placed[c].column = {row + slotAt[c], row + indicatorAt[c], stride,
                          columns[c].conversion->slotLength()};
    }
    Bytes records(recordLength * rows, 0xCC);
    const int32_t done = placed[0].conversion->together(
        placed.data(), static_cast<int32_t>(placed.size()), static_cast<int32_t>(rows),
        records.data(), recordLength);
    ASSERT_EQ(static_cast<size_t>(done), stop) << "rows from " << start;
    for (size_t r = 0; r < stop; ++r) {
      const unsigned char* record = &records[r * recordLength];
      uint32_t at = 0;
      for (size_t c = 0; c < columns.size(); ++c) {
        EXPECT_EQ(record[placeAt[c] - 1], 0xCC) << "row " << start + r << ", column " << c;
        EXPECT_EQ(Bytes(record + placeAt[c], record + placeAt[c] + expected[start + r][c].size()),
                  expected[start + r][c])
            << "row " << start + r << ", column " << c;
        at = placeAt[c] + columns[c].conversion->placeLength();
      }
      EXPECT_EQ(record[at], 0xCC) << "row " << start + r;
    }
    rowsWritten += stop;
    start += stop + 1;
  }
  // Most blocks run long before a null or an unclean value stops them.
  EXPECT_GT(rowsWritten, kRows / 2);
  // Every unclean value of every column stops the group at its row, behind a clean row: the
  // random rows above draw only a few of them.
  for (size_t c = 0; c < columns.size(); ++c) {
    for (const Bytes& unclean : values[c].unclean) {
      Bytes rows(2 * stride, 0xAB);
      for (size_t r = 0; r < 2; ++r) {
        for (size_t d = 0; d < columns.size(); ++d) {
          const Bytes& slot = r == 1 && d == c ? unclean : values[d].clean[0];
          std::memset(&rows[r * stride + indicatorAt[d]], 0, 2);
          std::memcpy(&rows[r * stride + slotAt[d]], slot.data(), slot.size());
        }
      }
      for (size_t d = 0; d < columns.size(); ++d) {
        placed[d].column = {rows.data() + slotAt[d], rows.data() + indicatorAt[d], stride,
                            columns[d].conversion->slotLength()};
      }
      Bytes records(2 * recordLength, 0xCC);
      const int32_t done = placed[0].conversion->together(
          placed.data(), static_cast<int32_t>(placed.size()), 2, records.data(), recordLength);
      ASSERT_EQ(done, 1) << "column " << c << ": " << show(unclean);
      for (size_t d = 0; d < columns.size(); ++d) {
        const Bytes& place = values[d].cleanPlaces[0];
        EXPECT_EQ(Bytes(&records[placeAt[d]], &records[placeAt[d]] + place.size()), place)
            << "column " << d;
      }
    }
  }
}

// Kinds out of order and repeated (groups sort them), columns in the forms a group takes
// (numbers of 8-16 bytes, YYYYMMDD dates, texts of 16-32) and in others, which run alone; with
// the indicators side by side, groups whose slots lie together and apart, of one, two and three
// columns.
TEST(OracleDirectConversion, ColumnsTogetherAsTheConvertersWriteThem) {
  const std::vector<Bytes> numbers = numberSlots();
  const std::vector<Bytes> dates = dateSlots();
  const std::vector<Bytes> texts = textSlots();
  const auto tenColumns = [&] {
    std::vector<TogetherColumn> columns;
    columns.push_back({textConversion(20), &texts});
    columns.push_back({numberConversion(11), &numbers});
    columns.push_back({dateConversion("YMD", 8), &dates});
    columns.push_back({numberConversion(24), &numbers});
    columns.push_back({dateConversion("YMD", 8), &dates});
    columns.push_back({textConversion(32), &texts});
    columns.push_back({dateConversion("D.M.Y", 10), &dates});
    columns.push_back({numberConversion(16), &numbers});
    columns.push_back({textConversion(10), &texts});
    columns.push_back({numberConversion(8), &numbers});
    return columns;
  };
  const auto twoColumns = [&] {
    std::vector<TogetherColumn> columns;
    columns.push_back({dateConversion("YMD", 8), &dates});
    columns.push_back({numberConversion(12), &numbers});
    return columns;
  };
  const auto oneColumn = [&] {
    std::vector<TogetherColumn> columns;
    columns.push_back({textConversion(17), &texts});
    return columns;
  };
  for (Indicators indicators : {Indicators::kBeforeEachSlot, Indicators::kSideBySide}) {
    SCOPED_TRACE(indicators == Indicators::kSideBySide ? "side by side" : "before each slot");
    expectTogetherAsTheConverters(tenColumns(), indicators, 11);
    expectTogetherAsTheConverters(twoColumns(), indicators, 12);
    expectTogetherAsTheConverters(oneColumn(), indicators, 13);
  }
}

// NUMBER columns whose values mostly share one pair count (a key column of whole numbers): a
// group takes such rows by that count from a first row of it on, and every row of another
// count, with a digit byte out of range, null or unclean goes on as the converter writes it.
TEST(OracleDirectConversion, NumbersOfOnePairCountTogetherAsTheConverterWritesThem) {
  const std::vector<Bytes> dates = dateSlots();
  const std::vector<Bytes> texts = textSlots();
  std::mt19937 random(17);
  for (int pairs = 1; pairs <= 8; ++pairs) {
    SCOPED_TRACE(pairs);
    std::vector<Bytes> numbers;
    for (int k = 0; k < 400; ++k) {
      // Mostly whole numbers of this many pairs, now and then one pair more or less.
      const int roll = static_cast<int>(random() % 20);
      const int count = std::max(1, pairs + (roll == 0 ? 1 : roll == 1 ? -1 : 0));
      std::vector<int> digits(count);
      for (int& d : digits) d = static_cast<int>(random() % 100);
      if (random() % 2 == 0) digits[0] = static_cast<int>(random() % 10);  // a leading blank
      if (digits[0] == 0) digits[0] = 1;
      if (digits.back() == 0 && random() % 4 != 0) digits.back() = 1;
      numbers.push_back(oracleNumber(false, count, digits));
      // A digit byte out of range (unclean) or a negative value now and then.
      if (roll == 2) numbers.back()[2 + random() % count] = random() % 2 == 0 ? 0 : 101;
      if (roll == 3) numbers.back() = oracleNumber(true, count, digits);
    }
    // NUMBER(10)'s place, which holds up to 5 pairs, and a place for 8.
    for (uint32_t width : {11u, 16u}) {
      if (width == 11 && pairs > 5) continue;
      SCOPED_TRACE(width);
      std::vector<TogetherColumn> columns;
      columns.push_back({numberConversion(width), &numbers});
      columns.push_back({dateConversion("YMD", 8), &dates});
      columns.push_back({textConversion(20), &texts});
      columns.push_back({numberConversion(width), &numbers});
      expectTogetherAsTheConverters(columns, Indicators::kSideBySide, 20 + pairs);
    }
  }
}

}  // namespace
