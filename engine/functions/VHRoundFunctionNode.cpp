// Round; see VHRoundFunctionNode.h.
#include "engine/functions/VHRoundFunctionNode.h"

// Copies the node on the heap through the defaulted copy constructor.
VHFunctionNode* VHRoundFunctionNode::clone() const { return new VHRoundFunctionNode(*this); }
