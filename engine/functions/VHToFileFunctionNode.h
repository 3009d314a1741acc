// "ToFile"(large object, name): writes the large object into a file of its own and gives a
// large-object value that names the new file, one file per record. With a text constant as the
// name the files get generated names: the name, "_" (unless it ends in "/"), and a 10-digit
// number; with a name taken per record the record's text is the file name. A relative name is
// placed in TLVDataDirectory, else in the task's first workspace directory, else in the working
// directory. The copying is the large-object file copier's.
#pragma once

#include <cstdint>
#include <string>

#include "engine/functions/VHFunctionNode.h"

class FileLOBObject;
class UnicodeConverterOfVarnholt;
class VarnholtLobFileCopier;

class VHToFileFunctionNode : public VHFunctionNode {
 public:
  VHToFileFunctionNode() = default;
  VHToFileFunctionNode(const VHToFileFunctionNode& source);
  ~VHToFileFunctionNode() override;

  VHFunctionNode* clone() const override { return new VHToFileFunctionNode(*this); }
  std::int32_t getMinimumArgumentCount() const override { return 2; }
  std::int32_t getMaximumArgumentCount() const override { return 2; }
  void getResultFormat(std::int32_t* type, std::int32_t* length, std::int32_t* variable,
                       void** format) override;
  std::int32_t getResultDataType() override { return 21; }
  bool getExpectedArgumentClass(std::int32_t n, std::int32_t* cls) override;
  int getExpectedArgumentDescription(std::int32_t n, const char** text,
                                     std::int32_t* length) override;
  // The converters to the local character set, the constant name, the source object.
  bool checkArgument(std::int32_t n, ValueAttributes* argument, const TextPosition* at) override;
  // After the name: the target directory and object (2750, 182) and the copier.
  bool validateArgument(std::int32_t n, ValueAttributes* argument,
                        FieldResolutionContext* context, const TextPosition* at) override;
  void getArgumentFormat(std::int32_t n, FieldProcessingInfo* argument, std::int32_t* type,
                         std::int32_t* length, std::int32_t* fixed, void** format) override;
  int evaluate(RecordInstance* record, ValueEvaluationState* state, const unsigned char** value,
               std::int32_t* bitOffset, std::int32_t* length, ValueResultFormat* format,
               std::int32_t* status) override;

  // The directory generated names go to for a name and a base directory (empty: none), and
  // whether the directory is to be tested; exposed for the tests.
  static std::string targetDirectory(const std::string& name, const std::string& base,
                                     bool* test);

 private:
  // Settles the target object and the copier; false after 2750 or 182.
  bool settleTarget(FieldResolutionContext* context, const TextPosition* at);

  // The constant name in the local character set (general area).
  const char* fileName_ = nullptr;
  std::int32_t fileNameLength_ = 0;
  bool constantName_ = false;
  std::int32_t resultLength_ = 0;
  bool fixedLength_ = false;
  bool argumentFixed_ = false;  // argument 2 has a fixed length
  std::int32_t argumentLength_ = 0;
  // The analysed node's objects belong to the invocation's collector; a run-time copy owns its
  // clones.
  FileLOBObject* source_ = nullptr;
  FileLOBObject* target_ = nullptr;
  bool ownsObjects_ = false;
  void* resultFormat_ = nullptr;      // the record that carries the target object (general area)
  VarnholtLobFileCopier* copier_ = nullptr;  // the collector's
  UnicodeConverterOfVarnholt* converters_[2] = {nullptr, nullptr};  // the collector's
};
