// A program under construction: the growing list of instructions a program generator appends
// to and patches by index (XMLExtractInstructionGenerator for extraction programs,
// XMLWriteInstructionGenerator for write programs). The builder creates every instruction it
// appends but deletes none: the consumer that takes the list over (the Extractor, the XML record
// writer) owns them. Indices start at 0 and never change.
#pragma once

#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

#include "common/XML/ExtractInstruction.h"

class ExtractScriptBuilder {
 public:
  ExtractScriptBuilder() = default;
  virtual ~ExtractScriptBuilder() = default;  // the list only
  ExtractScriptBuilder(const ExtractScriptBuilder&) = delete;
  ExtractScriptBuilder& operator=(const ExtractScriptBuilder&) = delete;

  // Appends a new instruction (the text up to its first zero byte) and answers its index.
  int32_t appendInstruction(int32_t opcode, int32_t operand, const std::string& text,
                            bool convert, int32_t writerValue);
  // Appends XE_RELEASE_RECORD when the flag is set.
  void appendReleaseRecord(bool release);
  // Sets the operand of the instruction at the index (a patched jump or skip).
  void setOperand(uint32_t index, int32_t value) { instructions_[index]->setOperand(value); }
  int32_t size() const { return static_cast<int32_t>(instructions_.size()); }
  // The list, for the consumer to copy the instruction pointers from.
  std::vector<ExtractInstruction*>& getInstructions() { return instructions_; }
  // "Displaying Extract Engine: size N" and every instruction's dump.
  void display(std::FILE* stream) const;

 private:
  std::vector<ExtractInstruction*> instructions_;  // not owned once taken over
};
