// ToLower; see VHToLowerFunctionNode.h.
#include "engine/functions/VHToLowerFunctionNode.h"

// Copies the lower-casing node through its copy constructor; the caller owns it.
VHFunctionNode* VHToLowerFunctionNode::clone() const { return new VHToLowerFunctionNode(*this); }
