// "IfContainsAny(text, "LIST"|"FILE", values[, delimiter])": 1 when any value of the set occurs
// inside the text, else 0, as a 4-byte signed integer; a null or failed text gives 0. The set is
// searched in one rolling-hash pass over the text. An empty value in the set (warning 3051)
// makes the function true for every text that is not null.
#pragma once

#include <cstddef>
#include <cstdint>

#include "engine/functions/VHAdvancedComparisonFunctionNode.h"

class RabinKarpStringSearch;

class VHIfContainsAnyFunctionNode : public VHAdvancedComparisonFunctionNode {
 public:
  VHIfContainsAnyFunctionNode() { scratchSize = 4; }
  VHIfContainsAnyFunctionNode(const VHIfContainsAnyFunctionNode& source);
  VHIfContainsAnyFunctionNode& operator=(const VHIfContainsAnyFunctionNode&) = delete;
  ~VHIfContainsAnyFunctionNode() override;

  VHFunctionNode* clone() const override;
  void getResultFormat(std::int32_t* type, std::int32_t* length, std::int32_t* variable,
                       void** format) override;
  std::int32_t getResultDataType() override { return 8; }
  bool getFixedResultLength(std::int32_t* length) override;
  bool checkArgument(std::int32_t n, ValueAttributes* argument, const TextPosition* at) override;
  void chooseComparisonEncoding(const TextPosition* at) override;
  int evaluate(RecordInstance* record, ValueEvaluationState* state, const unsigned char** value,
               std::int32_t* bitOffset, std::int32_t* length, ValueResultFormat* format,
               std::int32_t* status) override;

 protected:
  RabinKarpStringSearch* search_ = nullptr;  // the collector's, shared by the copies
  // Receives the value found (malloc'ed, grown by the search); a run-time copy's own.
  char* found_ = nullptr;
  size_t foundCapacity_ = 0;
};

class UnicodeConverterOfVarnholt;

// "FindContainedValue(text, "LIST"|"FILE", values[, delimiter])": the value of the set found
// leftmost in the text (the first in set order at that place), in the text's encoding; null when
// none is found, empty when nothing is found and the set holds an empty value. It searches as
// IfContainsAny does.
class VHFindContainedValueFunctionNode : public VHIfContainsAnyFunctionNode {
 public:
  VHFindContainedValueFunctionNode() = default;
  VHFindContainedValueFunctionNode(const VHFindContainedValueFunctionNode& source);

  VHFunctionNode* clone() const override;
  void getResultFormat(std::int32_t* type, std::int32_t* length, std::int32_t* variable,
                       void** format) override;
  std::int32_t getResultDataType() override { return 0; }
  bool getFixedResultLength(std::int32_t*) override { return false; }
  bool checkArgument(std::int32_t n, ValueAttributes* argument, const TextPosition* at) override;
  void getArgumentFormat(std::int32_t n, FieldProcessingInfo* argument, std::int32_t* type,
                         std::int32_t* length, std::int32_t* fixed, void** format) override;
  int evaluate(RecordInstance* record, ValueEvaluationState* state, const unsigned char** value,
               std::int32_t* bitOffset, std::int32_t* length, ValueResultFormat* format,
               std::int32_t* status) override;

 private:
  // From the comparison encoding back into the text's, when the two differ.
  UnicodeConverterOfVarnholt* back_ = nullptr;
  void* resultFormat_ = nullptr;
};
