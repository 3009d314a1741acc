// "Round": a number rounded to a number of decimal places, ties away from zero.
#pragma once

#include "engine/functions/VHEstimateFunctionNode.h"

class VHRoundFunctionNode : public VHEstimateFunctionNode {
 public:
  VHRoundFunctionNode() = default;
  VHRoundFunctionNode(const VHRoundFunctionNode& source) = default;
  VHFunctionNode* clone() const override;

 protected:
  bool rounds() const override { return true; }
};
