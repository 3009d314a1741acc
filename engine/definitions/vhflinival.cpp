// Field processing information of computed fields: the accumulator and result of an aggregate,
// and the value, conversion and edit of a value field.
//
// Both attach the field's name (a NUL-terminated copy) to the descriptor tree, so that messages
// about a record's value can name the field.
#include "engine/definitions/vhflinival.h"

#include <cstring>

#include "common/Generic/Utilities/EncodingEnum.h"
#include "common/Generic/Utilities/InternalError.h"
#include "common/Generic/Utilities/LocaleInfo.h"
#include "common/ValueHandling/UnicodeFieldTests.h"
#include "engine/api/vherrframe.h"
#include "engine/api/vhmem.h"
#include "engine/api/vhperr.h"
#include "engine/definitions/ContextCollation.h"
#include "engine/definitions/FieldProcessingInfo.h"
#include "engine/definitions/FieldRecords.h"
#include "engine/definitions/ProcessingContext.h"
#include "engine/definitions/ProcessingDescriptor.h"
#include "engine/definitions/SmallRecords.h"
#include "engine/definitions/ValueAttributes.h"
#include "engine/definitions/vhckltos.h"
#include "engine/definitions/vhcndval.h"
#include "engine/definitions/vhcredtf.h"
#include "engine/definitions/vhcrval.h"
#include "engine/conversions/FieldEncodings.h"
#include "engine/conversions/vhcvtyln.h"
#include "engine/conversions/vhdaggfm.h"
#include "engine/conversions/vhdtclas.h"
#include "engine/conversions/vhopcls.h"
#include "engine/definitions/vhflini.h"
#include "engine/definitions/vhgetcvd.h"
#include "engine/tasks/vhvalset.h"

namespace {

constexpr int kMsgInvalidEditMask = 661;  // BADNUMEDIT

constexpr int32_t kCount = 10;
constexpr int32_t kRunningCount = 11;
constexpr int32_t kChoice = 3;
constexpr int32_t kFieldReference = 0;  // a value's kind: a field it names

void attachName(ProcessingDescriptor* descriptor, const FieldDefinition* field) {
  const int32_t length = field->name.length > 0 ? field->name.length : 0;
  auto* text = static_cast<char*>(vhgtmef(length + 1));
  if (length > 0) std::memcpy(text, field->name.data, static_cast<size_t>(length));
  text[length] = '\0';
  auto* name = static_cast<DescriptorName*>(vhgtmef(sizeof(DescriptorName)));
  name->length = length;
  name->text = text;
  vh_set_descriptor_name(descriptor, name);
}

void* formatOf(const FieldProcessingInfo* info) { return info->encoding; }

// The source a count accumulates: the unsigned 4-byte integer 1 for every record.
FieldProcessingInfo* countSource() {
  const uint32_t one = 1;
  void* bytes = vhgtmef(4);
  std::memcpy(bytes, &one, 4);
  ProcessingDescriptor* value = vh_new_value_descriptor(bytes, 0, 4);
  value->dataType = 9;
  return vh_new_field_processing_info(9, 4, 0, 0, nullptr, value, nullptr, nullptr, nullptr,
                                      nullptr);
}

// The length a format of constant texts gives a value of the character length: each value
// element takes the character length, each constant text its own length.
int32_t textFormatLength(const TextFormat* format, int32_t characterLength) {
  int32_t valueElements = 0;
  int32_t constantLength = 0;
  for (const FormatElement* e = format->elements; e != nullptr; e = e->next) {
    if (e->kind == 1) {
      ++valueElements;
    } else {
      constantLength += e->length;
    }
  }
  if (valueElements == 0) return characterLength;
  return valueElements * characterLength + constantLength;
}

// The edit a value field's derivation asks for, on a value of the data type.
EditSpecification editOf(const FieldDefinition* field, int32_t valueType, void* valueFormat) {
  const int32_t kind = field->value.derivationKind;
  void* argument = field->value.derivationArgument;
  switch (kind) {
    case 1:  // length handling: COMPRESSED or TRUNCATE
      return {1, static_cast<int32_t>(reinterpret_cast<intptr_t>(argument)), nullptr};
    case 2: {
      // A mask still in text form is read now that the value's type tells a date mask from a
      // numeric one. The run cannot go on past a fault of the mask: the mask language's first
      // message ends it (message mode 2 raises every error), and a mask that yields nothing
      // without a message of its own ends it with 661.
      FieldEdit edit{};
      edit.editKind = 2;
      ValueAttributes attributes{};
      vh_init_field_attributes(&attributes);
      attributes.dataType = static_cast<uint32_t>(valueType);
      attributes.format = valueFormat;  // a date mask may show only the parts it holds
      const int mode = vhperr_get_message_mode();
      vhperr_set_message_mode(2);
      int parsed = 0;
      try {
        parsed = vhparse_edit_mask(&edit, &field->value.derivationLocation, &attributes);
      } catch (...) {
        vhperr_set_message_mode(mode);
        throw;
      }
      vhperr_set_message_mode(mode);
      if (parsed == 0 || edit.parsed == nullptr ||
          (edit.editKind == 3 && static_cast<MaskHolder*>(edit.parsed)->elements == nullptr)) {
        vhperr_raise(kMsgInvalidEditMask, 1024, 0);
      }
      return {edit.editKind, 0, edit.parsed};
    }
    default:
      return {kind, 0, argument};
  }
}

bool isPageNumberOrToday(const ValueSpec* value) {
  if (value->valueKind == 4) return true;
  return value->valueKind == 1 && value->node != nullptr &&
         static_cast<const ConditionOperand*>(value->node)->constantKind == 7;
}

}  // namespace

FieldProcessingInfo* vhflini_aggregate(ProcessingContext* context, FieldDefinition* field) {
  const auto& aggregate = field->aggregate;
  const int32_t resultKind = aggregate.resultFormatKind;
  if (resultKind < 1 || resultKind > 3) vhinterr("VHFLINI", 3);

  FieldDefinition* sourceField = nullptr;
  FieldProcessingInfo* source = nullptr;
  if (aggregate.aggregateFunction == kCount || aggregate.aggregateFunction == kRunningCount) {
    source = countSource();
  } else {
    if (aggregate.operand == nullptr) vhinterr("VHFLINI", 4);
    sourceField = static_cast<FieldDefinition*>(aggregate.operand);
    int32_t previousMaximum = 0;
    source = vh_field_descriptor_get_or_add(context, sourceField, &previousMaximum);
  }

  // The accumulator: the source converted to the type the aggregation arithmetic chooses; an
  // edited-numeric accumulator is kept as its digit string (sign and digits).
  const auto* mask = resultKind == 3 ? static_cast<const MaskHolder*>(aggregate.formatSettings)
                                     : nullptr;
  int32_t accumulatorType = 0;
  int32_t accumulatorLength = 0;
  int32_t accumulatorDigits = -1;
  vhdaggfm(static_cast<int32_t>(source->dataType), static_cast<int32_t>(source->length),
           sourceField, aggregate.aggregateFunction, resultKind == 3 ? 0 : aggregate.dataType,
           resultKind == 3 ? 0 : aggregate.resultLength, mask, &accumulatorType,
           &accumulatorLength, &accumulatorDigits);
  ProcessingDescriptor* accumulator = nullptr;
  if (accumulatorType == 16) {
    const int32_t decimals = accumulatorLength - accumulatorDigits - 1;
    ProcessingDescriptor* edited = vh_get_conversion_descriptor(
        source->valueDescriptor, static_cast<int32_t>(source->dataType), formatOf(source),
        static_cast<int32_t>(source->length), 16, nullptr,
        vh_edited_numeric_length(accumulatorDigits, decimals), accumulatorDigits, decimals,
        kConvertFixedLength);
    accumulator = vh_new_value_descriptor_kind15(edited, accumulatorLength, accumulatorDigits,
                                                 nullptr);
    accumulatorType = 2;
    accumulator->dataType = accumulatorType;
  } else {
    accumulator = vh_get_conversion_descriptor(
        source->valueDescriptor, static_cast<int32_t>(source->dataType), formatOf(source),
        static_cast<int32_t>(source->length), accumulatorType, nullptr, accumulatorLength, -1, -1,
        kConvertFixedLength);
  }

  // The result: the accumulator in the result type, or formatted by the edit mask.
  int32_t resultType = 0;
  int32_t resultLength = 0;
  void* resultFormat = nullptr;
  ProcessingDescriptor* result = nullptr;
  if (resultKind == 3) {
    if (mask == nullptr) reportInternalError(__FILE__, __LINE__);
    resultLength = vhnmask_total_length(mask);
    const EditSpecification edit{3, 0, const_cast<MaskHolder*>(mask)};
    const int32_t scale = accumulatorType == 10 || accumulatorType == 11 ? -1 : 0;
    result = vhcredtf(context, accumulatorType, accumulatorLength, scale, nullptr, -1, -1, 0,
                      nullptr, resultLength, &edit, 0, accumulator, nullptr);
  } else {
    resultType = aggregate.dataType;
    resultLength = aggregate.resultLength;
    resultFormat = aggregate.formatSettings;
    int32_t digits = -1;
    int32_t decimals = -1;
    if (resultType == 16) {
      if (source->dataType == 16) {
        vh_field_precision(sourceField, &digits, &decimals);
      }
      if (digits == -1) vhdefprc(resultLength, &digits, &decimals);
    }
    result = vh_get_conversion_descriptor(accumulator, accumulatorType, nullptr, accumulatorLength,
                                          resultType, resultFormat, resultLength, digits,
                                          decimals, kConvertFixedLength);
  }
  attachName(result, field);
  return vh_new_field_processing_info(static_cast<uint32_t>(resultType),
                                      static_cast<uint32_t>(resultLength), 0, 0, field, result,
                                      nullptr, static_cast<FieldEncodingDescriptor*>(resultFormat),
                                      nullptr, nullptr);
}

int32_t vhflini_task_text_encoding() {
  return LocaleInfo::isSingleByte() ? kEncodingAscii : kEncodingLocal;
}

int32_t vhflini_written_text_encoding(const FieldDefinition* field,
                                      const FieldProcessingInfo* info) {
  if (info->encodingIdOfSide != kEncodingAscii) return -1;
  return field->name.length > 0 ? vhflini_task_text_encoding() : kEncodingAscii;
}

// The encoding a derived field (one the task names) of character data naming no encoding takes
// its value's text in: text of an encoding that needs conversion (UTF-16, an EBCDIC code page)
// becomes the task's characters under a UTF-8 locale, as its constants are (not ASCII, which
// would hold a letter beyond it as a byte of Latin-1; vhflini_task_text_encoding); any other
// value, and the value fields the engine makes to read a text as ASCII (a join key beside its
// partner's), keep the field's encoding.
static void* taskCharacters(const FieldDefinition* field, const FieldProcessingInfo* value,
                            int32_t type, void* encoding) {
  if (field->name.length == 0 || encoding != nullptr || type != 0 ||
      vhflini_task_text_encoding() != kEncodingLocal ||
      unicode_field_needs_conversion(static_cast<int32_t>(value->dataType), formatOf(value)) ==
          0)
    return encoding;
  FieldEncodingDescriptor* local = nullptr;
  makeCharEncodingDescriptor(kEncodingLocal, &local);
  return local;
}

FieldProcessingInfo* vhflini_value_field(ProcessingContext* context, FieldDefinition* field) {
  // A field whose converted form is used is processed as a copy in that form.
  FieldDefinition* definition = field;
  if (field->value.convertedUsed != 0) {
    definition = static_cast<FieldDefinition*>(vhgtmef(sizeof(FieldDefinition)));
    *definition = *field;
    definition->value.dataType = field->value.convertedType;
    definition->value.length = field->value.convertedLength;
    if (field->value.convertedLength > 0) definition->value.lengthGiven = 1;
  }
  const auto& v = definition->value;
  if (v.value == nullptr) reportInternalError(__FILE__, __LINE__);

  FieldProcessingInfo* value =
      v.value->valueKind == kChoice
          ? vh_new_conditional_value(context, static_cast<ConditionalValue*>(v.value->node))
          : create_value_for_operand(context, v.value, nullptr);
  if (value == nullptr) reportInternalError(__FILE__, __LINE__);

  // The constant texts a character value may be shown within are its format, not its encoding:
  // conversions and the field's users see no encoding then. An encoding's descriptor begins
  // with its charset code, which may be 5 too (CP500GLOBAL's), and holds no elements.
  const auto* textFormat = static_cast<const TextFormat*>(v.formatSettings);
  const bool withinTexts = (v.dataType == 0 || v.dataType == 12) && textFormat != nullptr &&
                           textFormat->formatKind == 5 && textFormat->elements != nullptr;
  void* encoding = withinTexts ? nullptr : v.formatSettings;

  // The value in the declared type, unless the derivation works on the value as it is (masks,
  // extraction, sub-string) or no type is declared.
  ProcessingDescriptor* descriptor = value->valueDescriptor;
  int32_t type = v.dataType;
  int32_t length = v.length;
  const bool keepsValue = type == 12 || v.derivationKind >= 2;
  // Text of the task's characters already (a join of texts of other encodings) is taken as it
  // is when no length is declared: its length counts the characters it joined, not the bytes
  // they take.
  const bool taskText =
      !keepsValue && v.lengthGiven == 0 && type == 0 && encoding == nullptr &&
      getEffectiveFieldEncoding(static_cast<int32_t>(value->dataType), formatOf(value)) ==
          kEncodingLocal;
  if (keepsValue) {
    if (type == 12) {
      type = static_cast<int32_t>(value->dataType);
      length = static_cast<int32_t>(value->length);
    }
  } else if (!taskText) {
    // An edited number is right-aligned: one the checks gave another length than the value has
    // (a choice of a field and a constant) is fitted to the field, not read from its left end.
    const bool refit = type == 16 && length > 0 && static_cast<int32_t>(value->length) != length;
    descriptor = vh_get_conversion_descriptor(
        descriptor, static_cast<int32_t>(value->dataType), formatOf(value),
        static_cast<int32_t>(value->length), type, taskCharacters(field, value, type, encoding),
        length, v.digits, v.decimals, v.lengthGiven != 0 || refit ? kConvertFixedLength : 0);
  }
  // A field naming no encoding that holds text the engine wrote (a value converted from text of
  // another encoding into the task's characters, taskCharacters, or a number written out as
  // text) holds it as the task's text, not in the records' encoding, whatever encoding the files
  // are in; so does one over text of the task's characters with an encoding of its own (a join
  // of such text), which is taken as it is.
  const bool convertedText =
      unicode_field_needs_conversion(static_cast<int32_t>(value->dataType), formatOf(value)) != 0;
  const bool writtenText =
      !keepsValue && encoding == nullptr &&
      (convertedText || (descriptor != value->valueDescriptor &&
                         vhdtclas(static_cast<int32_t>(value->dataType)) != kTypeClassCharacter));
  // A date kept as it is (a component that holds every part of its date's mask) is that date:
  // its length and its place, not a value of varying length.
  const bool sameDate = !keepsValue && type == 15 && length < 1 &&
                        descriptor == value->valueDescriptor &&
                        value->dataType == static_cast<uint32_t>(type);
  if (sameDate) length = static_cast<int32_t>(value->length);

  // Without a length, a value shown within constant texts takes their length. (The format
  // settings of a character value field are otherwise none.)
  if (v.length < 1 && withinTexts) {
    if (unicode_field_needs_conversion(static_cast<int32_t>(value->dataType), formatOf(value)) !=
        0) {
      vh_raise_not_built("not built: the character length of a multi-byte encoding");
    }
    length = textFormatLength(textFormat, static_cast<int32_t>(value->length));
  }

  // The edit works on the value as it now is: converted to the declared form, or kept.
  const auto valueType = keepsValue ? static_cast<int32_t>(value->dataType) : v.dataType;
  const auto valueLength = keepsValue ? static_cast<int32_t>(value->length) : v.length;
  void* valueFormat = keepsValue ? formatOf(value) : encoding;
  const EditSpecification edit = editOf(definition, valueType, valueFormat);
  // A mask without a declared length is as long as the positions it can write (a date mask's
  // text length).
  const bool maskLength = (edit.editKind == 3 || edit.editKind == 4) && v.lengthGiven == 0;
  descriptor = vhcredtf(context, valueType, valueLength, v.decimals, valueFormat, v.digits,
                        v.decimals, type, encoding, maskLength ? 0 : length, &edit, 0, descriptor,
                        nullptr);
  if (maskLength) length = static_cast<int32_t>(descriptor->length);
  // A copy of a field that names neither a type nor a length is that field as it stands (the
  // same descriptor): its length too, as a field running to the record's end has the room the
  // record gives it, so that its users (a key read where the field lies) see the same value.
  const bool sameField = !keepsValue && type == 0 && v.lengthGiven == 0 && length < 1 &&
                         !withinTexts && v.value->valueKind == kFieldReference &&
                         descriptor == value->valueDescriptor &&
                         value->dataType == static_cast<uint32_t>(type);
  if (sameField) length = static_cast<int32_t>(value->length);

  ContextCollation* collation =
      vh_field_collation(context, type, encoding, v.collatingSequence, v.collationNumber);
  FieldProcessingInfo* info = vh_new_field_processing_info(
      static_cast<uint32_t>(type), static_cast<uint32_t>(length), value->varyingLength,
      value->mayBeShort, field, descriptor, collation,
      static_cast<FieldEncodingDescriptor*>(encoding), nullptr, nullptr);
  info->collationNumber = collation != nullptr ? static_cast<uint32_t>(v.collationNumber) : 0;
  info->encodingIdOfSide = writtenText ? kEncodingAscii : v.codeWord;
  if (keepsValue || v.lengthGiven == 0) info->fixedLength = value->fixedLength;

  switch (v.derivationKind) {
    case 1: case 5: case 7:  // length handling, extraction and sub-string vary in length
      info->fixedLength = 0;
      info->mayBeShort = 1;
      break;
    default:
      break;
  }
  if (isPageNumberOrToday(v.value)) {
    info->fixedLength = 1;
    info->mayBeShort = 0;
    info->varyingLength = 0;
  }
  // A date that may be cut short by the record varies in length; one rewritten into a mask
  // whose texts all have one length (a date component) always has that length.
  const bool rewrittenExactly = descriptor->kind == kDescDateReformat && length > 0 &&
                                static_cast<int32_t>(descriptor->length) == length;
  if (type == 15 && info->mayBeShort != 0 && v.nullHandlingState == 0 && !rewrittenExactly &&
      !sameDate) {
    info->fixedLength = 0;
  }
  attachName(descriptor, field);
  return info;
}
