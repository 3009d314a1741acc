// "Truncate": a number cut to a number of decimal places.
#pragma once

#include "engine/functions/VHEstimateFunctionNode.h"

class VHTruncateFunctionNode : public VHEstimateFunctionNode {
 public:
  VHTruncateFunctionNode() = default;
  VHTruncateFunctionNode(const VHTruncateFunctionNode& source) = default;
  VHFunctionNode* clone() const override;

 protected:
  bool rounds() const override { return false; }
};
