// Conversions through converter objects: a value-format converter's output and its refusals.
#include <cstring>
#include <string>

#include <gtest/gtest.h>

#include "common/ValueHandling/ValueFormatConverter.h"
#include "engine/conversions/vhcvobj.h"

namespace TALVANE_UNITY_ID {

// Writes the source in capitals, at most as many bytes as the target holds; a '!' is refused
// after the bytes before it, a '~' converts with lost precision.
class CapitalsConverter : public ValueFormatConverter {
 public:
  bool getOutputLength(uint32_t inputLength, uint32_t& outputLength) override {
    outputLength = inputLength;
    return true;
  }
  ConversionStatus convert(const void* source, uint32_t& sourceLength, void* target,
                           uint32_t& targetLength) override {
    const auto* in = static_cast<const char*>(source);
    auto* out = static_cast<char*>(target);
    uint32_t n = 0;
    ConversionStatus status = ConversionOk;
    for (; n < sourceLength && n < targetLength; ++n) {
      if (in[n] == '!') {
        status = ConversionInvalid;
        break;
      }
      if (in[n] == '~') status = ConversionInexact;
      out[n] = static_cast<char>(in[n] >= 'a' && in[n] <= 'z' ? in[n] - 32 : in[n]);
    }
    targetLength = n;
    return status;
  }
};

TEST(ConverterObjects, AValueFormatConverterWritesTheTargetAndReportsARefusal) {
  CapitalsConverter converter;
  struct Case {
    std::string source;
    int32_t capacity;
    int expected;
    std::string value;
  } cases[] = {
      {"abc1", 8, 42, "ABC1"},
      {"abcdef", 4, 42, "ABCD"},  // the target takes what fits
      {"ab!cd", 8, 2, "AB"},      // a refused value keeps what was written
      {"a~b", 8, 2, "A~B"},       // so does one that lost precision
      {"", 8, 42, ""},
  };
  for (const auto& c : cases) {
    unsigned char target[8];
    std::memset(target, '.', sizeof target);
    const unsigned char* output = nullptr;
    int32_t length = -1;
    const int result = vh_convert_through_object(
        &converter, kConverterValueFormat, nullptr, nullptr,
        reinterpret_cast<const unsigned char*>(c.source.data()),
        static_cast<int32_t>(c.source.size()), target, c.capacity, &output, &length);
    EXPECT_EQ(result, c.expected) << c.source;
    ASSERT_EQ(output, target) << c.source;
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(output), static_cast<size_t>(length)),
              c.value)
        << c.source;
  }
}

}  // namespace TALVANE_UNITY_ID
