// The function nodes the engine puts around a field's value on its own, never named in a task:
//   VHCompressValueFunctionNode      blank and tab trimmed from both ends (inside enclosing
//                                    characters);
//   VHEncloseValueFunctionNode       the value written between enclosing characters, closing
//                                    characters inside it doubled (a target item ENCLOSEDBY);
//   VHReduceValueFunctionNode        the value of a quoted delimited field without its quotes,
//                                    doubled closing characters made single;
//   VHEncodeEnclosedValueFunctionNode an enclosed value converted into another encoding with its
//                                    enclosing characters kept valid.
// The first three do no byte work of their own: they wrap their argument in a code-base function
// value (FunctionValue.h) and let value extraction run it. Each has one argument; its result has
// the argument's data type and format. The element mode (the internal option; 1: a value that
// spans several delimited fields is transformed field by field) and the output separator (the
// option text) come from the node's maker.
#pragma once

#include <cstdint>

#include "common/FieldHandling/RecordDescriptor.h"
#include "engine/fields/DelimitedInputLayout.h"
#include "engine/fields/vhrvecfl.h"
#include "engine/functions/VHFunctionNode.h"

class FunctionValue;
class UnicodeConverterOfVarnholt;
class ValueDescriptor;
class VHEnclosingCharactersUnicodeConverter;
struct CountedText;

// What a code-base value sees of an engine record under evaluation.
class VarnholtProcessedRecordInformation : public ProcessedRecordInformation {
 public:
  VarnholtProcessedRecordInformation(RecordInstance* record, ValueEvaluationState* state)
      : record_(record), state_(state) {}
  void processRecord(const unsigned char*, uint32_t) override {}
  RecordInstance* getRecordInstance() const { return record_; }
  ValueEvaluationState* getEvaluationState() const { return state_; }

 private:
  RecordInstance* record_;
  ValueEvaluationState* state_;
};

// A stand-alone one (no record, no state), registered with the invocation's object collector.
VarnholtProcessedRecordInformation* varnholtprocessedrecordinformation_new();

// The common part of the three function-value nodes.
class VHFunctionValueNode : public VHFunctionNode {
 public:
  VHFunctionValueNode(const VHFunctionValueNode& source);
  ~VHFunctionValueNode() override;

  void getResultFormat(std::int32_t* type, std::int32_t* length, std::int32_t* variable,
                       void** format) override;
  std::int32_t getMaximumArgumentCount() const override { return 1; }
  std::int32_t getMinimumArgumentCount() const override { return 1; }
  std::int32_t getResultDataType() override { return resultType_; }
  ProcessingDescriptor* makeValueRecord() override;
  int evaluate(RecordInstance* record, ValueEvaluationState* state, const unsigned char** value,
               std::int32_t* bitOffset, std::int32_t* length, ValueResultFormat* format,
               std::int32_t* status) override;

  std::int32_t getElementMode() const { return internalOption; }

 protected:
  explicit VHFunctionValueNode(std::int32_t elementMode, const CountedText* separator);
  // The function value over the argument (cloned by the value).
  virtual FunctionValue* newFunctionValue(const ValueDescriptor& argument) = 0;
  // Takes the argument's type and format as the result's.
  void adoptArgument(const ValueAttributes* argument);

  std::int32_t resultType_ = 0;
  void* resultFormat_ = nullptr;
  // The kind-25 value record over the function value; made by makeValueRecord, cloned by a
  // worker's copy.
  ProcessingDescriptor* valueRecord_ = nullptr;
  std::int32_t valueRecordCloned_ = 0;
};

class VHCompressValueFunctionNode : public VHFunctionValueNode {
 public:
  explicit VHCompressValueFunctionNode(std::int32_t elementMode);
  VHCompressValueFunctionNode(const VHCompressValueFunctionNode& source) = default;

  VHFunctionNode* clone() const override { return new VHCompressValueFunctionNode(*this); }
  bool validateArgument(std::int32_t n, ValueAttributes* argument,
                        FieldResolutionContext* context, const TextPosition* at) override;
  ProcessingDescriptor* makeValueRecord() override;

 protected:
  FunctionValue* newFunctionValue(const ValueDescriptor& argument) override;

 private:
  std::uint8_t pad_[8] = {};  // blank and tab in the field's encoding
  std::int32_t padLength_ = 0;  // 0: the single-byte blank and tab
  std::int32_t width_ = 1;
};

class VHEncloseValueFunctionNode : public VHFunctionValueNode {
 public:
  // The encoding code is the field's, given for the record and not kept.
  VHEncloseValueFunctionNode(unsigned char opening, unsigned char closing, std::int32_t encoding,
                             std::int32_t elementMode, const CountedText* separator);
  VHEncloseValueFunctionNode(const VHEncloseValueFunctionNode& source) = default;

  VHFunctionNode* clone() const override { return new VHEncloseValueFunctionNode(*this); }
  bool validateArgument(std::int32_t n, ValueAttributes* argument,
                        FieldResolutionContext* context, const TextPosition* at) override;
  // The enclosing characters in the field's encoding and their length.
  const unsigned char* getOpeningCharacter() const { return opening_; }
  const unsigned char* getClosingCharacter() const { return closing_; }
  std::int32_t getEnclosingLength() const { return enclosingLength_; }

 protected:
  FunctionValue* newFunctionValue(const ValueDescriptor& argument) override;

 private:
  unsigned char opening_[8] = {};
  unsigned char closing_[8] = {};
  std::int32_t enclosingLength_ = 1;
};

class VHReduceValueFunctionNode : public VHFunctionValueNode {
 public:
  VHReduceValueFunctionNode(std::int32_t elementMode, const CountedText* separator);
  VHReduceValueFunctionNode(const VHReduceValueFunctionNode& source) = default;

  VHFunctionNode* clone() const override { return new VHReduceValueFunctionNode(*this); }
  bool checkArgument(std::int32_t n, ValueAttributes* argument, const TextPosition* at) override;

 protected:
  FunctionValue* newFunctionValue(const ValueDescriptor& argument) override;
};

class VHEncodeEnclosedValueFunctionNode : public VHFunctionNode {
 public:
  // Encodings of the enclosing characters and of the data, before and after; with
  // convertEnclosing the enclosing characters change encoding too. A node with nothing to
  // convert is an internal error.
  VHEncodeEnclosedValueFunctionNode(std::int32_t enclosingSource, std::int32_t dataSource,
                                    std::int32_t enclosingTarget, std::int32_t dataTarget,
                                    std::int32_t convertEnclosing, std::int32_t elementMode);
  VHEncodeEnclosedValueFunctionNode(const VHEncodeEnclosedValueFunctionNode& source);
  ~VHEncodeEnclosedValueFunctionNode() override;

  VHFunctionNode* clone() const override { return new VHEncodeEnclosedValueFunctionNode(*this); }
  void getResultFormat(std::int32_t* type, std::int32_t* length, std::int32_t* variable,
                       void** format) override;
  std::int32_t getMaximumArgumentCount() const override { return 1; }
  std::int32_t getMinimumArgumentCount() const override { return 1; }
  std::int32_t getResultDataType() override { return resultType_; }
  bool checkArgument(std::int32_t n, ValueAttributes* argument, const TextPosition* at) override;
  int analyseArgument(std::int32_t n, const TextPosition* at, FieldResolutionContext* context,
                      ReferenceSet* references, ValueAttributes* result) override;
  void analyseArguments(const TextPosition* at, FieldResolutionContext* context,
                        ReferenceSet* references, ValueAttributes* result,
                        std::int32_t* flag) override;
  int evaluate(RecordInstance* record, ValueEvaluationState* state, const unsigned char** value,
               std::int32_t* bitOffset, std::int32_t* length, ValueResultFormat* format,
               std::int32_t* status) override;

  // Field by field with a data conversion, a value that spans separators is described in the
  // target encoding: its separator, blank and tab, the character width, and a field scanner of
  // the target encoding with the source scanner's enclosing pairs converted (made once for each
  // source scanner). Nothing changes after a failed evaluation (status not 0), which a failed
  // separator conversion also gives.
  void describeSeparation(ExtractedValueInfo* information, const RecordInstance* record,
                          const ValueEvaluationState* state, std::int32_t* status);
  // The description of the value the last evaluation gave, when its argument is read with one
  // (a code-base value worked field by field with a data conversion).
  const ExtractedValueInfo* getExtractedValueInfo() const { return &extracted_; }

 private:
  struct TargetSeparation;

  // The argument's value with its description, or as any argument is read.
  int readValue(RecordInstance* record, ValueEvaluationState* state, const unsigned char** bytes,
                std::int32_t* size, ValueResultFormat* format, std::int32_t* status);
  // The conversion of the argument's value (all but the description of its separation).
  int convertValue(RecordInstance* record, ValueEvaluationState* state,
                   const unsigned char** value, std::int32_t* length, ValueResultFormat* format,
                   std::int32_t* status);
  // The separation of a source scanner in the target encoding, made on first use.
  TargetSeparation* separationOf(const ExtractedValueInfo* information,
                                 const RecordInstance* record, const ValueEvaluationState* state,
                                 std::int32_t* status);
  // Writes bytes at the end of the node buffer's used part, growing the buffer by doubling.
  void put(std::int32_t* used, const unsigned char* bytes, std::int32_t length);
  // Converts a value spanning several delimited fields field by field, each separator between
  // them converted too, and describes where the converted separators lie (format->separators),
  // so that a target with a separator of its own replaces them as it does the sources'. False,
  // with nothing done, when the notes name no separator this can convert.
  bool convertSpan(RecordInstance* record, ValueEvaluationState* state,
                   const unsigned char* bytes, std::int32_t size, const SpanSeparators& notes,
                   const unsigned char** value, std::int32_t* length, ValueResultFormat* format,
                   std::int32_t* status);

  std::int32_t enclosingSource_, dataSource_, enclosingTarget_, dataTarget_;
  std::int32_t reEnclose_ = 0;
  UnicodeConverterOfVarnholt* openingConverter_ = nullptr;  // the collector's
  UnicodeConverterOfVarnholt* closingConverter_ = nullptr;
  UnicodeConverterOfVarnholt* dataConverter_ = nullptr;
  UnicodeConverterOfVarnholt* separatorConverter_ = nullptr;
  VHEnclosingCharactersUnicodeConverter* pairsConverter_ = nullptr;  // owned
  std::int32_t resultType_ = 0;
  void* resultFormat_ = nullptr;
  std::int32_t resultLength_ = 0;
  std::int32_t variableLength_ = 1;
  unsigned char* reduce_ = nullptr;  // the content of a re-enclosed value; owned
  std::int32_t reduceSize_ = 0;
  ExtractedValueInfo extracted_{};
  TargetSeparation* separations_ = nullptr;  // one per source scanner met; owned, not copied
  // The last span converted field by field: where its separators lie (owned, grown for a span
  // of more fields; not copied), and the separator it met with its conversion.
  std::int32_t* spanOffsets_ = nullptr;
  std::int32_t spanCapacity_ = 0;
  SpanSeparators spanNotes_{};
  unsigned char spanSourceSeparator_[16] = {};
  std::int32_t spanSourceLength_ = 0;
  unsigned char spanSeparator_[64] = {};
  std::int32_t spanSeparatorLength_ = 0;
};

// The makers of the definitions: each node comes from the permanent area, as the parser's nodes
// do, and is copied for every use at run time.
VHFunctionNode* vhfunction_new_compress(std::int32_t elementMode);
VHFunctionNode* vhfunction_new_enclose(unsigned char opening, unsigned char closing,
                                       std::int32_t encoding, std::int32_t elementMode,
                                       const CountedText* separator);
VHFunctionNode* vhfunction_new_reduce(std::int32_t elementMode, const CountedText* separator);
VHFunctionNode* vhfunction_new_encode_enclosed(std::int32_t enclosingSource,
                                               std::int32_t dataSource,
                                               std::int32_t enclosingTarget,
                                               std::int32_t dataTarget,
                                               std::int32_t convertEnclosing,
                                               std::int32_t elementMode);
