// Field data types and their formats.
//
// The user date formats live in the invocation: a count and an array of pointers, replaced by an
// array one longer at each registration, so the code of the n-th format is 1000 + n.
#include "engine/definitions/vhfldtyp.h"

#include <bit>
#include <cctype>
#include <cstring>

#include "common/Generic/Utilities/InternalError.h"
#include "engine/api/InvocationContext.h"
#include "engine/api/vherrframe.h"
#include "engine/api/vhinvoc.h"
#include "engine/api/vhmem.h"
#include "engine/api/vhperr.h"
#include "engine/language/vhsymref.h"
#include "engine/definitions/FieldRecords.h"
#include "engine/conversions/vhcvtyln.h"
#include "engine/definitions/vhfsqs.h"
#include "engine/language/vhdte.h"
#include "engine/language/vhrsymbl.h"

namespace {

// What a key stands for. Types 8 and 9 appear under two keys each, once without and once with the
// big-endian mark, so an engine type does not lead back to a single key.
struct TypeKey {
  int32_t engineType;
  int32_t byteOrderRecord;  // 1: the settings say big-endian
};

// By key; key 21 ends the table.
constexpr TypeKey kTypeKeys[] = {
    {17, 0}, {19, 0}, {0, 0},  {15, 0}, {11, 0}, {16, 0}, {10, 0}, {3, 0},  {2, 0}, {18, 0},
    {21, 0}, {6, 0},  {22, 0}, {8, 0},  {8, 1},  {5, 0},  {4, 0},  {1, 0},  {9, 0}, {9, 1},
    {7, 0},
};
constexpr int kKeyCount = static_cast<int>(sizeof(kTypeKeys) / sizeof(kTypeKeys[0]));

// Call-interface data-format codes 1-18 to keys.
constexpr int kCodeKeys[] = {4, 6, 13, 14, 18, 19, 2, 3, 5, 8, 9, 7, 16, 20, 15, 17, 11, 12};

constexpr char kStandardDateMask[] = "MM0/DD0/YEAR HH0:MI0:SE0";

struct UserFormatTable {
  int32_t count;
  UserDateFormat** formats;
};

// The table is made on first use and kept in the invocation context. A lookup before any
// registration therefore finds a table with count 0, not a null pointer.
UserFormatTable* userFormats() {
  InvocationContext* ctx = vhctx();
  if (ctx->userDateFormats == nullptr) {
    auto* table = static_cast<UserFormatTable*>(vhgtmef(sizeof(UserFormatTable)));
    table->count = 0;
    table->formats = nullptr;
    ctx->userDateFormats = table;
  }
  return static_cast<UserFormatTable*>(ctx->userDateFormats);
}

// Parses a date mask into datetime format settings; null when the mask has a fault.
DateFormatNode* parseDateFormat(const char* mask, int32_t length) {
  auto* record = static_cast<DateMaskRecord*>(vhgtmps(sizeof(DateMaskRecord)));
  // A parse that succeeds but yields no elements counts as a fault too, so callers get either null
  // or a node with a usable mask.
  if (vhparse_date_mask_text(record, mask, length) != 1 || record->elements == nullptr) {
    return nullptr;
  }
  auto* node = static_cast<DateFormatNode*>(vhgtmps(sizeof(DateFormatNode)));
  node->mask = record;
  return node;
}

}  // namespace

void vh_field_type_code(int key, int32_t* outType, void** outSettings) {
  if (key < 0 || key >= kKeyCount) {
    *outSettings = nullptr;
    reportInternalError("SMFLDDL", 2);
  }
  const TypeKey& entry = kTypeKeys[key];
  *outType = entry.engineType;
  *outSettings = nullptr;
  if (entry.byteOrderRecord == 0) return;
  if (entry.byteOrderRecord != 1) reportInternalError("SMFLDDL", 1);
  // On a big-endian machine that order is the native one and the settings stay null. Only a
  // little-endian machine needs the record, zeroed except for the 1 in its first word.
  if constexpr (std::endian::native == std::endian::little) {
    auto* settings = static_cast<int32_t*>(vhgtmef(24));
    std::memset(settings, 0, 24);
    settings[0] = 1;
    *outSettings = settings;
  }
}

void vhffmstd(int32_t* outType, void** outSettings, int key) {
  vh_field_type_code(key, outType, outSettings);
  // Only type 15 needs more than its key gives: a datetime field without a mask of its own gets
  // the standard one.
  if (*outType != 15) return;
  // The length leaves out the terminating null, which gives 24 characters.
  DateFormatNode* node = parseDateFormat(kStandardDateMask, sizeof kStandardDateMask - 1);
  // The mask is a constant, so a failed parse is reported as an internal error and not as a fault
  // of the caller.
  if (node == nullptr) reportInternalError("vhffmstd", __LINE__);
  *outSettings = node;
}

void vh_call_format(int32_t* outType, void** outSettings, int code) {
  constexpr int count = static_cast<int>(sizeof(kCodeKeys) / sizeof(kCodeKeys[0]));
  // Codes count from 1 and the array from 0: code 8 reads entry 7, which is key 3, type 15, and so
  // gets the standard mask. Any other code is tried as a user format, where those below 1001 are
  // refused.
  if (code >= 1 && code <= count) {
    vhffmstd(outType, outSettings, kCodeKeys[code - 1]);
    return;
  }
  vh_user_format(code, outType, outSettings);
}

int vh_add_datetime_format(const char* mask, int32_t maskLength) {
  // A length for a mask the caller did not give is refused as the bad length it is.
  if (mask == nullptr) maskLength = 0;
  // Parsing comes before any change to the table, so a faulty mask raises message 77 with the
  // registered formats untouched.
  DateFormatNode* node = parseDateFormat(mask, maskLength);
  if (node == nullptr) vhperr_raise(77, 1024, 0);
  auto* format = static_cast<UserDateFormat*>(vhgtmef(sizeof(UserDateFormat)));
  format->dataType = 15;
  format->formatSettings = node;

  UserFormatTable* table = userFormats();
  // The longer array is filled before the old one is freed, since the entries are copied from it.
  // Only the array is replaced; the format records stay where they are, so pointers to them remain
  // good.
  auto** grown =
      static_cast<UserDateFormat**>(vhgtmef(static_cast<int64_t>(table->count + 1) * 8));
  for (int32_t i = 0; i < table->count; ++i) grown[i] = table->formats[i];
  grown[table->count] = format;
  void* old = table->formats;
  if (old != nullptr) vhfrmef(&old);
  table->formats = grown;
  table->count += 1;
  // The count has already been raised, so the first format gets 1001. Formats are only appended,
  // which keeps the codes handed out earlier valid.
  return 1000 + table->count;
}

void vh_user_format(int code, int32_t* outType, void** outSettings) {
  UserFormatTable* table = userFormats();
  // Widened before the subtraction so that a very low code cannot overflow. Code 1001 gives index
  // 0; with two formats registered, 1003 gives 2 and is refused with message 997.
  int64_t index = static_cast<int64_t>(code) - 1001;
  if (index < 0 || index >= table->count) vhperr_raise(997, 1024, 0);
  *outType = table->formats[index]->dataType;
  *outSettings = table->formats[index]->formatSettings;
}

int vh_check_type_length_msg(int32_t dataType, int reportFlag, const TokenLocation* location,
                             int32_t* length) {
  int result = vh_check_type_length(dataType, length);
  // 42 is the result for a length that fits the type. Any other result is itself the message
  // number, reported only when the flag asks for it.
  if (result == 42) return 1;
  if (reportFlag != 0) vhperr(result, 32, location, 0);
  return 0;
}

namespace {

// The type and collation words of a field's position part; false for a bit part or none.
struct PartWords {
  // These point into the field definition itself, so a write through them changes the field.
  int32_t* type;
  void** settings;
  int32_t* number;
  void** sequence;
  int32_t* kind;
};

// The positional and delimited parts hold the same five words in different structures; this gives
// callers one way to reach them.
bool partWords(PositionPart* part, PartWords* words) {
  if (part == nullptr) return false;
  if (part->subKind == 1) {
    auto& p = part->positional;
    *words = {&p.dataType, &p.formatSettings, &p.collationNumber, &p.collatingSequence,
              &p.collationKind};
    return true;
  }
  if (part->subKind == 2) {
    auto& d = part->delimited;
    *words = {&d.dataType, &d.formatSettings, &d.collationNumber, &d.collatingSequence,
              &d.collationKind};
    return true;
  }
  return false;
}

}  // namespace

// Hands out the places of the type and settings words, so a caller can set them as well as read
// them. Both results are nulled first and stay null when 0 is returned. An aliased field, kind 5,
// is not followed here, unlike in vh_field_value_refs.
int vh_field_length_refs(FieldDefinition* field, int32_t** outType, void*** outSettings) {
  *outType = nullptr;
  *outSettings = nullptr;
  PartWords words{};
  switch (field->kind) {
    case 0:
      *outType = &field->aggregate.dataType;
      *outSettings = &field->aggregate.formatSettings;
      return 1;
    case 2:
      if (!partWords(field->layout.positionPart, &words)) return 0;
      *outType = words.type;
      *outSettings = words.settings;
      return 1;
    case 3:
      *outType = &field->value.dataType;
      *outSettings = &field->value.formatSettings;
      return 1;
    default:
      return 0;
  }
}

int vh_field_value_refs(FieldDefinition* field, int32_t** outNumber, void*** outSequence,
                        int32_t** outKind) {
  *outNumber = nullptr;
  *outSequence = nullptr;
  *outKind = nullptr;
  PartWords words{};
  // Kind 0 has type words but no collation words, so it ends in the default branch and returns 0.
  switch (field->kind) {
    case 2:
      if (!partWords(field->layout.positionPart, &words)) return 0;
      *outNumber = words.number;
      *outSequence = words.sequence;
      *outKind = words.kind;
      return 1;
    case 3:
      *outNumber = &field->value.collationNumber;
      *outSequence = &field->value.collatingSequence;
      *outKind = &field->value.collationKind;
      return 1;
    case 5:
      // Aliases are followed by recursion until a field of another kind or a null link is reached,
      // so a chain must not lead back to itself.
      if (field->aliased == nullptr) return 0;
      return vh_field_value_refs(field->aliased, outNumber, outSequence, outKind);
    default:
      return 0;
  }
}

int vh_check_collating_sequence_use(const FieldDefinition* field, int32_t collationNumber,
                                    const void* collatingSequence, int reportFlag,
                                    const TokenLocation* location) {
  // With neither a number nor a sequence there is nothing to check, and a field of any type
  // passes.
  if (collationNumber == 0 && collatingSequence == nullptr) return 1;
  int32_t* type = nullptr;
  void** settings = nullptr;
  // The cast is needed only because the accessor hands out writable places; nothing is written
  // here. A field whose type words cannot be reached is refused just like one whose type is not 0.
  if (vh_field_length_refs(const_cast<FieldDefinition*>(field), &type, &settings) == 1 &&
      *type == 0) {
    return 1;
  }
  if (reportFlag != 0) vhperr(994, 32, location, 0);
  return 0;
}

namespace {

// A name of the task language: a letter, then letters, digits and underscores.
bool isName(const char* text, int32_t length) {
  // Reads the first character without a length test, so the length must be at least 1; the caller
  // deals with the empty name first. The casts matter because the character tests are undefined
  // for negative char values.
  if (!std::isalpha(static_cast<unsigned char>(text[0]))) return false;
  for (int32_t i = 1; i < length; ++i) {
    unsigned char c = static_cast<unsigned char>(text[i]);
    if (!std::isalnum(c) && c != '_') return false;
  }
  return true;
}

}  // namespace

int vh_resolve_collating_name(int32_t* outNumber, void** outSequence, int32_t* outKind,
                              const char* name, int32_t nameLength,
                              const TokenLocation* location) {
  // A null name is accepted with length 0 and then handled as the empty name below, which clears
  // number and sequence and sets kind 2.
  if (nameLength < 0 || (name == nullptr && nameLength > 0)) {
    vhperr(995, 32, location, 0);
    return 0;
  }
  if (nameLength == 0) {
    *outNumber = 0;
    *outSequence = nullptr;
    *outKind = 2;
    return 1;
  }
  if (!isName(name, nameLength)) {
    vhperr(990, 32, location, 1, kInsertText, name, nameLength);
    return 0;
  }
  NameReference* reference = nullptr;
  vhsymref_new(&reference, nameLength, name);
  vhfsqssg(outNumber, outSequence, outKind, reference);
  // vhfsqssg gets the name first. If the sequence it leaves is not the reference itself, the name
  // is settled. The reference coming back means the name still has to be looked up as a symbol.
  if (*outSequence != reference) return 1;
  void* definition = nullptr;
  // When the lookup fails, 0 is returned while *outSequence still holds the unresolved reference,
  // so callers must test the result before using the outputs.
  if (vhrsymbl(reference, 3, &definition) == 0) return 0;
  *outSequence = definition;
  *outKind = 1;
  return 1;
}
