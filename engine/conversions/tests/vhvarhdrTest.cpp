// The header of variable-record output files, byte by byte.
#include <cstring>
#include <ctime>
#include <string>
#include <vector>

#include "engine/definitions/DefinitionRecords.h"
#include "engine/definitions/tests/DefinitionsFixture.h"
#include "engine/conversions/vhvarhdr.h"
#include "engine/records/vhofxsi.h"

namespace {

class VariableHeaderTest : public DefinitionsTest {};

bool isDigits(const unsigned char* p, int n) {
  for (int i = 0; i < n; ++i) {
    if (p[i] < '0' || p[i] > '9') return false;
  }
  return true;
}

TEST_F(VariableHeaderTest, EveryByteOfTheHeader) {
  // The limits sit on both sides of a switch: a maximum of 4095 gives the first form of the
  // leading four bytes, 4096 and above the other.
  struct Case {
    int32_t maximum, minimum;
    std::vector<unsigned char> first4;
  } cases[] = {{4095, 10, {0x30, 0x7E, 0x00, 0x00}}, {4096, 1, {0x30, 0x00, 0x00, 0x7C}},
               {70000, 300, {0x30, 0x00, 0x00, 0x7C}}};
  for (const auto& c : cases) {
    // The area is filled with EE so that a byte the function leaves alone cannot pass for a zero
    // it wrote.
    std::vector<unsigned char> area(200, 0xEE);
    OutputBuffer buffer{reinterpret_cast<char*>(area.data()), 200,
                        reinterpret_cast<char*>(area.data()), 0};
    OutputEntry output{};
    output.maxRecordLength = c.maximum;
    output.minRecordLength = c.minimum;
    const std::time_t before = std::time(nullptr);
    vh_write_variable_file_header(&output, &buffer);
    EXPECT_EQ(buffer.length, 128);
    const unsigned char* h = area.data();
    EXPECT_EQ(std::vector<unsigned char>(h, h + 4), c.first4);
    // Bytes 8 to 21 hold fourteen digits: the date as two-digit year, month and day, six more
    // digits, and a fixed "00" at 20 and 21. The same fourteen are repeated from byte 22.
    ASSERT_TRUE(isDigits(h + 8, 14));
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(h + 20), 2), "00");
    EXPECT_EQ(std::memcmp(h + 8, h + 22, 14), 0);
    std::tm local{};
    localtime_r(&before, &local);
    char date[8];
    // tm_year counts from 1900 and tm_mon from 0, hence the remainder and the added 1: a tm_year
    // of 125 is written as 25.
    std::snprintf(date, sizeof date, "%02d%02d%02d", local.tm_year % 100, local.tm_mon + 1,
                  local.tm_mday);
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(h + 8), 6), date);
    EXPECT_EQ(h[37], 0x3E);
    EXPECT_EQ(h[39], 0x01);
    EXPECT_EQ(h[48], 0x01);
    // Each record length is stored in two bytes, high byte first: 4095 gives 0F FF, and the low 16
    // bits of 70000 (hex 11170) give 11 70.
    EXPECT_EQ(h[56], (c.maximum >> 8) & 0xFF);
    EXPECT_EQ(h[57], c.maximum & 0xFF);
    EXPECT_EQ(h[60], (c.minimum >> 8) & 0xFF);
    EXPECT_EQ(h[61], c.minimum & 0xFF);
    EXPECT_EQ(std::vector<unsigned char>(h + 108, h + 112),
              (std::vector<unsigned char>{0x42, 0x0B, 0x00, 0xF2}));
    // Bytes not checked by value above must be zero, which together with the fill proves that the
    // whole header is written. A newly used header byte has to be added to this condition.
    for (int i = 0; i < 128; ++i) {
      const bool named = i < 4 || (i >= 8 && i < 36) || i == 37 || i == 39 || i == 48 ||
                         i == 56 || i == 57 || i == 60 || i == 61 || (i >= 108 && i < 112);
      if (!named) {
        EXPECT_EQ(h[i], 0) << "byte " << i;
      }
    }
    EXPECT_EQ(h[128], 0xEE);  // nothing past the header
  }
}

}  // namespace
