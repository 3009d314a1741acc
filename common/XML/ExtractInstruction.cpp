// Instructions of XML programs; see ExtractInstruction.h.
#include "common/XML/ExtractInstruction.h"

#include <cstring>

namespace {

// Dump names of the extraction opcodes; the numbers without a name print as "XE_????".
const char* const kOpcodeNames[] = {
    "XE_ERROR_LOCATE_LAYOUT_START",
    "XE_ERROR_END_TAG",
    "XE_LOCATE_LAYOUT_START",
    "XE_END_OF_INPUT",
    "XE_NEXT_ITEM",
    "XE_SKIP_IF_OPEN_TAG",
    "XE_SKIP_IF_NOT_OPEN_TAG",
    "XE_SKIP_IF_CLOSE_TAG",
    "XE_SKIP_IF_NOT_NAME_MATCH",
    "XE_SKIP_IF_NAME_MATCH",
    "XE_EXPECT_OPEN_TAG",
    "XE_EXPECT_NAME",
    "XE_PUSH_ATTRIBUTE",
    "XE_PUSH_ATTRIBUTE_OPTIONAL_DEFAULT",
    "XE_PUSH_ATTRIBUTE_OPTIONAL_FIXED",
    nullptr,
    "XE_PUSH_SIMPLE_CONTENT",
    "XE_PUSH_EMPTY_CONTENT",
    nullptr,
    nullptr,
    nullptr,
    nullptr,
    nullptr,
    "XE_PUSH_EMPTY_STRINGS",
    "XE_SKIP_ELEMENT",
    "XE_DEFAULT_VALUE",
    "XE_FIXED_VALUE",
    "XE_JUMP_TO",
    "XE_RESET_LEVEL",
    "XE_COMPLETE_RECORD",
    "XE_RELEASE_RECORD",
    "XE_SKIP_IF_HAS_BEEN_RELEASED",
    "XE_RESET_RECORD_RELEASED_FLAG",
};

}  // namespace

// The text member must be declared before textLength, because members are initialised in
// declaration order and the length is measured on the stored copy. The length thus counts the
// bytes kept, and a null text gives an empty string of length 0.
ExtractInstruction::ExtractInstruction(int32_t opcode, int32_t operand, const char* text,
                                       bool convert, int32_t writerValue)
    : opcode(opcode),
      operand(operand),
      text(text != nullptr ? text : ""),
      textLength(static_cast<int32_t>(this->text.size())),
      convert(convert ? 1 : 0),
      writerValue(writerValue) {}

// The table is indexed by opcode and ends at 32, so the write opcodes 36 to 59 fall outside it,
// while 15 hits a null entry inside it; both yield the placeholder.
const char* ExtractInstruction::getOpcodeName(int32_t opcode) {
  constexpr int32_t kNamed = static_cast<int32_t>(sizeof kOpcodeNames / sizeof kOpcodeNames[0]);
  if (opcode < 0 || opcode >= kNamed || kOpcodeNames[opcode] == nullptr) return "XE_????";
  return kOpcodeNames[opcode];
}

void ExtractInstruction::dump(std::FILE* stream, int32_t index) const {
  std::fprintf(stream, "%d:\t%s", index, getOpcodeName(opcode));
  // A negative operand means none and is left out, but the blank before the text is written
  // regardless: instruction 4 with opcode 4, operand -1 and no text prints "4:", a tab,
  // "XE_NEXT_ITEM" and a blank.
  if (operand >= 0) std::fprintf(stream, " %d", operand);
  std::fprintf(stream, " %s\n", text.c_str());
}
