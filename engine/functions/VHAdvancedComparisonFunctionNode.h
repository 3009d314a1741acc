// The base of the functions that test a text against a set of values (IfContainsAny,
// IfEqualsAny): the set is named by its type, "LIST" (a text constant of values separated by a
// one-character delimiter, "," by default) or "FILE" (the records of a source file of the task,
// named by its alias, read once by the auxiliary file reader), and is built once while the
// arguments are analysed. The values and the text to test are compared in one encoding, the
// comparison encoding, which each function settles (chooseComparisonEncoding); values that do
// not convert to it are dropped with warning 3102.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "engine/functions/VHFunctionNode.h"

// The values of one set, in list or file order; owned by the invocation's object collector and
// shared, read only, by the copies of the node that built it.
struct AdvancedComparisonValues {
  std::vector<std::string> values;
};

class VHAdvancedComparisonFunctionNode : public VHFunctionNode {
 public:
  VHAdvancedComparisonFunctionNode() = default;
  VHAdvancedComparisonFunctionNode(const VHAdvancedComparisonFunctionNode& source) = default;

  std::int32_t getMaximumArgumentCount() const override { return 4; }
  std::int32_t getMinimumArgumentCount() const override { return 3; }
  bool getExpectedArgumentClass(std::int32_t n, std::int32_t* cls) override;
  int getExpectedArgumentDescription(std::int32_t n, const char** text,
                                     std::int32_t* length) override;
  bool checkArgument(std::int32_t n, ValueAttributes* argument, const TextPosition* at) override;
  // Argument 1 as a text in the comparison encoding.
  void getArgumentFormat(std::int32_t n, FieldProcessingInfo* argument, std::int32_t* type,
                         std::int32_t* length, std::int32_t* fixed, void** format) override;
  // Settles the comparison encoding from the first argument's and the values' encodings: the
  // first argument's, with warning 3036 when the two are single-byte, not compatible and one is
  // LOCAL.
  virtual void chooseComparisonEncoding(const TextPosition* at);

 protected:
  // True when every character of the encoding is one byte.
  static bool isSingleByteEncoding(std::int32_t encoding);
  const std::vector<std::string>& values() const;

  AdvancedComparisonValues* set_ = nullptr;  // the collector's
  std::int32_t hasEmptyValue_ = 0;
  std::int32_t comparisonEncoding_ = 9;
  std::int32_t firstEncoding_ = 9;
  std::int32_t listEncoding_ = 9;

 private:
  // Splits the list text at the delimiter into the set (an empty piece is a value, except after
  // the last delimiter), then converts the values to the comparison encoding.
  bool buildList(const char* delimiter, std::int32_t delimiterLength,
                 std::int32_t delimiterEncoding, const TextPosition* at);
  // Reads the set from the records of the file of the alias.
  bool readFile(const TextPosition* at);
  // Converts the values into the encoding, dropping those that do not convert (warning 3102).
  void convertValues(std::int32_t encoding);
  AdvancedComparisonValues* newSet();

  std::int32_t setType_ = 0;  // 0 none, 1 LIST, 2 FILE
  const char* listText_ = nullptr;
  std::int32_t listLength_ = 0;
  void* comparisonFormat_ = nullptr;
};
