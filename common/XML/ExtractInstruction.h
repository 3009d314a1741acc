// One instruction of an XML program. Extraction programs (opcodes 0-35, run by the Extractor over
// the items of the pull reader) and write programs (opcodes 36-59, run by the XML record writer)
// share the record; the extraction engine's jump 27 serves both.
//
// Conventions of the extraction opcodes: a skip by n continues n instructions after the
// instruction that follows the skip; an opcode marked "consumes" reads the instruction after it
// (an XE_DEFAULT_VALUE or XE_FIXED_VALUE carrying the value in `text` and its byte length in
// `operand`) and passes over it. Opcodes 6 and 16 have names but are never emitted or run.
#pragma once

#include <cstdint>
#include <cstdio>
#include <string>

enum : int32_t {
  XE_ERROR_LOCATE_LAYOUT_START = 0,
  XE_ERROR_END_TAG = 1,
  XE_LOCATE_LAYOUT_START = 2,
  XE_END_OF_INPUT = 3,
  XE_NEXT_ITEM = 4,
  XE_SKIP_IF_OPEN_TAG = 5,
  XE_SKIP_IF_NOT_OPEN_TAG = 6,
  XE_SKIP_IF_CLOSE_TAG = 7,
  XE_SKIP_IF_NOT_NAME_MATCH = 8,
  XE_SKIP_IF_NAME_MATCH = 9,
  XE_EXPECT_OPEN_TAG = 10,
  XE_EXPECT_NAME = 11,
  XE_PUSH_ATTRIBUTE = 12,
  XE_PUSH_ATTRIBUTE_OPTIONAL_DEFAULT = 13,  // consumes XE_DEFAULT_VALUE
  XE_PUSH_ATTRIBUTE_OPTIONAL_FIXED = 14,    // consumes XE_FIXED_VALUE
  XE_PUSH_ATTRIBUTE_FIXED = 15,             // consumes XE_FIXED_VALUE
  XE_PUSH_SIMPLE_CONTENT = 16,
  XE_PUSH_EMPTY_CONTENT = 17,
  XE_PUSH_SIMPLE_CONTENT_DEFAULT = 18,           // consumes XE_DEFAULT_VALUE
  XE_PUSH_SIMPLE_CONTENT_FIXED = 19,             // consumes XE_FIXED_VALUE
  XE_PUSH_NILLABLE_SIMPLE_CONTENT_DEFAULT = 20,  // consumes XE_DEFAULT_VALUE
  XE_PUSH_NILLABLE_SIMPLE_CONTENT_FIXED = 21,    // consumes XE_FIXED_VALUE
  XE_PUSH_NULL = 22,
  XE_PUSH_EMPTY_STRINGS = 23,
  XE_SKIP_ELEMENT = 24,
  XE_DEFAULT_VALUE = 25,
  XE_FIXED_VALUE = 26,
  XE_JUMP_TO = 27,
  XE_RESET_LEVEL = 28,
  XE_COMPLETE_RECORD = 29,
  XE_RELEASE_RECORD = 30,
  XE_SKIP_IF_HAS_BEEN_RELEASED = 31,
  XE_RESET_RECORD_RELEASED_FLAG = 32,
  XE_SKIP_IF_NOT_NIL = 33,
  XE_EXPECT_NIL_END_TAG = 34,
  XE_SKIP_IF_NOT_EMPTY_ELEMENT = 35,
};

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

class ExtractInstruction {
 public:
  // The text is taken up to its first zero byte.
  ExtractInstruction(int32_t opcode, int32_t operand, const char* text, bool convert,
                     int32_t writerValue);
  virtual ~ExtractInstruction() = default;
  ExtractInstruction(const ExtractInstruction&) = delete;
  ExtractInstruction& operator=(const ExtractInstruction&) = delete;

  // Replaces the operand (forward jumps and skips are patched once their target is known).
  void setOperand(int32_t value) { operand = value; }
  // The dump name of an opcode; "XE_????" for a number without one.
  static const char* getOpcodeName(int32_t opcode);
  // Writes "index:\tNAME", " operand" when it is not negative, " text" and a newline.
  void dump(std::FILE* stream, int32_t index) const;

  int32_t opcode;
  int32_t operand;      // skip distance, jump target, count, field index or length; -1 when none
  std::string text;     // element or attribute name, default or fixed value; never holds a NUL
  int32_t textLength;   // bytes of text
  uint8_t convert;      // the pushed value goes through the record buffer's converter
  int32_t writerValue;  // slots examined by XW_SKIP_IF_ANY_VALUE; 0 in extraction programs
};
