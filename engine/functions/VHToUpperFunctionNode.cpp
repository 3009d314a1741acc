// ToUpper; see VHToUpperFunctionNode.h.
#include "engine/functions/VHToUpperFunctionNode.h"

// Copies the upper-casing node through its copy constructor; the caller owns it.
VHFunctionNode* VHToUpperFunctionNode::clone() const { return new VHToUpperFunctionNode(*this); }
