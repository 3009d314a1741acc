// "Replace"(text, search, replacement): every occurrence of the search text replaced by the
// replacement, left to right and without overlaps; an empty search text matches nowhere.
//
// Texts in a single-byte encoding or UTF-8 are searched as they are; texts of other encodings
// are searched in UTF-8 and the result converted back. The search runs with a skip table over
// the bytes of the search text (built once for a constant search text, per record otherwise).
#pragma once

#include <cstdint>

#include "engine/functions/TVector.h"
#include "engine/functions/VHRegExReplaceFunctionNode.h"

// The skip table of a search text: for each byte value the distance the search may move on.
struct ReplaceSearcher {
  const unsigned char* text = nullptr;
  std::int32_t length = 0;
  std::int32_t skip[256] = {};

  // Takes the search text and fills the table.
  void build(const unsigned char* search, std::int32_t searchLength);
  // Appends to matches the start of every non-overlapping occurrence in source, left to right.
  void find(const unsigned char* source, std::int32_t sourceLength,
            TVector<std::int32_t>* matches) const;
};

class VHReplaceFunctionNode : public VHReplaceBaseFunctionNode {
 public:
  VHReplaceFunctionNode() = default;
  VHReplaceFunctionNode(const VHReplaceFunctionNode& source);

  VHFunctionNode* clone() const override { return new VHReplaceFunctionNode(*this); }
  // The encodings and constants; after the third argument the processing encoding.
  bool checkArgument(std::int32_t n, ValueAttributes* argument, const TextPosition* at) override;
  // Every argument in its own type and length, in the processing encoding.
  void getArgumentFormat(std::int32_t n, FieldProcessingInfo* argument, std::int32_t* type,
                         std::int32_t* length, std::int32_t* fixed, void** format) override;
  int evaluate(RecordInstance* record, ValueEvaluationState* state, const unsigned char** value,
               std::int32_t* bitOffset, std::int32_t* length, ValueResultFormat* format,
               std::int32_t* status) override;

 private:
  bool hasSearchConstant_ = false;
  bool hasReplacementConstant_ = false;
  ReplaceSearcher searcher_;
  TVector<std::int32_t> matches_;
};
