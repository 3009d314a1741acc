// User-defined values: named values a task keeps while records flow. SetUserDefinedValue(name,
// value) stores a value under a name, GetUserDefinedValue(name) yields the value last stored
// under it (empty before any). The name is a text literal; names are compared bytewise.
//
// The invocation keeps a registry: the values, one entry per distinct name in order of first
// registration, and the map from names to their index. The engine opens a fresh registry for
// each build phase (userdefinedvalues_begin_phase). Each run-time copy of a node has its own
// PerLogicalReferenceEvaluationInfo, so that it copies the registry's value at most once per
// record (by the record's position or address, as the registry's cache mode says). A worker's
// copies read and write a registry of the worker's own, shared by that worker's copies only.
#pragma once

#include <cstdint>
#include <map>
#include <set>
#include <string>

#include "engine/functions/TVector.h"
#include "engine/functions/VHFunctionNode.h"

struct FieldEncodingDescriptor;

// One value of the registry (from the general area): its bytes, their length and the status that
// came with them (4 null); a setter's own block takes its place in the values array.
struct valueHeader {
  std::int32_t capacity;
  unsigned char* bytes;
  std::int32_t length;
  std::int32_t status;
  std::set<std::int32_t>* encodings;  // the encodings the name was given in; the collector's
};

// The values array and the names map of one registry, registered with the object collector.
struct UserDefinedValueTable {
  TVector<valueHeader*> values;
  std::map<std::string, std::int32_t> names;
};

// The invocation's registry state.
struct UserDefinedValueRegistry {
  UserDefinedValueTable* table;
  std::int32_t resolveCopies;  // copies resolve their name again and get their own evaluation info
  std::int32_t valuesUsed;     // set whenever a user-defined value node is made or copied
  std::int32_t cacheMode;      // 0 record position, 1 record address, else no reuse (2)
};

// The per-copy record of the value last copied for a record.
struct PerLogicalReferenceEvaluationInfo {
  double recordPosition;        // -1.0 at creation
  const void* recordAddress;    // null at creation
  std::int32_t mode;
  valueHeader* valueBlock;      // the copy's own value block, null until the first evaluation
};

// Opens a fresh registry (newRegistry set) and sets the resolve-copies flag and the cache mode.
void userdefinedvalues_begin_phase(std::int32_t newRegistry, std::int32_t resolveCopies,
                                   std::int32_t cacheMode);
// The invocation's registry state (made on first use).
UserDefinedValueRegistry* userdefinedvalues_registry();

class VHUserDefinedValueFunctionNode : public VHFunctionNode {
 public:
  VHUserDefinedValueFunctionNode();
  VHUserDefinedValueFunctionNode(const VHUserDefinedValueFunctionNode& source);
  ~VHUserDefinedValueFunctionNode() override;

  // Binds the value name to its registry entry, making the entry for a new name.
  void resolveValueName();
  // The test of the name argument: a non-empty text literal given in one encoding only.
  bool checkValueNameArgument(std::int32_t n, ValueAttributes* properties,
                              const TextPosition* at);
  void analyseArguments(const TextPosition* at, FieldResolutionContext* context,
                        ReferenceSet* references, ValueAttributes* result,
                        std::int32_t* flag) override;
  // Never folded: the value changes while records flow.
  bool hasConstantArguments() override { return false; }
  bool isExtentArgument(std::int32_t) override { return false; }

  // Whether the copy already copied its value for this record.
  bool reusesValueFor(const RecordInstance* record) const;
  // Copies bytes, length and status into the copy's own value block for the record.
  void copyIntoBlock(const RecordInstance* record, const unsigned char* bytes,
                     std::int32_t length, std::int32_t status);
  // What a setter does to the registry: its block becomes the name's value.
  void storeBlockInRegistry();

  std::int32_t getValueIndex() const { return valueIndex_; }
  std::string getValueName() const { return std::string(valueName_, static_cast<size_t>(valueNameLength_)); }
  PerLogicalReferenceEvaluationInfo* getEvaluationInfo() const { return info_; }

 protected:
  std::int32_t valueIndex_ = -1;
  UserDefinedValueTable* table_ = nullptr;
  PerLogicalReferenceEvaluationInfo* info_ = nullptr;
  // The name's bytes (the task's memory; none until checked). The parser's node lives in the
  // permanent area and is never destroyed, so it holds nothing of its own on the heap.
  const char* valueName_ = nullptr;
  std::int32_t valueNameLength_ = 0;
  std::int32_t nameEncoding_ = 8;
  FieldEncodingDescriptor* resultFormat_ = nullptr;
};

class VHGetUserDefinedValueFunctionNode : public VHUserDefinedValueFunctionNode {
 public:
  VHGetUserDefinedValueFunctionNode() = default;
  VHGetUserDefinedValueFunctionNode(const VHGetUserDefinedValueFunctionNode& source) = default;

  VHFunctionNode* clone() const override { return new VHGetUserDefinedValueFunctionNode(*this); }
  void getResultFormat(std::int32_t* type, std::int32_t* length, std::int32_t* variable,
                       void** format) override;
  std::int32_t getMaximumArgumentCount() const override { return 1; }
  std::int32_t getMinimumArgumentCount() const override { return 1; }
  int getExpectedArgumentDescription(std::int32_t n, const char** text,
                                     std::int32_t* length) override;
  bool getExpectedArgumentClass(std::int32_t n, std::int32_t* cls) override;
  std::int32_t getResultDataType() override { return 0; }
  bool checkArgument(std::int32_t n, ValueAttributes* argument, const TextPosition* at) override;
  int evaluate(RecordInstance* record, ValueEvaluationState* state, const unsigned char** value,
               std::int32_t* bitOffset, std::int32_t* length, ValueResultFormat* format,
               std::int32_t* status) override;
};

// "SetUserDefinedValue"(name, value): stores the value under the name once per record and
// yields it; a number is stored as its edited numeric text. Never folded, even for constants.
class VHSetUserDefinedValueFunctionNode : public VHUserDefinedValueFunctionNode {
 public:
  VHSetUserDefinedValueFunctionNode() = default;
  VHSetUserDefinedValueFunctionNode(const VHSetUserDefinedValueFunctionNode& source) = default;

  VHFunctionNode* clone() const override { return new VHSetUserDefinedValueFunctionNode(*this); }
  void getResultFormat(std::int32_t* type, std::int32_t* length, std::int32_t* variable,
                       void** format) override;
  std::int32_t getMaximumArgumentCount() const override { return 2; }
  std::int32_t getMinimumArgumentCount() const override { return 2; }
  int getExpectedArgumentDescription(std::int32_t n, const char** text,
                                     std::int32_t* length) override;
  bool getExpectedArgumentClass(std::int32_t n, std::int32_t* cls) override;
  std::int32_t getResultDataType() override { return 0; }
  bool isExtentArgument(std::int32_t index) override { return index == 1; }
  bool checkArgument(std::int32_t n, ValueAttributes* argument, const TextPosition* at) override;
  void getArgumentFormat(std::int32_t n, FieldProcessingInfo* argument, std::int32_t* type,
                         std::int32_t* length, std::int32_t* fixed, void** format) override;
  int evaluate(RecordInstance* record, ValueEvaluationState* state, const unsigned char** value,
               std::int32_t* bitOffset, std::int32_t* length, ValueResultFormat* format,
               std::int32_t* status) override;

 private:
  std::int32_t valueType_ = 12;
  std::int32_t valueLength_ = 0;
  std::int32_t valueVariable_ = 0;
  void* valueFormat_ = nullptr;  // the argument's (borrowed)
};

// "TLVInternalFunctionHD_AbortIfVarSet"(variable): an empty text while the environment variable
// is unset; the first record evaluated once it is set (to anything) ends the run with 487.
class VHAbortIfVarSetInternalFunctionNode : public VHFunctionNode {
 public:
  VHAbortIfVarSetInternalFunctionNode() = default;
  VHAbortIfVarSetInternalFunctionNode(const VHAbortIfVarSetInternalFunctionNode& source) =
      default;

  VHFunctionNode* clone() const override {
    return new VHAbortIfVarSetInternalFunctionNode(*this);
  }
  void getResultFormat(std::int32_t* type, std::int32_t* length, std::int32_t* variable,
                       void** format) override;
  std::int32_t getMaximumArgumentCount() const override { return 1; }
  std::int32_t getMinimumArgumentCount() const override { return 1; }
  std::int32_t getResultDataType() override { return 0; }
  bool hasConstantArguments() override { return false; }
  bool checkArgument(std::int32_t n, ValueAttributes* argument, const TextPosition* at) override;
  int evaluate(RecordInstance* record, ValueEvaluationState* state, const unsigned char** value,
               std::int32_t* bitOffset, std::int32_t* length, ValueResultFormat* format,
               std::int32_t* status) override;

 private:
  const char* variable_ = nullptr;  // NUL-terminated, in the general area
};
