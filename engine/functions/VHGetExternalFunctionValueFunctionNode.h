// "GetExternalFunctionValue(library, resultFormat, function, "", format1, value1, ...)": calls a C
// function of a user's shared library once per evaluation. The library is loaded and the
// function found while the arguments are analysed ("lib" + name + ".so" when the name itself does
// not load; a directory part of the name is ignored with warning 2670); each value is converted
// to the value format written before it and handed over in an argument list, and the function
// writes its result into a result block. A non-zero return fails the record (2606 with a dump of
// every argument); a result length outside 0 and the result's capacity fails it too. Arguments
// the function changed draw warning 2604. Never folded.
//
// The calling convention (all integers 32-bit, pointers 64-bit):
//   int function(ExternalArgumentList* arguments, ExternalResultValue* result);
#pragma once

#include <cstdint>

#include "engine/functions/VHFunctionNode.h"

class DynamicLoadableLibrarySystemObject;

// The argument list handed to an external function (40 bytes).
struct ExternalArgumentList {
  std::int32_t* count;
  void** data;              // count buffers, each of its argument's capacity
  std::int32_t** lengths;   // bytes, or bits for a bit argument
  std::int32_t** nulls;     // non-zero: the argument is null
  std::uint64_t* reserved;  // count zeroed words
};

// The result block of an external function (32 bytes).
struct ExternalResultValue {
  void* data;
  std::int32_t* length;
  std::int32_t* null;
  std::uint64_t reserved;
};

// The value format of one external argument or of the result.
struct ExternalArgumentFormat {
  std::int32_t dataType = 12;  // 12 while not parsed
  std::int32_t length = 0;     // as declared: bits for data type 19, bytes otherwise
  std::int32_t variable = 0;   // the format gives no length
  void* format = nullptr;      // the engine's format settings
  std::int32_t capacity = 0;   // bytes a value of the format may need
};

using ExternalFunction = int (*)(ExternalArgumentList*, ExternalResultValue*);

class VHGetExternalFunctionValueFunctionNode : public VHFunctionNode {
 public:
  VHGetExternalFunctionValueFunctionNode() = default;
  VHGetExternalFunctionValueFunctionNode(const VHGetExternalFunctionValueFunctionNode& source);
  VHGetExternalFunctionValueFunctionNode& operator=(
      const VHGetExternalFunctionValueFunctionNode&) = delete;
  ~VHGetExternalFunctionValueFunctionNode() override;

  VHFunctionNode* clone() const override;
  void getResultFormat(std::int32_t* type, std::int32_t* length, std::int32_t* variable,
                       void** format) override;
  int mayBeNull(std::int32_t* flag) override;
  std::int32_t getMaximumArgumentCount() const override { return 32767; }
  std::int32_t getMinimumArgumentCount() const override { return 4; }
  int getExpectedArgumentDescription(std::int32_t n, const char** text,
                                     std::int32_t* length) override;
  void analyseArguments(const TextPosition* at, FieldResolutionContext* context,
                        ReferenceSet* references, ValueAttributes* result,
                        std::int32_t* flag) override;
  int evaluate(RecordInstance* record, ValueEvaluationState* state, const unsigned char** value,
               std::int32_t* bitOffset, std::int32_t* length, ValueResultFormat* format,
               std::int32_t* status) override;
  bool getExpectedArgumentClass(std::int32_t n, std::int32_t* cls) override;
  std::int32_t getResultDataType() override { return result_.dataType; }
  bool getFixedResultLength(std::int32_t* length) override;
  bool validateArgument(std::int32_t n, ValueAttributes* argument,
                        FieldResolutionContext* context, const TextPosition* at) override;
  void getArgumentFormat(std::int32_t n, FieldProcessingInfo* argument, std::int32_t* type,
                         std::int32_t* length, std::int32_t* fixed, void** format) override;
  bool hasConstantArguments() override { return false; }
  bool isExtentArgument(std::int32_t) override { return false; }
  bool ignoresArgumentVariability() override { return true; }

  // Loads the library and finds the function; false after message 2612 or 2619.
  bool loadExternalFunction(const TextPosition* at);
  // Makes both argument lists with a buffer of each argument's capacity.
  void allocateArgumentLists();
  // Makes the result block over the node's result buffer.
  void allocateResultValue();
  // Calls the function with the working list and the result block.
  int callExternalFunction();
  // True when the call changed the working list against the reference list.
  bool haveArgumentsChanged() const;
  // Makes the result null when the function set the null flag and the result may be null.
  bool applyNullResult(std::int32_t* status, std::int32_t* length);

 private:
  // One argument list: the 40-byte block and the storage it points into (the node's own).
  struct ArgumentStorage {
    ExternalArgumentList list{};
    std::int32_t count = 0;
    void** data = nullptr;
    std::int32_t** lengths = nullptr;
    std::int32_t** nulls = nullptr;
    std::uint64_t* reserved = nullptr;
    unsigned char** buffers = nullptr;  // the data buffers the node made
    std::int32_t* lengthWords = nullptr;
    std::int32_t* nullWords = nullptr;
  };
  void makeList(ArgumentStorage* storage);
  // Points the list at the node's own buffers and words again.
  static void resetList(ArgumentStorage* storage);
  static void freeList(ArgumentStorage* storage);
  // Parses a value format text; false after message 2610.
  bool parseFormat(std::int32_t n, const char* text, std::int32_t length,
                   ExternalArgumentFormat* format, std::int32_t* encoding,
                   std::int32_t* nullabilityGiven, const TextPosition* at);
  static std::int32_t capacityOf(const ExternalArgumentFormat& format);
  // The function failed for the record: 2606 and one message per argument, with the record.
  void reportFailure(RecordInstance* record);
  bool isValuePosition(std::int32_t n) const { return n >= 6 && n % 2 == 0; }
  // The external function's name for messages (the node's until argument 3 is known).
  const char* externalName() const { return functionName_ != nullptr ? functionName_ : name; }

  const char* libraryName_ = nullptr;   // general area
  const char* functionName_ = nullptr;  // general area
  ExternalArgumentFormat result_;
  // The argument formats, in the general area (step 4).
  ExternalArgumentFormat* formats_ = nullptr;
  std::int32_t formatCount_ = 0;
  std::int32_t formatCapacity_ = 0;
  DynamicLoadableLibrarySystemObject* library_ = nullptr;  // the object collector's
  ExternalFunction function_ = nullptr;
  std::int32_t listsAllocated_ = 0;
  ArgumentStorage working_;
  ArgumentStorage reference_;
  std::int32_t resultAllocated_ = 0;
  ExternalResultValue resultBlock_{};
  std::int32_t resultLengthWord_ = 0;
  std::int32_t resultNullWord_ = 0;
  std::int32_t nullability_ = 1;  // 4 when the result may be null
};
