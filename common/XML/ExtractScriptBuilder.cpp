// The list builder of XML programs; see ExtractScriptBuilder.h.
#include "common/XML/ExtractScriptBuilder.h"

// The returned index is what a generator keeps to patch a forward jump through setOperand once its
// target is known.
int32_t ExtractScriptBuilder::appendInstruction(int32_t opcode, int32_t operand,
                                                const std::string& text, bool convert,
                                                int32_t writerValue) {
  instructions_.push_back(
      new ExtractInstruction(opcode, operand, text.c_str(), convert, writerValue));
  return static_cast<int32_t>(instructions_.size()) - 1;
}

// The generator can pass its condition straight in; without the flag no index is used up, so later
// instructions move up by one.
void ExtractScriptBuilder::appendReleaseRecord(bool release) {
  if (release) appendInstruction(XE_RELEASE_RECORD, -1, std::string(), true, 0);
}

void ExtractScriptBuilder::display(std::FILE* stream) const {
  std::fprintf(stream, "Displaying Extract Engine: size %d\n", size());
  for (size_t i = 0; i < instructions_.size(); ++i) {
    instructions_[i]->dump(stream, static_cast<int32_t>(i));
  }
}
