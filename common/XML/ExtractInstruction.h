// The instruction records of XML programs and the list builder that collects them. Extraction
// programs (the XML extraction engine's) and write programs (XMLWriteInstructionGenerator's)
// share the record; write programs use the opcodes 36-59 and the extraction engine's jump 27.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

// The unconditional jump of both program kinds: continue at the operand's index.
inline constexpr int32_t XE_JUMP_TO = 27;

// Write opcodes.
enum : int32_t {
  XW_WRITE_DECLARATION = 36,
  XW_WRITE_ROOT_START = 37,
  XW_WRITE_TAG_OPEN = 38,
  XW_WRITE_TAG_CLOSE = 39,
  XW_WRITE_ATTRIBUTE_NAME = 40,
  XW_WRITE_ATTRIBUTE_END = 41,
  XW_WRITE_END_TAG = 42,
  XW_WRITE_NIL_END = 43,
  XW_WRITE_CHARACTER_VALUE = 44,
  XW_WRITE_NUMBER_VALUE = 45,
  XW_WRITE_DATE_VALUE = 46,
  XW_WRITE_BIT_VALUE = 47,
  XW_WRITE_TAB = 48,
  XW_WRITE_NEWLINE = 49,
  XW_WRITE_BLANK = 50,
  XW_SKIP_IF_NULL = 51,
  XW_NEXT_SLOT = 52,
  XW_NEXT_RECORD = 53,
  XW_SKIP_IF_RECORD = 54,
  XW_SUSPEND = 55,
  XW_LOCATE_VALUES = 56,
  XW_SKIP_IF_ANY_VALUE = 57,
  XW_SKIP_SLOTS = 58,
  XW_REPORT_CHOICE_CONFLICT = 59,
};

struct ExtractInstruction {
  ExtractInstruction(int32_t opcode, int32_t operand, const std::string& text, int32_t flag,
                     int32_t secondOperand)
      : opcode(opcode),
        operand(operand),
        text(text),
        textLength(static_cast<int32_t>(text.size())),
        flag(flag),
        secondOperand(secondOperand) {}

  int32_t opcode;
  int32_t operand;        // jump target, skip distance or slot count; -1 when none
  std::string text;       // element or attribute name, or empty
  int32_t textLength;
  int32_t flag;
  int32_t secondOperand;  // slots examined by XW_SKIP_IF_ANY_VALUE
};

// A program under construction. Its instructions belong to whoever takes them over: deleting
// the builder frees only its list.
class ExtractScriptBuilder {
 public:
  ExtractScriptBuilder() = default;
  ~ExtractScriptBuilder() = default;
  ExtractScriptBuilder(const ExtractScriptBuilder&) = delete;
  ExtractScriptBuilder& operator=(const ExtractScriptBuilder&) = delete;

  // Appends a new instruction and answers its index.
  int32_t append(int32_t opcode, int32_t operand, const std::string& text, int32_t flag,
                 int32_t secondOperand) {
    instructions_.push_back(new ExtractInstruction(opcode, operand, text, flag, secondOperand));
    return static_cast<int32_t>(instructions_.size()) - 1;
  }
  void setOperand(int32_t index, int32_t operand) {
    instructions_[static_cast<size_t>(index)]->operand = operand;
  }
  int32_t size() const { return static_cast<int32_t>(instructions_.size()); }
  std::vector<ExtractInstruction*>& instructions() { return instructions_; }

 private:
  std::vector<ExtractInstruction*> instructions_;  // not owned once taken over
};
