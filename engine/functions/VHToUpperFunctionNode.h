// "ToUpper": the text with its letters in upper case.
#pragma once

#include "engine/functions/VHCaseConversionFunctionNode.h"

class VHToUpperFunctionNode : public VHCaseConversionFunctionNode {
 public:
  VHToUpperFunctionNode() { setTable(true, false); }
  VHToUpperFunctionNode(const VHToUpperFunctionNode& source) = default;
  VHFunctionNode* clone() const override;

 protected:
  bool upperCase() const override { return true; }
};
