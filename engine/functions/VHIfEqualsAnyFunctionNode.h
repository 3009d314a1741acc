// "IfEqualsAny(text, "LIST"|"FILE", values[, delimiter])": 1 when the text equals a value of the
// set, else 0, as a 4-byte signed integer; a null or failed text gives 0. Texts are compared by
// their whole length (a NUL byte is a character like any other); in the locale's encoding with a
// collating locale (LC_COLLATE neither C nor POSIX) they are compared by their collation keys,
// and a text whose field names a collating sequence by that sequence's keys (a locale sequence
// by the locale's, a translating sequence by its weights).
// Up to seven values are compared one by one, more through an ordered set.
#pragma once

#include <cstdint>
#include <set>
#include <string>
#include <vector>

#include "engine/functions/VHAdvancedComparisonFunctionNode.h"

// The keys of a set's values, made once; the collector's, shared by the copies.
struct IfEqualsAnyKeys {
  std::vector<std::string> shortList;  // up to seven keys
  std::set<std::string> valueSet;      // eight keys or more
};

// The collation key of a text under the process's LC_COLLATE locale (strxfrm of each piece
// between NUL bytes, the pieces joined by a NUL byte) into key; returns its length.
std::size_t collateWithLocale(const char* text, std::size_t length, std::string* key);

// The collation key of a text under a translating collating sequence: each byte replaced by its
// weight in the sequence's 256-entry table, into key; returns its length.
std::size_t collateWithSequence(const char* text, std::size_t length,
                                const unsigned char* table, std::string* key);

class VHIfEqualsAnyFunctionNode : public VHAdvancedComparisonFunctionNode {
 public:
  VHIfEqualsAnyFunctionNode() { scratchSize = 4; }
  VHIfEqualsAnyFunctionNode(const VHIfEqualsAnyFunctionNode& source);
  VHIfEqualsAnyFunctionNode& operator=(const VHIfEqualsAnyFunctionNode&) = delete;
  ~VHIfEqualsAnyFunctionNode() override;

  VHFunctionNode* clone() const override;
  void getResultFormat(std::int32_t* type, std::int32_t* length, std::int32_t* variable,
                       void** format) override;
  std::int32_t getResultDataType() override { return 8; }
  bool getFixedResultLength(std::int32_t* length) override;
  void chooseComparisonEncoding(const TextPosition* at) override;
  ProcessingDescriptor* makeValueRecord() override;
  int evaluate(RecordInstance* record, ValueEvaluationState* state, const unsigned char** value,
               std::int32_t* bitOffset, std::int32_t* length, ValueResultFormat* format,
               std::int32_t* status) override;

 private:
  // How texts become keys: 0 as they are, 1 the locale's collation keys, 2 the weights of a
  // translating sequence (table_).
  std::int32_t collate_ = 0;
  const unsigned char* table_ = nullptr;  // the first argument's sequence table (collate_ 2)
  IfEqualsAnyKeys* keys_ = nullptr;   // the collector's
  std::string* key_ = nullptr;        // the key of the current text; a run-time copy's own
};
