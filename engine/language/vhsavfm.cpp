// The value-format language; see vhsavfm.h.
#include "engine/language/vhsavfm.h"

#include <bit>

#include "engine/api/InvocationContext.h"
#include "engine/api/vherrframe.h"
#include "engine/api/vhmem.h"
#include "engine/api/vhperr.h"
#include "engine/api/vhinvstate.h"
#include "engine/api/vhrc.h"
#include "engine/definitions/FieldRecords.h"
#include "engine/definitions/TaskDefinition.h"
#include "engine/definitions/vhdefalloc.h"
#include "engine/conversions/vhdtlnc.h"
#include "engine/definitions/vhfldtyp.h"
#include "engine/language/vhdte.h"
#include "engine/language/vhfld60.h"
#include "engine/language/vhgrammar.h"
#include "engine/language/vhread.h"
#include "engine/language/vhsaval.h"
#include "engine/language/vhscan.h"
#include "engine/conversions/vhvalfmt.h"
#include "engine/conversions/vhdatefmt.h"

namespace {

constexpr int kContinue = 2;

// Rules of grammars/value_format.y.
enum ValueFormatRule {
  kValueFormat = 1,         // format_body trailing_errors END_OF_TEXT
  kNoErrors,                // trailing_errors: (empty)
  kTrailingError,           // trailing_errors: trailing_errors error
  kFormatBody,              // type_spec encoding_clause nullability
  kNoNullability,           // nullability: (empty)
  kNotNullable,             // nullability: NOTNULLABLE
  kNullable,                // nullability: NULLABLE
  kNoEncoding,              // encoding_clause: (empty)
  kEncoding,                // encoding_clause: ENCODING encoding_name
  kFirstEncodingName,       // encoding_name: UTF-8 ... CP871ICELAND (20 rules)
  kEncodingNameError = kFirstEncodingName + 20,
  kTypeSpecPlain,           // type_spec: plain_type
  kTypeSpecDatetime,        // type_spec: datetime_type
  kTypeSpecBits,            // type_spec: bit_type
  kPlainEn,                 // plain_type: EN
  kPlainSn,                 // plain_type: SN
  kPlainKeyword,            // plain_type: type_keyword
  kPlainSized,              // plain_type: sized_type
  kDatetime,                // datetime_type: DATETIME date_mask
  kDateMask,                // date_mask: date_mask_open date_mask_close
  kDateMaskOpen,            // date_mask_open: '('
  kDateMaskOpenError,       // date_mask_open: error
  kDateMaskClose,           // date_mask_close: ')'
  kDateMaskCloseError,      // date_mask_close: error
  kBitType,                 // bit_type: bit_spec
  kBitsAlone,               // bit_spec: BITS
  kBitsCount,               // bit_spec: BITS bit_count
  kCountBits,               // bit_spec: bit_count BITS
  kBitCount,                // bit_count: NUMBER
  kSizedKeywordLength,      // sized_type: type_keyword type_length
  kSizedLengthKeyword,      // sized_type: type_length type_keyword
  kSizedBigEndian,          // sized_type: type_keyword type_length big_endian
  kFirstSimpleKeyword,      // type_keyword: CHARACTER ... LZ (10 rules)
  kInteger = kFirstSimpleKeyword + 10,  // type_keyword: INTEGER byte_order_option
  kBigEndianInteger,        // type_keyword: big_endian INTEGER
  kUnsignedInteger,         // type_keyword: UINTEGER byte_order_option
  kBigEndianUnsignedInteger,  // type_keyword: big_endian UINTEGER
  kFirstOtherKeyword,       // type_keyword: FLOAT DFLOAT EN SN LOB (5 rules)
  kNoByteOrder = kFirstOtherKeyword + 5,  // byte_order_option: (empty)
  kByteOrder,               // byte_order_option: big_endian
  kBigEndian,               // big_endian: BIGENDIAN
  kTypeLength,              // type_length: NUMBER
};

// Value kinds of the phrases.
constexpr int32_t kVfKey = 40;          // first: a data-type key
constexpr int32_t kVfPart = 41;         // first: the PositionPart
constexpr int32_t kVfNumber = 42;       // first: a checked number
constexpr int32_t kVfPresent = 43;      // BIGENDIAN
constexpr int32_t kVfMask = 44;         // first: the DateMaskRecord
constexpr int32_t kVfCode = 45;         // first: an encoding id or a nullability code

constexpr int32_t kSimpleKeys[] = {2, 2, 17, 8, 16, 7, 15, 11, 20, 9};
constexpr int32_t kOtherKeys[] = {6, 4, 5, 12, 10};
constexpr int32_t kKeyEn = 5;
constexpr int32_t kKeySn = 12;
constexpr int32_t kKeyInteger = 13;
constexpr int32_t kKeyBigEndianInteger = 14;
constexpr int32_t kKeyUnsignedInteger = 18;
constexpr int32_t kKeyBigEndianUnsignedInteger = 19;
constexpr int kTokenEbcdic = 450;
constexpr int32_t kEncodingNone = 9;
constexpr int32_t kEncodingAscii = 8;
// Encoding ids by encoding_name rule; EBCDIC (index 9) is asked of the lexer's services.
constexpr int32_t kEncodingIds[] = {0, 1, 2, 3, 4, 5, 6, 7, 8, 10,
                                    11, 12, 13, 14, 15, 16, 17, 18, 19, 20};

ParserValue& sym(ParserValue* top, int n, int k) { return top[k - n]; }
SourceLocation* at(SourceLocation* top, int n, int k) { return top + (k - n); }

void setNone(ParserValue* result) {
  result->kind = kValueNone;
  result->first.pointer = nullptr;
}

void setPart(ParserValue* result, PositionPart* part) {
  result->kind = kVfPart;
  result->first.pointer = part;
}

// A positive 32-bit integer; 0 gives 119, any other number form 235 (both the error return).
int checkedCount(const ParserValue& token, const SourceLocation* location, int* reportErrors,
                 ParserValue* result) {
  if (token.kind == kValueInteger && token.first.integer > 0) {
    vhsa_set_code(result, kVfNumber, token.first.integer);
    return kContinue;
  }
  setNone(result);
  const bool zero = token.kind == kValueInteger && token.first.integer == 0;
  return vhfld_report(zero ? 119 : 235, reportErrors, location);
}

// A positional part of a data-type key with the length checked against the type unless asked
// not to; a failed check leaves no part and the error return.
int typedPart(int32_t key, int32_t length, bool check, const SourceLocation* phrase,
              int* reportErrors, ParserValue* result) {
  return vhfld_typed_part(key, length, check, kVfPart, phrase, reportErrors, result);
}

// The character-set node of a character field's encoding: the engine charset code and whether
// the bytes are in the machine's byte order.
struct CharsetNode {
  int32_t charset;
  int32_t nativeOrder;
};

void* charsetNode(int32_t encoding) {
  static constexpr int32_t kCharsets[] = {13, 14, 14, 14, 15, 15, 15, 16, 1, 0,
                                          2,  3,  4,  5,  6,  7,  8,  9,  10, 11, 12};
  auto* node = static_cast<CharsetNode*>(vhgtmps(sizeof(CharsetNode)));
  node->charset = kCharsets[encoding];
  const bool little = std::endian::native == std::endian::little;
  node->nativeOrder = (little && (encoding == 3 || encoding == 6)) ||
                              (!little && (encoding == 2 || encoding == 5))
                          ? 1
                          : 0;
  return node;
}

// Builds the field of the format from the type's part, the encoding and the nullability.
int formatBody(TaskDefinition* task, ParserValue* v, SourceLocation* l, int* reportErrors) {
  const ParserValue& type = sym(v, 3, 1);
  const ParserValue& encodingValue = sym(v, 3, 2);
  const ParserValue& nullability = sym(v, 3, 3);
  if (type.kind != kVfPart) {
    task->layoutFields = nullptr;
    task->layoutFieldsTail = nullptr;
    return kContinue;
  }
  auto* part = static_cast<PositionPart*>(type.first.pointer);
  FieldDefinition* field = nullptr;
  vh_new_layout_field(&field);
  field->layout.positionPart = part;
  part->level = 1;
  if (part->subKind == 0) {
    part->bit.bytePosition = 1;
    part->bit.bitLocation = 1;
  } else {
    part->positional.startPosition = 1;
  }
  field->layout.nullIndication = nullability.kind == kVfCode ? nullability.first.integer : 0;
  int answer = kContinue;
  const int32_t encoding =
      encodingValue.kind == kVfCode ? encodingValue.first.integer : kEncodingNone;
  if (encoding != kEncodingNone) {
    if (part->subKind == 1 && part->positional.dataType == 0) {
      part->positional.encoding = encoding;
      if (encoding != kEncodingAscii) part->positional.formatSettings = charsetNode(encoding);
    } else {
      answer = vhfld_report(kMsgEncodingNotText, reportErrors, at(l, 3, 2));
    }
  }
  task->layoutFields = field;
  task->layoutFieldsTail = field;
  return answer;
}

}  // namespace

int vhsavfm(void* target, int rule, ParserValue* v, SourceLocation* l, int* reportErrors,
            ParserValue* result, void* reader, void*) {
  auto* task = static_cast<TaskDefinition*>(target);
  if (rule >= kFirstEncodingName && rule < kEncodingNameError) {
    const int index = rule - kFirstEncodingName;
    vhsa_set_code(result, kVfCode,
                  index == 9 ? vhsa_encoding_of(kTokenEbcdic) : kEncodingIds[index]);
    return kContinue;
  }
  if (rule >= kFirstSimpleKeyword && rule < kInteger) {
    vhsa_set_code(result, kVfKey, kSimpleKeys[rule - kFirstSimpleKeyword]);
    return kContinue;
  }
  if (rule >= kFirstOtherKeyword && rule < kNoByteOrder) {
    vhsa_set_code(result, kVfKey, kOtherKeys[rule - kFirstOtherKeyword]);
    return kContinue;
  }
  switch (rule) {
    case kValueFormat:
      return kActionStop;
    case kNoErrors:
    case kNoNullability:
    case kNoEncoding:
    case kNoByteOrder:
    case kDateMaskClose:
      setNone(result);
      return kContinue;
    case kTrailingError:
      setNone(result);
      return vhfld_report(132, reportErrors, l);
    case kFormatBody:
      return formatBody(task, v, l, reportErrors);
    case kNotNullable:
      vhsa_set_code(result, kVfCode, 1);
      return kContinue;
    case kNullable:
      vhsa_set_code(result, kVfCode, 4);
      return kContinue;
    case kEncoding:
      *result = sym(v, 2, 2);
      return kContinue;
    case kEncodingNameError:
      setNone(result);
      return vhfld_report(120, reportErrors, l);
    case kTypeSpecPlain:
    case kTypeSpecDatetime:
    case kTypeSpecBits:
    case kPlainSized:
      *result = v[0];
      return kContinue;
    case kPlainEn:
      return typedPart(kKeyEn, 0, false, l, reportErrors, result);
    case kPlainSn:
      return typedPart(kKeySn, 0, false, l, reportErrors, result);
    case kPlainKeyword:
      if (v[0].kind != kVfKey) {
        setNone(result);
        return kContinue;
      }
      return typedPart(v[0].first.integer, 0, true, l, reportErrors, result);
    case kDatetime: {
      const ParserValue& mask = sym(v, 2, 2);
      setNone(result);
      if (mask.kind != kVfMask) return kContinue;
      auto* record = static_cast<DateMaskRecord*>(mask.first.pointer);
      PositionPart* part = nullptr;
      vh_new_positional_position(&part);
      int32_t type = 0;
      void* node = nullptr;
      vh_new_date_format_value(&type, &node, record, *reportErrors, at(l, 2, 1));
      part->positional.dataType = type;
      part->positional.formatSettings = node;
      part->positional.length = vhdtlnc_text_length(record->elements);
      void* holder = record;
      vhfrmps(&holder);
      setPart(result, part);
      return kContinue;
    }
    case kDateMask:
      *result = sym(v, 2, 1);
      return kContinue;
    case kDateMaskOpen:
      return vhfld_date_mask_open(reader, kVfMask, result);
    case kDateMaskOpenError:
      setNone(result);
      return vhfld_report(105, reportErrors, l);
    case kDateMaskCloseError:
      setNone(result);
      return vhfld_report(100, reportErrors, l);
    case kBitType: {
      if (v[0].kind != kVfNumber) {
        setNone(result);
        return kContinue;
      }
      PositionPart* part = nullptr;
      vh_new_positional_position(&part);
      part->subKind = 0;
      part->bit = {};
      part->bit.bitCount = v[0].first.integer;
      setPart(result, part);
      return kContinue;
    }
    case kBitsAlone:
      vhsa_set_code(result, kVfNumber, 1);
      return kContinue;
    case kBitsCount:
      *result = sym(v, 2, 2);
      return kContinue;
    case kCountBits:
      *result = sym(v, 2, 1);
      return kContinue;
    case kBitCount:
    case kTypeLength:
      return checkedCount(v[0], l, reportErrors, result);
    case kSizedKeywordLength:
    case kSizedLengthKeyword: {
      const bool keyFirst = rule == kSizedKeywordLength;
      const ParserValue& key = keyFirst ? sym(v, 2, 1) : sym(v, 2, 2);
      const ParserValue& length = keyFirst ? sym(v, 2, 2) : sym(v, 2, 1);
      if (key.kind != kVfKey || length.kind != kVfNumber) {
        setNone(result);
        return kContinue;
      }
      return typedPart(key.first.integer, length.first.integer, true, at(l, 2, 1), reportErrors,
                       result);
    }
    case kSizedBigEndian: {
      // "INTEGER 4 BIGENDIAN": the byte order after the length; only integers have one.
      const ParserValue& key = sym(v, 3, 1);
      const ParserValue& length = sym(v, 3, 2);
      if (key.kind != kVfKey || length.kind != kVfNumber) {
        setNone(result);
        return kContinue;
      }
      int32_t bigEndianKey;
      switch (key.first.integer) {
        case kKeyInteger:
        case kKeyBigEndianInteger:
          bigEndianKey = kKeyBigEndianInteger;
          break;
        case kKeyUnsignedInteger:
        case kKeyBigEndianUnsignedInteger:
          bigEndianKey = kKeyBigEndianUnsignedInteger;
          break;
        default:
          setNone(result);
          return vhfld_report(132, reportErrors, at(l, 3, 3));
      }
      return typedPart(bigEndianKey, length.first.integer, true, at(l, 3, 1), reportErrors,
                       result);
    }
    case kInteger:
      vhsa_set_code(result, kVfKey, v[0].kind == kVfPresent ? kKeyBigEndianInteger : kKeyInteger);
      return kContinue;
    case kBigEndianInteger:
      vhsa_set_code(result, kVfKey, kKeyBigEndianInteger);
      return kContinue;
    case kUnsignedInteger:
      vhsa_set_code(result, kVfKey,
                    v[0].kind == kVfPresent ? kKeyBigEndianUnsignedInteger : kKeyUnsignedInteger);
      return kContinue;
    case kBigEndianUnsignedInteger:
      vhsa_set_code(result, kVfKey, kKeyBigEndianUnsignedInteger);
      return kContinue;
    case kByteOrder:
      *result = v[0];
      return kContinue;
    case kBigEndian:
      vhsa_set_code(result, kVfPresent, 1);
      return kContinue;
    default:
      vhinterr("vhsavfm", 1);
  }
}

int vhparse_value_format(TaskTextReader* reader, ValueFormatRecord* valueFormat, void*,
                         int32_t* encodingOut, int32_t* nullabilityGivenOut) {
  *encodingOut = kEncodingNone;
  *nullabilityGivenOut = 0;
  // The scratch task must not become the invocation's first task.
  InvocationContext* context = vhctx();
  TaskDefinition* firstTask = context->firstTask;
  auto* task = static_cast<TaskDefinition*>(vhgtmef(sizeof(TaskDefinition)));
  vhipstrc(task);
  context->firstTask = firstTask;
  vhscan_init();
  SavedReturnRecords* saved = vhrc_save();
  vhrc_reset();
  GrammarDescriptor grammar{};
  vhgrammar_value_format_init(&grammar);
  vhparse(task, reader, nullptr, &grammar, vhscan_next_token, vhsavfm, kNoRetry);
  const int severity = vhrc_severity();
  vhrc_restore(saved);
  vhrc_free_saved(saved);

  FieldDefinition* field = task->layoutFields;
  const bool success = field != nullptr && severity <= 2;
  if (success) {
    field->nameLocation = TextPosition{reader->first, 0};
    const PositionPart* part = field->layout.positionPart;
    if (part->subKind == 1 && part->positional.dataType == 0) {
      *encodingOut = part->positional.encoding;
    }
    if (field->layout.nullIndication != 0) *nullabilityGivenOut = 1;
    vh_field_to_value_format(field, valueFormat);
    valueFormat->nullability = field->layout.nullIndication == 4 ? 4 : 1;
  }
  void* holder = task;
  vhfrmef(&holder);
  return success ? 1 : 0;
}
