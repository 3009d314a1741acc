/*
 * Checks conversion between one-byte text and UTF-16 in both directions, with converters that a
 * factory picks from a pair of numeric codes. openConverter takes a new converter through create,
 * setWrapper and open, and the death test shows that the process stops when this order is broken.
 * convert reads its length argument as the capacity of the target and writes back the number of
 * units produced, so it has to be set again before another call. The outcome of the last call can
 * be read through isOk and getErrorText.
 */
#include "common/Generic/Utilities/EncodingConverter.h"

#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "UnicodeDriver.h"

namespace {

using EncodingConverterTest = UnicodeDriverTest;
using Converter = std::unique_ptr<EncodingConverter>;

// A new converter is not ok yet has no error text; isOk turns true once open succeeds.
Converter openConverter(int source, int target, IcuWrapper* wrapper) {
  Converter converter(createEncodingConverter(source, target));
  EXPECT_NE(converter, nullptr);
  EXPECT_FALSE(converter->isOk());
  EXPECT_EQ(converter->getErrorText(), "");
  converter->setWrapper(wrapper);
  converter->open();
  EXPECT_TRUE(converter->isOk()) << converter->getErrorText();
  return converter;
}

TEST_F(EncodingConverterTest, OnlyAsciiAndUtf16PairsExist) {
  struct Case {
    int source, target;
    bool exists;
  } cases[] = {{8, 1, true}, {1, 8, true}, {0, 1, false}, {8, 3, false}, {1, 1, false}, {9, 1, false}};
  for (const auto& c : cases)
    EXPECT_EQ(Converter(createEncodingConverter(c.source, c.target)) != nullptr, c.exists)
        << c.source << "->" << c.target;
}

TEST_F(EncodingConverterTest, ConvertsEveryByteBothWays) {
  Converter toUtf16 = openConverter(8, 1, wrapper_);
  Converter toAscii = openConverter(1, 8, wrapper_);
  std::vector<unsigned char> bytes(256);
  for (int i = 0; i < 256; ++i) bytes[i] = i;
  std::vector<uint16_t> units(256);
  int32_t produced = units.size();
  ASSERT_TRUE(toUtf16->convert(bytes.data(), 256, units.data(), &produced));
  ASSERT_EQ(produced, 256);
  for (int i = 0; i < 256; ++i) EXPECT_EQ(units[i], i);  // ISO 8859-1 is the first 256 code points
  std::vector<unsigned char> back(256);
  produced = back.size();
  ASSERT_TRUE(toAscii->convert(units.data(), 256, back.data(), &produced));
  EXPECT_EQ(produced, 256);
  EXPECT_EQ(back, bytes);
}

TEST_F(EncodingConverterTest, FailuresShowInFlagAndTextAndDoNotStick) {
  Converter toAscii = openConverter(1, 8, wrapper_);
  char target[8];
  // 0x20AC lies above 0xFF and has no one-byte form, so the call fails although the 'a' before it
  // would fit.
  const uint16_t euro[] = {'a', 0x20AC};
  int32_t produced = sizeof target;
  EXPECT_FALSE(toAscii->convert(euro, 2, target, &produced));
  EXPECT_FALSE(toAscii->isOk());
  EXPECT_NE(toAscii->getErrorText(), "");

  const uint16_t plain[] = {'o', 'k'};
  produced = 1;
  EXPECT_FALSE(toAscii->convert(plain, 2, target, &produced));  // target too short

  produced = sizeof target;
  EXPECT_TRUE(toAscii->convert(plain, 2, target, &produced));
  EXPECT_EQ(produced, 2);
  EXPECT_EQ(toAscii->getErrorText(), "");
}

TEST_F(EncodingConverterTest, CloneHasItsOwnHandle) {
  Converter original = openConverter(8, 1, wrapper_);
  Converter copy(static_cast<EncodingConverter*>(original->clone()));
  // Dropping the original first shows that the copy does not lean on its handle.
  original.reset();
  ASSERT_TRUE(copy->isOk());
  uint16_t units[4];
  int32_t produced = 4;
  EXPECT_TRUE(copy->convert("xyz", 3, units, &produced));
  EXPECT_EQ(produced, 3);
  EXPECT_EQ(units[2], 'z');

  // A converter that was never opened clones without a handle.
  Converter closed(createEncodingConverter(8, 1));
  Converter closedCopy(static_cast<EncodingConverter*>(closed->clone()));
  // The clone reports ok although a fresh converter does not, so isOk alone does not prove that a
  // handle is open.
  EXPECT_TRUE(closedCopy->isOk());
}

using EncodingConverterDeathTest = UnicodeDriverTest;

TEST_F(EncodingConverterDeathTest, WrapperAndOpenOrderIsEnforced) {
  Converter converter(createEncodingConverter(8, 1));
  // EXPECT_DEATH runs its statement in a child process, so this converter stays unopened and the
  // later steps can build on it.
  EXPECT_DEATH(converter->open(), "in EncodingConverter");
  uint16_t units[2];
  int32_t length = 2;
  EXPECT_DEATH(converter->convert("ab", 2, units, &length), "in EncodingConverter");
  converter->setWrapper(wrapper_);
  EXPECT_DEATH(converter->setWrapper(wrapper_), "in EncodingConverter");
  converter->open();
  EXPECT_DEATH(converter->open(), "in EncodingConverter");
}

}  // namespace
