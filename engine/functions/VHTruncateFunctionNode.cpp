// Truncate; see VHTruncateFunctionNode.h.
#include "engine/functions/VHTruncateFunctionNode.h"

// Copies the truncating node through its copy constructor; the caller owns it.
VHFunctionNode* VHTruncateFunctionNode::clone() const { return new VHTruncateFunctionNode(*this); }
