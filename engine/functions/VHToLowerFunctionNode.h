// "ToLower": the text with its letters in lower case.
#pragma once

#include "engine/functions/VHCaseConversionFunctionNode.h"

class VHToLowerFunctionNode : public VHCaseConversionFunctionNode {
 public:
  VHToLowerFunctionNode() { setTable(false, false); }
  VHToLowerFunctionNode(const VHToLowerFunctionNode& source) = default;
  VHFunctionNode* clone() const override;

 protected:
  bool upperCase() const override { return false; }
};
