// Labels of aggregation paths and the role moves of the summary; see vhsumlab.h.
#include "engine/tasks/vhsumlab.h"

#include <algorithm>
#include <cstring>
#include <string>
#include <utility>
#include <vector>

#include "common/FieldHandling/DelimitedFieldScanner.h"
#include "common/Generic/Utilities/CharacterEncodingHelper.h"
#include "common/Generic/Utilities/EbcdicAsciiConverter.h"
#include "common/Generic/Utilities/EncodingEnum.h"
#include "common/Generic/Utilities/ObjectCollector.h"
#include "common/MessageFormatting/MessageRecord.h"
#include "common/ValueHandling/UnicodeFieldTests.h"
#include "engine/api/InvocationContext.h"
#include "engine/api/RecordMessageReport.h"
#include "engine/api/vherrframe.h"
#include "engine/api/vhperr.h"
#include "engine/api/vhquiet.h"
#include "engine/api/vhmem.h"
#include "engine/api/vhinvoc.h"
#include "engine/api/vhmsgctl.h"
#include "engine/api/vhsmallutil.h"
#include "engine/api/vhtaskcur.h"
#include "engine/conversions/FieldEncodings.h"
#include "engine/conversions/UnicodeConverterOfVarnholt.h"
#include "engine/conversions/vhcvfix.h"
#include "engine/conversions/vhfldatt.h"
#include "engine/conversions/vhopcls.h"
#include "engine/conversions/vhopval.h"
#include "engine/conversions/vhrvfld.h"
#include "engine/conversions/vhctvini.h"
#include "engine/conversions/vhdtclas.h"
#include "engine/conversions/vhcvfix.h"
#include "engine/definitions/FieldProcessingInfo.h"
#include "engine/definitions/FieldRecords.h"
#include "engine/definitions/VHValueNodeHelper.h"
#include "engine/definitions/ValueAttributes.h"
#include "engine/definitions/vhcrval.h"
#include "engine/definitions/vhdefalloc.h"
#include "engine/definitions/vhsrcenc.h"
#include "engine/definitions/vhvalchk.h"
#include "engine/execution/RunContext.h"
#include "engine/fields/FieldResolution.h"
#include "engine/fields/NullIndication.h"
#include "engine/fields/SourceFields.h"
#include "engine/fields/vhdelimfld.h"
#include "engine/functions/VHFunctionNode.h"
#include "engine/records/vhrecproc.h"
#include "engine/sort/vhkeyarea.h"
#include "engine/tasks/vhaggopt.h"
#include "engine/tasks/vhhryproc.h"
#include "engine/tasks/vhrpini.h"

namespace {

// A converter from the task's characters (or text of the encoding from) into encoding for texts
// of at most width bytes, released when it goes.
class LocalTextConverter {
 public:
  LocalTextConverter(int32_t encoding, int32_t width, int32_t from = kEncodingLocal)
      : converter_(unicode_converter_new()) {
    converter_->setUpByEncodings(static_cast<EncodingEnum>(from), 0,
                                 static_cast<EncodingEnum>(encoding), 0, width, false, 0, false);
  }
  ~LocalTextConverter() { converter_->release(); }
  LocalTextConverter(const LocalTextConverter&) = delete;
  LocalTextConverter& operator=(const LocalTextConverter&) = delete;
  UnicodeConverterOfVarnholt* operator->() const { return converter_; }
  UnicodeConverterOfVarnholt* get() const { return converter_; }

 private:
  UnicodeConverterOfVarnholt* converter_;
};

constexpr int32_t kConstantString = 1;
constexpr int32_t kValueField = 0;
constexpr int32_t kValueConstant = 1;
constexpr int32_t kValueArithmetic = 2;
constexpr int32_t kLabelNull = 8;      // the label NULL: the default label
constexpr int32_t kNullBytePrefixIndication = 8;  // a field's null indication NULLBYTEPREFIX
constexpr int32_t kPositionalPart = 1;
constexpr int32_t kDelimitedPart = 2;
constexpr int32_t kBitPart = 0;
constexpr int32_t kConstantBits = 2;
constexpr int32_t kCharacterType = 0;
constexpr int32_t kEditedNumericType = 16;
constexpr int32_t kDatetimeType = 15;
constexpr int32_t kScientificType = 22;
constexpr unsigned char kLabelBlank = ' ';
constexpr int32_t kLabelledLongest = 65535;
constexpr int kMsgLabelledTooLong = 857;   // SUM_TOO_LONG
constexpr int kMsgBadLabel = 2299;         // BADLABEL
constexpr int kMsgLabelNotEncoded = 2425;  // a label the records' encoding cannot hold
// The width a label is converted in for a delimited field, which shows it without its blanks.
constexpr int32_t kDelimitedLabelWidth = 16;

// A number or date/time written as text: an edited number, a date/time, scientific notation.
bool writtenAsText(int32_t fieldType) {
  return fieldType == kEditedNumericType || fieldType == kDatetimeType ||
         fieldType == kScientificType;
}

template <typename T>
T* zeroedRecord(int64_t size = sizeof(T)) {
  auto* record = static_cast<T*>(vhgtmef(size));
  std::memset(record, 0, static_cast<size_t>(size));
  return record;
}

// A signed number ("-5", "+1.5"): a unary node over a constant.
bool signedConstant(const ValueSpec* label) {
  if (label->valueKind != kValueArithmetic) return false;
  const auto* node = static_cast<const ArithmeticNode*>(label->node);
  return node != nullptr && node->nodeArity == 1 && node->left != nullptr &&
         node->left->valueKind == kValueConstant;
}

// The field a label names, or none for a label of another kind.
const FieldDefinition* labelField(const ValueSpec* label) {
  if (label == nullptr || label->valueKind != kValueField) return nullptr;
  const auto* node = static_cast<const ValueNode*>(label->node);
  if (node == nullptr || node->target == nullptr || node->joinSide != 0) return nullptr;
  if (node->referenceKind == 1) return static_cast<const FieldDefinition*>(node->target);
  const TaskDefinition* task = vhtask_current();
  return fieldresolution_find_field(node->target, task != nullptr ? task : vhctx()->firstTask);
}

// The place of a layout field as labels read it (vh_records_text_place): a field of its records'
// own text as one naming none.
const PositionPart* labelPlace(const FieldDefinition* field) {
  if (field == nullptr || field->kind != 2) return nullptr;
  return vh_records_text_place(vhtask_current(), field->layout.positionPart);
}

// A label naming a field of the record for a dimension at a fixed place: the named field's
// bytes in each record labelled (vh_summary_label_record), for a named field at a fixed place
// whose type the dimension's is, character data without a format of its own copied
// blank-padded or cut to the dimension's length, any other type of the same length as it stands.
// False for any other field (evaluated as other labels are).
ProcessingDescriptor* fieldNullTest(ValueSpec* label);

bool prepareFieldLabel(SummaryLabelField* field, ValueSpec* label, int32_t fieldType,
                       const void* fieldFormat) {
  const PositionPart* at = labelPlace(labelField(label));
  const bool placed = at != nullptr && at->subKind == kPositionalPart &&
                      at->positional.length > 0 && at->positional.startPosition >= 1;
  const bool text = placed && fieldType == kCharacterType && fieldFormat == nullptr &&
                    at->positional.dataType == kCharacterType &&
                    at->positional.formatSettings == nullptr;
  const bool same = placed && at->positional.dataType == fieldType &&
                    at->positional.length == field->length &&
                    at->positional.formatSettings == fieldFormat;
  if (!text && !same) return false;
  field->labelFromRecord = 1;
  field->labelSourcePosition = at->positional.startPosition - 1;
  field->labelSourceLength = at->positional.length;
  field->labelNullTest = fieldNullTest(label);
  field->labelIsConstant = 0;
  field->labelCached = 0;
  return true;
}

constexpr int32_t kValueChoice = 3;
constexpr int32_t kValueFunction = 9;

// A text field of the records (character data naming no encoding of its own, at a fixed place or
// found by delimiters) read as characters of the records' encoding (descriptor, its text's
// descriptor): a copy of it in that encoding; none for any other field.
FieldDefinition* recordsTextField(const FieldDefinition* field, int32_t encoding,
                                  void* descriptor) {
  const PositionPart* part = labelPlace(field);
  const bool placed = part != nullptr && part->subKind == kPositionalPart &&
                      part->positional.dataType == kCharacterType &&
                      part->positional.formatSettings == nullptr;
  const bool delimited = part != nullptr && part->subKind == kDelimitedPart &&
                         part->delimited.dataType == kCharacterType &&
                         part->delimited.formatSettings == nullptr;
  if (!placed && !delimited) return nullptr;
  auto* copy = zeroedRecord<FieldDefinition>();
  *copy = *field;
  copy->layout.positionPart = vh_place_in_encoding(part, descriptor, encoding);
  return copy;
}

// A value read over records of two or four bytes a character or of an EBCDIC code page
// (encoding; descriptor, its text's descriptor): a copy in which every text field of the records
// is read as characters of that encoding (recordsTextField), the functions, arithmetic and
// choices over one copied with it; the value itself when it reads no such field. Each function
// over such text is analysed for it (a substring, a trim or a length of the field then counts
// its characters, not its bytes); a function that takes no text of the encoding (a user-defined
// value, a regular expression of the task's characters) takes its arguments that read it
// converted into the task's characters (taskCharactersOf), as the task's checks analysed it.
// A join over such text is read in the encoding its sides meet in.
// The copy is analysed again by the caller.
ValueSpec* recordsTextValue(ValueSpec* value, int32_t encoding, void* descriptor);

// Whether a value made for the records it is evaluated over is valid, analysed as the task's
// checks analysed the label it was made of (*attributes, when asked, its attributes); its
// messages are dropped (a function refusing text
// of the records' encoding says so in its own terms, of a value the task never wrote).
bool analysedQuietly(ValueSpec* copy, ValueAttributes* attributes = nullptr) {
  TaskDefinition* task = vhtask_current();
  FieldResolutionContext context{};
  fieldresolutioncontext_setup(&context, task != nullptr ? task : vhctx()->firstTask);
  ValueAttributes own{};
  if (attributes == nullptr) attributes = &own;
  vh_init_field_attributes(attributes);
  ReferenceSet references;
  const TextPosition nowhere{};
  int faults = 0;
  {
    const QuietChecks quiet(&faults);
    vhvalvl(copy, &nowhere, &context, &references, attributes);
  }
  return attributes->valid == 1 && faults == 0;
}

// The first field a value reads that test accepts; none when it reads no such field.
template <typename Test>
const FieldDefinition* firstFieldOf(const ValueSpec* value, const Test& test) {
  if (value == nullptr) return nullptr;
  switch (value->valueKind) {
    case kValueField: {
      const FieldDefinition* field = labelField(value);
      return field != nullptr && test(field) ? field : nullptr;
    }
    case kValueArithmetic: {
      const auto* node = static_cast<const ArithmeticNode*>(value->node);
      if (node == nullptr) return nullptr;
      const FieldDefinition* field = firstFieldOf(node->left, test);
      return field != nullptr ? field : firstFieldOf(node->right, test);
    }
    case kValueChoice: {
      const auto* choice = static_cast<const ConditionalValue*>(value->node);
      if (choice == nullptr) return nullptr;
      const FieldDefinition* field = firstFieldOf(choice->whenTrue, test);
      return field != nullptr ? field : firstFieldOf(choice->whenFalse, test);
    }
    case kValueFunction: {
      const auto* node = static_cast<const VHFunctionNode*>(value->node);
      for (int32_t i = 0; node != nullptr && i < node->arguments.count(); ++i) {
        if (const FieldDefinition* field = firstFieldOf(node->arguments[i], test)) return field;
      }
      return nullptr;
    }
    default:
      return nullptr;
  }
}

// Whether a field is one the task derives from a value, of character data.
bool derivedText(const FieldDefinition* field) {
  return field->kind == 3 && vhdflddt(field) == kCharacterType;
}

// A value reading the records' text in their encoding (recordsTextValue's copy) as text of the
// task's characters: a field defined by it, character data of no length in the task's
// characters (the locale's charset, named as its encoding so that a function over it reads it
// so, not as the encoding of the text it is made of), named as the first named field it reads,
// which converts its text into the task's characters as a derived field of the task over such
// text does (vhflini_value_field).
ValueSpec* taskCharactersOf(ValueSpec* value) {
  const FieldDefinition* named =
      firstFieldOf(value, [](const FieldDefinition* f) { return f->name.length > 0; });
  if (named == nullptr) vhinterr("vhsumlab", 16);
  FieldDefinition* field = nullptr;
  vh_new_value_field(&field);
  field->name = named->name;
  field->value.value = value;
  field->value.dataType = kCharacterType;
  FieldEncodingDescriptor* local = nullptr;
  makeCharEncodingDescriptor(kEncodingLocal, &local);
  field->value.formatSettings = local;
  return vhgvnfld(field, &field->nameLocation);
}

// A copy of a value over another node.
ValueSpec* valueOver(const ValueSpec* value, void* node) {
  auto* copy = zeroedRecord<ValueSpec>();
  *copy = *value;
  copy->node = node;
  return copy;
}

// Whether a value is text, analysed quietly.
bool textValue(ValueSpec* value) {
  ValueAttributes attributes{};
  return analysedQuietly(value, &attributes) &&
         vhdtclas(static_cast<int32_t>(attributes.dataType)) == kTypeClassCharacter;
}

// A copy of a node whose values (originals) read the records' text, over the values made of them
// (made) by over: as made when the node takes them so; else its text values that read such text
// taken as the task's characters (taskCharactersOf), which the task's checks analysed the node
// for (a function that refuses text of the records' encoding, a join that cannot take it).
template <typename Over>
ValueSpec* readAsItCan(const std::vector<ValueSpec*>& originals, std::vector<ValueSpec*> made,
                       const Over& over) {
  ValueSpec* read = over(made);
  if (analysedQuietly(read)) return read;
  for (size_t i = 0; i < made.size(); ++i) {
    if (made[i] != originals[i] && textValue(made[i])) made[i] = taskCharactersOf(made[i]);
  }
  return over(made);
}

// A value (value) over a node of two values (first and second, an arithmetic's operands or a
// choice's branches) with each value made again by each: a copy over a copy of the node when
// either changed (readAsItCan).
template <typename Node, typename Each>
ValueSpec* valuePairOver(ValueSpec* value, ValueSpec* Node::*first, ValueSpec* Node::*second,
                         const Each& each) {
  const auto* node = static_cast<const Node*>(value->node);
  if (node == nullptr) return value;
  const std::vector<ValueSpec*> originals{node->*first, node->*second};
  std::vector<ValueSpec*> made;
  for (ValueSpec* part : originals) made.push_back(part != nullptr ? each(part) : nullptr);
  if (made == originals) return value;
  return readAsItCan(originals, made, [value, node, first, second](
                                          const std::vector<ValueSpec*>& parts) {
    auto* copy = zeroedRecord<Node>();
    *copy = *node;
    copy->*first = parts[0];
    copy->*second = parts[1];
    return valueOver(value, copy);
  });
}

// A copy of a function's value (value, over node) over other arguments, released with the
// invocation.
ValueSpec* functionOver(ValueSpec* value, const VHFunctionNode* node,
                        const std::vector<ValueSpec*>& arguments) {
  VHFunctionNode* copy = node->clone();
  ObjectCollector* collector = runcontext_get_object_collector();
  if (collector == nullptr) vhinterr("vhsumlab", 15);
  collector->add(copy);
  for (int32_t i = 0; i < copy->arguments.count(); ++i)
    copy->arguments.set(i, arguments[static_cast<size_t>(i)]);
  return valueOver(value, copy);
}

ValueSpec* recordsTextValue(ValueSpec* value, int32_t encoding, void* descriptor) {
  if (value == nullptr) return nullptr;
  switch (value->valueKind) {
    case kValueField: {
      FieldDefinition* wide = recordsTextField(labelField(value), encoding, descriptor);
      if (wide == nullptr) return value;
      return vhgvnfld(wide, &static_cast<const ValueNode*>(value->node)->nameLocation);
    }
    case kValueArithmetic:
    case kValueChoice: {
      const auto each = [encoding, descriptor](ValueSpec* v) {
        return recordsTextValue(v, encoding, descriptor);
      };
      return value->valueKind == kValueArithmetic
                 ? valuePairOver(value, &ArithmeticNode::left, &ArithmeticNode::right, each)
                 : valuePairOver(value, &ConditionalValue::whenTrue, &ConditionalValue::whenFalse,
                                 each);
    }
    case kValueFunction: {
      const auto* node = static_cast<const VHFunctionNode*>(value->node);
      if (node == nullptr) return value;
      std::vector<ValueSpec*> originals;
      std::vector<ValueSpec*> made;
      for (int32_t i = 0; i < node->arguments.count(); ++i) {
        originals.push_back(node->arguments[i]);
        made.push_back(recordsTextValue(node->arguments[i], encoding, descriptor));
      }
      if (made == originals) return value;
      return readAsItCan(originals, made,
                         [value, node](const std::vector<ValueSpec*>& arguments) {
                           return functionOver(value, node, arguments);
                         });
    }
    default:
      return value;
  }
}

// The label as it reads the records' text of an encoding (two or four bytes a character, an
// EBCDIC code page): recordsTextValue's copy, *descriptor that text's descriptor; the label itself
// when it reads no text field of the records.
ValueSpec* recordsTextCopy(ValueSpec* label, int32_t encoding, FieldEncodingDescriptor** text) {
  makeCharEncodingDescriptor(static_cast<EncodingEnum>(encoding), text);
  ValueSpec* read = recordsTextValue(label, encoding, *text);
  // The label passed the task's checks over the same fields, which its copy reads as text of
  // another encoding, each function and join taking it so or as the task's characters. A node
  // that refuses the records' text gets every text argument made of it as the task's
  // characters, the form the checks analysed it in; its other arguments are the same values over
  // the same types. So the copy is valid whenever the label is.
  if (read != label && !analysedQuietly(read)) vhinterr("vhsumlab", 18);
  return read;
}

// The label as it reads records of two or four bytes a character (encoding): recordsTextCopy's
// copy; *descriptor then the records' text descriptor, which the label's text is taken in (from
// whatever encoding its value gives it: a text field the task derives holds text of its own
// value's encoding). The label itself, *descriptor none, when it reads no text field of the
// records nor one derived: its text is the task's.
ValueSpec* recordsTextLabel(ValueSpec* label, int32_t encoding, void** descriptor) {
  FieldEncodingDescriptor* text = nullptr;
  ValueSpec* read = recordsTextCopy(label, encoding, &text);
  *descriptor = read != label || firstFieldOf(label, derivedText) != nullptr ? text : nullptr;
  return read;
}

// Whether a label is a constant or a signed number, which is converted once.
bool constantLabel(const ValueSpec* label) {
  return label->valueKind == kValueConstant || signedConstant(label);
}

// The constant a constant label gives (of a signed number, the number without its sign).
const ConditionOperand* labelConstant(const ValueSpec* label) {
  if (signedConstant(label)) label = static_cast<const ArithmeticNode*>(label->node)->left;
  if (label->valueKind != kValueConstant) vhinterr("vhsumlab", 10);
  return static_cast<const ConditionOperand*>(label->node);
}

// A constant label of another kind or for a field of another type: its image (a signed number's
// with its sign) converted once by the engine's routine for the pair (a value that does not fit
// raises the routine's message). False, nothing converted, for a bit value or a field with a
// format, which the engine's conversions of values take (prepareEvaluatedLabel).
bool convertLabel(SummaryLabelField* field, const ValueSpec* label, int32_t fieldType,
                  void* fieldFormat) {
  void* bytes = nullptr;
  int32_t length = 0;
  int32_t type = 0;
  int32_t bit = 0;
  vhctvini_constant_image(label, &bytes, &length, &type, &bit);
  const ConversionRoutine routine = bit == 0 && fieldFormat == nullptr
                                        ? vhcvfix(type, length, fieldType, field->length)
                                        : nullptr;
  if (routine == nullptr) return false;
  ConversionStatus status{1, -1, -1};
  routine(bytes, length, field->labelBuffer, field->length, &status);
  return true;
}

int32_t wideRecordsEncoding();
const unsigned char* wideAsciiTable(int32_t encoding, int32_t width);
std::string encodedLabel(const std::string& text, int32_t encoding, int64_t limit,
                         std::string* blank);

// A converter of the task's characters (or text of the encoding from) into encoding, for texts
// up to the longest record, released with the invocation.
UnicodeConverterOfVarnholt* wideConverterOf(int32_t encoding, int32_t from = kEncodingLocal) {
  ObjectCollector* collector = runcontext_get_object_collector();
  if (collector == nullptr) vhinterr("vhsumlab", 14);
  auto* owner = new LocalTextConverter(encoding, kLabelledLongest, from);
  collector->add(owner);
  return owner->get();
}

// The records labels are evaluated over: the records as read, over which the run's keys and
// conditions are set up.
ProcessingContext* labelSide() {
  const RecordProcessingControl* control = vhrpini_get_control();
  if (control == nullptr || control->side == nullptr) vhinterr("vhsumlab", 11);
  return control->side;
}

// The value of an evaluated label over a record (data, length bytes, of the source numbered
// source; none for a constant): *value, the 1-based bit a bit value starts at (0 for bytes), its
// length (bits of a bit value) and whether it is present (not null). False when the evaluation
// failed (a value that does not convert to the field's type, say): conversions report no
// message here, the record labelled is reported instead.
// An overflow raised while a label is evaluated (a conversion or an arithmetic that reports its
// own failures) makes the evaluation fail: the raiser resumes, its message dropped.
int labelOverflow(ErrorFrame* frame, int* result) {
  MessageRecord* pending = vhmsg_first_pending();
  if (pending == nullptr || !vhperr_is_overflow_error(pending->number)) return kFrameDecline;
  vhmsg_discard_pending();
  *static_cast<bool*>(frame->owner) = true;
  *result = 3;
  return kFrameResume;
}

// The null test of a label naming a field that may be null (by an indicator, by being empty, by
// the task's settings): the field's value over the records labelled, whose null state the label
// takes; none for a field that is never null.
ProcessingDescriptor* fieldNullTest(ValueSpec* label) {
  const FieldProcessingInfo* info = create_value_for_operand(labelSide(), label, nullptr);
  if (info == nullptr || info->valueDescriptor == nullptr) vhinterr("vhsumlab", 17);
  ProcessingDescriptor* value = info->valueDescriptor;
  const auto* spec = static_cast<const NullIndicationSpec*>(value->nullIndication);
  if (value->kind == kDescRecordField && value->nullTest == 0 &&
      (spec == nullptr || spec->kind == kNullNever))
    return nullptr;
  return value;
}

bool evaluateLabel(ProcessingDescriptor* evaluation, const unsigned char* data,
                   int32_t length, uint16_t source, const unsigned char** value, int32_t* bit,
                   int32_t* valueLength, bool* present) {
  bool overflowed = false;
  ErrorFrame frame{};
  frame.owner = &overflowed;
  vherrframe_push(labelOverflow, &frame);
  RecordInstance own{};
  own.data = reinterpret_cast<const char*>(data);
  own.length = length;
  own.inputIndex = source;
  ValueEvaluationState state{};
  ValueResultFormat format = vh_empty_result_format();
  int32_t valueState = kValueValid;
  *value = nullptr;
  *bit = 0;
  *valueLength = 0;
  vhrvfld(evaluation, &own, &state, value, bit, valueLength, &format, &valueState);
  vherrframe_pop();
  *present = valueState != kValueNull && *value != nullptr && *valueLength > 0;
  return !overflowed && (valueState == kValueValid || valueState == kValueNull);
}

// A number converted for a delimited dimension into labelLength places of its buffer, shown
// without the blanks around it (an edited numeric also as a plain number, plainNumber).
void trimConverted(SummaryLabelField* field, int32_t fieldType);

// Writes the label's wideChars characters of the task, at the buffer's start, as the records'
// characters over the field's length (the characters from the last, each at its place; a blank
// behind them): false for a character outside 0x20 to 0x7E, which no number's text holds.
bool widenLabel(SummaryLabelField* f) {
  const int32_t w = f->wideWidth;
  for (int32_t i = f->wideChars - 1; i >= 0; --i) {
    const unsigned char c = f->labelBuffer[i];
    if (c < 0x20 || c > 0x7E) return false;
    std::memcpy(f->labelBuffer + static_cast<ptrdiff_t>(i) * w, f->wideAscii + (c - 0x20) * w,
                static_cast<size_t>(w));
  }
  for (int32_t at = f->wideChars * w; at + w <= f->length; at += w)
    std::memcpy(f->labelBuffer + at, f->wideAscii, static_cast<size_t>(w));
  return true;
}

// The bytes of the whole characters of the records' text (length bytes) that room bytes hold:
// the first half of a pair of UTF-16 surrogates left at the cut goes too.
int32_t wholeCharacters(const SummaryLabelField* f, const unsigned char* text, int32_t length,
                        int32_t room) {
  int32_t kept = std::min(length, room / f->wideWidth * f->wideWidth);
  if (kept < length && f->wideWidth == 2 && kept >= 2) {
    const unsigned char high = text[kept - (f->wideLittle != 0 ? 1 : 2)];
    if (high >= 0xD8 && high <= 0xDB) kept -= 2;
  }
  return kept;
}

// Writes text of the task's characters (n bytes) as the records' characters into to, at most
// room bytes of whole characters (a character cut there left out); false for a text the
// records' encoding cannot hold. Answers in *written the bytes written.
bool widenText(const SummaryLabelField* f, const unsigned char* text, int32_t n,
               unsigned char* to, int32_t room, int32_t* written) {
  if (f->codePage != nullptr) {
    // Records of an EBCDIC code page: a text of ASCII characters byte by byte through its table.
    int32_t ascii = 0;
    while (ascii < n && text[ascii] < 0x80) ++ascii;
    if (ascii == n) {
      const int32_t kept = std::min(n, room);
      for (int32_t i = 0; i < kept; ++i) to[i] = f->codePage[text[i]];
      *written = kept;
      return true;
    }
  }
  auto* converter = static_cast<UnicodeConverterOfVarnholt*>(f->wideConverter);
  const char* encoded = nullptr;
  int32_t length = 0;
  if (!converter->tryConvert(reinterpret_cast<const char*>(text), n, &encoded, &length))
    return false;
  const int32_t kept =
      wholeCharacters(f, reinterpret_cast<const unsigned char*>(encoded), length, room);
  if (kept > 0) std::memcpy(to, encoded, static_cast<size_t>(kept));
  *written = kept;
  return true;
}

// An evaluated text label at a fixed place of records of two or four bytes a character: its
// value (n bytes; none for the default label) cut to the whole characters the field holds, the
// records' blanks behind it.
bool takeWideFixedText(SummaryLabelField* f, const unsigned char* value, int32_t n) {
  const int32_t w = f->wideWidth;
  int32_t at = 0;
  if (f->wideText == kWideRecordText) {
    at = value != nullptr ? wholeCharacters(f, value, n / w * w, f->length) : 0;
    if (at > 0) std::memcpy(f->labelBuffer, value, static_cast<size_t>(at));
  } else if (!widenText(f, value, n, f->labelBuffer, f->length, &at)) {
    return false;
  }
  for (; at + w <= f->length; at += w)
    std::memcpy(f->labelBuffer + at, f->wideAscii, static_cast<size_t>(w));
  return true;
}

// An evaluated text label for a character field of an encoding of its own at a fixed place of
// records of two or four bytes a character: its value (n bytes; none for the default label)
// converted into the field's encoding, the longest run of its whole characters that the field
// holds, the encoding's blanks behind it. False for a text the encoding cannot hold.
bool takeOwnEncodedText(SummaryLabelField* f, const unsigned char* value, int32_t n) {
  auto* converter = static_cast<UnicodeConverterOfVarnholt*>(f->wideConverter);
  const int32_t whole = value != nullptr ? n / f->wideWidth * f->wideWidth : 0;
  const char* encoded = nullptr;
  int32_t length = 0;
  for (int32_t kept = whole; kept > 0; kept -= f->wideWidth) {
    // A cut inside a character (of several bytes, or a pair of surrogates) does not convert.
    if (converter->tryConvert(reinterpret_cast<const char*>(value), kept, &encoded, &length)) {
      if (length <= f->length) break;
    } else if (kept == whole) {
      return false;
    }
    length = 0;
  }
  if (length > 0) std::memcpy(f->labelBuffer, encoded, static_cast<size_t>(length));
  for (int32_t at = length; at < f->length; ++at)
    f->labelBuffer[at] = f->ownBlank[(at - length) % f->ownBlankLength];
  return true;
}

// A delimited or running text of the task's characters (n bytes) as the records' characters,
// which the field then writes.
bool takeWideVariableText(SummaryLabelField* f, const unsigned char* value, int32_t n) {
  int32_t written = 0;
  if (!widenText(f, value, n, f->wideBuffer, kLabelledLongest, &written)) return false;
  f->evaluatedText = f->wideBuffer;
  f->evaluatedLength = written;
  return true;
}

// Takes the evaluated label's value for a record into the field (a delimited dimension's text
// where it lies, until the next record): false when it cannot stand there, its evaluation failed
// or it is a value of a fixed length other than the field's. A null value is the default label.
bool takeEvaluated(SummaryLabelField* f, const unsigned char* data, int32_t length,
                   uint16_t source) {
  const unsigned char* value = nullptr;
  int32_t bit = 0;
  int32_t n = 0;
  bool present = false;
  if (!evaluateLabel(f->labelEvaluation, data, length, source, &value, &bit, &n, &present))
    return false;
  f->labelNull = present ? 0 : 1;
  if (f->bitLength > 0) {
    // Its bits, the rest of the field cleared.
    std::memset(f->labelBuffer, 0, static_cast<size_t>((f->bitLength + 7) / 8));
    if (present) vh_copy_bits(value, bit > 0 ? bit : 1, n, f->labelBuffer, 1, f->bitLength);
    f->labelLength = static_cast<uint32_t>(f->bitLength);
    return true;
  }
  if (f->variableField != 0) {
    if (present && f->labelEvaluatedText != 0 && f->wideText == kWideTaskText)
      return takeWideVariableText(f, value, n);
    if (f->labelEvaluatedText != 0 || !present) {
      if (present) {
        // A field's value lies in the record, where labels at fixed places are written next.
        n = std::min(n, kLabelledLongest);
        std::memcpy(f->evaluatedCopy, value, static_cast<size_t>(n));
        value = f->evaluatedCopy;
      }
      f->evaluatedText = present ? value : f->labelBuffer;
      f->evaluatedLength = present ? n : 0;
      return true;
    }
    if (n != kDelimitedLabelWidth) return false;
    std::memcpy(f->labelBuffer, value, static_cast<size_t>(n));
    f->labelLength = static_cast<uint32_t>(n);
    trimConverted(f, static_cast<int32_t>(f->labelType));
    f->evaluatedText = f->labelBuffer;
    f->evaluatedLength = static_cast<int32_t>(f->labelLength);
    return f->wideText != kWideTaskText ||
           takeWideVariableText(f, f->labelBuffer, static_cast<int32_t>(f->labelLength));
  }
  const int32_t places = f->wideChars > 0 ? f->wideChars : f->length;
  if (f->wideText == kWideOwnText)
    return takeOwnEncodedText(f, present ? value : nullptr, present ? n : 0);
  if (f->wideText != 0) return takeWideFixedText(f, present ? value : nullptr, present ? n : 0);
  if (f->labelEvaluatedText != 0 || !present) {
    vh_copy_blank_padded(value, present ? n : 0, f->labelBuffer, places);
    return f->wideChars == 0 || widenLabel(f);
  }
  if (n != places) return false;
  std::memcpy(f->labelBuffer, value, static_cast<size_t>(n));
  return f->wideChars == 0 || widenLabel(f);
}

// The kinds of text a label's value is made of in records of an EBCDIC code page, or'ed over its
// parts: kReadsRecordText for a character field of the records naming no encoding of its own
// (its bytes the code page's, which a function cuts and arithmetic joins one byte a character),
// kHoldsTaskText for a text constant or a character field of an encoding of its own (taken in
// the task's characters), kFunctionReadsRecordText for a function over the records' text, which
// takes it as the task's characters unless told the code page (codePageText). A character field
// defined by a value of its own may be either of the first two.
constexpr int32_t kReadsRecordText = 1;
constexpr int32_t kHoldsTaskText = 2;
constexpr int32_t kFunctionReadsRecordText = 4;
int32_t textKindsOf(const ValueSpec* value) {
  if (value == nullptr) return 0;
  switch (value->valueKind) {
    case kValueField: {
      const FieldDefinition* named = labelField(value);
      if (named != nullptr && vhdflddt(named) != kCharacterType) return 0;
      const PositionPart* at = labelPlace(named);
      if (at == nullptr || (at->subKind != kPositionalPart && at->subKind != kDelimitedPart))
        return kReadsRecordText | kHoldsTaskText;
      const void* format = at->subKind == kDelimitedPart ? at->delimited.formatSettings
                                                         : at->positional.formatSettings;
      return format == nullptr ? kReadsRecordText : kHoldsTaskText;
    }
    case kValueConstant:
      return static_cast<const ConditionOperand*>(value->node)->constantKind == kConstantString
                 ? kHoldsTaskText
                 : 0;
    case kValueArithmetic: {
      const auto* node = static_cast<const ArithmeticNode*>(value->node);
      return node == nullptr ? 0 : textKindsOf(node->left) | textKindsOf(node->right);
    }
    case kValueChoice: {
      const auto* choice = static_cast<const ConditionalValue*>(value->node);
      return choice == nullptr ? 0 : textKindsOf(choice->whenTrue) | textKindsOf(choice->whenFalse);
    }
    case kValueFunction: {
      const auto* node = static_cast<const VHFunctionNode*>(value->node);
      int32_t kinds = 0;
      for (int32_t i = 0; node != nullptr && i < node->arguments.count(); ++i)
        kinds |= textKindsOf(node->arguments[i]);
      return (kinds & kReadsRecordText) != 0 ? kinds | kFunctionReadsRecordText : kinds;
    }
    default:
      return 0;
  }
}

std::string constantText(const ConditionOperand* constant, int64_t limit);

// Makes a label field write its text as the characters of the records' encoding (width bytes
// a character; blanks: the encoding's characters from the blank on, one for each ASCII
// character): the text as it stands when it is the records' (records), else the task's
// characters converted into the encoding. Its text is then written in the records' encoding
// already.
void recordsCharacters(SummaryLabelField* field, bool records, int32_t width,
                       const unsigned char* blanks, int32_t encoding) {
  field->wideWidth = width;
  field->wideAscii = blanks;
  field->wideText = records ? kWideRecordText : kWideTaskText;
  if (!records) {
    field->wideConverter = wideConverterOf(encoding);
    if (field->variableField != 0)
      field->wideBuffer = zeroedRecord<unsigned char>(kLabelledLongest);
  }
  field->labelOwnEncoding = 1;
}

// A text value joining the records' text of an EBCDIC code page with other text of the task's
// characters (a function's, a field's of an encoding of its own), made one text of the code
// page: a copy in which every text field of the records is read as text of the code page
// (recordsTextCopy; a function over one then takes it so, or as the task's characters), each
// join converting its sides into one encoding, with *descriptor the code page's text
// descriptor, which the caller converts the copy's value into. A label that reads the records'
// text only through fields the task defines by values is itself (each such field gives its text
// in the encoding its value gives it, which the caller converts likewise).
ValueSpec* codePageText(ValueSpec* label, int32_t codePage, void** descriptor) {
  FieldEncodingDescriptor* text = nullptr;
  ValueSpec* read = recordsTextCopy(label, codePage, &text);
  *descriptor = text;
  return read;
}

// Ends the run with message 2425, naming the constant and the code page, when a text constant
// the label writes as it stands (the label itself, a side of a join) holds a character the code
// page has no place for: every record's label would fail there. A constant a function takes is
// not judged (its answer may leave the character out), nor a branch of a choice (the records
// may never take it).
void constantsInCodePage(const ValueSpec* value, int32_t codePage) {
  if (value == nullptr) return;
  if (value->valueKind == kValueConstant) {
    const auto* constant = static_cast<const ConditionOperand*>(value->node);
    if (constant->constantKind == kConstantString)
      encodedLabel(constantText(constant, kLabelledLongest), codePage, kLabelledLongest, nullptr);
  } else if (value->valueKind == kValueArithmetic) {
    const auto* node = static_cast<const ArithmeticNode*>(value->node);
    if (node != nullptr) {
      constantsInCodePage(node->left, codePage);
      constantsInCodePage(node->right, codePage);
    }
  }
}

// An evaluated label of a field in records of an EBCDIC code page (a field naming no encoding of
// its own), one byte a character: text taken from the records' character fields, which read it
// in the code page, is theirs, the value taken in the code page (*recordsText its text
// descriptor); joined with text constants or other text of the task's characters, or through a
// function, the value is a copy reading those fields so (codePageText), each join converting
// its sides into one encoding and the whole converted into the code page; any other text (of
// constants, a number's text, a field's of an encoding of its own) is the task's, written
// through the code page's table. Either is filled with the code page's blank; an edited number
// at a fixed place takes its text in the field's length, written so, as does a date/time or a
// number in scientific notation (writtenAsText). Answers the label as it is evaluated.
ValueSpec* codePageLabel(SummaryLabelField* field, ValueSpec* label, int32_t fieldType,
                         int32_t codePage, void** recordsText) {
  const unsigned char* table = ebcdicAsciiTable(static_cast<EncodingEnum>(codePage), false);
  if (field->variableField == 0 && fieldType != kCharacterType) {
    if (!writtenAsText(fieldType)) return label;
    field->wideChars = field->length;
    field->wideWidth = 1;
    field->wideAscii = table + kLabelBlank;
    field->labelOwnEncoding = 1;
    return label;
  }
  const int32_t kinds = fieldType == kCharacterType ? textKindsOf(label) : 0;
  bool records = (kinds & kReadsRecordText) != 0;
  if (records && label->valueKind != kValueField) {
    // A function or arithmetic of the records' text may give a number, whose text is the task's.
    const FieldProcessingInfo* info = create_value_for_operand(labelSide(), label, nullptr);
    records = info != nullptr && vhdtclas(static_cast<int32_t>(info->dataType)) ==
                                     kTypeClassCharacter;
  }
  const bool functions = records && (kinds & kFunctionReadsRecordText) != 0;
  if (records && ((kinds & kHoldsTaskText) != 0 || functions)) {
    constantsInCodePage(label, codePage);
    label = codePageText(label, codePage, recordsText);
  } else if (records) {
    // Taken in the code page as it comes, not as the task's characters (converted into them and
    // then written as the records' bytes, it was converted twice).
    FieldEncodingDescriptor* text = nullptr;
    makeCharEncodingDescriptor(static_cast<EncodingEnum>(codePage), &text);
    *recordsText = text;
  }
  recordsCharacters(field, records, 1, table + kLabelBlank, codePage);
  // The task's text of ASCII characters is written byte by byte through the code page's table.
  if (!records) field->codePage = table;
  return label;
}

// A label the engine's conversions of values give: a function, arithmetic, a field the record
// does not hold at a fixed place in the dimension's type and length, a constant of a bit value
// or for a field with a format. Its value node in the field's type: at a fixed place of the
// field's length (text of any, cut or blank-padded as it is written), for a delimited dimension
// text as it comes and any other type converted into kDelimitedLabelWidth places, for a bit
// field its bits. A constant's value is taken once; any other is evaluated over each record
// labelled (vh_summary_label_record). The option checks let through only labels whose type
// converts to the field's (2286). codePage: the EBCDIC code page the field's label is written
// in (labelCodePage), else 0.
void prepareEvaluatedLabel(SummaryLabelField* field, ValueSpec* label, int32_t fieldType,
                           void* fieldFormat, int32_t codePage) {
  // In records of two or four bytes a character bits and numbers of bytes (binary, packed,
  // zoned, floating) take their labels as in other records, and an edited number at a fixed
  // place its text as the records' characters (wideChars); a text label of character data naming
  // no encoding of its own at a fixed place, or of a dimension found by delimiters or running to
  // the record's end, is the task's characters or the records' (wideText). The label reads the
  // records' text fields as their characters (recordsTextLabel): text it takes from them is in
  // the records' encoding, into which the engine converts any other text it gives. A character
  // field of an encoding of its own takes the label converted into that encoding, as in other
  // records.
  const int32_t wide = wideRecordsEncoding();
  void* recordsText = nullptr;
  if (wide != 0) label = recordsTextLabel(label, wide, &recordsText);
  const bool wideText =
      wide != 0 && field->bitLength == 0 &&
      (field->variableField != 0 || (fieldType == kCharacterType && fieldFormat == nullptr));
  if (wideText) {
    const int32_t width = wide <= kEncodingUtf16LE ? 2 : 4;
    const FieldDefinition* named = labelField(label);
    recordsCharacters(field,
                      recordsText != nullptr || (fieldType == kCharacterType && named != nullptr &&
                                                 vhdflddt(named) == kCharacterType),
                      width, wideAsciiTable(wide, width), wide);
    field->wideLittle = wide == kEncodingUtf16LE || wide == kEncodingUtf32LE ? 1 : 0;
    // Text the label takes from the records is in their encoding, into which the engine
    // converts any other it gives; without such text the label gives the task's characters
    // (whatever encoding a delimited field names, its text is of the records' encoding).
    if (fieldType == kCharacterType) fieldFormat = recordsText;
  } else if (wide != 0 && field->bitLength == 0 && fieldType == kCharacterType) {
    // A field of an encoding of its own: the label's text as it comes, converted into it.
    const EncodingEnum own = getFieldEncoding(kCharacterType, fieldFormat);
    field->wideText = kWideOwnText;
    field->wideWidth = recordsText == nullptr ? 1 : wide <= kEncodingUtf16LE ? 2 : 4;
    field->wideConverter = wideConverterOf(own, recordsText == nullptr ? kEncodingLocal : wide);
    std::string blank;
    encodedLabel(std::string(), own, 0, &blank);
    field->ownBlankLength = static_cast<int32_t>(std::min<size_t>(blank.size(), 4));
    std::memcpy(field->ownBlank, blank.data(), static_cast<size_t>(field->ownBlankLength));
    field->labelOwnEncoding = 1;
    fieldFormat = recordsText;
  } else if (codePage != 0 && field->bitLength == 0) {
    label = codePageLabel(field, label, fieldType, codePage, &recordsText);
    if (recordsText != nullptr) fieldFormat = recordsText;
  }
  ProcessingContext* side = labelSide();
  if (field->bitLength > 0) {
    // Bits take only bits (or null): copied from where the value gives them.
    const FieldProcessingInfo* info = create_value_for_operand(side, label, nullptr);
    if (info == nullptr || info->valueDescriptor == nullptr) vhinterr("vhsumlab", 12);
    field->labelEvaluation = info->valueDescriptor;
  } else {
    const bool text = fieldType == kCharacterType;
    // A text of the records' characters as it comes; the task's characters at a fixed place as
    // many as the field holds.
    const int32_t length = field->variableField != 0 ? text ? 0 : kDelimitedLabelWidth
                           : field->wideText == kWideOwnText ? 0
                           : field->wideText == kWideRecordText
                               ? recordsText != nullptr ? field->length : 0
                           : field->wideText == kWideTaskText   ? field->length / field->wideWidth
                                                                : field->length;
    int32_t changed = 0;
    int32_t fixed = 0;
    int32_t converted = 0;
    field->labelEvaluation = vh_make_operand_value(side, label, fieldType, fieldFormat, length,
                                                   0, &changed, &fixed, &converted);
    field->labelEvaluatedText = text ? 1 : 0;
    if (text && field->variableField != 0)
      field->evaluatedCopy = zeroedRecord<unsigned char>(kLabelledLongest);
    if (field->variableField != 0 && !text) {
      field->labelBuffer = zeroedRecord<unsigned char>(kDelimitedLabelWidth);
      field->labelType = static_cast<uint32_t>(fieldType);
    }
  }
  field->labelIsConstant = 0;
  field->labelCached = 0;
  field->labelFromRecord = 0;
  if (!constantLabel(label) || !takeEvaluated(field, nullptr, 0, 0)) return;
  // A constant holds for the rest of the run: a delimited dimension's text kept in the buffer.
  if (field->variableField != 0 && field->evaluatedText != field->labelBuffer) {
    const int32_t n = field->evaluatedLength;
    field->labelBuffer = zeroedRecord<unsigned char>(n > 0 ? n : 1);
    if (n > 0) std::memcpy(field->labelBuffer, field->evaluatedText, static_cast<size_t>(n));
    field->labelLength = static_cast<uint32_t>(n);
  } else if (field->variableField != 0) {
    field->labelLength = static_cast<uint32_t>(field->evaluatedLength);
  }
  field->labelEvaluation = nullptr;
  field->labelIsConstant = 1;
  field->labelCached = 1;
}

// The text of a character constant, its repeats one after another, at most limit bytes.
std::string constantText(const ConditionOperand* constant, int64_t limit) {
  const auto* bytes = reinterpret_cast<const char*>(constant->valueWords[0]);
  const auto length = static_cast<int64_t>(constant->valueWords[1]);
  std::string text;
  for (int64_t r = 0; r < std::max(constant->repeatCount, 1) && length > 0; ++r)
    text.append(bytes, static_cast<size_t>(length));
  if (static_cast<int64_t>(text.size()) > limit) text.resize(static_cast<size_t>(limit));
  return text;
}

// A character label for a field of an encoding of its own (a layout field's ENCODING): the
// label's text, written in the task's characters, converted into the field's encoding, as many
// whole characters as fit in limit bytes (a character cut there left out). A text the encoding
// cannot hold ends the run with message 2425. blank: the encoding's blank.
std::string encodedLabel(const std::string& text, int32_t encoding, int64_t limit,
                         std::string* blank) {
  const auto width = static_cast<int32_t>(
      std::min<int64_t>(std::max<int64_t>(limit, kDelimitedLabelWidth), kLabelledLongest));
  const LocalTextConverter converter(encoding, width);
  const char* encoded = nullptr;
  int32_t encodedLength = 0;
  if (blank != nullptr) {
    if (!converter->tryConvert(" ", 1, &encoded, &encodedLength) || encodedLength <= 0)
      vhinterr("vhsmini", 13);
    blank->assign(encoded, static_cast<size_t>(encodedLength));
  }
  if (!converter->tryConvert(text.data(), static_cast<int32_t>(text.size()), &encoded,
                             &encodedLength)) {
    const char* name = CharacterEncodingHelper::getEncodingName(static_cast<EncodingEnum>(
        encoding));
    vhperr_raise(kMsgLabelNotEncoded, 1024, 2, kInsertText, text.data(),
                 static_cast<int>(text.size()), kInsertText, name,
                 static_cast<int>(std::strlen(name)));
  }
  // The whole text fits; else the longest prefix of whole characters that does.
  for (auto cut = static_cast<int64_t>(text.size()); encodedLength > limit && cut > 0;) {
    --cut;
    if (!converter->tryConvert(text.data(), static_cast<int32_t>(cut), &encoded,
                               &encodedLength))
      encodedLength = static_cast<int32_t>(limit) + 1;
    if (cut == 0) encodedLength = 0;
  }
  return std::string(encoded, static_cast<size_t>(std::min<int64_t>(encodedLength, limit)));
}

int32_t wideRecordsEncoding();

// The encoding a character label of a field is written in: the field's own (a layout field's
// ENCODING, which gives it a format), or for a field naming none the EBCDIC code page of the
// records it is read from (vh_field_text_encoding); kEncodingDefaultAscii: the task's
// characters as they stand.
int32_t labelEncoding(const void* fieldFormat, int32_t encoding) {
  if (fieldFormat != nullptr) return encoding;
  if (encoding != kEncodingDefaultAscii) return kEncodingDefaultAscii;
  const TaskDefinition* task = vhtask_current();
  return vh_field_text_encoding(task != nullptr ? task : vhctx()->firstTask, encoding);
}

// labelEncoding for a field of the type: a character field of UTF-16 or UTF-32 naming no byte
// order takes the one its text is read in (its format's), its label written without a
// byte-order mark.
int32_t typedLabelEncoding(const void* fieldFormat, int32_t encoding, int32_t fieldType) {
  const int32_t own = labelEncoding(fieldFormat, encoding);
  if (fieldType != kCharacterType || fieldFormat == nullptr) return own;
  const TaskDefinition* task = vhtask_current();
  return vh_field_text_encoding_settled(task != nullptr ? task : vhctx()->firstTask, own,
                                        fieldFormat);
}

// Whether a label is a character constant for a character field whose text is of an encoding
// (labelEncoding's answer).
bool ownEncodingLabel(const ConditionOperand* constant, int32_t fieldType, int32_t encoding) {
  return constant->constantKind == kConstantString && fieldType == kCharacterType &&
         encoding != kEncodingDefaultAscii;
}

// The label's text, cut or filled to the field's length with the encoding's blank (a character
// field whose text is of an encoding: the default label too).
void fillEncodedLabel(SummaryLabelField* field, const std::string& text, int32_t encoding) {
  std::string blank;
  const std::string encoded = encodedLabel(text, encoding, field->length, &blank);
  std::memcpy(field->labelBuffer, encoded.data(), encoded.size());
  for (auto at = static_cast<int32_t>(encoded.size()); at < field->length; ++at)
    field->labelBuffer[at] = static_cast<unsigned char>(
        blank[static_cast<size_t>(at - static_cast<int32_t>(encoded.size())) % blank.size()]);
}

// The EBCDIC code page of the records a field naming no encoding of its own is read from (its
// files', vh_field_text_encoding), given its type, format and encoding id (a date/time's format
// is its mask, an edited number's its mask); 0 in other records and for a field of an encoding
// of its own.
int32_t recordsCodePage(const void* fieldFormat, int32_t encoding, int32_t fieldType) {
  if (fieldFormat != nullptr && !writtenAsText(fieldType)) return 0;
  const int32_t page = labelEncoding(nullptr, encoding);
  return page >= kEncodingEbcdic && page <= kEncodingCp871Iceland ? page : 0;
}

// The EBCDIC code page the label of a field is written in: its records' (recordsCodePage), or
// for a number or date/time written as text (writtenAsText) its own; 0 for any other.
int32_t labelCodePage(const void* fieldFormat, int32_t encoding, int32_t fieldType) {
  const int32_t records = recordsCodePage(fieldFormat, encoding, fieldType);
  if (records != 0 || !writtenAsText(fieldType)) return records;
  const int32_t own = labelEncoding(fieldFormat, encoding);
  return isEbcdicCodePage(own) ? own : 0;
}

// The label of a number or date/time written as text (writtenAsText) in an EBCDIC code page
// (labelCodePage), converted once as the task's characters (the default blanks too): written as
// the code page's characters. One evaluated over each record is written so as it is taken
// (codePageLabel).
void numberLabelInCodePage(SummaryLabelField* field, int32_t fieldType, const void* fieldFormat,
                           int32_t encoding) {
  if (!writtenAsText(fieldType) || field->labelFromRecord != 0 ||
      field->labelOwnEncoding != 0)
    return;
  const int32_t codePage = labelCodePage(fieldFormat, encoding, fieldType);
  if (codePage == 0) return;
  if (field->labelCached == 0) vhinterr("vhsumlab", 15);
  const unsigned char* table = ebcdicAsciiTable(static_cast<EncodingEnum>(codePage), false);
  const int32_t n =
      field->variableField != 0 ? static_cast<int32_t>(field->labelLength) : field->length;
  for (int32_t i = 0; i < n; ++i) field->labelBuffer[i] = table[field->labelBuffer[i]];
}

// The label of a field at a fixed place, converted once into the field's length (a character
// field of an encoding of its own: into its encoding, its blanks behind it).
void prepareLabel(SummaryLabelField* field, ValueSpec* label, int32_t fieldType,
                  void* fieldFormat, int32_t encoding) {
  field->labelBuffer = zeroedRecord<unsigned char>(field->length > 0 ? field->length : 1);
  field->labelLength = static_cast<uint32_t>(field->length);
  field->labelFixedLength = 1;
  std::memset(field->labelBuffer, kLabelBlank, static_cast<size_t>(field->length));
  const int32_t codePage = labelCodePage(fieldFormat, encoding, fieldType);
  encoding = typedLabelEncoding(fieldFormat, encoding, fieldType);
  if (label == nullptr || label->valueKind == kLabelNull) {
    // The default label: the field blank.
    if (fieldType == kCharacterType && encoding != kEncodingDefaultAscii)
      fillEncodedLabel(field, std::string(), encoding);
    field->labelIsConstant = 1;
    field->labelCached = 1;
    return;
  }
  if (label->valueKind == kValueField && prepareFieldLabel(field, label, fieldType, fieldFormat))
    return;
  if (!constantLabel(label)) {
    prepareEvaluatedLabel(field, label, fieldType, fieldFormat, codePage);
    return;
  }
  const ConditionOperand* constant = labelConstant(label);
  field->labelType = static_cast<uint32_t>(fieldType);
  field->labelIsConstant = 1;
  field->labelCached = 1;
  if (ownEncodingLabel(constant, fieldType, encoding)) {
    fillEncodedLabel(field, constantText(constant, kLabelledLongest), encoding);
    return;
  }
  if (constant->constantKind != kConstantString || fieldType != kCharacterType ||
      fieldFormat != nullptr) {
    if (!convertLabel(field, label, fieldType, fieldFormat))
      prepareEvaluatedLabel(field, label, fieldType, fieldFormat, codePage);
    return;
  }
  const auto* bytes = reinterpret_cast<const unsigned char*>(constant->valueWords[0]);
  const auto length = static_cast<int32_t>(constant->valueWords[1]);
  int32_t at = 0;
  for (int32_t r = 0; r < constant->repeatCount && at < field->length; ++r) {
    const int32_t n = std::min(length, field->length - at);
    std::memcpy(field->labelBuffer + at, bytes, static_cast<size_t>(n));
    at += n;
  }
}

// A number as a delimited field shows it: the converted image without a plus sign and without
// the zeros in front of its first digit ("+000009" becomes "9", "-00.5" becomes "-0.5").
void plainNumber(SummaryLabelField* field) {
  unsigned char* text = field->labelBuffer;
  const auto length = static_cast<int32_t>(field->labelLength);
  int32_t at = 0;
  int32_t out = 0;
  if (at < length && (text[at] == '+' || text[at] == '-')) {
    if (text[at] == '-') text[out++] = '-';
    ++at;
  }
  while (at + 1 < length && text[at] == '0' && text[at + 1] >= '0' && text[at + 1] <= '9') ++at;
  while (at < length) text[out++] = text[at++];
  field->labelLength = static_cast<uint32_t>(out);
}

// The text of a label for a delimited dimension: a character constant as written (its repeats
// one after another), any other constant converted by the engine's routine for the pair as if
// into a field of kDelimitedLabelWidth bytes and shown without the blanks around it; the default
// label is empty. An edited numeric's label is shown as a plain number. A character field of an
// encoding of its own takes the text converted into its encoding.
void prepareDelimitedLabel(SummaryLabelField* field, ValueSpec* label, int32_t fieldType,
                           void* fieldFormat, int32_t encoding) {
  field->labelIsConstant = 1;
  field->labelCached = 1;
  field->labelFixedLength = 0;
  field->labelType = static_cast<uint32_t>(fieldType);
  const int32_t codePage = labelCodePage(fieldFormat, encoding, fieldType);
  if (label == nullptr || label->valueKind == kLabelNull) {
    field->labelBuffer = zeroedRecord<unsigned char>(1);
    field->labelLength = 0;
    return;
  }
  if (!constantLabel(label)) {
    field->labelBuffer = zeroedRecord<unsigned char>(1);
    prepareEvaluatedLabel(field, label, fieldType, fieldFormat, codePage);
    return;
  }
  const ConditionOperand* constant = labelConstant(label);
  // In records of two or four bytes a character a delimited field's text is of the records'
  // encoding (its delimiters are found as characters of it), whatever encoding the field names:
  // its label is written in the records' encoding as every other delimited label.
  if (wideRecordsEncoding() != 0 && constant->constantKind == kConstantString &&
      fieldType == kCharacterType) {
    fieldFormat = nullptr;
  }
  encoding = typedLabelEncoding(fieldFormat, encoding, fieldType);
  if (ownEncodingLabel(constant, fieldType, encoding)) {
    const std::string text = encodedLabel(constantText(constant, kLabelledLongest), encoding,
                                          kLabelledLongest, nullptr);
    field->labelBuffer = zeroedRecord<unsigned char>(text.empty() ? 1 : text.size());
    std::memcpy(field->labelBuffer, text.data(), text.size());
    field->labelLength = static_cast<uint32_t>(text.size());
    field->labelOwnEncoding = 1;
    return;
  }
  if (constant->constantKind == kConstantString && fieldType == kCharacterType &&
      fieldFormat == nullptr) {
    const auto* bytes = reinterpret_cast<const unsigned char*>(constant->valueWords[0]);
    const auto length = static_cast<int64_t>(constant->valueWords[1]);
    const int64_t repeats = std::max(constant->repeatCount, 1);
    const int64_t total = std::min<int64_t>(length * repeats, kLabelledLongest);
    field->labelBuffer = zeroedRecord<unsigned char>(total > 0 ? total : 1);
    for (int64_t at = 0; at < total; at += length) {
      const int64_t n = std::min(length, total - at);
      std::memcpy(field->labelBuffer + at, bytes, static_cast<size_t>(n));
    }
    field->labelLength = static_cast<uint32_t>(total);
    return;
  }
  field->length = kDelimitedLabelWidth;
  field->labelBuffer = zeroedRecord<unsigned char>(kDelimitedLabelWidth);
  std::memset(field->labelBuffer, kLabelBlank, kDelimitedLabelWidth);
  const bool converted = convertLabel(field, label, fieldType, fieldFormat);
  field->labelLength = kDelimitedLabelWidth;
  field->length = 0;
  if (!converted) {
    prepareEvaluatedLabel(field, label, fieldType, fieldFormat, codePage);
    return;
  }
  trimConverted(field, fieldType);
}

void trimConverted(SummaryLabelField* field, int32_t fieldType) {
  int32_t first = 0;
  auto end = static_cast<int32_t>(field->labelLength);
  while (first < end && field->labelBuffer[first] == kLabelBlank) ++first;
  while (end > first && field->labelBuffer[end - 1] == kLabelBlank) --end;
  std::memmove(field->labelBuffer, field->labelBuffer + first, static_cast<size_t>(end - first));
  field->labelLength = static_cast<uint32_t>(end - first);
  if (fieldType == kEditedNumericType) plainNumber(field);
}

// The words a delimited field of one field (or a byte range in it) is found by.
void labelWordsOf(const PositionPart* part, int32_t* words) {
  const auto& d = part->delimited;
  const int32_t all[6] = {d.startField - 1,          std::max(d.startOffset - 1, 0),
                          d.startNoBlank == 1 ? 1 : 0, d.endField - 1,
                          d.endOffset - 1,           d.endNoBlank == 1 ? 1 : 0};
  std::memcpy(words, all, sizeof all);
}

// A label field over a delimited dimension (one field or several, or a byte range of them),
// found in each record by the inputs' delimiters.
SummaryLabelField* delimitedLabelField(const PositionPart* part, ValueSpec* label) {
  const auto& d = part->delimited;
  auto* field = zeroedRecord<SummaryLabelField>();
  field->variableField = 1;
  labelWordsOf(part, field->delimitedWords);
  field->labelValueNode = label;
  field->labelValueIndex = -1;
  prepareDelimitedLabel(field, label, d.dataType, d.formatSettings, d.encoding);
  numberLabelInCodePage(field, d.dataType, d.formatSettings, d.encoding);
  return field;
}

// The words of a delimited label's header field in each source's records, by the same-named
// field of that source's header (a source whose header lacks the name marked). A field of
// another type or span there is an internal error: the fields of every header are made alike
// (character data of one field each, in the source's encoding, which all sources share; XML
// sources are alone in an aggregate task). Offsets count characters of width bytes.
void placeLabelBySource(const TaskDefinition* task, const FieldDefinition* field,
                        SummaryLabelField* label, int32_t width) {
  const int32_t count = vhsourcefields_source_count(task);
  label->sourceWordCount = count;
  label->sourceWords =
      zeroedRecord<int32_t>(static_cast<int64_t>(sizeof(int32_t)) * 6 * std::max(count, 1));
  label->sourceLacks = zeroedRecord<unsigned char>(std::max(count, 1));
  const auto& own = field->layout.positionPart->delimited;
  const bool oneField = own.endField <= 0 || own.endField == own.startField;
  for (int32_t n = 0; n < count; ++n) {
    int32_t missing = 0;
    const FieldDefinition* placed =
        vhsourcefields_field_of_source(task, const_cast<FieldDefinition*>(field), n, &missing);
    if (placed == nullptr) {
      label->sourceLacks[n] = 1;
      continue;
    }
    const PositionPart* part = placed->layout.positionPart;
    if (part == nullptr || part->subKind != kDelimitedPart ||
        part->delimited.dataType != own.dataType || part->delimited.encoding != own.encoding ||
        (part->delimited.endField <= 0 || part->delimited.endField == part->delimited.startField) !=
            oneField)
      vhinterr("vhsumlab", 3);
    int32_t* words = label->sourceWords + static_cast<ptrdiff_t>(n) * 6;
    labelWordsOf(part, words);
    vh_widen_delimited_position(words, width);
  }
}

// A label field at the 0-based place of the record's data over the field f: its null indicator
// when f is null by the byte in front of it, and whether its label is the default label.
void noteNullByte(SummaryLabelField* field, const FieldDefinition* f, int32_t place,
                  const ValueSpec* label) {
  if (f != nullptr && f->kind == 2 && f->layout.nullIndication == kNullBytePrefixIndication &&
      place >= 1)
    field->nullByteAt = place;
  field->labelNull = label == nullptr || label->valueKind == kLabelNull ? 1 : 0;
}

// A label field over a bit field: the default label clears the bits, a bit string's bits (its
// repeats one after another) are copied in, the rest of the field cleared.
SummaryLabelField* bitLabelField(const PositionPart* part, ValueSpec* label) {
  auto* field = zeroedRecord<SummaryLabelField>();
  field->position = part->bit.bytePosition - 1;
  field->bitOffset = part->bit.bitLocation - 1;
  field->bitLength = part->bit.bitCount;
  field->length = (field->bitOffset + field->bitLength + 7) / 8;
  field->labelValueNode = label;
  field->labelValueIndex = -1;
  field->labelIsConstant = 1;
  field->labelCached = 1;
  field->labelFixedLength = 1;
  field->labelBuffer = zeroedRecord<unsigned char>((field->bitLength + 7) / 8);
  field->labelLength = static_cast<uint32_t>(field->bitLength);
  if (label == nullptr || label->valueKind == kLabelNull) return field;
  if (!constantLabel(label) || labelConstant(label)->constantKind != kConstantBits) {
    // A bit field or a function giving bits, or a bit constant of another form.
    prepareEvaluatedLabel(field, label, kTypeBit, nullptr, 0);
    return field;
  }
  const ConditionOperand* constant = labelConstant(label);
  const auto* text = reinterpret_cast<const char*>(constant->valueWords[0]);
  const auto length = static_cast<int64_t>(constant->valueWords[1]);
  const int64_t bits = std::min<int64_t>(length * std::max(constant->repeatCount, 1),
                                         field->bitLength);
  for (int64_t i = 0; i < bits; ++i) {
    if (text[i % length] != '1') continue;
    field->labelBuffer[i >> 3] = static_cast<unsigned char>(field->labelBuffer[i >> 3] |
                                                            (0x80U >> (i & 7)));
  }
  field->labelLength = static_cast<uint32_t>(bits);
  return field;
}

// The delimited labels' texts, written in the task's characters, in the records' encoding of two
// or four bytes a character (a text the encoding cannot hold ends the run with message 2425).
void encodeDelimitedLabels(SummaryLabels* labels, int32_t encoding) {
  const LocalTextConverter converter(encoding, kDelimitedLabelWidth);
  for (SummaryLabelField* f = labels->labelFields; f != nullptr; f = f->next) {
    if (f->variableField == 0 || f->labelLength == 0 || f->labelOwnEncoding != 0) continue;
    const auto* text = reinterpret_cast<const char*>(f->labelBuffer);
    const auto length = static_cast<int32_t>(f->labelLength);
    const char* encoded = nullptr;
    int32_t encodedLength = 0;
    if (!converter->tryConvert(text, length, &encoded, &encodedLength)) {
      const char* name = CharacterEncodingHelper::getEncodingName(kEncodingLocal);
      vhperr_raise(kMsgLabelNotEncoded, 1024, 2, kInsertText, text, length, kInsertText, name,
                   static_cast<int>(std::strlen(name)));
    }
    const int32_t width = labels->width;
    const int32_t kept = std::min(encodedLength, kLabelledLongest / width * width);
    f->labelBuffer = zeroedRecord<unsigned char>(kept > 0 ? kept : 1);
    std::memcpy(f->labelBuffer, encoded, static_cast<size_t>(kept));
    f->labelLength = static_cast<uint32_t>(kept);
  }
}

// Records of two or four bytes a character (every source of the task written in UTF-16 or
// UTF-32): the encoding, else 0.
int32_t wideRecordsEncoding() {
  const int32_t encoding = vh_sources_encoding(vhctx()->firstTask);
  return encoding >= kEncodingUtf16 && encoding <= kEncodingUtf32LE ? encoding : 0;
}

// The label of a text field at a fixed place (character data, an edited numeric) in records of
// two or four bytes a character: its text (the task's characters, the label the field's length
// in bytes long) taken as characters of the records' encoding, as many as the field holds whole,
// and the encoding's blank behind them. A text the encoding cannot hold ends the run with message
// 2425.
void encodeFixedLabel(SummaryLabelField* field, int32_t encoding) {
  const LocalTextConverter converter(encoding, field->length);
  const char* blank = nullptr;
  int32_t width = 0;
  if (!converter->tryConvert(" ", 1, &blank, &width) || width <= 0) vhinterr("vhsmini", 12);
  unsigned char space[4] = {};
  std::memcpy(space, blank, static_cast<size_t>(std::min(width, 4)));
  const auto* text = reinterpret_cast<const char*>(field->labelBuffer);
  int32_t length = field->length;
  while (length > 0 && text[length - 1] == static_cast<char>(kLabelBlank)) --length;
  const char* encoded = nullptr;
  int32_t encodedLength = 0;
  // The label was cut to the field's bytes: a character cut there is left out.
  int32_t cut = 0;
  while (!converter->tryConvert(text, length - cut, &encoded, &encodedLength)) {
    if (++cut > 3 || cut > length) {
      const char* name = CharacterEncodingHelper::getEncodingName(kEncodingLocal);
      vhperr_raise(kMsgLabelNotEncoded, 1024, 2, kInsertText, text, length, kInsertText, name,
                   static_cast<int>(std::strlen(name)));
    }
  }
  const int32_t kept = std::min(encodedLength, field->length / width * width);
  std::memcpy(field->labelBuffer, encoded, static_cast<size_t>(kept));
  for (int32_t at = kept; at < field->length; ++at)
    field->labelBuffer[at] = space[(at - kept) % width];
}

// The records' characters for the characters 0x20 to 0x7E of the task, width bytes each.
const unsigned char* wideAsciiTable(int32_t encoding, int32_t width) {
  char ascii[0x7F - 0x20];
  for (int32_t c = 0x20; c < 0x7F; ++c) ascii[c - 0x20] = static_cast<char>(c);
  const LocalTextConverter converter(encoding, static_cast<int32_t>(sizeof ascii) * width);
  const char* encoded = nullptr;
  int32_t encodedLength = 0;
  if (!converter->tryConvert(ascii, static_cast<int32_t>(sizeof ascii), &encoded,
                             &encodedLength) ||
      encodedLength != static_cast<int32_t>(sizeof ascii) * width)
    vhinterr("vhsumlab", 13);
  auto* table = zeroedRecord<unsigned char>(encodedLength);
  std::memcpy(table, encoded, static_cast<size_t>(encodedLength));
  return table;
}

// The label of an edited number at a fixed place in records of two or four bytes a character
// (encoding): converted or evaluated as in other records into the characters the field holds,
// which then stand as the records' characters (encodeFixedLabel once for a label prepared once,
// widenLabel over each record for an evaluated one). A label naming a field at a fixed place
// takes its bytes, the records' characters already.
void prepareWideNumberLabel(SummaryLabelField* field, ValueSpec* label, int32_t encoding,
                            int32_t fieldEncoding) {
  const int32_t width = encoding <= kEncodingUtf16LE ? 2 : 4;
  const int32_t length = field->length;
  const bool named = label != nullptr && label->valueKind == kValueField &&
                     prepareFieldLabel(field, label, kEditedNumericType, nullptr);
  if (!named) {
    field->length = length / width;
    prepareLabel(field, label, kEditedNumericType, nullptr, fieldEncoding);
  }
  const int32_t chars = named ? 0 : field->length;
  field->length = length;
  // The buffer holds the field's bytes; a label prepared once is encoded as it stands.
  auto* buffer = zeroedRecord<unsigned char>(length > 0 ? length : 1);
  std::memset(buffer, kLabelBlank, static_cast<size_t>(length));
  if (chars > 0) std::memcpy(buffer, field->labelBuffer, static_cast<size_t>(chars));
  field->labelBuffer = buffer;
  field->labelLength = static_cast<uint32_t>(length);
  field->labelFixedLength = 1;
  if (field->labelEvaluation == nullptr) return;
  field->wideChars = chars;
  field->wideWidth = width;
  field->wideAscii = wideAsciiTable(encoding, width);
}

// The blank of records of two or four bytes a character, for labels found without delimiters.
void wideBlank(SummaryLabels* labels, int32_t encoding) {
  const LocalTextConverter converter(encoding, kDelimitedLabelWidth);
  const char* blank = nullptr;
  int32_t width = 0;
  if (!converter->tryConvert(" ", 1, &blank, &width) || width != labels->width)
    vhinterr("vhsumlab", 9);
  std::memcpy(labels->blank, blank, static_cast<size_t>(width));
}

// The blank of a character field running to the record's end in an encoding of its own (its
// format names it, or it names ASCII), which fills a record of a fixed length behind its label; none for a field
// of the records' characters.
void endBlankOf(SummaryLabelField* field, int32_t fieldType, const void* fieldFormat,
                int32_t encoding) {
  if (fieldType != kCharacterType ||
      (fieldFormat == nullptr && encoding == kEncodingDefaultAscii))
    return;
  const int32_t own = typedLabelEncoding(fieldFormat, encoding, fieldType);
  std::string blank(1, ' ');
  if (own != kEncodingDefaultAscii) encodedLabel(std::string(), own, 0, &blank);
  field->endBlankLength = static_cast<int32_t>(std::min<size_t>(blank.size(), 4));
  std::memcpy(field->endBlank, blank.data(), static_cast<size_t>(field->endBlankLength));
}

// The delimiters the records' delimited dimensions are found by: the inputs'; when the sources'
// delimiters differ, each source's as well (a source without delimiters of its own is read with
// the first's, as its keys and summary fields are). Records of two or four bytes a character
// take the labels in their encoding, which every source must share.
void labelScanInfo(SummaryLabels* labels) {
  const DelimitedScanInfo* scan = vh_input_delimited_info(0);
  // A task with delimited fields gives every input a descriptor as the record processing is set
  // up (vhdlmini; an input of another kind stops there): the first input always has one.
  if (scan == nullptr || scan->scanner == nullptr) vhinterr("vhsumlab", 4);
  labels->delimitedInfo = scan;
  labels->width = scan->width > 1 ? scan->width : 1;
  if (labels->width > 1) {
    encodeDelimitedLabels(labels, scan->encoding);
    // Offsets inside the fields count characters.
    for (SummaryLabelField* f = labels->labelFields; f != nullptr; f = f->next) {
      if (f->variableField != 0 && f->toRecordEnd == 0)
        vh_widen_delimited_position(f->delimitedWords, labels->width);
    }
  }
  const RecordProcessingControl* control = vhrpini_get_control();
  if (control == nullptr || control->sourcesDelimitedApart == 0) return;
  auto** each = zeroedRecord<const void*>(static_cast<int64_t>(sizeof(void*)) *
                                          control->inputCount);
  for (int32_t n = 0; n < control->inputCount; ++n) {
    const DelimitedScanInfo* own = vh_input_delimited_info(n);
    each[n] = own != nullptr && own->scanner != nullptr ? own : scan;
    const auto* chosen = static_cast<const DelimitedScanInfo*>(each[n]);
    // The sources of a task share one encoding: sources of different encodings are refused as
    // the task is read (messages 2546 and 2713).
    if ((chosen->width > 1 ? chosen->width : 1) != labels->width ||
        (labels->width > 1 && chosen->encoding != scan->encoding))
      vhinterr("vhsumlab", 5);
  }
  labels->sourceDelimitedInfo = each;
  labels->sourceCount = control->inputCount;
}

// The delimiters the stored record's dimensions are found by: the inputs', or those of the
// source whose number its key area carries.
const DelimitedScanInfo* labelScanOf(const SummaryLabels* labels, const unsigned char* record) {
  if (labels->sourceDelimitedInfo == nullptr)
    return static_cast<const DelimitedScanInfo*>(labels->delimitedInfo);
  int32_t source = 0;
  std::memcpy(&source, record + labels->keyArea->numberOffset + kKeyAreaSourceWithin,
              sizeof source);
  if (source < 0 || source >= labels->sourceCount) vhinterr("vhsumlab", 1);
  return static_cast<const DelimitedScanInfo*>(labels->sourceDelimitedInfo[source]);
}

// 1 when the enclosed field found (over several fields: the first of them) opens with an
// enclosing character and, over several, the last closes with its partner.
bool enclosedBy(const DelimitedScanInfo* scan, const unsigned char* data,
                const DelimitedFieldSpan& span, bool several) {
  const int32_t w = scan->width > 1 ? scan->width : 1;
  if (span.length < 2 * w) return false;
  const unsigned char* first = data + span.start;
  const unsigned char* last = data + span.start + span.length - w;
  if (w == 1) return scan->opens[*first] != 0 && (!several || *last == scan->closing[*first]);
  // The last pair with the opening character wins.
  const uint8_t* closing = nullptr;
  for (int32_t k = 0; k < scan->pairCount; ++k) {
    const uint8_t* pair = scan->pairs + 2 * k * w;
    if (std::memcmp(pair, first, static_cast<size_t>(w)) == 0) closing = pair + w;
  }
  return closing != nullptr &&
         (!several || std::memcmp(last, closing, static_cast<size_t>(w)) == 0);
}

// Where the record holds the active delimited labels' dimensions (data: its data, scanned from
// from), in the order of their places; dimensions over shared bytes make one place, the label
// of the one over the most bytes (the later in the list among equals) standing for them all.
// Answers the number of places.
int32_t findLabelPlaces(SummaryLabels* labels, const DelimitedScanInfo* scan,
                        const unsigned char* record, const unsigned char* data, int32_t from,
                        int32_t length) {
  const bool enclosed = scan != nullptr && scan->scanner->enclosedScanner() != nullptr;
  int32_t n = 0;
  int32_t order = 0;
  const auto place = [labels, &n](SummaryLabelField* f, int32_t order) {
    int32_t k = n++;
    while (k > 0 && labels->places[k - 1].at > f->foundAt) {
      labels->places[k] = labels->places[k - 1];
      --k;
    }
    labels->places[k] = LabelPlace{f->foundAt, f->foundLength, order, f, f->foundBehind};
  };
  for (SummaryLabelField* f = labels->activeLabels; f != nullptr; f = f->nextActive) {
    if (f->variableField == 0 || f->labelFailed != 0) continue;
    ++order;
    if (f->toRecordEnd != 0) {
      // From its place to the record's end. A variable record that ends where the field
      // begins, or before, holds it empty: the label goes behind the record's bytes (and
      // blanks up to the field's place), the record grown. A fixed record never holds a field
      // at its end: it keeps what it has.
      if (f->position >= length && labels->variable == 0) continue;
      f->foundAt = std::min(f->position, length);
      f->foundLength = length - f->foundAt;
      f->foundBehind = f->position - f->foundAt;
      place(f, order);
      continue;
    }
    const int32_t* words = f->delimitedWords;
    if (f->sourceWords != nullptr) {
      // Where the record's own source's header places the field.
      int32_t source = 0;
      std::memcpy(&source, record + labels->keyArea->numberOffset + kKeyAreaSourceWithin,
                  sizeof source);
      if (source < 0 || source >= f->sourceWordCount) vhinterr("vhsumlab", 2);
      if (f->sourceLacks[source] != 0) continue;
      words = f->sourceWords + static_cast<ptrdiff_t>(source) * 6;
    }
    DelimitedFieldSpan span{};
    vh_find_delimited_field(scan->scanner, reinterpret_cast<const char*>(data) + from,
                            length - from, words, enclosed, &span);
    if (span.found == 0) continue;  // a record without the field keeps what it has
    span.start += from;
    // In blank-separated records the label goes behind the blanks in front of the field.
    vh_delimited_value_span(scan->scanner, data, &span);
    // The label goes inside the field's enclosing characters; over several fields, inside
    // those that open the first and close the last.
    const bool several = words[3] > words[0];
    if (span.enclosed != 0 && enclosedBy(scan, data, span, several)) {
      span.start += labels->width;
      span.length -= 2 * labels->width;
    }
    f->foundAt = span.start;
    f->foundLength = span.length;
    place(f, order);
  }
  // Places that share bytes (or begin at one byte: an empty field) become one.
  int32_t kept = 0;
  for (int32_t k = 0; k < n; ++k) {
    const LabelPlace& p = labels->places[k];
    LabelPlace* last = kept > 0 ? &labels->places[kept - 1] : nullptr;
    if (last == nullptr || (p.at >= last->at + last->length && p.at != last->at)) {
      labels->places[kept++] = p;
      continue;
    }
    const int32_t wide = last->label->foundLength;
    if (p.label->foundLength > wide || (p.label->foundLength == wide && p.order > last->order)) {
      last->label = p.label;
      last->order = p.order;
      last->behind = p.behind;
    }
    last->length = std::max(last->at + last->length, p.at + p.length) - last->at;
  }
  return kept;
}

// The text a delimited label writes: the path's label value for the record when it gives one
// (a hierarchy element above the leaves), else the label's own.
const unsigned char* labelText(const SummaryLabels* labels, const SummaryLabelField* f,
                               int32_t* length) {
  if (f->labelFromArray != 0) {
    const LabelValue& value = labels->labelValues[f->labelValueIndex];
    *length = value.length;
    return value.data;
  }
  if (f->labelEvaluation != nullptr) {
    *length = f->evaluatedLength;
    return f->evaluatedText;
  }
  *length = static_cast<int32_t>(f->labelLength);
  return f->labelBuffer;
}

// The number of the source a stored record came from (its key area carries it when the
// sources are told apart), else 0.
uint16_t recordSource(const SummaryLabels* labels, const unsigned char* record) {
  if (labels->keyArea == nullptr || labels->keyArea->sourceNumbered == 0) return 0;
  int32_t source = 0;
  std::memcpy(&source, record + labels->keyArea->numberOffset + kKeyAreaSourceWithin,
              sizeof source);
  return static_cast<uint16_t>(source);
}

// Fills bytes with blanks of the records' characters (record: the stored record the blanks go
// into, whose delimiters give the blank character).
void writeBlanks(const SummaryLabels* labels, const unsigned char* record, unsigned char* to,
                 int32_t bytes) {
  if (labels->width <= 1) {
    std::memset(to, labels->blank[0], static_cast<size_t>(bytes));
    return;
  }
  const uint8_t* blank = labels->delimitedInfo != nullptr ? labelScanOf(labels, record)->blank
                                                          : labels->blank;
  const auto w = static_cast<size_t>(labels->width);
  for (int32_t at = 0; at + labels->width <= bytes; at += labels->width)
    std::memcpy(to + at, blank, w);
}

// The bytes [*from, *to) of the record's data a label at a fixed place writes; false for a
// delimited label or one running to the record's end.
bool fixedLabelBytes(const SummaryLabelField* f, int32_t* from, int32_t* to) {
  if (f->variableField != 0) return false;
  *from = f->position;
  *to = f->position + f->length;
  return f->length > 0;
}

// Whether a summed field lies at a fixed place of every record (not found by delimiters, by a
// source's own layout or by counts).
bool summedAtFixedPlace(const SummaryField* f) {
  return f->variableField == 0 && f->toRecordEnd == 0 && f->sourcePlaces == nullptr &&
         f->countPlaced == 0 && f->length > 0;
}

// Keeps aside the bytes of summed fields and of kept dimensions that the record's active labels
// lie over (data, length bytes).
void keepTotals(SummaryLabels* labels, const unsigned char* data, int32_t length) {
  labels->keptFrom = data;
  for (int32_t k = 0; k < labels->sharedTotalCount; ++k) {
    LabelSharedTotal& t = labels->sharedTotals[k];
    t.held = t.label->active != 0 && (t.keeper == nullptr || t.keeper->active == 0) &&
                     (t.placed != nullptr || t.at + t.length <= length)
                 ? 1
                 : 0;
    if (t.held != 0 && t.placed != nullptr) {
      // Where this record holds the field, and its bytes under the label.
      int32_t at = 0;
      int32_t bytes = 0;
      const int32_t from = t.label->position;
      const int32_t to = from + t.label->length;
      t.held = 0;
      if (!vhsum_field_place(labels->placedControl, t.placed, data, length, &at, &bytes))
        continue;
      t.at = std::max(from, at);
      t.length = std::min(to, at + bytes) - t.at;
      t.held = t.length > 0 ? 1 : 0;
    }
    if (t.held == 0) continue;
    unsigned char* kept = labels->keptTotals + t.keptAt;
    if (t.bitLength > 0) {
      vh_copy_bits(data + t.at, t.bitOffset + 1, t.bitLength, kept, 1, t.bitLength);
    } else {
      std::memcpy(kept, data + t.at, static_cast<size_t>(t.length));
    }
  }
}

// Where a dimension's field lies at a fixed place of every record (its bytes, or the bits of a
// bit field); a length of 0 for a field found otherwise.
UnlabelledPlace fixedPlaceOf(const PositionPart* part) {
  if (part != nullptr && part->subKind == kBitPart && part->bit.bitCount > 0 &&
      part->bit.bytePosition >= 1) {
    const int32_t offset = part->bit.bitLocation - 1;
    return UnlabelledPlace{part->bit.bytePosition - 1, (offset + part->bit.bitCount + 7) / 8,
                           offset, part->bit.bitCount};
  }
  if (part != nullptr && part->subKind == kPositionalPart && part->positional.length > 0 &&
      part->positional.startPosition >= 1)
    return UnlabelledPlace{part->positional.startPosition - 1, part->positional.length, 0, 0};
  return UnlabelledPlace{0, 0, 0, 0};
}

}  // namespace

void vh_summary_labels_keep_totals(SummaryLabels* labels, SummaryControl* control) {
  std::vector<LabelSharedTotal> shared;
  int32_t kept = 0;
  // The bytes [at, end) a label lies over of a field at (position, length), bitLength bits from
  // bitOffset for a bit field (kept whole); keeper: the label of a dimension, none for a total.
  auto share = [&](const SummaryLabelField* l, int32_t from, int32_t to, int32_t position,
                   int32_t length, int32_t bitOffset, int32_t bitLength,
                   const SummaryLabelField* keeper) {
    const int32_t at = std::max(from, position);
    const int32_t end = std::min(to, position + length);
    if (at >= end) return;
    LabelSharedTotal t{l, at, end - at, 0, 0, kept, 0, keeper, nullptr};
    if (bitLength > 0) t = LabelSharedTotal{l, position, length, bitOffset, bitLength, kept, 0,
                                            keeper, nullptr};
    kept += t.bitLength > 0 ? (t.bitLength + 7) / 8 : t.length;
    shared.push_back(t);
  };
  for (const SummaryLabelField* l = labels->labelFields; l != nullptr; l = l->next) {
    int32_t from = 0;
    int32_t to = 0;
    if (!fixedLabelBytes(l, &from, &to)) continue;
    // A bit field's bits are kept whole, the bytes of any other field only where the label lies
    // over them (the label's other bytes stay).
    for (SummaryField* f = control->fields; f != nullptr; f = f->next) {
      if (summedAtFixedPlace(f)) {
        share(l, from, to, f->position, f->length, f->bitOffset, f->bitLength, nullptr);
        continue;
      }
      if (f->variableField == 0 && f->sourcePlaces == nullptr && f->countPlaced == 0) continue;
      // Found in each record: room for the label's bytes.
      shared.push_back(LabelSharedTotal{l, from, to - from, 0, 0, kept, 0, nullptr, f});
      kept += to - from;
    }
    for (const SummaryLabelField* k = labels->labelFields; k != nullptr; k = k->next) {
      if (k != l && k->variableField == 0)
        share(l, from, to, k->position, k->length, k->bitOffset, k->bitLength, k);
    }
    // A dimension without a label field is kept by every grouping set: always put back.
    for (int32_t u = 0; u < labels->unlabelledCount; ++u) {
      const UnlabelledPlace& p = labels->unlabelled[u];
      share(l, from, to, p.position, p.length, p.bitOffset, p.bitLength, nullptr);
    }
  }
  if (shared.empty()) return;
  labels->sharedTotalCount = static_cast<int32_t>(shared.size());
  labels->sharedTotals = zeroedRecord<LabelSharedTotal>(
      static_cast<int64_t>(sizeof(LabelSharedTotal)) * labels->sharedTotalCount);
  std::copy(shared.begin(), shared.end(), labels->sharedTotals);
  labels->keptTotals = zeroedRecord<unsigned char>(kept);
  labels->placedControl = control;
}

void vh_summary_labels_restore_totals(SummaryLabels* labels, unsigned char* record) {
  unsigned char* data = record + labels->dataOffset;
  if (labels->sharedTotalCount == 0 || labels->keptFrom != data) return;
  for (int32_t k = 0; k < labels->sharedTotalCount; ++k) {
    LabelSharedTotal& t = labels->sharedTotals[k];
    if (t.held == 0) continue;
    const unsigned char* kept = labels->keptTotals + t.keptAt;
    if (t.bitLength > 0) {
      vh_copy_bits(kept, 1, t.bitLength, data + t.at, t.bitOffset + 1, t.bitLength);
    } else {
      std::memcpy(data + t.at, kept, static_cast<size_t>(t.length));
    }
    t.held = 0;
  }
  labels->keptFrom = nullptr;
}

SummaryLabels* vhsmini_label_setup(SummaryControl* control, AggregationDimension* dimensions,
                                   int32_t kind, LabelValue* values, int32_t valueCount) {
  int32_t n = 0;
  for (AggregationDimension* d = dimensions; d != nullptr; d = d->nextDimension) ++n;
  if (n > 32) vhinterr("vhsmini", 11);
  auto* labels = zeroedRecord<SummaryLabels>();
  labels->labelMask = n == 32 ? 0xFFFFFFFFU : (1U << n) - 1;
  labels->labelValues = values;
  labels->labelValueCount = valueCount;
  SummaryLabelField** tail = &labels->labelFields;
  int32_t index = 0;
  std::vector<UnlabelledPlace> unlabelled;
  for (AggregationDimension* d = dimensions; d != nullptr; d = d->nextDimension, ++index) {
    const FieldDefinition* f = d->field;
    const PositionPart* part = labelPlace(f);
    // A dimension with a slot among the path's label values has a label field whatever the
    // grouping sets drop: its slot's value is written through it.
    if (vh_dimension_needs_label(d, kind) != 1 && vh_hierarchy_label_index(d, dimensions) < 0) {
      if (const UnlabelledPlace place = fixedPlaceOf(part); place.length > 0)
        unlabelled.push_back(place);
      continue;
    }
    if (part != nullptr && part->subKind == kDelimitedPart) {
      SummaryLabelField* field = delimitedLabelField(part, d->label);
      field->delimitedField = f;
      field->labelBit = 1U << (n - 1 - index);
      field->labelValueIndex = vh_hierarchy_label_index(d, dimensions);
      if (field->labelValueIndex >= valueCount) field->labelValueIndex = -1;
      ++labels->variableCount;
      *tail = field;
      tail = &field->next;
      continue;
    }
    if (part != nullptr && part->subKind == kBitPart && part->bit.bitCount > 0 &&
        part->bit.bytePosition >= 1) {
      SummaryLabelField* field = bitLabelField(part, d->label);
      field->labelBit = 1U << (n - 1 - index);
      noteNullByte(field, f, field->position, d->label);
      *tail = field;
      tail = &field->next;
      continue;
    }
    if (part != nullptr && part->subKind == kPositionalPart && part->positional.length <= 0 &&
        part->positional.startPosition >= 1) {
      // A field from its place to the record's end: its label, shown as a delimited one is
      // (its own length), replaces the field's bytes.
      auto* field = zeroedRecord<SummaryLabelField>();
      field->variableField = 1;
      field->toRecordEnd = 1;
      field->position = part->positional.startPosition - 1;
      field->labelBit = 1U << (n - 1 - index);
      field->labelValueNode = d->label;
      // Naming hierarchies, its slot holds the text of the element standing for the value.
      field->labelValueIndex = vh_hierarchy_label_index(d, dimensions);
      if (field->labelValueIndex >= valueCount) field->labelValueIndex = -1;
      prepareDelimitedLabel(field, d->label, part->positional.dataType,
                            part->positional.formatSettings, part->positional.encoding);
      numberLabelInCodePage(field, part->positional.dataType, part->positional.formatSettings,
                            part->positional.encoding);
      endBlankOf(field, part->positional.dataType, part->positional.formatSettings,
                 part->positional.encoding);
      noteNullByte(field, f, field->position, d->label);
      ++labels->toEndCount;
      *tail = field;
      tail = &field->next;
      continue;
    }
    // Every other dimension the options let through is a layout field with a place in the
    // record: derived fields needing a label are refused with 269 (vh_aggregation_check_group).
    if (part == nullptr || part->subKind != kPositionalPart) vhinterr("vhsumlab", 8);
    auto* field = zeroedRecord<SummaryLabelField>();
    field->labelBit = 1U << (n - 1 - index);
    field->position = part->positional.startPosition - 1;
    field->length = part->positional.length;
    field->labelValueNode = d->label;
    field->labelValueIndex = vh_hierarchy_label_index(d, dimensions);
    if (field->labelValueIndex >= valueCount) field->labelValueIndex = -1;
    const int32_t wide = part->positional.formatSettings == nullptr ? wideRecordsEncoding() : 0;
    if (wide != 0 && part->positional.dataType == kEditedNumericType) {
      prepareWideNumberLabel(field, d->label, wide, part->positional.encoding);
    } else {
      prepareLabel(field, d->label, part->positional.dataType, part->positional.formatSettings,
                   part->positional.encoding);
    }
    const int32_t codePage =
        recordsCodePage(part->positional.formatSettings, part->positional.encoding,
                        part->positional.dataType);
    if (wide != 0 && field->labelFromRecord != 0 &&
        part->positional.dataType == kCharacterType) {
      // A field of the records named as the label: blank-padded with the records' blanks.
      field->wideWidth = wide <= kEncodingUtf16LE ? 2 : 4;
      field->wideAscii = wideAsciiTable(wide, field->wideWidth);
    } else if (codePage != 0 && field->labelFromRecord != 0 &&
               part->positional.dataType == kCharacterType) {
      // So in records of an EBCDIC code page, with its blank.
      field->wideWidth = 1;
      field->wideAscii =
          ebcdicAsciiTable(static_cast<EncodingEnum>(codePage), false) + kLabelBlank;
    } else if (wide != 0 && field->wideText == 0 &&
               (part->positional.dataType == kCharacterType ||
                part->positional.dataType == kEditedNumericType)) {
      encodeFixedLabel(field, wide);
    } else if (part->positional.dataType == kDatetimeType && wideRecordsEncoding() != 0 &&
               (d->label == nullptr || d->label->valueKind == kLabelNull)) {
      // A date/time's default label (its format is its mask): the records' blanks.
      const int32_t records = wideRecordsEncoding();
      const int32_t width = records <= kEncodingUtf16LE ? 2 : 4;
      const unsigned char* blank = wideAsciiTable(records, width);
      for (int32_t at = 0; at + width <= field->length; at += width)
        std::memcpy(field->labelBuffer + at, blank, static_cast<size_t>(width));
    }
    numberLabelInCodePage(field, part->positional.dataType, part->positional.formatSettings,
                          part->positional.encoding);
    noteNullByte(field, f, field->position, d->label);
    *tail = field;
    tail = &field->next;
  }
  if (labels->variableCount > 0) {
    labelScanInfo(labels);
  } else if (labels->toEndCount > 0) {
    // Records of two or four bytes a character take the labels in their encoding.
    labels->width = 1;
    if (const int32_t encoding = wideRecordsEncoding()) {
      labels->width = encoding <= kEncodingUtf16LE ? 2 : 4;
      encodeDelimitedLabels(labels, encoding);
      wideBlank(labels, encoding);
    }
  }
  if (labels->width <= 1) {
    // Records of one byte a character: their blank, the code page's in records read from
    // EBCDIC files.
    labels->blank[0] = kLabelBlank;
    if (const int32_t page = recordsCodePage(nullptr, kEncodingDefaultAscii, kCharacterType))
      labels->blank[0] = ebcdicAsciiTable(static_cast<EncodingEnum>(page), false)[kLabelBlank];
  }
  if (!unlabelled.empty()) {
    labels->unlabelledCount = static_cast<int32_t>(unlabelled.size());
    labels->unlabelled = zeroedRecord<UnlabelledPlace>(
        static_cast<int64_t>(sizeof(UnlabelledPlace)) * labels->unlabelledCount);
    std::copy(unlabelled.begin(), unlabelled.end(), labels->unlabelled);
  }
  if (labels->variableCount + labels->toEndCount > 0) {
    labels->places = zeroedRecord<LabelPlace>(
        static_cast<int64_t>(sizeof(LabelPlace)) * (labels->variableCount + labels->toEndCount));
  }
  control->labels = labels;
  return labels;
}

void vh_summary_labels_place_by_source(SummaryLabels* labels, const TaskDefinition* task) {
  if (labels->variableCount == 0 || vhsourcefields_placed_apart(task) == 0) return;
  for (SummaryLabelField* f = labels->labelFields; f != nullptr; f = f->next) {
    if (f->delimitedField != nullptr && vhsourcefields_source_of(f->delimitedField) >= 0)
      placeLabelBySource(task, f->delimitedField, f, labels->width);
  }
}

void vh_summary_labels_set_geometry(SummaryLabels* labels, int32_t variable,
                                    int32_t fixedLength, int32_t dataOffset, int32_t front,
                                    const KeyAreaPlan* keyArea) {
  labels->variable = variable;
  labels->fixedLength = fixedLength;
  labels->dataOffset = dataOffset;
  labels->front = front;
  labels->keyArea = keyArea;
  if (labels->variableCount + labels->toEndCount == 0) return;
  // Every record of an aggregation pass carries its source's number when the sources' headers
  // place a field apart or their delimiters differ: the record processing marks such sources
  // (sourcesDelimitedApart), its targets then test the source, and the pass's run, one of files
  // into files, plans the key area with the number.
  const bool numbered = keyArea != nullptr && keyArea->sourceNumbered != 0;
  if (labels->sourceDelimitedInfo != nullptr && !numbered) vhinterr("vhsumlab", 6);
  for (const SummaryLabelField* f = labels->labelFields; f != nullptr; f = f->next) {
    if (f->sourceWords != nullptr && !numbered) vhinterr("vhsumlab", 7);
  }
  // The longest record with the key area in front and blanks up to a key end behind it (a
  // record of a fixed length keeps its length).
  const int64_t longest = variable != 0 ? 2 * static_cast<int64_t>(kLabelledLongest)
                                        : std::max(fixedLength, 1);
  labels->rebuilt =
      zeroedRecord<unsigned char>(static_cast<int64_t>(front) + 2 + dataOffset + longest);
}

int32_t vh_summary_activate_labels(SummaryLabels* labels, uint32_t mask,
                                   const LabelValue* values) {
  labels->activeLabels = nullptr;
  labels->labelValues = values;
  int32_t active = 0;
  SummaryLabelField** tail = &labels->activeLabels;
  labels->activeVariable = 0;
  for (SummaryLabelField* field = labels->labelFields; field != nullptr; field = field->next) {
    field->active = mask != 0xFFFFFFFFU && (mask & field->labelBit) == 0 ? 1 : 0;
    field->labelFromArray = mask != 0xFFFFFFFFU && values != nullptr &&
                                    field->labelValueIndex >= 0 &&
                                    values[field->labelValueIndex].data != nullptr
                                ? 1
                                : 0;
    if (field->labelFromArray != 0) field->active = 1;
    field->nextActive = nullptr;
    if (field->active == 0) continue;
    *tail = field;
    tail = &field->nextActive;
    ++active;
    labels->activeVariable += static_cast<int32_t>(field->variableField);
  }
  return active;
}

void vh_summary_write_labels(const SummaryLabels* labels, unsigned char* data, int32_t length) {
  for (const SummaryLabelField* f = labels->activeLabels; f != nullptr; f = f->nextActive) {
    if (f->variableField != 0 || f->labelFailed != 0 || f->position + f->length > length)
      continue;
    // A value says present in the byte in front of the field; the default label is a null.
    if (f->nullByteAt > 0)
      data[f->nullByteAt - 1] = f->labelFromArray == 0 && f->labelNull != 0 ? 0 : 1;
    if (f->bitLength > 0) {
      vh_copy_bits(f->labelBuffer, 1, static_cast<int32_t>(f->labelLength), data + f->position,
                   f->bitOffset + 1, f->bitLength);
      continue;
    }
    if (f->labelFromArray != 0) {
      const LabelValue& value = labels->labelValues[f->labelValueIndex];
      vh_copy_blank_padded(value.data, value.length, data + f->position, f->length);
      continue;
    }
    std::memcpy(data + f->position, f->labelBuffer, static_cast<size_t>(f->length));
  }
}

unsigned char* vh_summary_label_record(SummaryLabels* labels, unsigned char* record) {
  unsigned char* data = record + labels->dataOffset;
  const int32_t length = labels->variable != 0
                             ? (static_cast<int32_t>(record[-2]) << 8) | record[-1]
                             : labels->fixedLength;
  // Labels naming a field of the record take its bytes before any label is written over them
  // (a record that ends before the field has it blank); a field null in the record gives the
  // default label, the field blank, written as a null.
  for (SummaryLabelField* f = labels->activeLabels; f != nullptr; f = f->nextActive) {
    if (f->labelFromRecord == 0 || f->labelFromArray != 0) continue;
    f->labelNull = 0;
    if (f->labelNullTest != nullptr) {
      const unsigned char* value = nullptr;
      int32_t bit = 0;
      int32_t valueLength = 0;
      bool present = true;
      if (evaluateLabel(f->labelNullTest, data, length, recordSource(labels, record), &value,
                        &bit, &valueLength, &present))
        f->labelNull = present ? 0 : 1;
    }
    const int32_t from = f->labelSourcePosition;
    const int32_t present =
        from < length && f->labelNull == 0 ? std::min(f->labelSourceLength, length - from) : 0;
    const int32_t n = std::min(present, f->length);
    if (n > 0) std::memcpy(f->labelBuffer, data + from, static_cast<size_t>(n));
    if (f->wideAscii == nullptr) {
      std::memset(f->labelBuffer + n, kLabelBlank, static_cast<size_t>(f->length - n));
      continue;
    }
    // The records' blanks behind the whole characters taken.
    const int32_t w = f->wideWidth;
    for (int32_t at = n / w * w; at + w <= f->length; at += w)
      std::memcpy(f->labelBuffer + at, f->wideAscii, static_cast<size_t>(w));
  }
  // So do labels evaluated over the record; one that cannot be has the record reported, its
  // field keeping what the record holds.
  bool unevaluated = false;
  for (SummaryLabelField* f = labels->activeLabels; f != nullptr; f = f->nextActive) {
    f->labelFailed = 0;
    if (f->labelEvaluation == nullptr || f->labelFromArray != 0) continue;
    if (!takeEvaluated(f, data, length, recordSource(labels, record))) {
      f->labelFailed = 1;
      unevaluated = true;
    }
  }
  if (unevaluated)
    record_message_report(data, length, vhmsgctl_show_record(), 0, kMsgBadLabel, 2, 0);
  if (labels->sharedTotalCount > 0) keepTotals(labels, data, length);
  vh_summary_write_labels(labels, data, length);
  if (labels->activeVariable == 0) return record;
  // Delimited dimensions are found by the records' delimiters (none without such dimensions).
  const DelimitedScanInfo* scan =
      labels->delimitedInfo != nullptr ? labelScanOf(labels, record) : nullptr;
  const int32_t from =
      scan == nullptr ? 0 : scan->recordStart < length ? scan->recordStart : length;
  const int32_t n = findLabelPlaces(labels, scan, record, data, from, length);
  if (n == 0) return record;
  const bool fixed = labels->variable == 0;
  int64_t rebuiltLength = length;
  bool failed = false;
  for (int32_t k = 0; k < n; ++k) {
    LabelPlace& p = labels->places[k];
    int32_t textLength = 0;
    labelText(labels, p.label, &textLength);
    if (fixed && textLength > p.length) {
      // Wider than the bytes a record of a fixed length has for it: the field keeps them.
      p.label = nullptr;
      failed = true;
      continue;
    }
    if (!fixed) rebuiltLength += static_cast<int64_t>(p.behind) + textLength - p.length;
  }
  if (failed) record_message_report(data, length, vhmsgctl_show_record(), 0, kMsgBadLabel, 2, 0);
  if (rebuiltLength > kLabelledLongest) {
    auto shown = static_cast<int32_t>(rebuiltLength);
    record_message_report(data, length, vhmsgctl_show_record(), 0, kMsgLabelledTooLong, 2, 1,
                          kInsertInteger, &shown, 4);
    return nullptr;
  }
  // The copy: the record's front, its length word (a variable record's new length), the key
  // area in front of the data, the data with each place's bytes replaced by its label.
  unsigned char* slot = labels->rebuilt;
  const int32_t front = labels->front;
  const int32_t word = fixed ? 0 : 2;
  std::memcpy(slot, record - word - front, static_cast<size_t>(front));
  if (!fixed) {
    slot[front] = static_cast<unsigned char>(rebuiltLength >> 8);
    slot[front + 1] = static_cast<unsigned char>(rebuiltLength);
  }
  unsigned char* copy = slot + front + word;
  std::memcpy(copy, record, static_cast<size_t>(labels->dataOffset));
  unsigned char* to = copy + labels->dataOffset;
  int32_t done = 0;
  for (int32_t k = 0; k < n; ++k) {
    const LabelPlace& p = labels->places[k];
    if (p.label == nullptr) continue;
    std::memcpy(to, data + done, static_cast<size_t>(p.at - done));
    to += p.at - done;
    // A field to the record's end null by the byte in front of it: as vh_summary_write_labels
    // writes that byte for a field of a length (a record that ends before it has none).
    if (const int32_t indicator = p.label->nullByteAt - 1; indicator >= done && indicator < p.at)
      to[indicator - p.at] = p.label->labelFromArray == 0 && p.label->labelNull != 0 ? 0 : 1;
    writeBlanks(labels, record, to, p.behind);
    to += p.behind;
    int32_t textLength = 0;
    const unsigned char* text = labelText(labels, p.label, &textLength);
    std::memcpy(to, text, static_cast<size_t>(textLength));
    to += textLength;
    if (fixed) {
      const int32_t blanks = p.length - textLength;
      if (const int32_t w = p.label->endBlankLength; w > 0) {
        for (int32_t at = 0; at + w <= blanks; at += w)
          std::memcpy(to + at, p.label->endBlank, static_cast<size_t>(w));
      } else {
        writeBlanks(labels, record, to, blanks);
      }
      to += blanks;
    }
    done = p.at + p.length;
  }
  std::memcpy(to, data + done, static_cast<size_t>(length - done));
  if (labels->keyArea != nullptr) {
    vh_locate_key_area(labels->keyArea, copy - word - labels->keyArea->length,
                       copy + labels->dataOffset, static_cast<int32_t>(rebuiltLength));
  }
  return copy;
}

void vh_summary_new_to_accumulated(SummaryControl* control) {
  for (SummaryField* f = control->fields; f != nullptr; f = f->next) {
    std::swap(f->newValue, f->accumulated);
    f->accumulatedLength = f->newLength;
  }
}

void vh_summary_accumulated_to_new(SummaryControl* control) {
  for (SummaryField* f = control->fields; f != nullptr; f = f->next) {
    std::swap(f->newValue, f->accumulated);
    f->newLength = f->accumulatedLength;
  }
}
