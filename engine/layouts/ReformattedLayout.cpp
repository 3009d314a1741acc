// The common base of target layouts; see ReformattedLayout.h.
#include "engine/layouts/ReformattedLayout.h"


#include <cstring>
#include <vector>

#include "common/FieldHandling/RecordDescriptor.h"
#include "common/Generic/Utilities/InternalError.h"
#include "common/XML/XMLDocumentLayout.h"
#include "engine/api/vherrframe.h"
#include "engine/api/vhmem.h"
#include "engine/api/vhperr.h"
#include "engine/definitions/DefinitionRecords.h"
#include "engine/definitions/FieldRecords.h"
#include "engine/definitions/ReformatRecords.h"
#include "engine/definitions/TaskDefinition.h"
#include "engine/definitions/VHValueNodeHelper.h"
#include "engine/definitions/vhchkfl.h"
#include "engine/definitions/vhckmsg.h"
#include "engine/conversions/vhvlencs.h"
#include "engine/fields/SourceFields.h"
#include "engine/fields/FieldResolution.h"
#include "engine/fields/NullIndication.h"
#include "engine/fields/SubfieldSpecIterator.h"
#include "engine/fields/vhrnbyrf.h"
#include "engine/files/FileEncodingSpecHelper.h"
#include "engine/language/vhsymref.h"

namespace {

// Holds the state and steps that concrete layouts share: a pre-order tree of fields goes in, and a
// linked list of items for the output reformatting comes out. The kind, the enclosing mode and the
// join sides have to be settled before makeItems runs, because makeItem copies them into each item
// and nothing here updates an item afterwards. The join and record-number questions are answered
// from the same field tree, and findField walks it to resolve qualified names. Positions in the
// tree are plain indexes, with nesting told by level alone.
constexpr const char* kReformattedLayoutModule = "ReformattedLayout";
constexpr int kMsgEnclosingNotValid = 2429;  // ENCLNTVL
constexpr int kMsgQualifiedNameExpected = 2652;  // QUALIEXP
constexpr int kMsgFieldNotDefined = 297;     // FLND
constexpr int kMsgDefinedTwice = 475;        // DUPNM
constexpr int kMsgLayoutSideNotExpected = 863;  // JSIDEIV
constexpr int32_t kReformattedEncodingAscii = 8;
constexpr int32_t kJoinTask = 4;  // the task type of a join
constexpr int32_t kValueFieldKind = 3;  // a field's kind: a value field
constexpr int32_t kLayoutFieldKind = 2;  // a field's kind: a field of a record layout
constexpr int32_t kReformattedEncodingDefaultAscii = 9;
constexpr uint32_t kNotNullableOption = 1;  // NOTNULLABLE given for the layout field

// Folds only the letters a to z, whatever the locale; other bytes must match exactly.
bool sameNameIgnoringCase(const std::string& a, const std::string& b) {
  if (a.size() != b.size()) return false;
  for (size_t i = 0; i < a.size(); ++i) {
    char x = a[i], y = b[i];
    if (x >= 'a' && x <= 'z') x = static_cast<char>(x - 'a' + 'A');
    if (y >= 'a' && y <= 'z') y = static_cast<char>(y - 'a' + 'A');
    if (x != y) return false;
  }
  return true;
}

// One part of a qualified name: its name and its subscript (-1 none).
struct NamePart {
  std::string name;
  int64_t number = -1;
};

// Splits at the dots and takes a trailing "[n]" off each piece: "L.g[2].f" gives L with -1, g with
// 2 and f with -1. The findField walk relies on -1 meaning that no subscript was given.
std::vector<NamePart> partsOf(const std::string& text) {
  std::vector<NamePart> parts;
  size_t at = 0;
  // The test admits at == text.size(), so an empty text or a trailing dot still yields a last part
  // with an empty name. After the final piece at is size + 1, which ends the loop.
  while (at <= text.size()) {
    size_t dot = text.find('.', at);
    if (dot == std::string::npos) dot = text.size();
    NamePart part;
    std::string piece = text.substr(at, dot - at);
    const size_t open = piece.find('[');
    if (open != std::string::npos && piece.back() == ']') {
      part.number = 0;
      for (size_t i = open + 1; i + 1 < piece.size(); ++i) {
        if (piece[i] < '0' || piece[i] > '9') {
          part.number = -1;
          break;
        }
        part.number = part.number * 10 + (piece[i] - '0');
      }
      piece.resize(open);
    }
    part.name = piece;
    parts.push_back(part);
    at = dot + 1;
  }
  return parts;
}

}  // namespace

std::string layout_name_text(const NameReference* name) {
  // A qualified name comes as a chain of parts, the innermost first; a subscript part (no
  // text, its number in the state word) follows the name part it subscripts in that chain's
  // order, that is it comes before it.
  std::vector<std::string> parts;
  std::string subscripts;
  for (const NameReference* part = name; part != nullptr; part = part->next) {
    if (part->text == nullptr) {
      // Put in front of what is already gathered, since the chain runs backwards: the parts [3],
      // [2], g become "g[2][3]".
      subscripts = "[" + std::to_string(part->state) + "]" + subscripts;
      continue;
    }
    parts.push_back(std::string(part->text, static_cast<size_t>(static_cast<int32_t>(part->length))) +
                    subscripts);
    // Cleared so that the next outer name does not take over the subscripts of this one.
    subscripts.clear();
  }
  std::string text;
  // The parts were gathered innermost first, so they are joined from the back: f, g[2], L is
  // written "L.g[2].f".
  for (size_t i = parts.size(); i-- > 0;) {
    text += parts[i];
    if (i > 0) text += '.';
  }
  return text;
}

ReformattedLayout::ReformattedLayout(const std::string& name, FieldResolutionContext* context,
                                     bool inputReformatted, int32_t enclosingMode,
                                     const ReformatEnclosure* enclosingSpec,
                                     int32_t separatorMode, const SeparatorText* separatorSpec)
    : name_(name),
      context_(context),
      inputReformatted_(inputReformatted),
      enclosingMode_(enclosingMode),
      enclosingSpec_(enclosingSpec) {
  // The name is needed later as the first part of qualified names in findField and as an insert in
  // the messages.
  if (name.empty()) reportInternalError(kReformattedLayoutModule, 154);
  if (separatorMode == 0) return;
  // Set ahead of the mode test, so that mode 2 leaves with a separator that is present but empty.
  // Mode 1 takes the flag back when the target gives none.
  hasSeparator_ = true;
  if (separatorMode != 1) return;
  if (separatorSpec == nullptr || separatorSpec->separatorKind == 0) {
    hasSeparator_ = false;
    return;
  }
  const int32_t encoding = separatorSpec->encoding;
  if (encoding == kReformattedEncodingAscii || encoding == kReformattedEncodingDefaultAscii) {
    separator_.assign(separatorSpec->bytes, static_cast<size_t>(separatorSpec->length));
    return;
  }
  int length = 0;
  // For other encodings the separator's bytes are taken as ASCII and converted here once, so that
  // makeItem only has to copy them.
  unsigned char* converted = vhfileencodingspec_convert(
      reinterpret_cast<const unsigned char*>(separatorSpec->bytes), separatorSpec->length,
      kReformattedEncodingAscii, encoding, &length);
  if (converted != nullptr) separator_.assign(reinterpret_cast<const char*>(converted),
                                              static_cast<size_t>(length));
}

// Frees only what the layout owns. The context and the enclosing specification are borrowed, and
// the items lie in the invocation's memory, so they are left alone.
ReformattedLayout::~ReformattedLayout() {
  for (ReformattedLayoutField* field : fields_) delete field;
  delete recordDescriptor_;
  delete xmlLayout_;
}

XMLDocumentLayout* ReformattedLayout::getXMLDocumentLayout() const {
  if (kind_ != kLayoutXml) reportInternalError(kReformattedLayoutModule, 919);
  return xmlLayout_;
}

RecordDescriptor* ReformattedLayout::getRecordDescriptor() const {
  if (kind_ != kLayoutXml) reportInternalError(kReformattedLayoutModule, 1059);
  return recordDescriptor_;
}

// The base knows of no DTD or schema and answers 0; a layout that has one overrides this.
int32_t ReformattedLayout::getXMLMetadataKind() const {
  if (kind_ != kLayoutXml) reportInternalError(kReformattedLayoutModule, 934);
  return 0;
}

// The base makes no check of its own beyond the kind and repeats the validity already settled.
bool ReformattedLayout::checkFieldsForXML() {
  if (kind_ != kLayoutXml) reportInternalError(kReformattedLayoutModule, 1043);
  return valid_;
}

// Run this after the kind is settled and before makeItems, and once only: an XML layout may leave
// with mode 2, which a second call would take for a requested mode and report with 2429.
void ReformattedLayout::settleEnclosingMode() {
  // Only mode 1 is refused here; a positional layout keeps mode 2 and has its values reduced.
  if (kind_ == kLayoutPositional && enclosingMode_ == 1) {
    vhperr(kMsgEnclosingNotValid, 32, nullptr, 1, kInsertText, name_.data(),
           static_cast<int>(name_.size()));
    enclosingMode_ = 0;
  } else if (kind_ == kLayoutXml) {
    if (enclosingMode_ != 0) {
      vhperr(kMsgEnclosingNotValid, 32, nullptr, 1, kInsertText, name_.data(),
             static_cast<int>(name_.size()));
      enclosingMode_ = 0;
    }
    // Reducing is chosen by what the inputs define, not by the mode the reformat asked for, which
    // was dropped just above.
    if (vh_input_enclosing_defined() != 0) enclosingMode_ = 2;
  }
}

// The three outputs are written only for mode 1 with a specification; otherwise they keep what the
// caller put there, so the answered mode must be tested first. The pointers lead into the borrowed
// specification, not to copies.
int32_t ReformattedLayout::getEnclosingCharacters(const char** start, const char** end,
                                                  int32_t* kindWord) const {
  if (enclosingMode_ == 1 && enclosingSpec_ != nullptr) {
    *start = &enclosingSpec_->opening;
    *end = &enclosingSpec_->closing;
    *kindWord = 1;
  }
  return enclosingMode_;
}

bool ReformattedLayout::supportsNullIndicators() const {
  if (kind_ == kLayoutDelimited) return false;
  if (kind_ == kLayoutPositional || kind_ == kLayoutXml) return true;
  reportInternalError(kReformattedLayoutModule, 458);
}

// Replaces itemValue by a wrapper around it, so whatever must be set on the value's own node has
// to be set before this call. Mode 2 needs no specification; any other mode without one is an
// internal error.
void ReformattedLayout::wrapValue(LayoutItem* item) const {
  if (enclosingMode_ == 2) {
    vh_make_reduced_value_field(item->itemValue, &item->itemValue);
    return;
  }
  if (enclosingSpec_ == nullptr) reportInternalError(kReformattedLayoutModule, 190);
  vh_make_enclosed_value_field(enclosingSpec_->opening, enclosingSpec_->closing,
                               &item->itemValue);
}

void ReformattedLayout::makeItems() {
  LayoutItem* first = nullptr;
  LayoutItem* last = nullptr;
  for (ReformattedLayoutField* field : fields_) {
    // Composites are passed over because their descendants follow in the same list and bring their
    // own items.
    if (!field->included) continue;
    if (field->outputField == nullptr) reportInternalError(kReformattedLayoutModule, 311);
    // A whole delimited array that is enclosed or reduced is one item per member, so that each
    // member is enclosed as a field of its own (unwrapped, the reformat writes it member by
    // member itself).
    std::vector<FieldDefinition*> values;
    if ((enclosingMode_ == 1 || enclosingMode_ == 2) && isDelimitedArray(field->outputField)) {
      SubfieldSpecIterator members(field->outputField);
      while (members.next()) {
        FieldDefinition* member = nullptr;
        int32_t level = 0;
        members.get(&member, &level);
        // Only the direct members become items; the iterator also reports deeper subfields, which
        // are already covered by the member that holds them.
        if (level == 1) values.push_back(member);
      }
    }
    // The ordinary case, one item for the whole field. It also catches an array for which the
    // iterator gave no member at level 1, so that an included field is not lost.
    if (values.empty()) values.push_back(field->outputField);
    for (FieldDefinition* value : values) {
      LayoutItem* item = makeItem(*field, value);
      if (last == nullptr) first = item;
      else last->next = item;
      last = item;
    }
  }
  // Null when no field is included.
  items_ = first;
}

// Only a layout field (kind 2) has a position part to look at, so a value field answers false. A
// single occurrence does not count as an array.
bool ReformattedLayout::isDelimitedArray(const FieldDefinition* field) {
  const PositionPart* part = field->kind == 2 ? field->layout.positionPart : nullptr;
  return part != nullptr && part->subKind == 2 && part->delimited.occurrenceCount > 1;
}

FieldDefinition* ReformattedLayout::newValueFieldOver(FieldDefinition* source,
                                                     int32_t side) const {
  FieldDefinition* value = vh_new_named_value_field(source, context_->task);
  static_cast<ValueNode*>(value->value.value->node)->joinSide = side;
  return value;
}

// Builds one item in the invocation's memory. The order matters: the join side goes onto the bare
// value first, then the value is wrapped, and the item kind and the indicator flag come last.
LayoutItem* ReformattedLayout::makeItem(const ReformattedLayoutField& field,
                                        FieldDefinition* value) const {
  auto* item = static_cast<LayoutItem*>(vhgtmps(sizeof(LayoutItem)));
  item->itemValue = vh_make_field_value(value, 1, 0);
  // A side's field written as it is (or a member of it) is named with its side, as a listed
  // item is; a value field reads the sides' fields it was made over.
  if (value->kind != kValueFieldKind) {
    // Must precede wrapValue, after which itemValue is the wrapper and no longer the reference to
    // the side's field.
    static_cast<ValueNode*>(item->itemValue->node)->joinSide = field.joinSide;
  }
  // itemWords: 0 the separator mode, 1 the enclosure mode, 2 the separator copy, 3 its
  // length, 4 the enclosure, 5 the open-ended flag, 6 the item kind.
  // An XML value is freed of the sources' enclosing characters only where a delimited field may
  // hold them: a positional or bit field keeps its bytes and its fixed length, at the place the
  // document reads it.
  const PositionPart* part = value->kind == kLayoutFieldKind ? value->layout.positionPart : nullptr;
  // With mode 2 in an XML layout, a delimited field (subKind 2) or a value field, which has no
  // position part, is reduced, while a field of another subKind stays as it is. In layouts of
  // other kinds mode 2 reduces every value.
  const bool reduced = enclosingMode_ == 2 &&
                       !(kind_ == kLayoutXml && part != nullptr && part->subKind != 2);
  if (enclosingMode_ == 1 || reduced) {
    item->itemWords[1] = static_cast<uintptr_t>(enclosingMode_);
    if (enclosingMode_ == 1) item->itemWords[4] = reinterpret_cast<uintptr_t>(enclosingSpec_);
    if (hasSeparator_) {
      // The item gets its own copy because separator_ goes away with the layout object. The extra
      // byte keeps the request above zero for an empty separator.
      auto* copy = static_cast<char*>(vhgtmps(static_cast<int64_t>(separator_.size()) + 1));
      std::memcpy(copy, separator_.data(), separator_.size());
      item->itemWords[2] = reinterpret_cast<uintptr_t>(copy);
      item->itemWords[3] = separator_.size();
    }
    item->itemWords[5] = field.openEnded ? 1 : 0;
    wrapValue(item);
  }
  if (kind_ == kLayoutDelimited) {
    item->itemWords[6] = 1;
  } else if (kind_ == kLayoutPositional || kind_ == kLayoutXml) {
    item->itemWords[6] = 2;
  } else {
    // Reached when the kind is still unsettled, so items cannot be made before it is known.
    reportInternalError(kReformattedLayoutModule, 336);
  }
  // An XML value whose field brings its null indicator byte is written with it, so that the
  // document shows a null as such (nil or an empty element), not as the value's fill.
  if (writesIndicator(field)) item->itemWords[7] = kItemWithNullIndicator;
  return item;
}

// The indicator is looked for on the output field, the one whose value is written, and not on the
// source field.
bool ReformattedLayout::writesIndicator(const ReformattedLayoutField& field) const {
  return kind_ == kLayoutXml && field.included && field.nullIndication != kNotNullableOption &&
         nullindication_has_indicator_byte(field.outputField);
}

bool ReformattedLayout::hasCompositeOrArrayFields() const {
  for (const ReformattedLayoutField* field : fields_) {
    // A composite shows itself by not being included. Occurrences are stored as 0 for counts below
    // 2, so above 0 means at least two.
    if (!field->included || field->occurrences > 0) return true;
  }
  return false;
}

bool ReformattedLayout::hasFlaggedValueItems() const {
  // An item wrapped for enclosing characters holds the wrapper, so the fields written are asked
  // as well as the items.
  if (vhrnbyrf(items_) != 0) return true;
  for (const ReformattedLayoutField* field : fields_) {
    if (field->included && vhrnbyrf_field(field->outputField) != 0) return true;
  }
  return false;
}

// Answers false at the first included field that is read from a record without a side. A field
// with no source, or with a value field as source, does not count against the layout.
bool ReformattedLayout::everyFieldOfASide() const {
  for (const ReformattedLayoutField* field : fields_) {
    if (!field->included || field->joinSide == 1 || field->joinSide == 2) continue;
    // A value (an unmapped target's null, a filler, a derived field) reads the sides' fields
    // it names itself.
    const FieldDefinition* source = field->sourceField;
    if (source != nullptr && source->kind != kValueFieldKind) return false;
  }
  return true;
}

// No qualifier (side 0) passes in any task. A missing context or task is treated like a task that
// is not a join, so a given side is then reported.
bool ReformattedLayout::checkJoinSide(int32_t side, const TextPosition* at) const {
  if (side == 0) return true;
  const TaskDefinition* task = context_ != nullptr ? context_->task : nullptr;
  if (task != nullptr && task->taskType == kJoinTask) return true;
  vhck_report(kMsgLayoutSideNotExpected, 32, at);
  return false;
}

// Fills in joinSide where the task gave no qualifier. It has to run before makeItems, since the
// side is copied into the item's value there. Sides given explicitly are kept, and value fields
// are skipped because they have none to settle.
bool ReformattedLayout::settleJoinSides() {
  const TaskDefinition* task = context_ != nullptr ? context_->task : nullptr;
  if (task == nullptr || task->taskType != kJoinTask) return true;
  for (ReformattedLayoutField* field : fields_) {
    if (!field->included || field->joinSide != 0 || field->sourceField == nullptr ||
        field->sourceField->kind == kValueFieldKind) {
      continue;
    }
    field->joinSide = vhsourcefields_unqualified_join_side(task, field->sourceField);
    // Stops at the first name that cannot be given a side; fields handled before it keep theirs,
    // so the layout is only partly settled when this answers false.
    if (field->joinSide == 0) return false;
  }
  return true;
}

// All or nothing: one field that does not qualify empties the list again, so a caller sees either
// the complete ordered set or none. A layout without included fields answers false as well. The
// base writesSourceAsRead answers false, so only a derived layout that overrides it can succeed.
bool ReformattedLayout::sideFieldsAsRead(std::vector<SideFieldAsRead>* fields) const {
  fields->clear();
  if (kind_ != kLayoutPositional || enclosingMode_ != 0 || compressed_) return false;
  for (const ReformattedLayoutField* field : fields_) {
    if (!field->included) continue;
    if ((field->joinSide != 1 && field->joinSide != 2) || field->sourceField == nullptr ||
        !writesSourceAsRead(*field)) {
      fields->clear();
      return false;
    }
    fields->push_back(SideFieldAsRead{field->joinSide, field->sourceField});
  }
  return !fields->empty();
}

void ReformattedLayout::collectFieldNames(std::vector<std::string>* names) const {
  for (const ReformattedLayoutField* field : fields_) {
    if (field->included) names->push_back(field->name);
  }
}

// Descendants follow their field directly and have greater levels, so the first level that is not
// greater ends the subtree. With levels 1, 2, 3, 2, 1 the subtree of index 0 ends at 4 and that of
// index 1 at 3.
size_t ReformattedLayout::subtreeEnd(size_t index) const {
  size_t end = index + 1;
  while (end < fields_.size() && fields_[end]->level > fields_[index]->level) ++end;
  return end;
}

// Walks back past siblings and their descendants to the first smaller level: with levels 1, 2, 3,
// 2 the parent of index 3 is 0. A top-level field gets -1.
int32_t ReformattedLayout::parentOf(size_t index) const {
  for (size_t i = index; i-- > 0;) {
    if (fields_[i]->level < fields_[index]->level) return static_cast<int32_t>(i);
  }
  return -1;
}

// Goes down the tree one name part at a time, with current as the field reached so far and -1
// standing for the layout itself. Any part that fails ends the walk, and the message is chosen
// after the loop. It is only made here, so issuing it is up to the caller.
int32_t ReformattedLayout::findField(const NameReference* qualifiedName,
                                     MessageRecord** message) const {
  *message = nullptr;
  const std::string text = layout_name_text(qualifiedName);
  const std::vector<NamePart> parts = partsOf(text);
  // The first part must be the layout's own name, without a subscript, and at least one field name
  // must follow it.
  if (parts.size() < 2 || !sameNameIgnoringCase(parts[0].name, name_) || parts[0].number >= 0) {
    *message = vhmsg_new_record(kMsgQualifiedNameExpected, 32, 0);
    return -1;
  }
  int32_t current = -1;
  std::string ambiguous;
  bool failed = false;
  size_t p = 1;
  for (; p < parts.size() && !failed; ++p) {
    const NamePart& part = parts[p];
    // The direct children of the current field: the fields of its subtree at the level of its
    // first child.
    const size_t begin = static_cast<size_t>(current + 1);
    const size_t end = current < 0 ? fields_.size() : subtreeEnd(static_cast<size_t>(current));
    // The field reached has no children, yet the name goes on.
    if (begin >= end) {
      failed = true;
      break;
    }
    const uint32_t childLevel = fields_[begin]->level;
    int32_t match = -1;
    int matches = 0;
    for (size_t i = begin; i < end; ++i) {
      // Deeper descendants also lie in this range, and the level test keeps one of the same name
      // from being taken for a child.
      if (fields_[i]->level == childLevel && sameNameIgnoringCase(fields_[i]->name, part.name)) {
        if (matches++ == 0) match = static_cast<int32_t>(i);
      }
    }
    // Names must be unique among siblings only. None or several both fail, but several are
    // remembered so that 475 names the part instead of 297 naming the whole text.
    if (matches != 1) {
      if (matches > 1) ambiguous = part.name;
      failed = true;
      break;
    }
    current = match;
    const ReformattedLayoutField* found = fields_[static_cast<size_t>(current)];
    // In an expanded layout an array's children are its elements, themselves named with the
    // subscript. For "L.g[2].f" the walk finds g, moves on to its child "g[2]", and looks for f
    // below that in the next round.
    if (found->occurrences > 0 && hasExpandedFields()) {
      if (part.number >= 0) {
        // The element of that subscript, among the array's direct children.
        const std::string element = part.name + "[" + std::to_string(part.number) + "]";
        const size_t elementEnd = subtreeEnd(static_cast<size_t>(current));
        int32_t hit = -1;
        const size_t first = static_cast<size_t>(current) + 1;
        for (size_t i = first; i < elementEnd; ++i) {
          if (fields_[i]->level == fields_[first]->level &&
              sameNameIgnoringCase(fields_[i]->name, element)) {
            hit = static_cast<int32_t>(i);
            break;
          }
        }
        if (hit < 0) {
          failed = true;
          break;
        }
        // The element becomes the current field, so the following part is searched among its
        // children.
        current = hit;
      } else if (p + 1 < parts.size()) {
        failed = true;
        break;
      }
    } else if (part.number >= 0) {
      failed = true;
      break;
    }
  }
  if (!failed) return current;
  if (!ambiguous.empty()) {
    *message = vhmsg_new_record(kMsgDefinedTwice, 32, 1, kInsertText, ambiguous.data(),
                                static_cast<int>(ambiguous.size()));
  } else {
    *message = vhmsg_new_record(kMsgFieldNotDefined, 32, 1, kInsertText, text.data(),
                                static_cast<int>(text.size()));
  }
  return -1;
}

// The message texts rely on the insert order: the field first, then the layout, then the second
// name in the longer form. The count passed must match the number of inserts.
void ReformattedLayout::reportFieldMessage(int number, int severity,
                                           const std::string& field) const {
  vhperr(number, severity, nullptr, 2, kInsertText, field.data(), static_cast<int>(field.size()),
         kInsertText, name_.data(), static_cast<int>(name_.size()));
}

void ReformattedLayout::reportFieldMessage(int number, int severity, const std::string& field,
                                           const std::string& second) const {
  vhperr(number, severity, nullptr, 3, kInsertText, field.data(), static_cast<int>(field.size()),
         kInsertText, name_.data(), static_cast<int>(name_.size()), kInsertText, second.data(),
         static_cast<int>(second.size()));
}
