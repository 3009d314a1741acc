// The date token table.
#include "common/ValueHandling/DateMaskTokens.h"

namespace {

// Holds one row per token, found by position, so rows must not be moved: the mask compiler tests
// token numbers such as 2, 3, 8 and 24 directly. A row's bounds are digit text that packDateDigits
// turns into integers for range tests.
const DateMaskTokenInfo kTokens[26] = {
    {"DD", 1, 1, 2, "01", "31"},    {"DD0", 1, 0, 2, "01", "31"},   {"DAY", 2, 6, 0, "", ""},
    {"DY", 2, 5, 0, "", ""},        {nullptr, 2, 0, 2, "01", "07"}, {"DDTH", 1, 2, 2, "01", "31"},
    {"MM", 4, 1, 2, "01", "12"},    {"MM0", 4, 0, 2, "01", "12"},   {"MON", 4, 6, 0, "", ""},
    {"MN", 4, 5, 0, "", ""},        {"MMTH", 4, 2, 2, "01", "12"},  {"YY", 8, 0, 2, "00", "99"},
    {"YEAR", 8, 0, 4, "0000", "9999"}, {"HH", 48, 1, 2, "00", "23"}, {"HH0", 48, 0, 2, "00", "23"},
    {"HR", 16, 1, 2, "01", "12"},   {"HR0", 16, 0, 2, "01", "12"},  {"MI", 64, 1, 2, "00", "59"},
    {"MI0", 64, 0, 2, "00", "59"},  {"SE", 128, 1, 2, "00", "59"},  {"SE0", 128, 0, 2, "00", "59"},
    {"SF0", 128, 3, 2, "00", "59"}, {"SF", 128, 4, 2, "00", "59"},  {"AM", 32, 7, 0, "", ""},
    {"A.M.", 32, 7, 0, "", ""},     {nullptr, 32, 0, 2, "00", "01"},
};

}  // namespace

const DateMaskTokenInfo* dateMaskTokenInfo(std::int32_t token) {
  return token >= 0 && token < 26 ? &kTokens[token] : nullptr;
}

// Four digits fill the 32 bits, and a longer input loses its leading ones. A count of 0 gives 0.
// Results compare like numbers only between inputs of equal length.
std::uint32_t packDateDigits(const char* digits, int count) {
  std::uint32_t value = 0;
  for (int i = 0; i < count; ++i) value = value << 8 | static_cast<unsigned char>(digits[i]);
  return value;
}
