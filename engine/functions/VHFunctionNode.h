// Function nodes of the expression language: the node a function call of a task text becomes,
// made by name by the function factory, with its argument limits and its argument operands in
// call order.
//
// A node passes four phases: the parser adds its arguments; the task's checks analyse them once
// (`analyseArguments`, through the value check of a function operand); where the run needs the
// value, a copy of the node gets its run-time arguments (`buildRuntimeArguments`: each argument
// fetched and converted to the form the function asks for) and becomes either a constant (all
// arguments constant: evaluated once, at set-up) or a function value descriptor (kind 30),
// evaluated record by record (`vhfunctionnode_evaluate_cached`). Concrete functions override
// single steps; a function whose node is not built yet ends the run with a terminating message
// that names it (3160, "the function NAME is not available") when its limits are asked, its
// arguments analysed or its result described.
//
// The parser's nodes are never evaluated; they and the run-time copies are registered with the
// invocation's object collector, which deletes them (and the buffers they own) when the
// invocation ends. The argument cells come from the invocation's permanent area.
#pragma once

#include <cstdint>

#include "engine/functions/TVector.h"

struct FieldProcessingInfo;
struct FieldResolutionContext;
struct ProcessingContext;
struct ProcessingDescriptor;
struct RecordInstance;
struct ReferenceSet;
struct TextPosition;
struct TokenLocation;
struct ValueAttributes;
struct ValueEvaluationState;
struct ValueResultFormat;
struct ValueSpec;

// The kind names of message 1972's last insert, and the checks of text-literal arguments.
class VHFunctionNodeHelper {
 protected:
  static const char* getTextKindName(bool literal);
  static const char* getNumberKindName(bool literal);
  static const char* getDateKindName(bool literal);
  static const char* getLargeObjectKindName(bool literal);
  // What a function whose every argument is text answers for any argument: "text string"
  // (message 1972's insert) and the character class.
  static int describeTextArgument(const char** text, std::int32_t* length);
  static bool expectTextArgument(std::int32_t* cls);
  // The names joined as "a, b or c" in the general area; *length counts the terminating NUL.
  static void joinKindNames(const char* const* names, int32_t count, const char** text,
                            int32_t* length);
  // 1 when the operand is a text literal; else message 1972 ("text string") for argument n of
  // the named function, and 0.
  static int requireTextLiteralArgument(const char* function, std::int32_t n,
                                        const ValueSpec* operand, const TextPosition* at);
  // A text literal's bytes copied into the general area, converted from its encoding into the
  // first argument's when the two are not compatible; 0 after message 3038 when it cannot be.
  // The place of a task-text position for a message (scratch holds it); null without a line.
  static const TokenLocation* messageLocation(const TextPosition* at, TokenLocation* scratch);
  static int convertTextLiteral(const char* function, std::int32_t n, std::int32_t encoding,
                                const char* text, std::int32_t length,
                                std::int32_t firstEncoding, const char** out,
                                std::int32_t* outLength);
};

// 1 when the attributes describe a value whose length is open (the length varies).
int fieldproperties_length_open(const ValueAttributes* attributes);
// 1 with the literal's bytes, length and encoding when the operand is a text literal; else 0.
int valuereference_literal_text(const ValueSpec* operand, const char** text, std::int32_t* length,
                                std::int32_t* encoding);
// Whether a text literal of the default encoding is read as UTF-8 where it meets text of the
// given encoding: the text is Unicode and the literal, well-formed UTF-8, holds letters outside
// ASCII. The literal holds the task's own bytes, as the string utilities read them; taken as
// ASCII they would become other letters on the way into the text's encoding.
bool literal_read_as_utf8(std::int32_t textEncoding, const char* literal, std::int32_t length);

struct VHFunctionNode : protected VHFunctionNodeHelper {
  char name[40];  // the canonical name, NUL-terminated
  // Argument operands in call order; they belong to the task definition.
  TVector<ValueSpec*> arguments;
  // Made by buildRuntimeArguments, one per argument in call order: the value through which the
  // argument is fetched in the form the function asked for.
  TVector<ProcessingDescriptor*> argumentValues;
  std::int32_t argumentValuesCloned;  // 1 in a worker's copy: the argument values are its clones
  // The node buffer: the result of every evaluation. The parser's node only records the size;
  // each run-time copy allocates its own buffer of that size.
  unsigned char* scratch;
  std::int32_t scratchSize;
  // The arguments' own run-time information, one per argument.
  TVector<FieldProcessingInfo*> runtimeArguments;
  // The space character in the result's encoding (no bytes for ASCII and the default).
  std::uint8_t spaceCharacter[4];
  std::int32_t spaceLength;
  // The option an internal node's constructor gives (0 for the functions of the language) and
  // the text that may go with it (owned).
  std::int32_t internalOption;
  std::int32_t hasInternalOptionText;
  char* internalOptionText;
  std::int32_t internalOptionTextLength;
  std::int32_t keepFirstArgument;  // analyseArguments never replaces the first argument
  // The argument limits the factory gives; -1 while the function's node is not built.
  std::int32_t minimumArguments;
  std::int32_t maximumArguments;
  // Internal nodes the engine adds on its own (compress, enclose, reduce, encode enclosed):
  // their kind, and what their builder passes along for the layouts.
  std::int32_t internalKind;  // 0 a function of the language
  const void* internalArgument;
  const void* internalName;

  VHFunctionNode();
  // The run-time copy: operands shared, run-time arguments shared, the argument values the
  // worker's clones once they exist, a fresh node buffer.
  VHFunctionNode(const VHFunctionNode& source);
  VHFunctionNode& operator=(const VHFunctionNode&) = delete;
  virtual ~VHFunctionNode();

  const char* getName() const { return name; }
  void setName(const char* text, std::int32_t length);
  // Stores an internal node's option and its text (copied; null drops it).
  void setInternalOptions(std::int32_t option, const char* text, std::int32_t length = -1);
  std::int32_t getArgumentCount() const { return arguments.count(); }
  // Appends one argument operand.
  void addArgument(ValueSpec* operand);
  // The operand of the 0-based index, or null past the last.
  ValueSpec* getArgument(std::int32_t index) const;

  // A new node of the same class made by its copy constructor (not registered).
  virtual VHFunctionNode* clone() const;
  // The result's engine data type, length, whether the length varies and its format record.
  virtual void getResultFormat(std::int32_t* type, std::int32_t* length, std::int32_t* variable,
                               void** format);
  // Whether the result may be null; only nodes that can tell answer.
  virtual int mayBeNull(std::int32_t* flag);
  // The fewest and the most arguments the function accepts.
  virtual std::int32_t getMaximumArgumentCount() const;
  virtual std::int32_t getMinimumArgumentCount() const;
  // The text naming what argument n must be (message 1972); none in the base.
  virtual int getExpectedArgumentDescription(std::int32_t n, const char** text,
                                             std::int32_t* length);
  // Checks every argument and describes the function's value in *result (valid 0 when an
  // argument or the function is invalid); *flag is 1 when an argument's check answered so.
  virtual void analyseArguments(const TextPosition* at, FieldResolutionContext* context,
                                ReferenceSet* references, ValueAttributes* result,
                                std::int32_t* flag);
  // Gives this run-time copy its argument values; returns the function's own information.
  virtual FieldProcessingInfo* buildRuntimeArguments(ProcessingContext* context, ValueSpec* own);
  // The value for the record: data, bit offset, length, result format and status (0 valid, 2
  // invalid, 4 null). Returns the secondary result (0).
  virtual int evaluate(RecordInstance* record, ValueEvaluationState* state,
                       const unsigned char** value, std::int32_t* bitOffset,
                       std::int32_t* length, ValueResultFormat* format, std::int32_t* status);
  // True when argument n must be of the data-type class *cls.
  virtual bool getExpectedArgumentClass(std::int32_t n, std::int32_t* cls);
  // The data type recorded for a folded constant result.
  virtual std::int32_t getResultDataType();
  // True with the length when the result has a fixed binary length.
  virtual bool getFixedResultLength(std::int32_t* length);
  // The encoding id of the result's text; only functions with a text result answer.
  virtual std::int32_t getResultEncoding();
  // The function's own test of argument n; false when it rejected it (its message issued).
  virtual bool checkArgument(std::int32_t n, ValueAttributes* argument, const TextPosition* at);
  // The test of argument n with the validation's context; the base runs checkArgument.
  virtual bool validateArgument(std::int32_t n, ValueAttributes* argument,
                                FieldResolutionContext* context, const TextPosition* at);
  // The engine's value check of argument n; returns its flag.
  virtual int analyseArgument(std::int32_t n, const TextPosition* at,
                              FieldResolutionContext* context, ReferenceSet* references,
                              ValueAttributes* result);
  // The run-time information of argument n.
  virtual FieldProcessingInfo* buildRuntimeArgument(std::int32_t n, ProcessingContext* context);
  // The form argument n is delivered in: the base keeps the argument's own.
  virtual void getArgumentFormat(std::int32_t n, FieldProcessingInfo* argument,
                                 std::int32_t* type, std::int32_t* length, std::int32_t* fixed,
                                 void** format);
  // The value record of this run-time copy: a constant when every argument is one, else a
  // function value descriptor (kind 30).
  virtual ProcessingDescriptor* makeValueRecord();
  // True when every argument value is a constant or a function of constants.
  virtual bool hasConstantArguments();
  // True for the argument (0-based) whose length kind the result takes over: the first.
  virtual bool isExtentArgument(std::int32_t index);
  // The conversion option passed into the set-up of argument n's conversion.
  virtual int getArgumentConversionOption(std::int32_t n);
  // True when a varying argument does not make the result vary.
  virtual bool ignoresArgumentVariability();
  // The longest character value a variable result may have.
  virtual std::int32_t getMaximumCharacterLength();
  // The type a number is written in as text: 22 stays scientific notation, every other numeric
  // type becomes edited numeric.
  virtual std::int32_t getTextConversionDataType(std::int32_t dataType);

  // analyseArgument for nodes that take a field with an alternate processing format in that
  // form: the argument is analysed by the base's analyseArgument, so that an override may call
  // this.
  int analyseArgumentInAlternateFormat(std::int32_t n, const TextPosition* at,
                                       FieldResolutionContext* context, ReferenceSet* references,
                                       ValueAttributes* result);

 protected:
  // Reads argument n (from 1) for the record through its argument value: a constant directly,
  // anything else through value extraction.
  int readArgument(std::int32_t n, RecordInstance* record, ValueEvaluationState* state,
                   const unsigned char** value, std::int32_t* length, ValueResultFormat* format,
                   std::int32_t* status);
  // Issues message 1972 for argument n with the expected kinds' text.
  void reportExpectedKind(std::int32_t n, const char* kinds, std::int32_t kindsLength,
                          const TextPosition* at);
  // Fills length bytes of the node buffer with the space character (blanks without one).
  void fillWithSpace(std::int32_t length);
  // The bytes and length of argument n (from 1) when it is a text constant; otherwise message
  // 1972 ("text string") and false.
  bool getConstantTextArgument(std::int32_t n, const TextPosition* at, const char** text,
                               std::int32_t* length);
  // The value of an analysed argument as an 8-byte floating-point number when it is a numeric
  // constant (an integer, decimal or exponent literal, or one negated); false for anything else.
  static bool getNumericConstantArgument(const ValueAttributes* argument, double* value);
  // The value of a numeric constant argument truncated toward zero to a 64-bit integer; false
  // when the argument is no numeric constant or its value does not fit.
  static bool getIntegralConstantArgument(const ValueAttributes* argument, std::int64_t* value);
  // Reads argument n, delivered as an 8-byte floating-point number, into *number (0 unless the
  // status is 0); returns the status.
  std::int32_t readDoubleArgument(std::int32_t n, RecordInstance* record,
                                  ValueEvaluationState* state, double* number);
  // Stores an 8-byte floating-point result in the node buffer and describes it: bit offset 0,
  // length 8, no known scale; a null status fills the 8 bytes with the pad text.
  void storeDoubleResult(double number, std::int32_t status, const unsigned char** value,
                         std::int32_t* bitOffset, std::int32_t* length, ValueResultFormat* format);
  // Issues message number at severity 32 with the record in error behind it.
  static void reportWithRecord(RecordInstance* record, int number, int count, ...);
};

// How many times a function node's evaluate ran in this process while
// vhfunction_counting_evaluations is set (a test's count of the work a cache or a fold saves).
// Lanes evaluate on several threads at once: the count is atomic, and it is not kept at all
// unless asked for, so that no run writes one shared word for every record.
extern bool vhfunction_counting_evaluations;
std::int64_t vhfunction_evaluations();
void vhfunction_count_evaluation_slow();
inline void vhfunction_count_evaluation() {
  if (vhfunction_counting_evaluations) vhfunction_count_evaluation_slow();
}

// Kinds of the internal nodes (VHInternalFunctionNodes.h).
constexpr std::int32_t kInternalCompressValue = 1;
constexpr std::int32_t kInternalEncloseValue = 2;
constexpr std::int32_t kInternalReduceValue = 3;
constexpr std::int32_t kInternalEncodeEnclosedValue = 4;

// A new node for a function name as written (any case, not NUL-terminated), or null when no
// function has that name.
VHFunctionNode* newFunctionNode(std::int32_t length, const char* text);

// The value check of a function operand (value kind 9): analyses the node's arguments and
// returns the flag of their checks.
int vhfunction_analyse_operand(ValueSpec* operand, const TextPosition* at,
                               FieldResolutionContext* context, ReferenceSet* references,
                               ValueAttributes* result);

// The run-time information of a function operand: a registered copy of the node with its
// run-time arguments.
FieldProcessingInfo* vhfunction_build_operand(ProcessingContext* context, ValueSpec* operand);

// The clone and release callbacks of a function value descriptor (kind 30): a worker's copy
// with its own node, and its release.
ProcessingDescriptor* functionvalue_clone_record(ProcessingDescriptor* record);
void functionvalue_release_record(ProcessingDescriptor* record);

// The node of a function value descriptor.
VHFunctionNode* vhfunction_node_of(const ProcessingDescriptor* record);
