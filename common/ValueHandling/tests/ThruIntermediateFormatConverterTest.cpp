// Conversion through an intermediate format: the leg statuses, the adjuster and the growth of
// the intermediate buffer, which is kept once grown.
#include <cstring>
#include <memory>
#include <vector>

#include <gtest/gtest.h>

#include "common/ValueHandling/ThruIntermediateFormatConverter.h"

namespace TALVANE_UNITY_ID {

// A leg that answers a given status and records the capacities it was offered; it asks for a
// larger buffer (258) until the capacity reaches `enough`.
class FakeLeg : public ValueFormatConverter {
 public:
  FakeLeg(ConversionStatus status, uint32_t enough, bool tells, uint32_t told,
          std::vector<uint32_t>* offered)
      : status_(status), enough_(enough), tells_(tells), told_(told), offered_(offered) {}
  bool getOutputLength(uint32_t, uint32_t& out) override {
    if (tells_) out = told_;
    return tells_;
  }
  ConversionStatus convert(const void*, uint32_t&, void* target, uint32_t& length) override {
    if (offered_ != nullptr) offered_->push_back(length);
    if (length < enough_) return ConversionOverflow;
    std::memset(target, 'x', 1);
    length = 1;
    return status_;
  }

 private:
  ConversionStatus status_;
  uint32_t enough_;
  bool tells_;
  uint32_t told_;
  std::vector<uint32_t>* offered_;
};

ConversionStatus run(ValueFormatConverter& converter) {
  char target[8];
  uint32_t sourceLength = 1;
  uint32_t targetLength = sizeof target;
  return converter.convert("s", sourceLength, target, targetLength);
}

TEST(ThruIntermediate, LegStatusesCombineBySeverityAndMayBeSoftened) {
  struct Case {
    ConversionStatus first;
    ConversionStatus second;
    ConversionStatus combined;
    ConversionStatus suppressed;  // with an adjuster suppressing 257
  } cases[] = {
      {ConversionInexact, ConversionOverflow, ConversionInexact, ConversionOk},
      {ConversionOverflow, ConversionInexact, ConversionOverflow, ConversionOverflow},
      {ConversionOk, ConversionInvalid, ConversionInvalid, ConversionInvalid},
      {ConversionInvalid, ConversionOk, ConversionInvalid, ConversionInvalid},
      {ConversionInexact, ConversionOk, ConversionInexact, ConversionOk},
  };
  for (const Case& c : cases) {
    for (bool adjusted : {false, true}) {
      SuppressingConversionStatusAdjuster* adjuster = nullptr;
      if (adjusted) {
        adjuster = new SuppressingConversionStatusAdjuster();
        adjuster->addSuppressedStatus(ConversionInexact);
      }
      std::unique_ptr<ThruIntermediateFormatConverter> converter(newThruIntermediateFormatConverter(
          new FakeLeg(c.first, 0, false, 0, nullptr), 65535, 128,
          new FakeLeg(c.second, 0, false, 0, nullptr), adjuster));
      EXPECT_EQ(run(*converter), adjusted ? c.suppressed : c.combined)
          << c.first << " then " << c.second;
    }
  }
}

TEST(ThruIntermediate, TheBufferGrowsOnlyAfterAnOverflowAndNotBeyondItsMaximum) {
  std::vector<uint32_t> offered;
  std::unique_ptr<ThruIntermediateFormatConverter> doubling(newThruIntermediateFormatConverter(
      new FakeLeg(ConversionOk, 100000, false, 0, &offered), 65535, 128,
      new FakeLeg(ConversionOk, 0, false, 0, nullptr), nullptr));
  EXPECT_EQ(run(*doubling), ConversionOverflow);
  const std::vector<uint32_t> expected = {128, 256, 512, 1024, 2048, 4096, 8192, 16384, 32768, 65535};
  EXPECT_EQ(offered, expected);

  // A leg that tells its output length gets exactly that.
  offered.clear();
  std::unique_ptr<ThruIntermediateFormatConverter> told(newThruIntermediateFormatConverter(
      new FakeLeg(ConversionOk, 700, true, 700, &offered), 65535, 128,
      new FakeLeg(ConversionOk, 0, false, 0, nullptr), nullptr));
  EXPECT_EQ(run(*told), ConversionOk);
  EXPECT_EQ(offered, (std::vector<uint32_t>{128, 700}));
  // The grown buffer is kept: the values that follow start at its size.
  offered.clear();
  EXPECT_EQ(run(*told), ConversionOk);
  EXPECT_EQ(run(*told), ConversionOk);
  EXPECT_EQ(offered, (std::vector<uint32_t>{700, 700}));

  // An answer no larger than the buffer is not retried: its 258 stands.
  offered.clear();
  std::unique_ptr<ThruIntermediateFormatConverter> stuck(newThruIntermediateFormatConverter(
      new FakeLeg(ConversionOk, 700, true, 100, &offered), 65535, 128,
      new FakeLeg(ConversionOk, 0, false, 0, nullptr), nullptr));
  EXPECT_EQ(run(*stuck), ConversionOverflow);
  EXPECT_EQ(offered, (std::vector<uint32_t>{128}));
}

}  // namespace TALVANE_UNITY_ID
