// The COBOL rules of the copybook reader; see vhcobol.h.
#include "engine/conversions/vhcobol.h"

#include <cstring>

#include "common/Generic/Utilities/InternalError.h"
#include "common/Generic/Utilities/SystemCallHelper.h"
#include "engine/api/vherrframe.h"
#include "engine/api/vhmem.h"
#include "engine/api/vhperr.h"
#include "engine/definitions/FieldRecords.h"
#include "engine/conversions/vhvalopnd.h"

namespace {

using LengthRoutine = int32_t (*)(const CopybookSettings*, int32_t, int32_t, int32_t*);
using AttributeRoutine = void* (*)(int32_t);

// One row of a dialect's usage table, read by vhcusage. When the answer is not kUsageAccepted the
// fields after it are not looked at, so their values in such rows have no effect.
struct UsageEntry {
  int32_t code;
  int32_t answer;
  // The code written back over the caller's. Several incoming usages share one, as 2 becoming 1
  // and 9 becoming 5.
  int32_t writtenCode;
  int32_t dataType;
  LengthRoutine lengthRoutine;
  int32_t length;
  int32_t pictureRule;
  AttributeRoutine attribute;
};

// kUsage and alignmentRule both hold the codes 0 to 12 once each, so a new code needs a row in
// every dialect here and a column there.
constexpr int kEntries = 13;

// Rows in the search order of the codes 8, 0, 1, 5, 2, 3, 4, 9, 10, 11, 12, 7, 6.
const UsageEntry kUsage[4][kEntries] = {
    {  // dialect 0
        {8, 2, 8, 12, nullptr, 0, 0, nullptr},   {0, 2, 0, 12, nullptr, 0, 0, nullptr},
        {1, 2, 1, 12, nullptr, 0, 0, nullptr},   {5, 2, 5, 12, nullptr, 0, 0, nullptr},
        {2, 2, 1, 12, nullptr, 0, 0, nullptr},   {3, 2, 8, 10, nullptr, 4, 2, nullptr},
        {4, 2, 8, 11, nullptr, 8, 2, nullptr},   {9, 2, 5, 12, nullptr, 0, 0, nullptr},
        {10, 0, 0, 12, nullptr, 0, 0, nullptr},  {11, 0, 0, 12, nullptr, 0, 0, nullptr},
        {12, 0, 0, 12, nullptr, 0, 0, nullptr},  {7, 2, 8, 8, nullptr, 4, 2, nullptr},
        {6, 2, 8, 8, nullptr, 4, 2, nullptr}},
    {  // dialect 1
        {8, 2, 8, 12, nullptr, 0, 0, nullptr},   {0, 2, 0, 12, nullptr, 0, 0, nullptr},
        {1, 2, 1, 12, nullptr, 0, 0, vhdfbimf},  {5, 2, 5, 12, nullptr, 0, 0, nullptr},
        {2, 2, 1, 12, nullptr, 0, 0, vhdfbimf},  {3, 2, 8, 10, nullptr, 4, 2, nullptr},
        {4, 2, 8, 11, nullptr, 8, 2, nullptr},   {9, 2, 5, 12, nullptr, 0, 0, nullptr},
        {10, 2, 1, 12, nullptr, 0, 0, vhdfbimf}, {11, 2, 8, 12, vhcdlmf5, 0, 1, vhdfbimf},
        {12, 2, 8, 12, vhcdlmfx, 0, 1, vhdfbimf}, {7, 2, 8, 8, nullptr, 4, 2, vhdfbimf},
        {6, 2, 8, 8, nullptr, 4, 2, vhdfbimf}},
    {  // dialect 2
        {8, 2, 8, 12, nullptr, 0, 0, nullptr},
        {0, 2, 0, 12, nullptr, 0, 0, nullptr},
        {1, 2, 1, 12, nullptr, 0, 0, vhdfbimf_dialect2},
        {5, 2, 5, 12, nullptr, 0, 0, nullptr},
        {2, 2, 1, 12, nullptr, 0, 0, vhdfbimf_dialect2},
        {3, 2, 8, 10, nullptr, 4, 2, nullptr},
        {4, 2, 8, 10, nullptr, 8, 2, nullptr},
        {9, 2, 5, 12, nullptr, 0, 0, nullptr},
        {10, 2, 1, 12, nullptr, 0, 0, vhdfbimf_dialect2},
        {11, 0, 0, 12, nullptr, 0, 0, nullptr},
        {12, 0, 0, 12, nullptr, 0, 0, nullptr},
        {7, 2, 8, 8, nullptr, 4, 2, vhdfbimf_dialect2},
        {6, 2, 8, 8, nullptr, 4, 2, vhdfbimf_dialect2}},
    {  // dialect 3
        {8, 2, 8, 12, nullptr, 0, 0, nullptr},   {0, 2, 0, 12, nullptr, 0, 0, nullptr},
        {1, 2, 1, 12, nullptr, 0, 0, vhdfbimf},  {5, 2, 5, 12, nullptr, 0, 0, nullptr},
        {2, 2, 1, 12, nullptr, 0, 0, vhdfbimf},  {3, 2, 8, 8, nullptr, 2, 0, vhdfbimf},
        {4, 1, 0, 12, nullptr, 0, 0, nullptr},   {9, 2, 5, 12, nullptr, 0, 0, nullptr},
        {10, 2, 1, 12, nullptr, 0, 0, vhdfbimf}, {11, 2, 8, 12, vhcdlmf5, 0, 1, vhdfbimf},
        {12, 2, 8, 12, vhcdlmfx, 0, 1, vhdfbimf}, {7, 2, 8, 8, nullptr, 4, 2, vhdfbimf},
        {6, 2, 8, 8, nullptr, 4, 2, vhdfbimf}},
};

// Indexed by digits, so 19 entries cover 0 to 18: 1-4 digits take 2 bytes, 5-9 take 4 and 10-18
// take 8.
constexpr int8_t kStandard[19] = {0, 2, 2, 2, 2, 4, 4, 4, 4, 4, 8, 8, 8, 8, 8, 8, 8, 8, 8};
// The fewest two's-complement bytes that hold the digits: 9,999,999 exceeds the 3-byte maximum
// 8,388,607, so 7 digits take 4 bytes. Zero digits give 8 here but 0 in kStandard.
constexpr int8_t kMinimalSigned[19] = {8, 1, 1, 2, 2, 3, 3, 4, 4, 4, 5, 5, 6, 6, 6, 7, 7, 8, 8};
// Differs from the signed table at 7 and 12 digits, where the freed sign bit saves a byte:
// 9,999,999 fits the 3-byte maximum 16,777,215.
constexpr int8_t kMinimalUnsigned[19] = {8, 1, 1, 2, 2, 3, 3, 3, 4, 4, 5, 5, 5, 6, 6, 7, 7, 8, 8};

bool optionSet(const CopybookSettings* s) { return (s->flags & 1) != 0; }

// Alignment entries: a fixed boundary (-1 meaning 0) or a rule by digits or category.
constexpr int32_t kByDigits248 = -2;
// As the rule above but stopping at 4: 10 digits start on 4 here and on 8 there.
constexpr int32_t kByDigits24 = -3;
constexpr int32_t kByCategory = -4;

// The row is vhdcalgn's choice, not the dialect number: dialect 1 owns rows 1 and 2, which moves
// dialects 2 and 3 to rows 3 and 4.
int32_t alignmentRule(int32_t row, int32_t usage) {
  static const int32_t codes[kEntries] = {0, 5, 8, 9, 1, 2, 3, 4, 6, 7, 10, 11, 12};
  // Columns follow the order of codes, not the order of kUsage. A positive entry is the boundary
  // itself; the negative ones are resolved by vhdcalgn.
  static const int32_t rules[5][kEntries] = {
      {-1, -1, -1, -1, kByDigits248, kByDigits248, 4, 8, 4, 4, -1, -1, -1},
      {-1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1},
      {-1, -1, -1, -1, kByDigits24, kByDigits24, 4, 8, 4, 4, kByDigits24, kByCategory, -1},
      {-1, -1, -1, -1, kByDigits24, kByDigits24, 4, 8, 4, 4, kByDigits24, -1, -1},
      {-1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1},
  };
  for (int i = 0; i < kEntries; ++i) {
    if (codes[i] == usage) return rules[row][i];
  }
  vhinterr("VHDCALGN", 1);
}

}  // namespace

// The outputs are cleared before any check, so a caller that gets a refusal reads type 12 and
// finds its own usage code unchanged. Digits and category matter just for the rows with a length
// routine.
int vhcusage(const CopybookSettings* settings, int32_t* usage, int32_t digits, int32_t category,
             int32_t* dataType, void** attribute, int32_t* length, int32_t* pictureRule) {
  *dataType = 12;
  *attribute = nullptr;
  *length = 0;
  *pictureRule = 0;
  if (settings->dialect < 0 || settings->dialect > 3) vhinterr("VHCUSAGE", 1);
  const UsageEntry* entry = nullptr;
  for (const UsageEntry& e : kUsage[settings->dialect]) {
    if (e.code == *usage) {
      entry = &e;
      break;
    }
  }
  if (entry == nullptr) vhinterr("VHCUSAGE", 1);
  if (entry->answer != kUsageAccepted) return entry->answer;
  // Kept because the attribute routines switch on the incoming code: usages 11 and 12 are both
  // written back as 8, yet vhdfbimf gives an attribute to 12 and none to 11.
  const int32_t looked = *usage;
  *usage = entry->writtenCode;
  *dataType = entry->dataType;
  *attribute = entry->attribute != nullptr ? entry->attribute(looked) : nullptr;
  *length = entry->lengthRoutine != nullptr
                ? entry->lengthRoutine(settings, digits, category, dataType)
                : entry->length;
  *pictureRule = entry->pictureRule;
  // Reached by usage 4 of dialect 2, whose row holds type 10 with length 8; dialects 0 and 1 list
  // type 11 for it directly.
  if (*dataType == 10 && *length == 8) *dataType = 11;
  return kUsageAccepted;
}

int32_t vhcdlbcb(const CopybookSettings* settings, int32_t digits, int unsignedFlag,
                 int32_t* dataType) {
  if (digits < 0 || digits > 18) {
    *dataType = 12;
    vhinterr("VHCDLBCB", 1);
  }
  *dataType = unsignedFlag != 0 ? 9 : 8;
  // Dialect 3 takes the minimal tables whatever its option bit says.
  const bool standard = settings->dialect == 0 || settings->dialect == 2 ||
                        (settings->dialect == 1 && optionSet(settings));
  if (standard) return kStandard[digits];
  return unsignedFlag != 0 ? kMinimalUnsigned[digits] : kMinimalSigned[digits];
}

int32_t vhcdlmf5(const CopybookSettings* settings, int32_t digits, int32_t category,
                 int32_t* dataType) {
  switch (category) {
    case 0:
    case 1:
      // Categories 0 and 1 double as the unsigned flag, so they pass straight through.
      return vhcdlbcb(settings, digits, category, dataType);
    case 2:
      *dataType = 9;
      // Digits is a byte length for this category. The option rounds it up to 2, 4 or 8, so 3
      // becomes 4 and 5 becomes 8.
      if (optionSet(settings)) return digits < 3 ? 2 : (digits < 5 ? 4 : 8);
      return digits;
    case 3:
      *dataType = 9;
      return 1;
    default:
      vhinterr("VHCDLMF5", 1);
  }
}

int32_t vhcdlmfx(const CopybookSettings* settings, int32_t digits, int32_t category,
                 int32_t* dataType) {
  switch (category) {
    case 0:
    case 1:
      // Signed pictures are sized as unsigned too: with the minimal tables a signed picture of 7
      // digits takes 3 bytes here and 4 in vhcdlmf5.
      return vhcdlbcb(settings, digits, 1, dataType);
    case 2:
      *dataType = 9;
      return digits;
    case 3:
      *dataType = 9;
      return 1;
    default:
      vhinterr("VHCDLMFX", 1);
  }
}

int32_t vhdcalgn(const CopybookSettings* settings, int32_t usage, int32_t digits, int32_t category) {
  int32_t row;
  switch (settings->dialect) {
    case 0: row = 0; break;
    case 1: row = optionSet(settings) ? 2 : 1; break;
    case 2: row = 3; break;
    case 3: row = 4; break;
    default: vhinterr("VHDCALGN", 2);
  }
  const int32_t rule = alignmentRule(row, usage);
  switch (rule) {
    case -1: return 0;
    case kByDigits248: return digits <= 0 ? 0 : (digits <= 4 ? 2 : (digits <= 9 ? 4 : 8));
    case kByDigits24: return digits <= 0 ? 0 : (digits <= 4 ? 2 : 4);
    case kByCategory:
      // Zero digits give 2 here, unlike the two digit rules above, which give 0.
      if (category == 0 || category == 1) return digits < 5 ? 2 : 4;
      if (category == 2) return digits < 3 ? 2 : 4;
      return 0;
    default: return rule;
  }
}

int32_t vhdopdec(const CopybookSettings* settings, int32_t signChoice) {
  if (settings->dialect < 0 || settings->dialect > 3) vhinterr("vhdopdec", 2);
  const bool form2 = settings->dialect == 1;
  switch (signChoice) {
    case 12: case 5: return form2 ? 7 : 5;
    case 3: return form2 ? 18 : 3;
    default: vhinterr("vhdopdec", 1);
  }
}

void* vh_binary_attributes() {
  if (get_host_byte_order() != 2) return nullptr;
  auto* block = static_cast<int32_t*>(vhgtmps(24));
  std::memset(block, 0, 24);
  block[0] = 1;
  return block;
}

// Covers the codes whose rows in dialects 1 and 3 name this routine. Code 3 is here for dialect 3,
// where it is a 2-byte item of type 8.
void* vhdfbimf(int32_t usage) {
  switch (usage) {
    case 1: case 2: case 3: case 6: case 10: case 12: return vh_binary_attributes();
    case 7: case 11: return nullptr;
    default: vhinterr("VHDFBIMF", 2);
  }
}

// Unlike vhdfbimf it gives usage 7 the attribute.
void* vhdfbimf_dialect2(int32_t usage) {
  switch (usage) {
    case 1: case 2: case 6: case 7: case 10: return vh_binary_attributes();
    default: reportInternalError("vhdfbimf", __LINE__);
  }
}

void vh_cobol_check_picture_length(const CopybookSettings* settings, CopybookEntry* item) {
  if (settings->dialect != 1 || (item->usage != 11 && item->usage != 12)) return;
  if (item->pictureKind != 2 || item->pictureLength <= 8) return;
  vhperr(462, 2, nullptr, 1, kInsertText, item->name, item->nameLength);
  item->pictureLength = 8;
}

void vhinsop(FieldDefinition* field, ConditionNode* condition) {
  // The loop follows right branches and recursion takes left ones, so a long chain on the right
  // adds no stack depth, and a null branch simply ends its walk.
  for (ConditionNode* node = condition; node != nullptr;) {
    if (node->nodeKind == kConditionComparison) {
      // Each comparison gets a value node of its own, replacing whatever left operand it had.
      node->left = vh_make_field_value(field, nullptr, 0);
      return;
    }
    // No comparison below any other kind.
    if (node->nodeKind != kConditionAnd && node->nodeKind != kConditionOr) return;
    vhinsop(field, static_cast<ConditionNode*>(node->left));
    node = static_cast<ConditionNode*>(node->right);
  }
}

void vh_new_copybook_entry(CopybookEntry** out) {
  auto* entry = static_cast<CopybookEntry*>(vhgtmps(sizeof(CopybookEntry)));
  std::memset(entry, 0, sizeof *entry);
  // Set after the memset, which would clear them.
  entry->dataType = 12;
  entry->typeWord = 8;
  *out = entry;
}

void vh_new_copybook_link(CopybookNode** out) {
  auto* node = static_cast<CopybookNode*>(vhgtmps(sizeof(CopybookNode)));
  std::memset(node, 0, sizeof *node);
  node->kind = 4;
  *out = node;
}

void vh_new_copybook_value(CopybookNode** out) {
  auto* node = static_cast<CopybookNode*>(vhgtmps(sizeof(CopybookNode)));
  std::memset(node, 0, sizeof *node);
  node->kind = 5;
  *out = node;
}
