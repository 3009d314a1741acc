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

// Rules of grammars/value_format.y.
enum ValueFormatRule {
  // The enumerators are the rule numbers the parser driver passes to vhsavfm, counted from 1 in
  // the order of the grammar's productions. Adding, removing or moving a production there means
  // the same change here, or later rules run the wrong action.
  kValueFormat = 1,           // format_body trailing_errors END_OF_TEXT
  kValueFormatNoErrors,       // trailing_errors: (empty)
  kValueFormatTrailingError,  // trailing_errors: trailing_errors error
  kFormatBody,                // type_spec encoding_clause nullability
  kNoNullability,             // nullability: (empty)
  kNotNullable,               // nullability: NOTNULLABLE
  kNullable,                  // nullability: NULLABLE
  kNoEncoding,                // encoding_clause: (empty)
  kEncoding,                  // encoding_clause: ENCODING encoding_name
  // Twenty consecutive rules share this one enumerator: it has the value 10, the encoding names
  // take 10 to 29, and the explicit + 20 puts kEncodingNameError at 30.
  kFirstEncodingName,         // encoding_name: UTF-8 ... CP871ICELAND (20 rules)
  kEncodingNameError = kFirstEncodingName + 20,
  kTypeSpecPlain,                         // type_spec: plain_type
  kTypeSpecDatetime,                      // type_spec: datetime_type
  kTypeSpecBits,                          // type_spec: bit_type
  kPlainEn,                               // plain_type: EN
  kPlainSn,                               // plain_type: SN
  kPlainKeyword,                          // plain_type: type_keyword
  kPlainSized,                            // plain_type: sized_type
  kDatetime,                              // datetime_type: DATETIME date_mask
  kDateMask,                              // date_mask: date_mask_open date_mask_close
  kDateMaskOpen,                          // date_mask_open: '('
  kDateMaskOpenError,                     // date_mask_open: error
  kDateMaskClose,                         // date_mask_close: ')'
  kDateMaskCloseError,                    // date_mask_close: error
  kBitType,                               // bit_type: bit_spec
  kBitsAlone,                             // bit_spec: BITS
  kBitsCount,                             // bit_spec: BITS bit_count
  kCountBits,                             // bit_spec: bit_count BITS
  kValueFormatBitCount,                   // bit_count: NUMBER
  kSizedKeywordLength,                    // sized_type: type_keyword type_length
  kSizedLengthKeyword,                    // sized_type: type_length type_keyword
  kSizedBigEndian,                        // sized_type: type_keyword type_length big_endian
  // The ten keyword rules from here take 52 to 61, so kInteger is 62. vhsavfm turns the offset
  // within this range into an index of kSimpleKeys.
  kFirstSimpleKeyword,                    // type_keyword: CHARACTER ... LZ (10 rules)
  kInteger = kFirstSimpleKeyword + 10,    // type_keyword: INTEGER byte_order_option
  kBigEndianInteger,                      // type_keyword: big_endian INTEGER
  kUnsignedInteger,                       // type_keyword: UINTEGER byte_order_option
  kBigEndianUnsignedInteger,              // type_keyword: big_endian UINTEGER
  // These five rules take 66 to 70 and index kOtherKeys. EN and SN also occur as plain_type rules
  // of their own, which cover the two words written without a length.
  kFirstOtherKeyword,                     // type_keyword: FLOAT DFLOAT EN SN LOB (5 rules)
  kNoByteOrder = kFirstOtherKeyword + 5,  // byte_order_option: (empty)
  kByteOrder,                             // byte_order_option: big_endian
  kBigEndian,                             // big_endian: BIGENDIAN
  kTypeLength,                            // type_length: NUMBER
};

// Value kinds of the phrases.
constexpr int32_t kVfKey = 40;          // first: a data-type key
constexpr int32_t kVfPart = 41;         // first: the PositionPart
constexpr int32_t kVfNumber = 42;       // first: a checked number
constexpr int32_t kVfPresent = 43;      // BIGENDIAN
constexpr int32_t kVfMask = 44;         // first: the DateMaskRecord
// Encoding and nullability phrases share this kind, so formatBody tells them apart by their
// position in the rule, not by the value.
constexpr int32_t kVfCode = 45;         // first: an encoding id or a nullability code

// Indexed by rule - kFirstSimpleKeyword, in grammar order. The first two rules give the same key
// 2, so the two spellings cannot be told apart afterwards.
constexpr int32_t kSimpleKeys[] = {2, 2, 17, 8, 16, 7, 15, 11, 20, 9};
// Indexed by rule - kFirstOtherKeyword. The entries 5 and 12 for EN and SN must agree with kKeyEn
// and kKeySn below.
constexpr int32_t kOtherKeys[] = {6, 4, 5, 12, 10};
constexpr int32_t kKeyEn = 5;
constexpr int32_t kKeySn = 12;
constexpr int32_t kValueFormatKeyInteger = 13;
constexpr int32_t kValueFormatKeyBigEndianInteger = 14;
constexpr int32_t kValueFormatKeyUnsignedInteger = 18;
constexpr int32_t kValueFormatKeyBigEndianUnsignedInteger = 19;
constexpr int kTokenEbcdic = 450;
// Means that no encoding was given. It has the same value as kEncodingNotGiven, and kEncodingIds
// leaves 9 out, so no encoding keyword can be mistaken for it.
constexpr int32_t kValueFormatEncodingNone = 9;
constexpr int32_t kEncodingAscii = 8;
// Encoding ids by encoding_name rule; EBCDIC (index 9) is asked of the lexer's services.
constexpr int32_t kEncodingIds[] = {0, 1, 2, 3, 4, 5, 6, 7, 8, 10,
                                    11, 12, 13, 14, 15, 16, 17, 18, 19, 20};

// Marks the value as a finished type. formatBody builds a field from this kind and treats any
// other kind as a type that failed earlier.
void setValueFormatPart(ParserValue* result, PositionPart* part) {
  result->kind = kVfPart;
  result->first.pointer = part;
}

// A positive 32-bit integer; 0 gives 119, any other number form 235 (both the error return).
int checkedCount(const ParserValue& token, const SourceLocation* location, int* reportErrors,
                 ParserValue* result) {
  // The kind is tested first because first.integer is meaningful for an integer token; a large
  // integer or a number with a fraction has another kind and gets 235, as does a negative integer.
  if (token.kind == kValueInteger && token.first.integer > 0) {
    vhsa_set_code(result, kVfNumber, token.first.integer);
    return kAnswerContinue;
  }
  vhsa_set_none(result);
  const bool zero = token.kind == kValueInteger && token.first.integer == 0;
  return vhfld_report(zero ? 119 : 235, reportErrors, location);
}

// A positional part of a data-type key with the length checked against the type unless asked
// not to; a failed check leaves no part and the error return.
int valueFormatTypedPart(int32_t key, int32_t length, bool check, const SourceLocation* phrase,
                         int* reportErrors, ParserValue* result) {
  return vhfld_typed_part(key, length, check, kVfPart, phrase, reportErrors, result);
}

// The character-set node of a character field's encoding: the engine charset code and whether
// the bytes are in the machine's byte order.
struct CharsetNode {
  int32_t charset;
  int32_t nativeOrder;
};

// Makes the node in temporary storage. The table has 21 slots for encoding ids 0 to 20 and the
// index is not checked, so the caller must pass an id in that range; slot 9, the id for no
// encoding, is a filler that formatBody does not ask for.
void* charsetNode(int32_t encoding) {
  static constexpr int32_t kCharsets[] = {13, 14, 14, 14, 15, 15, 15, 16, 1, 0,
                                          2,  3,  4,  5,  6,  7,  8,  9,  10, 11, 12};
  auto* node = static_cast<CharsetNode*>(vhgtmps(sizeof(CharsetNode)));
  node->charset = kCharsets[encoding];
  const bool little = std::endian::native == std::endian::little;
  // Ids 1 to 3 share charset 14 and ids 4 to 6 share 15, so byte order has to be recorded
  // separately. On a little-endian machine id 3 gives charset 14 with nativeOrder 1, while id 2
  // gives 14 with 0; a big-endian machine reverses the two. Ids 1 and 4 get 0 on both.
  node->nativeOrder = (little && (encoding == 3 || encoding == 6)) ||
                              (!little && (encoding == 2 || encoding == 5))
                          ? 1
                          : 0;
  return node;
}

// Builds the field of the format from the type's part, the encoding and the nullability.
int formatBody(TaskDefinition* task, ParserValue* v, SourceLocation* l, int* reportErrors) {
  // v and l point at the last symbol of the rule, so with three symbols the type is v[-2], the
  // encoding v[-1] and the nullability v[0].
  const ParserValue& type = *vhsa_symbol(v, 1, 3);
  const ParserValue& encodingValue = *vhsa_symbol(v, 2, 3);
  const ParserValue& nullability = *vhsa_symbol(v, 3, 3);
  // Without a part there is nothing to build. Clearing both list ends makes vhparse_value_format
  // see a null field and return 0; no further message is issued here.
  if (type.kind != kVfPart) {
    task->layoutFields = nullptr;
    task->layoutFieldsTail = nullptr;
    return kAnswerContinue;
  }
  auto* part = static_cast<PositionPart*>(type.first.pointer);
  FieldDefinition* field = nullptr;
  vh_new_layout_field(&field);
  field->layout.positionPart = part;
  part->level = 1;
  // A value format describes one value, so it starts at position 1. Bit parts (subKind 0) keep
  // their place as a byte and a bit within it, other parts as a start position.
  if (part->subKind == 0) {
    part->bit.bytePosition = 1;
    part->bit.bitLocation = 1;
  } else {
    part->positional.startPosition = 1;
  }
  // 0 records that neither keyword was written, which differs from 1 for NOTNULLABLE;
  // vhparse_value_format relies on this to fill *nullabilityGivenOut.
  field->layout.nullIndication = nullability.kind == kVfCode ? nullability.first.integer : 0;
  int answer = kAnswerContinue;
  const int32_t encoding =
      encodingValue.kind == kVfCode ? encodingValue.first.integer : kValueFormatEncodingNone;
  // An encoding fits character data alone, that is subKind 1 with dataType 0. For another type,
  // such as "INTEGER 4 ENCODING UTF-8", the message points at the encoding clause. The field is
  // still stored below, so the outcome then rests on the severity test in vhparse_value_format.
  if (encoding != kValueFormatEncodingNone) {
    if (part->subKind == 1 && part->positional.dataType == 0) {
      part->positional.encoding = encoding;
      // Encoding id 8 is recorded without a charset node; the other ids get one.
      if (encoding != kEncodingAscii) part->positional.formatSettings = charsetNode(encoding);
    } else {
      answer = vhfld_report(kMsgEncodingNotText, reportErrors, vhsa_place(l, 2, 3));
    }
  }
  task->layoutFields = field;
  task->layoutFieldsTail = field;
  return answer;
}

}  // namespace

// Runs when the driver reduces a rule: the operands are read back from v and l, and the phrase
// value goes to *result. The three keyword ranges are handled by index arithmetic first, and the
// switch covers the single rules. The finished field leaves through the scratch task, not through
// *result.
int vhsavfm(void* target, int rule, ParserValue* v, SourceLocation* l, int* reportErrors,
            ParserValue* result, void* reader, void*) {
  auto* task = static_cast<TaskDefinition*>(target);
  // Rule 10 gives index 0 and id 0. Rule 19 gives index 9, EBCDIC, whose id is 10 or 11 depending
  // on TLV_EBCDIC_CODEPAGE and so is looked up at run time. Rule 20 gives index 10 and id 11,
  // because the table skips 9.
  if (rule >= kFirstEncodingName && rule < kEncodingNameError) {
    const int index = rule - kFirstEncodingName;
    vhsa_set_code(result, kVfCode,
                  index == 9 ? vhsa_encoding_of(kTokenEbcdic) : kEncodingIds[index]);
    return kAnswerContinue;
  }
  if (rule >= kFirstSimpleKeyword && rule < kInteger) {
    vhsa_set_code(result, kVfKey, kSimpleKeys[rule - kFirstSimpleKeyword]);
    return kAnswerContinue;
  }
  if (rule >= kFirstOtherKeyword && rule < kNoByteOrder) {
    vhsa_set_code(result, kVfKey, kOtherKeys[rule - kFirstOtherKeyword]);
    return kAnswerContinue;
  }
  switch (rule) {
    // The body has been reduced by now and its field is already in the task, so this just ends the
    // parse.
    case kValueFormat:
      return kActionStop;
    // An omitted option yields no value, and the rules that use it test for the kind they want: a
    // missing BIGENDIAN, for example, lets kInteger choose the native-order key.
    case kValueFormatNoErrors:
    case kNoNullability:
    case kNoEncoding:
    case kNoByteOrder:
    case kDateMaskClose: vhsa_set_none(result); return kAnswerContinue;
    case kValueFormatTrailingError:
      vhsa_set_none(result);
      return vhfld_report(132, reportErrors, l);
    case kFormatBody:
      return formatBody(task, v, l, reportErrors);
    case kNotNullable: vhsa_set_code(result, kVfCode, 1); return kAnswerContinue;
    case kNullable: vhsa_set_code(result, kVfCode, 4); return kAnswerContinue;
    case kEncoding: *result = *vhsa_symbol(v, 2, 2); return kAnswerContinue;
    case kEncodingNameError: vhsa_set_none(result); return vhfld_report(120, reportErrors, l);
    case kTypeSpecPlain:
    case kTypeSpecDatetime:
    case kTypeSpecBits:
    case kPlainSized: *result = v[0]; return kAnswerContinue;
    // EN and SN written alone pass length 0 with the check switched off. Other keywords written
    // alone go through kPlainKeyword, where length 0 is checked against the type.
    case kPlainEn: return valueFormatTypedPart(kKeyEn, 0, false, l, reportErrors, result);
    case kPlainSn: return valueFormatTypedPart(kKeySn, 0, false, l, reportErrors, result);
    case kPlainKeyword:
      if (v[0].kind != kVfKey) {
        vhsa_set_none(result);
        return kAnswerContinue;
      }
      return valueFormatTypedPart(v[0].first.integer, 0, true, l, reportErrors, result);
    case kDatetime: {
      const ParserValue& mask = *vhsa_symbol(v, 2, 2);
      vhsa_set_none(result);
      // A mask whose opening failed arrives here without a value. The type then has no part, and
      // formatBody stores no field.
      if (mask.kind != kVfMask) return kAnswerContinue;
      auto* record = static_cast<DateMaskRecord*>(mask.first.pointer);
      PositionPart* part = nullptr;
      vh_new_positional_position(&part);
      int32_t type = 0;
      void* node = nullptr;
      // The format node and the text length are both derived from the mask record, so it may be
      // freed only after these two steps.
      vh_new_date_format_value(&type, &node, record, *reportErrors, vhsa_place(l, 1, 2));
      part->positional.dataType = type;
      part->positional.formatSettings = node;
      part->positional.length = vhdtlnc_text_length(record->elements);
      void* holder = record;
      vhfrmps(&holder);
      setValueFormatPart(result, part);
      return kAnswerContinue;
    }
    // The mask was taken from the reader when the opening parenthesis was reduced, so the value is
    // that of symbol 1. It is passed on even if the closing parenthesis was in error, since that
    // fault has its own message.
    case kDateMask: *result = *vhsa_symbol(v, 1, 2); return kAnswerContinue;
    case kDateMaskOpen:
      return vhfld_date_mask_open(reader, kVfMask, result);
    case kDateMaskOpenError: vhsa_set_none(result); return vhfld_report(105, reportErrors, l);
    case kDateMaskCloseError: vhsa_set_none(result); return vhfld_report(100, reportErrors, l);
    case kBitType: {
      if (v[0].kind != kVfNumber) {
        vhsa_set_none(result);
        return kAnswerContinue;
      }
      PositionPart* part = nullptr;
      vh_new_positional_position(&part);
      // The part comes from the allocator for positional parts, so it is turned into a bit part
      // here: subKind becomes 0 and the bit data is cleared before the count is set. formatBody
      // adds the byte and bit position later.
      part->subKind = 0;
      part->bit = {};
      part->bit.bitCount = v[0].first.integer;
      setValueFormatPart(result, part);
      return kAnswerContinue;
    }
    // BITS without a count means one bit. "BITS 3" and "3 BITS" both arrive at kBitType as 3.
    case kBitsAlone: vhsa_set_code(result, kVfNumber, 1); return kAnswerContinue;
    case kBitsCount: *result = *vhsa_symbol(v, 2, 2); return kAnswerContinue;
    case kCountBits: *result = *vhsa_symbol(v, 1, 2); return kAnswerContinue;
    case kValueFormatBitCount:
    case kTypeLength:
      return checkedCount(v[0], l, reportErrors, result);
    case kSizedKeywordLength:
    case kSizedLengthKeyword: {
      // The length may stand on either side, so "CHARACTER 10" and "10 CHARACTER" lead to the same
      // call. If either operand failed, no part is made and no second message is given.
      const bool keyFirst = rule == kSizedKeywordLength;
      const ParserValue& key = keyFirst ? *vhsa_symbol(v, 1, 2) : *vhsa_symbol(v, 2, 2);
      const ParserValue& length = keyFirst ? *vhsa_symbol(v, 2, 2) : *vhsa_symbol(v, 1, 2);
      if (key.kind != kVfKey || length.kind != kVfNumber) {
        vhsa_set_none(result);
        return kAnswerContinue;
      }
      return valueFormatTypedPart(key.first.integer, length.first.integer, true,
                                  vhsa_place(l, 1, 2), reportErrors, result);
    }
    case kSizedBigEndian: {
      // "INTEGER 4 BIGENDIAN": the byte order after the length; only integers have one.
      const ParserValue& key = *vhsa_symbol(v, 1, 3);
      const ParserValue& length = *vhsa_symbol(v, 2, 3);
      if (key.kind != kVfKey || length.kind != kVfNumber) {
        vhsa_set_none(result);
        return kAnswerContinue;
      }
      int32_t bigEndianKey;
      // "INTEGER 4 BIGENDIAN" arrives with key 13 and leaves with key 14 and length 4; 18 becomes
      // 19 in the same way. A keyword that already carried BIGENDIAN keeps its key, so repeating
      // the word is harmless. Any other type gets 132 at the word BIGENDIAN.
      switch (key.first.integer) {
        case kValueFormatKeyInteger:
        case kValueFormatKeyBigEndianInteger: bigEndianKey = kValueFormatKeyBigEndianInteger; break;
        case kValueFormatKeyUnsignedInteger:
        case kValueFormatKeyBigEndianUnsignedInteger:
          bigEndianKey = kValueFormatKeyBigEndianUnsignedInteger;
          break;
        default: vhsa_set_none(result); return vhfld_report(132, reportErrors, vhsa_place(l, 3, 3));
      }
      return valueFormatTypedPart(bigEndianKey, length.first.integer, true, vhsa_place(l, 1, 3),
                                  reportErrors, result);
    }
    // v[0] is the byte-order option after the keyword, so "INTEGER BIGENDIAN" gives key 14 and
    // "INTEGER" alone gives 13.
    case kInteger:
      vhsa_set_code(
          result, kVfKey,
          v[0].kind == kVfPresent ? kValueFormatKeyBigEndianInteger : kValueFormatKeyInteger);
      return kAnswerContinue;
    case kBigEndianInteger:
      vhsa_set_code(result, kVfKey, kValueFormatKeyBigEndianInteger);
      return kAnswerContinue;
    case kUnsignedInteger:
      vhsa_set_code(result, kVfKey,
                    v[0].kind == kVfPresent ? kValueFormatKeyBigEndianUnsignedInteger
                                            : kValueFormatKeyUnsignedInteger);
      return kAnswerContinue;
    case kBigEndianUnsignedInteger:
      vhsa_set_code(result, kVfKey, kValueFormatKeyBigEndianUnsignedInteger);
      return kAnswerContinue;
    case kByteOrder: *result = v[0]; return kAnswerContinue;
    case kBigEndian: vhsa_set_code(result, kVfPresent, 1); return kAnswerContinue;
    // All rule numbers of the enum are handled above, so arriving here means that the grammar and
    // the enum no longer agree.
    default:
      vhinterr("vhsavfm", 1);
  }
}

int vhparse_value_format(TaskTextReader* reader, ValueFormatRecord* valueFormat, void*,
                         int32_t* encodingOut, int32_t* nullabilityGivenOut) {
  *encodingOut = kValueFormatEncodingNone;
  *nullabilityGivenOut = 0;
  // The scratch task must not become the invocation's first task.
  InvocationContext* context = vhctx();
  // Taken before vhipstrc prepares the scratch task and put back right after it.
  TaskDefinition* firstTask = context->firstTask;
  auto* task = static_cast<TaskDefinition*>(vhgtmef(sizeof(TaskDefinition)));
  vhipstrc(task);
  context->firstTask = firstTask;
  vhscan_init();
  // The caller's return records are set aside and cleared so that the severity read after the
  // parse reflects this text alone.
  SavedReturnRecords* saved = vhrc_save();
  vhrc_reset();
  GrammarDescriptor grammar{};
  vhgrammar_value_format_init(&grammar);
  vhparse(task, reader, nullptr, &grammar, vhscan_next_token, vhsavfm, kNoRetry);
  // Must be read before vhrc_restore, which brings the caller's records back.
  const int severity = vhrc_severity();
  vhrc_restore(saved);
  vhrc_free_saved(saved);

  FieldDefinition* field = task->layoutFields;
  // Both tests are needed: the body stores its field before trailing errors are reduced, so a
  // field can exist although something after it was reported.
  const bool success = field != nullptr && severity <= 2;
  if (success) {
    field->nameLocation = TextPosition{reader->first, 0};
    const PositionPart* part = field->layout.positionPart;
    if (part->subKind == 1 && part->positional.dataType == 0) {
      *encodingOut = part->positional.encoding;
    }
    // The nullability word below is 1 both for NOTNULLABLE and for no keyword, so this flag is how
    // the caller can tell them apart.
    if (field->layout.nullIndication != 0) *nullabilityGivenOut = 1;
    vh_field_to_value_format(field, valueFormat);
    valueFormat->nullability = field->layout.nullIndication == 4 ? 4 : 1;
  }
  // Reached on success and on failure alike. The field is read through the task, so the outputs
  // are filled before it is released. The separate void* is there because vhfrmef takes the
  // address of one, and a TaskDefinition** does not convert to void**.
  void* holder = task;
  vhfrmef(&holder);
  return success ? 1 : 0;
}
