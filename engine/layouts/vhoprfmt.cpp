// The header record of a delimited target; see vhoprfmt.h.
#include "engine/layouts/vhoprfmt.h"

#include <cstring>
#include <vector>

#include "common/Generic/Utilities/EncodingEnum.h"
#include "common/Generic/Utilities/StringUtilityFunctions.h"
#include "engine/api/vhmem.h"
#include "engine/api/vhperr.h"
#include "engine/definitions/DefinitionRecords.h"
#include "engine/definitions/FieldRecords.h"
#include "engine/definitions/ReformatRecords.h"
#include "engine/definitions/VHValueNodeHelper.h"
#include "engine/fields/FieldResolution.h"
#include "engine/files/FileEncodingSpecHelper.h"
#include "engine/functions/VHInternalFunctionNodes.h"
#include "engine/layouts/OutputLayoutBinding.h"
#include "engine/layouts/ReformattedLayout.h"
#include "engine/records/vhopf.h"

namespace {

constexpr int kMsgHeaderNotDelimited = 2361;  // IVRFTHDR
constexpr int kMsgHeaderReservedName = 2367;  // IVCHRHDR
constexpr int kMsgHeaderComposite = 2369;     // IVFLDHDR
// Each character here is reserved on its own: a name holding any one of the three is refused.
constexpr const char* kReserved = "[].";
constexpr int32_t kOprfmtNoEncoding = 9;
constexpr int32_t kValueField = 0;            // a value spec that references a field
constexpr int32_t kFunctionValue = 9;         // a value spec over a function node
constexpr uintptr_t kDelimitedItem = 1;       // a layout item's kind word

// The target's text as messages name it.
std::string targetText(const OutputEntry* output) {
  // The lookup takes a non-const entry, and the cast serves only that; the entry is just read
  // here. A target without a file or a name yields an empty text, so the message is still issued,
  // with an empty insert.
  const TargetFilePart* file = vhopf_get_file(const_cast<OutputEntry*>(output));
  if (file == nullptr || file->name == nullptr || file->nameLength <= 0) return std::string();
  return std::string(file->name, static_cast<size_t>(file->nameLength));
}

void report(int number, const OutputEntry* output) {
  const std::string name = targetText(output);
  vhperr(number, 32, nullptr, 1, kInsertText, name.data(), static_cast<int>(name.size()));
}

// The field a list item's value references (resolved as the item check resolved it; an unknown
// name was reported there), or none for other values.
FieldDefinition* itemField(LayoutItem* item, FieldResolutionContext* context) {
  const ValueSpec* value = item->itemValue;
  if (value == nullptr || value->valueKind != kValueField) return nullptr;
  auto* node = static_cast<ValueNode*>(value->node);
  // A referenceKind of 1 means the target already is a FieldDefinition; otherwise it is a
  // NameReference still to be looked up, and the flag passes that difference on. The loop below
  // then follows aliases to the field behind them, so that the caller tests the kind and position
  // of the real field. The result may be null.
  FieldDefinition* field = fieldresolution_resolve_field(
      node->target, node->referenceKind == 1 ? 1 : 0, context, &node->nameLocation);
  while (field != nullptr && field->kind == 5) field = field->aliased;
  return field;
}

// The name a list item gives its column: its own name, else the name of the field it references
// as the task wrote it.
std::string formatItemName(const LayoutItem* item) {
  if (item->itemName != nullptr && item->itemNameLength > 0)
    return std::string(item->itemName, static_cast<size_t>(item->itemNameLength));
  const ValueSpec* value = item->itemValue;
  // A value that references no field, such as a function, gives an unnamed item an empty name.
  // checkHeaderItems refuses that and makeItemsHeader passes over it.
  if (value == nullptr || value->valueKind != kValueField) return std::string();
  const auto* node = static_cast<const ValueNode*>(value->node);
  if (node->referenceKind == 1) {
    const auto* field = static_cast<const FieldDefinition*>(node->target);
    return field->name.data != nullptr
               ? std::string(field->name.data, static_cast<size_t>(field->name.length))
               : std::string();
  }
  return layout_name_text(static_cast<const NameReference*>(node->target));
}

// One header item holding the name, in the target encoding, as a literal, enclosed with the
// pair when one is given.
LayoutItem* headerItem(const std::string& name, int32_t encoding, const char* start,
                       const char* end) {
  const char* bytes = name.data();
  int length = static_cast<int>(name.size());
  // Names are held in the locale's encoding, so a target in that encoding or in ASCII takes the
  // bytes as they are. The length is replaced together with the bytes because a conversion can
  // change it. When the conversion returns null, the unconverted bytes stay in use.
  if (length > 0 && encoding != kEncodingAscii && encoding != kEncodingLocal) {
    int converted = 0;
    unsigned char* text = vhfileencodingspec_convert(
        reinterpret_cast<const unsigned char*>(name.data()), length, kEncodingLocal, encoding,
        &converted);
    if (text != nullptr) {
      bytes = reinterpret_cast<const char*>(text);
      length = converted;
    }
  }
  auto* item = static_cast<LayoutItem*>(vhgtmps(sizeof(LayoutItem)));
  // The zeroed item has a null next, which ends the list while this item is the last one in it.
  std::memset(item, 0, sizeof *item);
  item->itemValue = vh_new_literal_field(bytes, length, encoding);
  item->itemWords[6] = kDelimitedItem;
  // A null start means no enclosing, and end is then not looked at. With a start given, end must
  // point to a character too. The literal must exist by now, since the call wraps the value
  // already stored in the item.
  if (start != nullptr) {
    vh_make_enclosed_value_field(*start, *end, &item->itemValue);
    item->itemWords[1] = 1;
  }
  return item;
}

// Adds at the tail, so columns keep their order. Both pointers must start out null: a null *last
// is what marks the list as empty.
void append(LayoutItem** first, LayoutItem** last, LayoutItem* item) {
  if (*last == nullptr) *first = item;
  else (*last)->next = item;
  *last = item;
}

}  // namespace

// An empty name fails as well, so callers need no test of their own for it. With the reserved set
// "[].", "a.b" is found at a position of 0 or more and gives false, while "ab" gives a negative
// result and true.
bool nameHasNoReservedCharacters(const std::string& name, const char* reserved) {
  if (name.empty()) return false;
  size_t length = 0;
  return find_last_of_any_mb(name.c_str(), reserved, &length) < 0;
}

// The tests run from the layout's kind to its fields to their names, and the first failure ends
// them, so a target gets at most one of these messages per call.
bool checkHeaderLayout(const ReformattedLayout* layout, const OutputEntry* output) {
  if (layout->getKind() != kLayoutDelimited) {
    report(kMsgHeaderNotDelimited, output);
    return false;
  }
  if (layout->hasCompositeOrArrayFields()) {
    report(kMsgHeaderComposite, output);
    return false;
  }
  std::vector<std::string> names;
  layout->collectFieldNames(&names);
  for (const std::string& name : names) {
    if (!nameHasNoReservedCharacters(name, kReserved)) {
      report(kMsgHeaderReservedName, output);
      return false;
    }
  }
  return true;
}

bool checkHeaderItems(LayoutItem* items, const OutputEntry* output,
                      FieldResolutionContext* context) {
  for (LayoutItem* item = items; item != nullptr; item = item->next) {
    const FieldDefinition* field = itemField(item, context);
    // Only a field of kind 2 has its layout position read. For any other field, and for a value
    // that references none, part stays null and just the name is tested.
    const PositionPart* part =
        field != nullptr && field->kind == 2 ? field->layout.positionPart : nullptr;
    // This test must come before the next one, which reads the delimited member of the position.
    if (part != nullptr && part->subKind != 2) {
      report(kMsgHeaderNotDelimited, output);
      return false;
    }
    // An endField of 0 or one equal to startField means a single field. With startField 3, an
    // endField of 0 or 3 passes, while 5 spans several fields and is refused, as is an
    // occurrenceCount of 2.
    if (part != nullptr && ((part->delimited.endField != 0 &&
                             part->delimited.endField != part->delimited.startField) ||
                            part->delimited.occurrenceCount > 1)) {
      report(kMsgHeaderComposite, output);
      return false;
    }
    if (!nameHasNoReservedCharacters(formatItemName(item), kReserved)) {
      report(kMsgHeaderReservedName, output);
      return false;
    }
  }
  return true;
}

LayoutItem* makeLayoutHeader(const ReformattedLayout* layout, int32_t encoding) {
  // With no encoding given, names are written as ASCII, which also makes headerItem skip the
  // conversion.
  if (encoding == kOprfmtNoEncoding) encoding = kEncodingAscii;
  const char* start = nullptr;
  const char* end = nullptr;
  int32_t kind = 0;
  const bool enclosed = layout->getEnclosingCharacters(&start, &end, &kind) == 1;
  std::vector<std::string> names;
  layout->collectFieldNames(&names);
  LayoutItem* first = nullptr;
  LayoutItem* last = nullptr;
  for (const std::string& name : names) {
    append(&first, &last, headerItem(name, encoding, enclosed ? start : nullptr, end));
  }
  return first;
}

// Finds the enclosing pair by looking through the item's reference to a field of kind 3 whose
// value is an enclosing function. The outputs are set only when 1 is returned. A reference still
// held as a name gives 0, since its target is no FieldDefinition to look into.
int getItemEnclosing(const LayoutItem* item, const char** start, const char** end,
                     int32_t* kindWord) {
  const ValueSpec* value = item->itemValue;
  if (value == nullptr || value->valueKind != kValueField) return 0;
  const auto* node = static_cast<const ValueNode*>(value->node);
  if (node->referenceKind != 1) return 0;
  const auto* field = static_cast<const FieldDefinition*>(node->target);
  if (field->kind != 3 || field->value.value == nullptr ||
      field->value.value->valueKind != kFunctionValue) {
    return 0;
  }
  // The node may be any function; the dynamic cast yields null for all but the enclosing one.
  const auto* enclose =
      dynamic_cast<const VHEncloseValueFunctionNode*>(
          static_cast<VHFunctionNode*>(field->value.value->node));
  if (enclose == nullptr) return 0;
  *start = reinterpret_cast<const char*>(enclose->getOpeningCharacter());
  *end = reinterpret_cast<const char*>(enclose->getClosingCharacter());
  *kindWord = 1;
  return 1;
}

LayoutItem* makeItemsHeader(LayoutItem* items, int32_t encoding) {
  if (encoding == kOprfmtNoEncoding) encoding = kEncodingAscii;
  LayoutItem* first = nullptr;
  LayoutItem* last = nullptr;
  for (LayoutItem* item = items; item != nullptr; item = item->next) {
    const std::string name = formatItemName(item);
    // An item without a name adds no column. A list that passed checkHeaderItems holds none,
    // because an empty name fails there.
    if (name.empty()) continue;
    const char* start = nullptr;
    const char* end = nullptr;
    int32_t kind = 0;
    const bool enclosed = getItemEnclosing(item, &start, &end, &kind) == 1;
    append(&first, &last, headerItem(name, encoding, enclosed ? start : nullptr, end));
  }
  return first;
}

void setUpTargetHeader(TaskDefinition*, OutputEntry* output, FieldResolutionContext* context) {
  TargetFilePart* file = vhopf_get_file(output);
  if (file == nullptr || file->headerRecord == nullptr) return;
  auto* header = static_cast<TargetHeaderRecord*>(file->headerRecord);
  if (header->setUp != 0) return;
  // Set before the work, so a further call returns at once even when this one fails, and the same
  // error is not reported twice. After a failure the header's items are left as they were.
  header->setUp = 1;
  // The target's own reformat goes first; the one at its selections is used only when the target
  // has none.
  void* reformat = output->reformatItemCount > 0 ? output->reformat : nullptr;
  if (reformat == nullptr && output->selections != nullptr &&
      output->selections->reformatItemCount > 0) {
    reformat = output->selections->reformatItems;
  }
  if (reformat == nullptr) return;  // the target's open check reports 2361
  // The reformat pointer stands for one of two things: a list of items, or something a layout is
  // bound to. It may be cast to LayoutItem only after this test has told them apart.
  if (!reformat_lists_items(reformat)) {
    const ReformattedLayout* layout = output_layout_bound(reformat);
    if (layout == nullptr) return;
    if (!layout->isValid() || !checkHeaderLayout(layout, output)) return;
    header->items = makeLayoutHeader(layout, file->encoding);
    return;
  }
  auto* items = static_cast<LayoutItem*>(reformat);
  // The check comes before the build, so a refused list creates no header items.
  if (!checkHeaderItems(items, output, context)) return;
  header->items = makeItemsHeader(items, file->encoding);
}
