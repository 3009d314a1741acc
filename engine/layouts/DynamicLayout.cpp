// The layout of a /DYNAMICLAYOUT statement; see DynamicLayout.h.
#include "engine/layouts/DynamicLayout.h"

#include <unistd.h>

#include <cstdlib>
#include <cstring>
#include <utility>
#include <vector>

#include "common/Generic/Utilities/CharacterEncodingHelper.h"
#include "common/Generic/Utilities/FileNameValidationHelper.h"
#include "common/Generic/Utilities/InternalError.h"
#include "common/Generic/Utilities/ObjectCollector.h"
#include "common/Generic/Utilities/CountedTextString.h"
#include "common/ValueHandling/UnicodeFieldTests.h"
#include "common/XML/XMLDocumentLayout.h"
#include "engine/api/TExceptionReporter.h"
#include "engine/conversions/ValueFormatCreatorOfVarnholt.h"
#include "engine/execution/TLVExecutionEnvironment.h"
#include "engine/execution/XMLExecutionEnvironmentImp.h"
#include "engine/api/vherrframe.h"
#include "engine/api/vhmem.h"
#include "engine/api/vhperr.h"
#include "engine/conversions/vhdtypes.h"
#include "engine/conversions/vhdtclas.h"
#include "engine/conversions/vhopcls.h"
#include "engine/definitions/DerivedLayoutHelper.h"
#include "engine/definitions/FieldRecords.h"
#include "engine/definitions/TaskDefinition.h"
#include "engine/definitions/VHValueNodeHelper.h"
#include "engine/definitions/vhchkfl.h"
#include "engine/definitions/vhdefalloc.h"
#include "engine/definitions/vhrnfld.h"
#include "engine/fields/FieldProperties.h"
#include "engine/fields/FieldResolution.h"
#include "engine/fields/SubfieldSpecIterator.h"
#include "engine/files/FileNameToMetadataGeneratorMap.h"
#include "engine/files/RecordLayoutTLVOptionsGenerator.h"
#include "engine/layouts/VHOutfileWriter.h"
#include "engine/records/vhopf.h"
#include "engine/records/vhfiledef.h"
#include "engine/sort/vhlayrpt.h"
#include "engine/language/vhsymb.h"
#include "engine/language/vhsymref.h"

namespace {

// Builds the field list of a dynamic output layout and describes it as ordinary layout fields.
// build() collects the base fields, applies the modifications, settles join sides and kind, then
// gives each included field an output form. The shared state is fields_, a flat list in which a
// field's subtree follows it directly and level tells the nesting; composites have included false.
// The definitions are made from that list on first demand, so the kind must be settled by then;
// they serve for name registration and for the exported description file.
constexpr const char* kModule = "DynamicLayout";

constexpr int kMsgNoType = 2304;            // LYTYNTSP
constexpr int kMsgOpenEndedInMiddle = 2305; // DLLYMLDF
constexpr int kMsgNoFields = 2356;          // DNLYEMTY
constexpr int kMsgInsertFailed = 2387;      // MDIBFLNF
constexpr int kMsgRemoveFailed = 2388;      // MDDLFLNF
constexpr int kMsgReplaceFailed = 2389;     // MDRWFLNF
constexpr int kMsgMoveAnchorMissing = 2390; // MDMAFLNF
constexpr int kMsgMoveFailed = 2392;        // MDMBFLNF
constexpr int kMsgArrayContent = 2653;      // DNLMARIV
constexpr int kMsgNoFieldEncodings = 2712;  // ERWOWNFE
constexpr int kMsgLayoutNameNotFileName = 3087;  // LAYNAME
constexpr int kMsgExportFailed = 3084;      // UNEXPRLF
constexpr int kMsgExportNeedsNamedTarget = 3082;  // EXPMNFP: only named targets are described
constexpr int kMsgNoAccess = 360;           // ISRFL
constexpr int kMsgXmlArray = 2648;          // XMLARRNA
constexpr int kMsgXmlDtdText = 2596;        // XMLDTDTX
constexpr int kMsgNullabilityLost = 2629;   // NULLLOST

// These codes are plain int32_t values whose ranges overlap: kBitPart and kCharacter are both 0,
// and kDelimitedPart equals kKindLayout. Compare each only with the field it belongs to (kind,
// subKind, dataType or encoding).
constexpr int32_t kKindLayout = 2;
constexpr int32_t kKindValue = 3;
constexpr int32_t kBitPart = 0;
constexpr int32_t kPositionalPart = 1;
constexpr int32_t kDelimitedPart = 2;
constexpr int32_t kCharacter = 0;
constexpr int32_t kEditedNumeric = 16;
constexpr int32_t kDatetime = 15;
constexpr int32_t kNullType = 20;
constexpr int32_t kLargeObject = 21;
constexpr int32_t kScientific = 22;
constexpr int32_t kNoEncoding = 9;
constexpr int32_t kAsciiEncoding = 8;
constexpr int kMsgEncodingsOverridden = 2716;  // TEOFE

std::string nameOf(const FieldDefinition* field) { return countedtext_to_string(field->name); }

// A copy of the text in the permanent area, as definitions keep their names.
CountedText permanentText(const std::string& text) {
  CountedText copy{};
  // One byte is requested beyond the text, so even an empty name asks for a nonzero size; length
  // counts the text alone.
  auto* bytes = static_cast<char*>(vhgtmps(static_cast<int64_t>(text.size()) + 1));
  std::memcpy(bytes, text.data(), text.size());
  copy.data = bytes;
  copy.length = static_cast<int32_t>(text.size());
  return copy;
}

std::string referenceText(const NameReference* name) {
  return name != nullptr ? layout_name_text(name) : std::string();
}

// Null for a missing field and for a field that is not a layout field. The helpers below rely on
// this and answer false or 0 for value fields.
const PositionPart* partOf(const FieldDefinition* field) {
  return field != nullptr && field->kind == kKindLayout ? field->layout.positionPart : nullptr;
}

bool isDelimitedSource(const FieldDefinition* field) {
  const PositionPart* part = partOf(field);
  return part != nullptr && part->subKind == kDelimitedPart;
}

bool isBitSource(const FieldDefinition* field) {
  const PositionPart* part = partOf(field);
  return part != nullptr && part->subKind == kBitPart;
}

// Gives 0 for anything but a bit field, so the result is a bit count only after isBitSource has
// been checked.
int32_t bitLengthOf(const FieldDefinition* field) {
  const PositionPart* part = partOf(field);
  return part != nullptr && part->subKind == kBitPart ? part->bit.bitCount : 0;
}

// A field whose bytes have a length of their own (a positional field of given length, a bit
// field, a value of fixed length).
bool hasFixedExtent(const FieldDefinition* field, const ValueAttributes& attributes) {
  const PositionPart* part = partOf(field);
  if (part != nullptr) {
    if (part->subKind == kBitPart) return true;
    // For a layout field the position part alone decides: a delimited part has no fixed extent,
    // whatever length the attributes give.
    return part->subKind == kPositionalPart && part->positional.length > 0;
  }
  // A value field needs a positive length, and occurrence 4, which marks open-ended fields
  // elsewhere in this code, rules it out.
  return attributes.length > 0 && attributes.occurrence != 4;
}

// The answer 0 means the field is not repeated; foldArrays, placeField and the XML check treat a
// count above 0 as an array.
int32_t occurrencesOf(const FieldDefinition* field) {
  const PositionPart* part = partOf(field);
  if (part == nullptr) return 0;
  switch (part->subKind) {
    case kBitPart: return part->bit.occurrenceCount;
    case kPositionalPart: return part->positional.occurrenceCount;
    default: return part->delimited.occurrenceCount;
  }
}

// A value field over a text field whose value is written compressed (without the blanks around
// it): a compress-value function over its value. A value field whose length handling is already
// COMPRESSED is kept. A field of a join side (side 1 or 2) is named with its side.
FieldDefinition* markCompressed(FieldDefinition* field, TaskDefinition* task, int32_t side) {
  constexpr int32_t kLengthHandling = 1;
  constexpr intptr_t kCompressed = 1;
  // The derivation argument is an integer carried in a pointer, so it is compared as a number and
  // never followed.
  if (field->kind == kKindValue && field->value.derivationKind == kLengthHandling &&
      reinterpret_cast<intptr_t>(field->value.derivationArgument) == kCompressed) {
    return field;
  }
  FieldDefinition* value = vh_new_named_value_field(field, task);
  // The side goes to the value node that reads the field. A field that is already a value field is
  // left without it, since its node need not be a plain field reference.
  if (field->kind != kKindValue) static_cast<ValueNode*>(value->value.value->node)->joinSide = side;
  value->name.data = nullptr;
  // The function takes the address of the value pointer, so the compress node can take the place
  // of the value it wraps.
  vhvaluenode_make_compress_field(0, &value->value.value);
  return value;
}

// The null kind of an option word of the statement (0, 1, 2, 8 or 16).
uint32_t nullKindOf(int32_t option) { return option > 0 ? static_cast<uint32_t>(option) : 0; }

// The layout field a value spec names: its reference, name and location.
struct Reference {
  void* target = nullptr;
  int32_t byPointer = 0;
  const TextPosition* location = nullptr;
  const TextPosition* sideLocation = nullptr;
  int32_t joinSide = 0;
};

Reference referenceOf(void* valueSpec) {
  Reference reference;
  const auto* value = static_cast<const ValueSpec*>(valueSpec);
  // A spec that is missing, has no node or is not of value kind 0 leaves target null, which
  // addField turns into a failure.
  if (value == nullptr || value->valueKind != 0 || value->node == nullptr) return reference;
  auto* node = static_cast<ValueNode*>(value->node);
  reference.target = node->target;
  reference.byPointer = node->referenceKind == 1 ? 1 : 0;
  reference.location = &node->nameLocation;
  reference.joinSide = node->joinSide;
  reference.sideLocation = &node->sideLocation;
  return reference;
}

// Whether the file can be written: an existing file that may be written, or a new one in a
// folder that files may be made in.
bool writable(const std::string& path) {
  // For an existing file its own write permission decides; the folder is not looked at.
  if (::access(path.c_str(), F_OK) == 0) return ::access(path.c_str(), W_OK) == 0;
  // The folder is the part before the last slash: "/tmp/x" gives "/tmp", "/x" gives "/" because
  // the root's slash is kept, and "x" gives ".".
  const size_t slash = path.rfind('/');
  const std::string folder =
      slash == std::string::npos ? std::string(".") : path.substr(0, slash == 0 ? 1 : slash);
  // Making a file needs both write and search permission on the folder.
  return ::access(folder.c_str(), W_OK | X_OK) == 0;
}

}  // namespace

DynamicLayout::DynamicLayout(const DynamicLayoutDefinition* definition,
                             FieldResolutionContext* context, bool inputReformatted,
                             int32_t enclosingMode,
                             const ReformatEnclosure* enclosingSpec, int32_t separatorMode,
                             const SeparatorText* separatorSpec, int32_t targetEncoding)
    : ReformattedLayout(definition != nullptr ? countedtext_to_string(definition->name) : std::string(), context,
                        inputReformatted, enclosingMode, enclosingSpec, separatorMode,
                        separatorSpec),
      definition_(definition),
      targetEncoding_(targetEncoding) {
  // The initializer list tests definition for null itself, because it runs before this check can.
  if (definition == nullptr) reportInternalError(kModule, 468);
  // defaultLengths_ is indexed by data type. makeOutputFields takes a length from it when a
  // positional layout receives a field that has no length of its own.
  defaultLengths_[kCharacter] = 256;
  defaultLengths_[1] = 10;
  defaultLengths_[kEditedNumeric] = 10;
  defaultLengths_[kScientific] = 24;
  defaultLengths_[kLargeObject] = 255;
  preserveNulls_ = definition->preserveNullInformation != 0;
  noFieldEncodings_ = definition->noFieldEncodings != 0;
  const LayoutOrganisation* format = definition->format;
  // Without a format the defaults above stay and the kind is left open for settleKind.
  if (format == nullptr) return;
  switch (format->organisationKind) {
    case 1: {
      const auto* options = static_cast<const PositionalLayoutOptions*>(format->options);
      const LayoutListCell* last = options != nullptr ? options->fixedFormats : nullptr;
      if (last != nullptr) {
        // The list is circular and fixedFormats points at its last cell. Stepping first and
        // testing afterwards visits the cells in order: with cells A, B, C and the pointer at C,
        // the walk is A, B, C. A single cell links to itself and is visited once.
        const LayoutListCell* cell = last;
        do {
          cell = cell->next;
          const auto* part = static_cast<const PositionPart*>(cell->value);
          // A data type outside the table is skipped, which keeps the index below within bounds.
          // When a type is given twice, the later length replaces the earlier one.
          if (part != nullptr && part->subKind == kPositionalPart &&
              part->positional.dataType >= 0 &&
              part->positional.dataType < static_cast<int32_t>(defaultLengths_.size())) {
            defaultLengths_[static_cast<size_t>(part->positional.dataType)] =
                part->positional.length;
          }
        } while (cell != last);
      }
      break;
    }
    case 2: {
      const auto* options = static_cast<const DelimitedLayoutOptions*>(format->options);
      compressed_ = options != nullptr && options->compressed != 0;
      break;
    }
    case 3: {
      const auto* options = static_cast<const XmlLayoutOptions*>(format->options);
      compressed_ = options != nullptr && options->compressed != 0;
      break;
    }
    default:
      reportInternalError(kModule, 519);
  }
}

// Positional and delimited formats count as exported only at the value 1, while for XML any schema
// kind other than 0 counts. A layout without format or options is not exported.
bool DynamicLayout::exported() const {
  const LayoutOrganisation* format = definition_->format;
  if (format == nullptr || format->options == nullptr) return false;
  switch (format->organisationKind) {
    case 1: return static_cast<const PositionalLayoutOptions*>(format->options)->exported == 1;
    case 2: return static_cast<const DelimitedLayoutOptions*>(format->options)->exported == 1;
    case 3: return static_cast<const XmlLayoutOptions*>(format->options)->schemaKind != 0;
    default: return false;
  }
}

// A data type outside the table gives 0 rather than an index past its end.
int32_t DynamicLayout::defaultLength(int32_t dataType) const {
  if (dataType < 0 || dataType >= static_cast<int32_t>(defaultLengths_.size())) return 0;
  return defaultLengths_[static_cast<size_t>(dataType)];
}

// Each step runs only when the ones before it succeeded, and valid_ keeps the outcome. The order
// matters: modifications need the base fields, the kind is judged on the fields that remain, and
// the output fields depend on the kind.
bool DynamicLayout::build() {
  valid_ = true;
  // A kind given by the format is taken over here, so settleKind has nothing left to decide.
  if (definition_->format != nullptr) {
    kind_ = static_cast<uint32_t>(definition_->format->organisationKind);
  }
  valid_ = addBaseLayouts();
  if (valid_) valid_ = applyModifications();
  // The sides are settled after the modifications, since those can still add or remove fields of a
  // join side.
  if (valid_) valid_ = settleJoinSides();
  if (valid_) valid_ = settleKind();
  if (valid_ && kind_ == kLayoutXml) {
    // Array fields cannot stand in an XML document.
    valid_ = checkFieldsForXML();
    if (valid_) {
      settleEnclosingMode();
      valid_ = makeOutputFields();
    }
    if (valid_) {
      // The fillers are put into fields_ here, so they are in place when makeItems runs.
      alignBitFields();
      makeItems();
      valid_ = attachXMLDocumentLayout();
    }
    // The layout makes its document, so its numbers and dates may be nil where they are missing.
    marksMissingNumbers_ = true;
    // This step belongs to the XML path alone; the positional and delimited path ends after
    // makeItems.
    if (valid_) valid_ = makeRecordDescriptor();
    return valid_;
  }
  if (valid_) {
    settleEnclosingMode();
    // The encoding conflict is checked before the output fields are made, so a refused layout
    // creates no value fields.
    valid_ = checkTargetEncoding();
  }
  if (valid_) valid_ = makeOutputFields();
  if (valid_) {
    alignBitFields();
    makeItems();
  }
  return valid_;
}

// Resolves and checks one field and returns a new object that the caller owns; it is not yet in
// fields_. Null means that the spec names no field, the join side is refused, or the field cannot
// be resolved or is not valid. A nonempty newName takes the place of the field's own name.
DynamicLayoutField* DynamicLayout::addField(void* valueSpec, uint32_t level,
                                            const std::string& newName, uint32_t nullKind) {
  const Reference reference = referenceOf(valueSpec);
  if (reference.target == nullptr) return nullptr;
  if (!checkJoinSide(reference.joinSide, reference.sideLocation)) return nullptr;
  FieldDefinition* field = fieldresolution_resolve_field(reference.target, reference.byPointer,
                                                         context_, reference.location);
  // Follows aliases to the field behind them, but stops at an alias whose target is a layout field
  // and keeps that alias itself.
  while (field != nullptr && field->kind == 5 && field->aliased != nullptr &&
         field->aliased->kind != kKindLayout) {
    field = field->aliased;
  }
  if (field == nullptr) return nullptr;
  ValueAttributes attributes{};
  vh_init_field_attributes(&attributes);
  // The side is passed along because the attributes are wanted for the field as it is read from
  // that side.
  vhchkfl_with_side(field, reference.joinSide, context_, &attributes);
  if (attributes.valid != 1) return nullptr;
  auto* made = new DynamicLayoutField(newName.empty() ? nameOf(field) : newName, level, nullKind);
  made->joinSide = reference.joinSide;
  made->sourceField = field;
  made->sourceAttributes = attributes;
  made->setOccurrences(occurrencesOf(field));
  // Only ever set here; when the bit field is later deleted the flag stays, and alignBitFields
  // then simply finds nothing to fill.
  if (isBitSource(field)) hasBitFields_ = true;
  return made;
}

// Collects the named field, or the subfields of the record it names, and appends them to *out only
// when all of them could be made. The levels appended start at 1, so the callers shift them to the
// place of insertion. On failure *out is unchanged and what was made is deleted.
bool DynamicLayout::addFieldWithSubfields(void* valueSpec, bool retainComposite,
                                          const std::string& newName, uint32_t nullKind,
                                          std::vector<ReformattedLayoutField*>* out) {
  DynamicLayoutField* record = addField(valueSpec, 1, newName, nullKind);
  if (record == nullptr) return false;
  // The subfields of a join side's record are that side's.
  const int32_t side = record->joinSide;
  std::vector<ReformattedLayoutField*> collected;
  // The iterator gets the record only when base layouts are taken apart; otherwise the field is
  // kept whole.
  SubfieldSpecIterator subfields(expandBaseLayouts_ ? record->sourceField : nullptr);
  if (!subfields.next()) {
    collected.push_back(record);
  } else {
    // The iterator's relative level is turned into start + relative - 1. A subfield at relative
    // level 2 gets level 2 when the record is dropped, and level 3 when the record stays above it
    // as level 1.
    uint32_t start = 1;
    if (retainComposite) {
      record->included = false;
      collected.push_back(record);
      start = 2;
    } else {
      // The record can go because its side was copied above and the iterator already has its
      // source field.
      delete record;
    }
    do {
      FieldDefinition* sub = nullptr;
      int32_t relative = 0;
      subfields.get(&sub, &relative);
      // The subfield is referenced by pointer, so addField does not have to look up its name,
      // which need not be unique.
      ValueSpec* reference = vh_make_field_value(sub, 1, 0);
      DynamicLayoutField* made =
          addField(reference, start + static_cast<uint32_t>(relative) - 1, std::string(),
                   nullKind);
      if (made == nullptr) {
        // A retained record is in this list and a dropped one was deleted before the loop, so each
        // object is deleted exactly once.
        for (ReformattedLayoutField* f : collected) delete f;
        return false;
      }
      if (made->sourceAttributes.occurrence == 4) made->openEnded = true;
      // The spec made for the subfield was not given a side, so the record's side is set on the
      // result.
      made->joinSide = side;
      collected.push_back(made);
    } while (subfields.next());
  }
  // A field followed by a deeper level is a composite. With levels 1, 2, 2 the first is excluded
  // and the other two stay. Open-endedness is cleared on composites so that just the leaves carry
  // it.
  for (size_t i = 0; i + 1 < collected.size(); ++i) {
    if (collected[i + 1]->level > collected[i]->level) {
      collected[i]->included = false;
      collected[i]->openEnded = false;
    }
  }
  out->insert(out->end(), collected.begin(), collected.end());
  return true;
}

bool DynamicLayout::addBaseLayouts() {
  // Base layouts are taken apart into their fields; a list of values keeps each value whole.
  expandBaseLayouts_ = definition_->sourceKind == 0;
  bool ok = true;
  // A failing entry does not end the loop, so the problems of later entries are reported in the
  // same run; the layout is refused at the end.
  for (const BaseLayoutEntry* entry = definition_->items; entry != nullptr;
       entry = entry->next) {
    // Either the entry or the whole definition can ask for the composite to be kept.
    const bool retain = entry->createComposite != 0 || definition_->retainComposite != 0;
    std::vector<ReformattedLayoutField*> collected;
    if (addFieldWithSubfields(entry->itemName, retain, countedtext_to_string(entry->alias),
                              nullKindOf(entry->nullOption), &collected)) {
      fields_.insert(fields_.end(), collected.begin(), collected.end());
    } else {
      ok = false;
    }
  }
  return ok;
}

// Removes a field with its subtree from fields_ and hands it to *out, whose owner must delete or
// reinsert it. The indices of fields behind it are no longer valid afterwards.
void DynamicLayout::takeOut(size_t index, std::vector<ReformattedLayoutField*>* out) {
  size_t begin = index;
  size_t end = subtreeEnd(index);
  // Parents that have the field as their only direct child go with it.
  for (int32_t parent = parentOf(begin); parent >= 0; parent = parentOf(begin)) {
    const size_t p = static_cast<size_t>(parent);
    int32_t directChildren = 0;
    const size_t parentEnd = subtreeEnd(p);
    for (size_t i = p + 1; i < parentEnd; ++i) {
      // Direct children are recognised by the level of the parent's first child, so siblings must
      // share one level.
      if (fields_[i]->level == fields_[p + 1]->level) ++directChildren;
    }
    // parentOf returned this field as a parent, so a count of 0 means that the levels in fields_
    // are inconsistent.
    if (directChildren < 1) reportInternalError(kModule, 3210);
    if (directChildren != 1) break;
    begin = p;
    end = parentEnd;
  }
  // The moved field must end up first in *out, as the move in applyOne renames moved[0] and
  // insertAsSiblings measures levels from it.
  if (!out->empty()) reportInternalError(kModule, 3173);
  // Only the field and its own subtree are moved; emptied parents are dropped.
  const size_t fieldEnd = subtreeEnd(index);
  for (size_t i = begin; i < end; ++i) {
    // Pointers are moved out or deleted while the list keeps its length, so the indices hold until
    // the erase below.
    if (i >= index && i < fieldEnd) out->push_back(fields_[i]);
    else delete fields_[i];
  }
  fields_.erase(fields_.begin() + static_cast<std::ptrdiff_t>(begin),
                fields_.begin() + static_cast<std::ptrdiff_t>(end));
}

// Puts a detached subtree next to the anchor, under the anchor's parent. The fields then belong to
// fields_, and the vector passed in is emptied.
void DynamicLayout::insertAsSiblings(size_t anchor, bool after,
                                     std::vector<ReformattedLayoutField*>* fields) {
  if (fields->empty()) reportInternalError(kModule, 3117);
  const int32_t parent = parentOf(anchor);
  const uint32_t base = parent >= 0 ? fields_[static_cast<size_t>(parent)]->level : 0;
  // Copied before the loop, which changes the first field's own level.
  const uint32_t first = (*fields)[0]->level;
  // The shift puts the first field one below the parent and keeps the depth of the others relative
  // to it. Levels 3, 4 placed under a parent of level 1 become 2, 3; at the top, where base is 0,
  // they become 1, 2.
  for (ReformattedLayoutField* f : *fields) f->level = f->level - first + 1 + base;
  // "After" means behind the anchor's whole subtree; directly behind the anchor the new fields
  // would separate it from its children.
  const size_t at = after ? subtreeEnd(anchor) : anchor;
  fields_.insert(fields_.begin() + static_cast<std::ptrdiff_t>(at), fields->begin(),
                 fields->end());
  fields->clear();
}

// Carries out a single modification. On failure it queues the messages and returns false, and any
// field already detached from the list is deleted.
bool DynamicLayout::applyOne(const LayoutModification* change) {
  if (change->kind < 0 || change->kind > 5) reportInternalError(kModule, 1276);
  // A name's resolution message is queued before the modification's own, which refers to it.
  auto find = [&](const NameReference* name, int32_t* index) {
    MessageRecord* message = nullptr;
    *index = -1;
    const std::string text = referenceText(name);
    // A name with a bracket refers into an array, which is refused without a lookup, so the index
    // stays -1.
    if (text.find('[') != std::string::npos) {
      message = vhmsg_new_record(kMsgArrayContent, 32, 0);
    } else if (name != nullptr) {
      *index = findField(name, &message);
    }
    // The message is queued only when the lookup failed.
    if (*index < 0 && message != nullptr) vhmsg_append_pending(message);
    return *index >= 0;
  };
  const std::string fieldName = referenceText(change->field);
  const std::string anchorName = referenceText(change->anchor);
  const uint32_t nullKind = nullKindOf(change->nullOption);
  const std::string alias = countedtext_to_string(change->alias);
  int32_t index = -1;
  std::vector<ReformattedLayoutField*> moved;
  switch (change->kind) {
    case 0:  // DELETE
      if (!find(change->field, &index)) {
        reportFieldMessage(kMsgRemoveFailed, 32, fieldName);
        return false;
      }
      // The subtree is detached first and then deleted, so parents left empty disappear as well.
      takeOut(static_cast<size_t>(index), &moved);
      for (ReformattedLayoutField* f : moved) delete f;
      return true;
    case 1: {  // REPLACEWITH
      std::string newName;
      const Reference reference = referenceOf(change->newField);
      // The text is needed for the message alone, and only a reference by name has one.
      if (reference.target != nullptr && reference.byPointer == 0) {
        newName = referenceText(static_cast<const NameReference*>(reference.target));
      }
      // The lookup comes first, so no new fields are made when the field to be replaced is
      // missing. The new fields are collected outside fields_, so the index found stays valid.
      if (!find(change->field, &index) ||
          !addFieldWithSubfields(change->newField, false, alias, nullKind, &moved)) {
        reportFieldMessage(kMsgReplaceFailed, 32, fieldName, newName);
        return false;
      }
      const auto at = static_cast<size_t>(index);
      const int32_t parent = parentOf(at);
      const uint32_t base = parent >= 0 ? fields_[static_cast<size_t>(parent)]->level : 0;
      const size_t end = subtreeEnd(at);
      // The old subtree is deleted here without takeOut, because a parent with this single child
      // must survive to receive the replacement.
      for (size_t i = at; i < end; ++i) delete fields_[i];
      fields_.erase(fields_.begin() + static_cast<std::ptrdiff_t>(at),
                    fields_.begin() + static_cast<std::ptrdiff_t>(end));
      // The new levels start at 1, so adding the parent's level fits them in: below a parent of
      // level 2, levels 1, 2 become 3, 4.
      for (ReformattedLayoutField* f : moved) f->level += base;
      fields_.insert(fields_.begin() + static_cast<std::ptrdiff_t>(at), moved.begin(),
                     moved.end());
      return true;
    }
    case 2: case 3:  // INCLUDEAFTER, INCLUDEBEFORE
      if (!find(change->anchor, &index)) {
        reportFieldMessage(kMsgInsertFailed, 32, anchorName);
        return false;
      }
      if (!addFieldWithSubfields(change->newField, false, alias, nullKind, &moved)) {
        reportFieldMessage(kMsgInsertFailed, 32, anchorName);
        return false;
      }
      // Kind 2 inserts after the anchor's subtree, kind 3 before the anchor.
      insertAsSiblings(static_cast<size_t>(index), change->kind == 2, &moved);
      return true;
    default: {  // 4 MOVEAFTER, 5 MOVEBEFORE
      if (!find(change->field, &index)) {
        reportFieldMessage(kMsgMoveFailed, 32, fieldName);
        return false;
      }
      // The field is taken out before the anchor is looked up, so the anchor's index refers to the
      // shortened list. An anchor inside the moved subtree, or a parent dropped with it, is
      // therefore not found.
      takeOut(static_cast<size_t>(index), &moved);
      int32_t anchor = -1;
      if (!find(change->anchor, &anchor)) {
        // The detached fields are in no list any more, so they must be deleted here; build() gives
        // up the layout after this failure.
        for (ReformattedLayoutField* f : moved) delete f;
        reportFieldMessage(kMsgMoveAnchorMissing, 32, anchorName);
        return false;
      }
      // The moved field itself stands first; its subfields keep their names.
      if (!alias.empty()) moved[0]->name = alias;
      // The statement's null kind replaces the earlier one in the whole subtree, even when it
      // gives none and the kind becomes 0.
      for (ReformattedLayoutField* f : moved) f->nullIndication = nullKind;
      insertAsSiblings(static_cast<size_t>(anchor), change->kind == 4, &moved);
      return true;
    }
  }
}

// Modifications are applied in their written order, each seeing the list the previous one left.
// The first failure ends the run, since later ones may name fields it should have produced.
bool DynamicLayout::applyModifications() {
  for (const LayoutModification* change = definition_->modifications; change != nullptr;
       change = change->next) {
    if (!applyOne(change)) return false;
  }
  // Tested after the modifications, because deletions can empty a list that had fields at first.
  if (fields_.empty()) {
    vhperr(kMsgNoFields, 32, nullptr, 1, kInsertText, name_.data(),
           static_cast<int>(name_.size()));
    return false;
  }
  return true;
}

// Derives the kind from the included fields when the statement gives no format. Delimited source
// fields and open-ended fields speak for a delimited layout, everything else, value fields
// included, for a positional one. A mixture cannot be decided and is refused with a message.
bool DynamicLayout::settleKind() {
  if (kind_ != kLayoutUnsettled) return true;
  bool positional = false;
  bool delimited = false;
  for (const ReformattedLayoutField* field : fields_) {
    if (!field->included) continue;
    if (isDelimitedSource(field->sourceField) || field->openEnded) delimited = true;
    else positional = true;
  }
  if (positional && delimited) {
    vhperr(kMsgNoType, 32, nullptr, 1, kInsertText, name_.data(),
           static_cast<int>(name_.size()));
    return false;
  }
  kind_ = positional ? kLayoutPositional : kLayoutDelimited;
  return true;
}

// A target encoding cannot be combined with a layout that suppresses field encodings. XML layouts
// are exempt.
bool DynamicLayout::checkTargetEncoding() {
  if (kind_ == kLayoutXml) return true;
  if (targetEncoding_ != kNoEncoding && noFieldEncodings_) {
    vhperr(kMsgNoFieldEncodings, 32, nullptr, 0);
    return false;
  }
  return true;
}

// Gives each included field the field that is written for it: the source itself, a converted value
// over it, or a compressed value. Composites get none. The first field that fails its check ends
// the run, with the remaining fields unset.
bool DynamicLayout::makeOutputFields() {
  TaskDefinition* task = context_->task;
  // The last included field: a variable character field there stays variable.
  ReformattedLayoutField* lastIncluded = nullptr;
  for (ReformattedLayoutField* field : fields_) {
    if (field->included) lastIncluded = field;
  }
  for (ReformattedLayoutField* field : fields_) {
    if (!field->included) continue;
    FieldDefinition* source = field->sourceField;
    const ValueAttributes& attributes = field->sourceAttributes;
    const auto dataType = static_cast<int32_t>(attributes.dataType);
    int32_t newType = dataType;
    int32_t newLength = attributes.length;
    bool convert = false;
    FieldDefinition* movedLargeObject = nullptr;
    // Positional records need a length for each field. A delimited character field in the middle
    // gets 256 bytes, or the length the format gives for its type; as the last field it may stay
    // variable, because nothing has to be placed behind it.
    if (kind_ == kLayoutPositional) {
      if (isBitSource(source)) {
        // kept as it is
      } else if (dataType == kNullType) {
        // A value of the null type has no bytes of its own, so it takes one edited numeric
        // position.
        newType = kEditedNumeric;
        newLength = 1;
        convert = true;
      } else if (!hasFixedExtent(source, attributes)) {
        if (!(field == lastIncluded && dataType == kCharacter)) {
          // A date with a known length keeps it; other fields, and dates without one, take the
          // default of their type.
          newLength = dataType == kDatetime && attributes.length > 0 ? attributes.length
                                                                      : defaultLength(dataType);
          convert = true;
        }
      }
    } else {
      // Types 1 and 2 count as plain text numbers only without decimals; with decimals they are
      // converted below.
      const bool plainNumber = (dataType == 1 || dataType == 2) && attributes.decimals <= 0;
      if (dataType == kCharacter || dataType == kDatetime || dataType == kNullType ||
          dataType == kEditedNumeric || dataType == kScientific || plainNumber ||
          isBitSource(source)) {
        // kept: their text is what a delimited field holds
      } else if (dataType == kLargeObject) {
        // A large object is written as a locator of its file.
        FieldDefinition* moved = source;
        // When the object is not moved, movedLargeObject stays null and the source field is
        // written as it is.
        if (moveLargeObjectToFile(context_, task,
                                  static_cast<LargeObjectHolder*>(attributes.format),
                                  attributes.length > 0 ? 1 : 0, attributes.length, &moved)) {
          movedLargeObject = moved;
        }
      } else {
        newType = kEditedNumeric;
        // The length is computed from the source type, its length and its decimals, so that the
        // converted number fits; a result of 0 or less is treated as an internal error.
        newLength = vhscllen(dataType, attributes.length,
                             attributes.decimals > 0 ? attributes.decimals : 0, kEditedNumeric);
        if (newLength <= 0) reportInternalError(kModule, 4103);
        convert = true;
      }
    }
    FieldDefinition* candidate = movedLargeObject != nullptr ? movedLargeObject : source;
    if (convert) {
      // The conversion works through a new value field over the source, so the source definition,
      // which other parts of the task can share, stays unchanged.
      candidate = newValueFieldOver(source, field->joinSide);
      candidate->name.data = nullptr;
      candidate->value.dataType = newType;
      candidate->value.length = newLength;
      candidate->value.lengthGiven = 1;
    }
    // Delimited and XML values are written compressed when they were converted, when the layout
    // is compressed or when a large object was moved to a file; a null value never. Only text is
    // compressed: values of other classes (a converted edited numeric) keep their length.
    if (kind_ != kLayoutPositional && dataType != kNullType &&
        (convert || compressed_ || movedLargeObject != nullptr) &&
        vhdtclas(convert ? newType : dataType) == kTypeClassCharacter) {
      candidate = markCompressed(candidate, task, field->joinSide);
    }
    ValueAttributes output{};
    vh_init_field_attributes(&output);
    // The attributes are taken from the field that is finally written, as conversion and
    // compression can change type and length.
    vhchkfl(candidate, context_, &output);
    if (output.valid != 1) return false;
    field->outputField = candidate;
    field->outputAttributes = output;
    // Must follow the assignment of outputAttributes, from which the null kind is derived.
    settleNullIndication(field);
  }
  reportOverriddenEncodings();
  return true;
}

// Tells whether text of this encoding can go to the target without translation: the target names
// no encoding, both are equal, or the field has none and the target is ASCII.
bool DynamicLayout::sameBytesInTarget(uint32_t encoding) const {
  // A field without an encoding of its own is written as it is read into an ASCII target (the
  // target file's encoding when it names none).
  const auto target = static_cast<uint32_t>(targetEncoding_);
  return targetEncoding_ == kNoEncoding || encoding == target ||
         (encoding == kNoEncoding && targetEncoding_ == kAsciiEncoding);
}

// The pointer comparison rules out converted and compressed fields, since both get a new output
// field. Null kind 8, a processing format, bit data or a differing encoding also prevent a plain
// copy.
bool DynamicLayout::writesSourceAsRead(const ReformattedLayoutField& field) const {
  return field.outputField == field.sourceField && field.outputNullIndication != 8 &&
         field.sourceAttributes.hasProcessingFormat == 0 &&
         field.sourceAttributes.isBitField == 0 &&
         sameBytesInTarget(field.sourceAttributes.encoding);
}

// Turns the null kind asked for into one the layout can write. The kind asked for stays in
// nullIndication, where alignBitFields tests for 8 and placeField for 16; the resolved kind goes
// to outputNullIndication. XML layouts skip the adjustment by layout kind.
void DynamicLayout::settleNullIndication(ReformattedLayoutField* field) {
  const ValueAttributes& output = field->outputAttributes;
  // The field's own kind; without one the output's when the layout keeps null information (16
  // when that tells none either), else the task's setting (16).
  uint32_t kind = field->nullIndication;
  if (kind == 0) {
    kind = preserveNulls_ && output.nullIndication > 0
               ? static_cast<uint32_t>(output.nullIndication)
               : 16;
    field->nullIndication = kind;
  }
  const auto type = static_cast<int32_t>(output.dataType);
  // The task's setting is held in the low four bits of taskFlags: if it covers the output type the
  // kind becomes 2, otherwise 1.
  if (kind == 16) {
    kind = type_class_matches(type, static_cast<int32_t>(context_->taskFlags & 15u)) ? 2 : 1;
  }
  if (kind_ == kLayoutDelimited) {
    // Delimited layouts use no indicator, so kinds 4 and 8 both become 2.
    if (kind == 4 || kind == 8) kind = 2;
  } else if (kind_ == kLayoutPositional) {
    // For a positional type without a null form, kind 4 becomes 8, and kind 2 becomes 1 with a
    // message that the null information is lost. For other types kind 4 becomes 2, and 1, 2 and 8
    // stay.
    if (!type_class_matches_any(type)) {
      // A value of this type has no form that reads as null: an indicator byte says it, or
      // the field cannot be null.
      if (kind == 4) {
        kind = 8;
      } else if (kind == 2) {
        kind = 1;
        reportFieldMessage(kMsgNullabilityLost, 2, field->name);
      }
    } else if (kind == 4) {
      kind = 2;
    }
  }
  field->outputNullIndication = kind;
}

// Issues one message for the whole layout, however many fields are affected, and none when the
// target names no encoding.
void DynamicLayout::reportOverriddenEncodings() const {
  if (kind_ == kLayoutXml || targetEncoding_ == kNoEncoding) return;
  // A field of an encoding of its own is written in the target's encoding like every other.
  bool overridden = false;
  for (const ReformattedLayoutField* field : fields_) {
    const FieldDefinition* source = field->sourceField;
    if (!field->included || source == nullptr || source->kind != 2 ||
        source->layout.positionPart == nullptr) {
      continue;
    }
    const PositionPart* part = source->layout.positionPart;
    // Bit parts carry no encoding, so they never count as overridden.
    const int32_t own = part->subKind == 1   ? part->positional.encoding
                        : part->subKind == 2 ? part->delimited.encoding
                                             : kNoEncoding;
    if (own != kNoEncoding && own != targetEncoding_) overridden = true;
  }
  if (!overridden) return;
  const char* name = character_encoding_get_name(targetEncoding_);
  vhperr(kMsgEncodingsOverridden, 2, nullptr, 1, kInsertText, name,
         static_cast<int>(std::strlen(name)));
}

// Inserts zero bits where a run of bit fields must not continue into the next field within the
// same byte. It first marks the composites that consist of bits alone, then walks the list with
// the number of bits used in the current byte.
void DynamicLayout::alignBitFields() {
  if (!hasBitFields_) return;
  // Bit groups, innermost first: a composite all of whose direct children are bit fields (not
  // of null kind 8) or bit groups.
  for (size_t i = fields_.size(); i-- > 0;) {
    // Walking backwards settles inner composites before the outer ones that ask for their
    // bitGroup.
    ReformattedLayoutField* field = fields_[i];
    if (field->included) continue;
    const size_t end = subtreeEnd(i);
    // A composite without children is not a group. The loop steps from child to child over whole
    // subtrees, so grandchildren are not looked at.
    bool group = end > i + 1;
    for (size_t c = i + 1; c < end && group; c = subtreeEnd(c)) {
      const ReformattedLayoutField* child = fields_[c];
      group = child->included ? isBitSource(child->sourceField) && child->nullIndication != 8
                              : child->bitGroup;
    }
    field->bitGroup = group;
  }
  auto nextIncluded = [&](size_t from) -> int32_t {
    for (size_t j = from; j < fields_.size(); ++j) {
      if (fields_[j]->included) return static_cast<int32_t>(j);
    }
    return -1;
  };
  // Bits used in the last byte, 0 to 7: bit fields of 3 and 7 bits give 3 and then 2. Any other
  // field resets it to 0, since such a field begins and ends at whole bytes.
  int32_t counter = 0;
  // Walks the fields; after a field (after a composite's whole subtree) decides on a filler.
  std::vector<size_t> openComposites;
  for (size_t i = 0; i < fields_.size(); ++i) {
    ReformattedLayoutField* field = fields_[i];
    if (field->included) {
      if (isBitSource(field->sourceField)) counter = (counter + bitLengthOf(field->sourceField)) % 8;
      else counter = 0;
    }
    // The fields whose subtree ends here: the field itself, then the composites it closes.
    std::vector<size_t> ended;
    if (field->included || subtreeEnd(i) == i + 1) ended.push_back(i);
    else openComposites.push_back(i);
    // One field can close several composites at once; they are taken innermost first. Their
    // indices lie before i, so inserting a filler behind i does not disturb them.
    while (!openComposites.empty() && subtreeEnd(openComposites.back()) == i + 1) {
      ended.push_back(openComposites.back());
      openComposites.pop_back();
    }
    if (field->included && subtreeEnd(i) != i + 1) continue;
    const size_t after = i + 1;
    // No filler is needed at a byte boundary or at the end of the record.
    if (counter <= 0 || after >= fields_.size()) continue;
    const int32_t next = nextIncluded(after);
    // When the next included field is not a bit field, placeField moves to the next whole byte by
    // itself.
    if (next < 0 || !isBitSource(fields_[static_cast<size_t>(next)]->sourceField)) continue;
    const ReformattedLayoutField* following = fields_[after];
    bool filler = false;
    for (size_t e : ended) {
      const ReformattedLayoutField* closed = fields_[e];
      const bool composite = !closed->included;
      // A closed composite that is not a pure bit group has to end at a whole byte.
      if (composite && !closed->bitGroup) filler = true;
      // After a bit field or bit group, the break is needed when the next field has null kind 8 or
      // is a composite that is not a pure bit group.
      if ((!composite || closed->bitGroup) &&
          ((following->included && following->nullIndication == 8) ||
           (!following->included && !following->bitGroup))) {
        filler = true;
      }
    }
    if (!filler) continue;
    // The filler takes the level of the field just passed, so it becomes its sibling and stays
    // within the same composite.
    auto* made = new DynamicLayoutField(std::string(), field->level, 0);
    made->filler = true;
    FieldDefinition* zeros = nullptr;
    vh_new_value_field(&zeros);
    // Fills the byte up: with 3 bits used, 5 zero bits follow.
    zeros->value.value = vh_zero_bits_value(8 - counter);
    made->sourceField = zeros;
    made->outputField = zeros;
    vh_init_field_attributes(&made->outputAttributes);
    vhchkfl(zeros, context_, &made->outputAttributes);
    made->sourceAttributes = made->outputAttributes;
    fields_.insert(fields_.begin() + static_cast<std::ptrdiff_t>(after), made);
    counter = 0;
    // Steps over the filler just inserted, so the walk goes on with the field behind it.
    ++i;
  }
}

int32_t DynamicLayout::getXMLMetadataKind() const {
  if (kind_ != kLayoutXml) reportInternalError(kModule, 3421);
  const LayoutOrganisation* format = definition_->format;
  if (format == nullptr || format->options == nullptr) return 0;
  return static_cast<const XmlLayoutOptions*>(format->options)->schemaKind;
}

// Builds the XML document layout as a tree from the flat field list. Name and type problems do not
// end the walk, so they are reported for all fields in one run. A document layout attached earlier
// is deleted.
bool DynamicLayout::attachXMLDocumentLayout() {
  if (kind_ != kLayoutXml) reportInternalError(kModule, 3436);
  if (name_.empty()) reportInternalError(kModule, 3444);
  TLVExecutionEnvironment* run = runcontext_get_execution_environment();
  XMLExecutionEnvironment* environment =
      run != nullptr ? run->getXMLExecutionEnvironment() : nullptr;
  delete xmlLayout_;
  xmlLayout_ = newXMLDocumentLayout(environment);
  TValidationExceptionReporter reporter;
  bool valid = xmlLayout_->setName(name_, &reporter);
  const int32_t metadataKind = getXMLMetadataKind();
  // The XML fields under construction by level: the layout, then each open composite.
  std::vector<std::pair<uint32_t, XMLDocumentField*>> stack{{0, xmlLayout_}};
  for (const ReformattedLayoutField* field : fields_) {
    while (stack.size() > 1 && stack.back().first >= field->level) stack.pop_back();
    XMLDocumentField* made = newXMLDocumentField(environment);
    // The stack top is now the nearest composite of a lower level. With levels 1, 2, 1 the second
    // field goes under the first, and the third goes under the layout again.
    stack.back().second->addChild(made);
    if (!made->setName(field->name, &reporter)) valid = false;
    if (!field->included) {
      // Only composites are pushed, so a leaf never receives children.
      stack.emplace_back(field->level, made);
      continue;
    }
    const ValueAttributes& output = field->outputAttributes;
    made->setTypeValueFormat(createValueFormatForField(&output, 0));
    // Metadata kind 1 can describe character content only, so any other output type is refused.
    if (metadataKind == 1 && output.dataType != kCharacter) {
      reportFieldMessage(kMsgXmlDtdText, 32, field->name);
      valid = false;
    }
  }
  xmlLayout_->setMetadataKind(metadataKind);
  return valid;
}

// Reports each array field instead of stopping at the first, and clears valid_ directly.
bool DynamicLayout::checkFieldsForXML() {
  if (kind_ != kLayoutXml) reportInternalError(kModule, 3597);
  for (const ReformattedLayoutField* field : fields_) {
    if (field->occurrences > 0) {
      reportFieldMessage(kMsgXmlArray, 32, field->name);
      valid_ = false;
    }
  }
  return valid_;
}

std::vector<FieldDefinition*> DynamicLayout::makeLayoutFieldDefinitions() {
  // May run only once: foldArrays rewrites fields_, and a second run would make a second set of
  // definitions.
  if (layoutFieldDefinitions_ != nullptr) reportInternalError(kModule, 4352);
  if (kind_ == kLayoutUnsettled) reportInternalError(kModule, 4353);
  std::vector<FieldDefinition*> list;
  // XML layouts have no record positions; the empty list makes getLayoutFieldDefinitions return
  // null.
  if (kind_ == kLayoutXml) return list;
  // Members of arrays are listed one by one only when base layouts were taken apart, so there is
  // nothing to fold otherwise.
  if (expandBaseLayouts_) foldArrays();
  const bool positional = kind_ == kLayoutPositional;
  FieldDefinition* record = nullptr;
  vh_new_layout_field(&record);
  record->kind = kKindLayout;
  record->name = permanentText(name_);
  PositionPart* recordPart = nullptr;
  if (positional) vh_new_positional_position(&recordPart);
  else vh_new_delimited_position(&recordPart);
  // The record itself takes level 1, so placeField describes each field one level deeper than its
  // level in fields_.
  recordPart->level = 1;
  record->layout.positionPart = recordPart;
  list.push_back(record);
  PlacementCounters counters;
  // placeField handles a whole subtree and returns the index behind it, so this loop visits only
  // the top level.
  for (size_t i = 0; i < fields_.size();) i = placeField(i, &counters, &list);
  if (positional) {
    recordPart->positional.startPosition = 1;
    // byte is the next free byte, counted from 1, and 0 once positions are unknown. At byte 11,
    // bit 1 the record has 10 bytes; at byte 11, bit 3 the eleventh byte is partly used and counts
    // too.
    recordPart->positional.length =
        counters.byte == 0 ? 0 : (counters.bit > 1 ? counters.byte : counters.byte - 1);
  } else {
    recordPart->delimited.startField = 1;
    // number is the next free field, so 5 means 4 fields; 0 means the count is open.
    recordPart->delimited.fieldCount = counters.number == 0 ? 0 : counters.number - 1;
  }
  return list;
}

// Replaces an array and its listed members by the first member, which takes over the array's name,
// level and occurrence count. The dropped fields are deleted, so pointers and indices obtained
// before do not survive the call.
void DynamicLayout::foldArrays() {
  for (size_t i = 0; i < fields_.size(); ++i) {
    ReformattedLayoutField* array = fields_[i];
    if (array->occurrences <= 0 || array->included || i + 1 >= fields_.size() ||
        fields_[i + 1]->level <= array->level) {
      continue;
    }
    // The array is followed by its members; the first stands for them all.
    const size_t end = subtreeEnd(i);
    const size_t firstEnd = subtreeEnd(i + 1);
    ReformattedLayoutField* first = fields_[i + 1];
    // The first member's subtree moves up to the array's place: with the array at level 1, the
    // member at 2 and its subfields at 3, the shift is 1 and they end at 1 and 2.
    const uint32_t shift = first->level - array->level;
    for (size_t k = i + 2; k < firstEnd; ++k) fields_[k]->level -= shift;
    first->name = array->name;
    first->level = array->level;
    first->occurrences = array->occurrences;
    if (firstEnd == i + 2) first->included = true;
    // The members behind the first are removed before the array itself, as erasing at the higher
    // index leaves i valid.
    for (size_t k = firstEnd; k < end; ++k) delete fields_[k];
    fields_.erase(fields_.begin() + static_cast<std::ptrdiff_t>(firstEnd),
                  fields_.begin() + static_cast<std::ptrdiff_t>(end));
    delete array;
    // The first member now stands at i, and the loop goes on with its subfields, so arrays nested
    // in them are folded too.
    fields_.erase(fields_.begin() + static_cast<std::ptrdiff_t>(i));
  }
}

// Describes one field, and for a composite its whole subtree, and advances the counters past it
// including its repeats. Returns the index of the next field that is not part of it. A byte or
// number of 0 means the place is unknown and stays 0 from then on.
size_t DynamicLayout::placeField(size_t index, PlacementCounters* c,
                                 std::vector<FieldDefinition*>* list) {
  const auto* field = static_cast<const DynamicLayoutField*>(fields_[index]);
  // Alignment fillers are not described: what follows them starts at a whole byte anyway.
  if (field->filler) return index + 1;
  const bool positional = kind_ == kLayoutPositional;
  // Moves to the next whole byte when bits of the current one are used: byte 3, bit 4 becomes byte
  // 4, bit 1. An unknown byte stays 0.
  auto wholeByte = [c] {
    if (c->bit > 1) {
      if (c->byte != 0) ++c->byte;
      c->bit = 1;
    }
  };
  FieldDefinition* made = nullptr;
  vh_new_layout_field(&made);
  made->kind = kKindLayout;
  made->name = permanentText(field->name);
  // The composite is appended before its members, which keeps the definitions in the order of the
  // field list.
  list->push_back(made);
  PositionPart* part = nullptr;
  // Where the field began and its extent, for its repeats.
  int32_t firstByte = 0;
  int32_t firstBits = 0;
  int32_t firstNumber = 0;
  size_t next = index + 1;
  if (field->included) {
    const ValueAttributes& output = field->outputAttributes;
    // The records carry no indicator bytes yet (the writer writes no null indicators), so a
    // field of kind 8 is described without one, as it is written.
    made->layout.nullIndication =
        field->nullIndication == 16 || field->outputNullIndication == 8
            ? 16
            : static_cast<int32_t>(field->outputNullIndication);
    const int32_t encoding = noFieldEncodings_ ? kNoEncoding : encodingIdOf(output);
    if (positional && isBitSource(field->outputField)) {
      part = static_cast<PositionPart*>(vhgtmps(sizeof(PositionPart)));
      std::memset(static_cast<void*>(part), 0, sizeof(PositionPart));
      part->subKind = kBitPart;
      part->bit.bytePosition = c->byte;
      part->bit.bitLocation = c->bit;
      part->bit.bitCount = bitLengthOf(field->outputField);
      firstByte = c->byte;
      firstBits = (c->byte - 1) * 8 + c->bit - 1;
      // Bits are counted from 1 to 8. Five bits starting at byte 2, bit 6 give 11, which is
      // carried over to byte 3, bit 3. The byte must be advanced first, as the next line but one
      // reduces bit.
      c->bit += part->bit.bitCount;
      if (c->byte != 0) c->byte += (c->bit - 1) / 8;
      c->bit = (c->bit - 1) % 8 + 1;
    } else if (positional) {
      wholeByte();
      vh_new_positional_position(&part);
      part->positional.startPosition = c->byte;
      part->positional.dataType = static_cast<int32_t>(output.dataType);
      part->positional.formatSettings = output.format;
      part->positional.length = output.length;
      part->positional.encoding = encoding;
      firstByte = c->byte;
      if (output.length > 0 && hasFixedExtent(field->outputField, output)) {
        if (c->byte != 0) c->byte += output.length;
      } else {
        // The places after a field of open length are not known.
        c->byte = 0;
        if (made->name.length == 0) made->name = permanentText("FILLER");
      }
    } else {
      vh_new_delimited_position(&part);
      part->delimited.dataType = static_cast<int32_t>(output.dataType);
      part->delimited.formatSettings = output.format;
      part->delimited.encoding = encoding;
      part->delimited.startField = c->number;
      firstNumber = c->number;
      if (field->openEnded) {
        if (output.occurrence != 4) reportInternalError(kModule, 2550);
        part->delimited.endField = 0;
        // What follows a field without an end has no known number.
        c->number = 0;
        if (subtreeEnd(index) != fields_.size()) {
          reportFieldMessage(kMsgOpenEndedInMiddle, 32, field->name);
        }
      } else {
        part->delimited.endField = c->number;
        part->delimited.endOffset = 0;
        if (c->number != 0) ++c->number;
      }
    }
  } else if (!positional) {
    vh_new_delimited_position(&part);
    part->delimited.startField = c->number;
    firstNumber = c->number;
  } else if (field->bitGroup) {
    part = static_cast<PositionPart*>(vhgtmps(sizeof(PositionPart)));
    std::memset(static_cast<void*>(part), 0, sizeof(PositionPart));
    part->subKind = kBitPart;
    part->bit.bytePosition = c->byte;
    part->bit.bitLocation = c->bit;
    // The group's start as a bit offset from the record's beginning; its size is the difference to
    // the offset after its members.
    firstBits = (c->byte - 1) * 8 + c->bit - 1;
  } else {
    wholeByte();
    vh_new_positional_position(&part);
    part->positional.startPosition = c->byte;
    firstByte = c->byte;
  }
  part->level = static_cast<int32_t>(field->level) + 1;
  made->layout.positionPart = part;
  if (!field->included) {
    const size_t end = subtreeEnd(index);
    while (next < end) next = placeField(next, c, list);
    // The composite's size: what its members took.
    if (part->subKind == kBitPart) {
      // A group starting at byte 1, bit 4 has offset 3. When its members end with byte 2, bit 3 as
      // the next free place, the offset is 10 and the group has 7 bits.
      part->bit.bitCount = c->byte == 0 ? 0 : (c->byte - 1) * 8 + c->bit - 1 - firstBits;
    } else if (part->subKind == kPositionalPart) {
      // A trailing, partly used byte belongs to the composite, so it is completed before the
      // length is taken.
      wholeByte();
      part->positional.length = c->byte == 0 ? 0 : c->byte - firstByte;
    } else {
      // Counted from the numbers, so repeated members count with all their occurrences: starting
      // at 3 with 7 as the next number gives 4 fields, ending at field 6.
      part->delimited.fieldCount = c->number == 0 ? 0 : c->number - firstNumber;
      part->delimited.endField = c->number == 0 ? 0 : c->number - 1;
    }
  }
  // A repeated field: its repeats follow the first occurrence.
  if (field->occurrences > 0) {
    // The counters already stand behind the first occurrence, so only the others are added.
    const int32_t more = field->occurrences - 1;
    switch (part->subKind) {
      case kBitPart:
        vh_set_occurrence_count(field->occurrences, &part->bit.occurrenceCount, nullptr);
        if (c->byte != 0) {
          // Repeats of bit fields follow each other without gaps. Three occurrences of 3 bits from
          // byte 1, bit 1: 3 bits are used, 6 more make 9, and the next place is byte 2, bit 2.
          const int32_t bits = (c->byte - 1) * 8 + c->bit - 1 + more * part->bit.bitCount;
          c->byte = bits / 8 + 1;
          c->bit = bits % 8 + 1;
        }
        break;
      case kPositionalPart:
        vh_set_occurrence_count(field->occurrences, &part->positional.occurrenceCount,
                                reinterpret_cast<void**>(&part->positional.dimension));
        if (c->byte != 0) c->byte += more * part->positional.length;
        break;
      default: {
        vh_set_occurrence_count(field->occurrences, &part->delimited.occurrenceCount,
                                reinterpret_cast<void**>(&part->delimited.dimension));
        // A repeated composite takes as many fields per occurrence as it has members, a single
        // field takes one.
        const int32_t size = field->included ? 1 : part->delimited.fieldCount;
        if (c->number != 0) c->number += more * size;
        break;
      }
    }
  }
  return next;
}

// For character output with a format the encoding is derived from that format; otherwise the
// attribute's own value counts.
int32_t DynamicLayout::encodingIdOf(const ValueAttributes& output) const {
  if (output.dataType == kCharacter && output.format != nullptr) {
    return static_cast<int32_t>(getEffectiveFieldEncoding(
        static_cast<int32_t>(output.dataType), output.format));
  }
  return static_cast<int32_t>(output.encoding);
}

// Makes the definitions at the first call, links them into a chain and returns the same chain
// later. Call it after the kind is settled. For an XML layout it returns null each time.
FieldDefinition* DynamicLayout::getLayoutFieldDefinitions() {
  if (layoutFieldDefinitions_ != nullptr) return layoutFieldDefinitions_;
  std::vector<FieldDefinition*> list = makeLayoutFieldDefinitions();
  if (list.empty()) return nullptr;
  for (size_t i = 0; i + 1 < list.size(); ++i) list[i]->layout.nextLayoutField = list[i + 1];
  layoutFieldDefinitions_ = list.front();
  return layoutFieldDefinitions_;
}

// Enters the described fields into the symbol table so that later statements can name them. The
// first name that is refused ends the run with false; names entered before it stay. Without
// definitions, as for XML, it succeeds with nothing entered.
bool DynamicLayout::registerLayoutFieldNames() {
  for (FieldDefinition* field = getLayoutFieldDefinitions(); field != nullptr;
       field = field->layout.nextLayoutField) {
    // Fields made without a name cannot be referred to and are left out.
    if (field->name.length <= 0) continue;
    int32_t level = field->layout.positionPart->level;
    // The names come from no task text: a level change is reported without a place.
    SymbolEntry* entry = vhrnfld(field->name.data, nullptr, field->name.length, &level, 0);
    if (entry == nullptr) return false;
    entry->data = field;
  }
  return true;
}

// Finds the description file for an exported layout and writes it. Nothing happens for a layout
// that is not exported, and a target without a file name is answered with a message.
void DynamicLayout::setUpDescriptionFile(OutputEntry* output) {
  if (!exported()) return;
  const TargetFilePart* file = vhopf_get_file(output);
  if (file == nullptr || file->nameLength <= 0 || file->name == nullptr) {
    vhperr(kMsgExportNeedsNamedTarget, 32, nullptr, 0);
    return;
  }
  const std::string name =
      describeFileName(std::string(file->name, static_cast<size_t>(file->nameLength)));
  // An empty name means its message was already issued; without definitions there is nothing to
  // describe.
  if (name.empty() || getLayoutFieldDefinitions() == nullptr) return;
  exportFile_ = exportFileNamed(name);
  if (exportFile_ != nullptr) writeDescription(name);
}

// Builds the path from the target's folder and the layout's name: target "/out/data" and layout
// "cust" give "/out/cust.txt". A target without a folder uses TLVDataDirectory when that is set
// and not empty, otherwise the name stays relative. An unsuitable layout name gives an empty
// string after a message.
std::string DynamicLayout::describeFileName(const std::string& targetPath) const {
  std::string directory;
  const size_t slash = targetPath.rfind('/');
  if (slash != std::string::npos) {
    directory = targetPath.substr(0, slash == 0 ? 1 : slash);
  } else if (const char* data = std::getenv("TLVDataDirectory"); data != nullptr && *data != 0) {
    directory = data;
  }
  FileNameValidationHelper validation;
  if (!validation.isValid(name_, FileNameValidationHelper::kAtStart |
                                     FileNameValidationHelper::kAtEnd)) {
    vhperr(kMsgLayoutNameNotFileName, 32, nullptr, 1, kInsertText, name_.data(),
           static_cast<int>(name_.size()));
    return std::string();
  }
  if (directory.empty()) return name_ + ".txt";
  // The root folder already ends in a slash, as may the environment value, so no second one is
  // added.
  if (directory.back() != '/') directory += '/';
  return directory + name_ + ".txt";
}

// Returns the file definition for the name, one per name, or null when the file cannot be used.
void* DynamicLayout::exportFileNamed(const std::string& fileName) {
  FileNameToFileAttributeMap* files = FileNameToFileAttributeMap::get();
  void* made = nullptr;
  // A null entry is a remembered failure and is returned as such, without a second message.
  if (files->find(fileName, &made)) return made;
  if (!writable(fileName)) {
    // The cause is queued first; the export message below then follows it.
    vhmsg_queue(kMsgNoAccess, 32, 1, kInsertText, fileName.data(),
                static_cast<int>(fileName.size()));
  } else {
    int32_t isDirectory = 0;
    vhfiledef_build(0, fileName.data(), static_cast<int32_t>(fileName.size()), fileName.data(),
                    static_cast<int32_t>(fileName.size()), -1, nullptr, &isDirectory, &made);
    // A directory cannot take the description, so it counts as a failure.
    if (isDirectory != 0) made = nullptr;
  }
  if (made == nullptr) {
    vhperr(kMsgExportFailed, 32, nullptr, 1, kInsertText, fileName.data(),
           static_cast<int>(fileName.size()));
  }
  // Failures are stored too, which is what keeps a second target of the same name from repeating
  // the messages.
  files->insert(fileName, made);
  return made;
}

void DynamicLayout::writeDescription(const std::string& fileName) const {
  // The getter makes and stores the definitions on demand and so is not const; the cast lets this
  // const method use it.
  const FieldDefinition* layout = const_cast<DynamicLayout*>(this)->getLayoutFieldDefinitions();
  if (layout == nullptr || getExportFile() == nullptr) return;
  // One description per file and invocation: a second target naming the same file leaves the
  // first target's description. The generator owns the writer; it opens, writes and closes it.
  RecordLayoutMetadataGenerator* generator = vhorfmi_register_description(fileName, [&] {
    return new RecordLayoutTLVOptionsGenerator(
        new VHOutfileWriter(static_cast<FileDefinition*>(getExportFile())), 0);
  });
  // No generator means the file already has its description, and it is left as it is.
  if (generator == nullptr) return;
  generator->generate(layout);
  generator->writeAll();
}

DynamicLayout* newDynamicLayout(const DynamicLayoutDefinition* definition,
                                FieldResolutionContext* context, bool inputReformatted,
                                int32_t enclosingMode, const ReformatEnclosure* enclosingSpec,
                                int32_t separatorMode, const SeparatorText* separatorSpec,
                                int32_t targetEncoding) {
  if (definition == nullptr) reportInternalError(kModule, 367);
  auto* layout = new DynamicLayout(definition, context, inputReformatted, enclosingMode,
                                   enclosingSpec, separatorMode, separatorSpec, targetEncoding);
  // A current collector gets the layout as well; without one, only the caller holds it.
  if (ObjectCollector* collector = objectcollector_current()) collector->add(layout);
  return layout;
}
