// "Rand": a pseudo-random 8-byte floating-point number in [0, 1), from a 31-bit linear
// congruential sequence. The optional argument is a positive integer constant, the seed.
//
// Each node copy keeps its own seed and continues from the seed it was copied with, so every
// evaluating thread has its own sequence; the call is never computed in advance.
#pragma once

#include <cstdint>

#include "engine/functions/VHFunctionNode.h"

class VHRandFunctionNode : public VHFunctionNode {
 public:
  static constexpr std::uint32_t kDefaultSeed = 0x7FFFFFFF;

  VHRandFunctionNode();
  VHRandFunctionNode(const VHRandFunctionNode& source) = default;

  VHFunctionNode* clone() const override { return new VHRandFunctionNode(*this); }
  std::int32_t getMinimumArgumentCount() const override { return 0; }
  std::int32_t getMaximumArgumentCount() const override { return 1; }
  void getResultFormat(std::int32_t* type, std::int32_t* length, std::int32_t* variable,
                       void** format) override;
  std::int32_t getResultDataType() override { return 11; }
  bool getFixedResultLength(std::int32_t* length) override;
  bool getExpectedArgumentClass(std::int32_t n, std::int32_t* cls) override;
  int getExpectedArgumentDescription(std::int32_t n, const char** text,
                                     std::int32_t* length) override;
  // The seed: a numeric constant above 0 that fits 32 bits, else 2177.
  bool checkArgument(std::int32_t n, ValueAttributes* argument, const TextPosition* at) override;
  void getArgumentFormat(std::int32_t n, FieldProcessingInfo* argument, std::int32_t* type,
                         std::int32_t* length, std::int32_t* fixed, void** format) override;
  bool hasConstantArguments() override { return false; }
  // Advances the seed; the argument is not read.
  int evaluate(RecordInstance* record, ValueEvaluationState* state, const unsigned char** value,
               std::int32_t* bitOffset, std::int32_t* length, ValueResultFormat* format,
               std::int32_t* status) override;

  // The next number of the sequence from *seed, which advances.
  static double next(std::uint32_t* seed);

 private:
  std::uint32_t seed_ = kDefaultSeed;
};
