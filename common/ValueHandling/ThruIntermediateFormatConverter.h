// Conversion through an intermediate format: a first converter writes the source value into a
// scratch buffer in the intermediate format and a second one reads it from there into the
// target. The buffer starts in call-local storage and grows only after the first leg answers
// 258 (to that leg's own output length when it can tell, else twice the size, never beyond the
// intermediate maximum); a buffer grown beyond the call-local one is the converter's own and
// kept for the values that follow, so that long values do not allocate each time (a converter
// is used by one thread at a time). The more severe leg status is the answer, which an adjuster may soften.
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "common/ValueHandling/ValueFormatConverterWithImp.h"

// Rewrites a non-zero combined status.
class ConversionStatusAdjuster {
 public:
  virtual ~ConversionStatusAdjuster() = default;
  virtual void adjust(ConversionStatus& status) = 0;
};

// Turns each listed status into 0 (a binary float source lists 257: its text is never exact).
class SuppressingConversionStatusAdjuster : public ConversionStatusAdjuster {
 public:
  void addSuppressedStatus(ConversionStatus status) { suppressed_.push_back(status); }
  void adjust(ConversionStatus& status) override;

 private:
  std::vector<ConversionStatus> suppressed_;
};

// The two legs, the intermediate maximum and initial buffer size, and the adjuster; owns them.
class ThruIntermediateFormatConversionInfo : public ValueFormatConversionInfo {
 public:
  ~ThruIntermediateFormatConversionInfo() override;
  // The second leg's encoding options (the target format's).
  ValueEncodingOptions* getEncodingOptions() override;

  void setFirstConverter(ValueFormatConverter* converter, uint32_t intermediateMaximum);
  void setBufferSize(int32_t size) { bufferSize = size; }
  void setSecondConverter(ValueFormatConverter* converter);
  void setStatusAdjuster(ConversionStatusAdjuster* adjuster);

  ValueFormatConverter* first = nullptr;       // owned
  uint32_t intermediateMaximum = 0xFFFFFFFFu;
  int32_t bufferSize = 64;
  ValueFormatConverter* second = nullptr;      // owned
  ConversionStatusAdjuster* adjuster = nullptr;  // owned, may be null

  // The kept work area of at least size bytes, grown (its bytes not kept) when smaller.
  unsigned char* keptArea(uint32_t size);
  std::unique_ptr<unsigned char[]> kept;
  uint32_t keptSize = 0;
};

struct ThruIntermediateFormatConversionImp {
  using ConversionInfo = ThruIntermediateFormatConversionInfo;
  static ConversionStatus convert(const void* source, uint32_t& sourceLength, void* target,
                                  uint32_t& targetLength, ValueFormatConversionInfo* info);
};

class ThruIntermediateFormatConverter
    : public ValueFormatConverterWithImp<ThruIntermediateFormatConversionImp> {};

// A converter through the intermediate format; owns both legs and the adjuster (may be null).
ThruIntermediateFormatConverter* newThruIntermediateFormatConverter(
    ValueFormatConverter* first, uint32_t intermediateMaximum, int32_t bufferSize,
    ValueFormatConverter* second, ConversionStatusAdjuster* adjuster);
