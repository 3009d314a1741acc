// The mapped target layout; see MappedLayout.h.
#include "engine/layouts/MappedLayout.h"

#include "common/Generic/Utilities/InternalError.h"
#include "common/Generic/Utilities/ObjectCollector.h"
#include "common/Generic/Utilities/CountedTextString.h"
#include "common/XML/XMLDocumentField.h"
#include "common/XML/XMLDocumentLayout.h"
#include "engine/api/vherrframe.h"
#include "engine/api/vhperr.h"
#include "engine/conversions/vhconvdf.h"
#include "engine/conversions/vhdtclas.h"
#include "engine/conversions/vhopcls.h"
#include "engine/definitions/FieldRecords.h"
#include "engine/definitions/TaskDefinition.h"
#include "engine/definitions/VHValueNodeHelper.h"
#include "engine/definitions/vhchkfl.h"
#include "engine/definitions/vhdefalloc.h"
#include "engine/conversions/vhdtypes.h"
#include "engine/fields/FieldResolution.h"
#include "engine/fields/NullIndication.h"
#include "engine/fields/SubfieldSpecIterator.h"
#include "engine/files/vhXmlInput.h"
#include "engine/language/QualifiedNamePart.h"
#include "engine/language/vhsymb.h"
#include "engine/language/vhsymref.h"

namespace {

// Builds the target layout of a reformat that maps source fields onto an existing record layout or
// XML document layout. The build steps share fields_: the target fields are made first, the
// mappings then find them by name and attach a source field with its checked attributes, and the
// output fields are derived from those attachments. Each step reads what the one before it left,
// so build() runs them in a fixed order and stops at the first failure. A field carries either
// targetField (record layouts) or xmlField (XML layouts), and the helpers test xmlField first.
// Messages of severity 32 go with a failed step, those of severity 2 let the build go on.
constexpr const char* kMappedLayoutModule = "MappedLayout";
constexpr int kMsgNoMapping = 2632;          // RMAPMISS
constexpr int kMsgTargetNotFound = 2633;     // RMAPIGNR
constexpr int kMsgNullInserted = 2634;       // RMAPNULL
constexpr int kMsgIncompatible = 2635;       // RMAPNCMP
constexpr int kMsgNullableToNotNullable = 2636;  // RMAPNLST
constexpr int kMsgCompositeTarget = 2638;    // RMAPCMFL
constexpr int kMsgMappedTwice = 2641;        // RMAPMULT
constexpr int kMsgCompressedPositional = 2643;  // CMPRSNVL
constexpr int kMsgMappedLayoutNotDefined = 297;  // FLND

constexpr int32_t kMappedKindLayout = 2;
constexpr int32_t kNoFieldEncoding = 9;  // a field without an encoding of its own
constexpr int32_t kMappedKindValue = 3;
// Values of PositionPart's subKind. They tell which of the members bit, positional and delimited
// applies, so subKind has to be tested before one of them is read.
constexpr int32_t kMappedBitPart = 0;
constexpr int32_t kMappedPositionalPart = 1;
constexpr int32_t kMappedDelimitedPart = 2;

// The target field's data type and length. An XML field's value is written as its text: a
// number element takes a number, any other a text (a date element a date or its text); its
// length is the value's own.
void typeAndLength(const MappedLayoutField* target, int32_t* dataType, int32_t* length) {
  *dataType = 0;
  *length = 0;
  // XML fields have no targetField, so this branch must return before the record path dereferences
  // it. Elements outside category 2 keep data type 0.
  if (target->xmlField != nullptr) {
    const auto* xml = dynamic_cast<const XMLDocumentFieldImp*>(target->xmlField);
    if (xml != nullptr && xml->getTypeCategory() == 2) *dataType = kTypeEditedNumeric;
    return;
  }
  const PositionPart* part = target->targetField->layout.positionPart;
  if (part == nullptr) return;
  // A bit part leaves both results at 0, and a delimited part sets only the type. The length of 0
  // then tells makeOutputFields to give the output field no length of its own.
  if (part->subKind == kMappedPositionalPart) {
    *dataType = part->positional.dataType;
    *length = part->positional.length;
  } else if (part->subKind == kMappedDelimitedPart) {
    *dataType = part->delimited.dataType;
  }
}

// A target field that may hold null: null if empty, or a null indicator byte; an XML element
// that may be nil.
bool externallyNullable(const MappedLayoutField* target) {
  // Must come first: targetField is null for an XML field.
  if (target->xmlField != nullptr) return target->xmlField->isNillable();
  const FieldDefinition* field = target->targetField;
  return field->layout.nullIndication == 2 || field->layout.nullIndication == 8;
}

std::string itemName(const LayoutItem* item) {
  return std::string(item->itemName, static_cast<size_t>(item->itemNameLength));
}

// The source's name for messages. applyMappings calls it before it has checked the item's value,
// so a missing value or one that is no single field has to yield an empty string here.
std::string sourceName(const LayoutItem* item) {
  const ValueSpec* value = item->itemValue;
  if (value == nullptr || value->valueKind != 0 || value->node == nullptr) return std::string();
  const auto* node = static_cast<const ValueNode*>(value->node);
  // With referenceKind 1 the node points at a field definition already; otherwise it points at a
  // name reference still to be resolved. applyMappings makes the same distinction when it resolves
  // the source.
  if (node->referenceKind == 1) return countedtext_to_string(static_cast<const FieldDefinition*>(node->target)->name);
  return layout_name_text(static_cast<const NameReference*>(node->target));
}

}  // namespace

MappedLayout::MappedLayout(const std::string& layoutName, void* layoutReference,
                           FieldResolutionContext* context, bool inputReformatted,
                           int32_t enclosingMode, const ReformatEnclosure* enclosingSpec,
                           bool compressed, LayoutItem* mappings, bool xml)
    : ReformattedLayout(layoutName, context, inputReformatted, enclosingMode, enclosingSpec, 0,
                        nullptr),
      layoutReference_(layoutReference),
      mappings_(mappings) {
  compressed_ = compressed;
  // The kind has to be set before build(), because makeTargetFields branches on it. For a record
  // layout a kind still unsettled is derived there from the first field.
  if (xml) kind_ = kLayoutXml;
}

// found_ is non-null here only when the XML layout was never attached, for example after a failed
// mapping; attachXMLDocumentLayout clears it when it hands the object on.
MappedLayout::~MappedLayout() { delete found_; }

bool MappedLayout::build() {
  valid_ = makeTargetFields();
  if (valid_) valid_ = applyMappings();
  // Runs after applyMappings, which records the join side of each mapped field.
  if (valid_) valid_ = settleJoinSides();
  if (valid_) valid_ = makeOutputFields();
  if (valid_) makeItems();
  if (valid_ && kind_ == kLayoutXml) {
    // Attaching comes after the output fields are made and the fields have passed the XML check.
    // If that check fails, found_ keeps the document layout and the destructor frees it. The
    // record descriptor is made only once the layout is attached.
    valid_ = checkFieldsForXML() && attachXMLDocumentLayout();
    if (valid_) valid_ = makeRecordDescriptor();
  }
  return valid_;
}

bool MappedLayout::makeXmlTargetFields() {
  delete found_;
  found_ = vhxmlinput_task_layout(name_, context_->task);
  if (found_ == nullptr) {
    vhperr(kMsgMappedLayoutNotDefined, 32, nullptr, 1, kInsertText, name_.data(),
           static_cast<int>(name_.size()));
    return false;
  }
  // The document layout's fields in pre-order under the layout: elements with children are
  // composites; every element and attribute without children is written.
  struct Walk {
    static void fields(XMLDocumentField* parent, uint32_t level,
                       std::vector<ReformattedLayoutField*>* out) {
      // A parent is pushed before its children. An element "order" with children "id" and "date"
      // gives order at level 2, not included, then id and date at level 3, both included.
      for (int i = 0; i < parent->getChildCount(); ++i) {
        XMLDocumentField* xml = parent->getChild(i);
        auto* field = new MappedLayoutField(xml->getName(), level, 0);
        field->xmlField = xml;
        out->push_back(field);
        if (xml->hasChildren()) {
          // Only fields without children carry a value; applyMappings refuses a mapping onto a
          // field that is not included.
          field->included = false;
          fields(xml, level + 1, out);
        } else {
          if (!xml->isIncluded()) xml->include(false);
          // A value of the source's layout is not this layout's: each is given its own.
          xml->setNullIndicatorValueId(nullptr);
        }
      }
    }
  };
  // Level 2 places the document's top elements directly below the layout itself.
  Walk::fields(found_, 2, &fields_);
  if (fields_.empty()) reportInternalError(kMappedLayoutModule, 423);
  settleEnclosingMode();
  return true;
}

// Moves ownership from found_ to xmlLayout_. A second call finds found_ null, marks the layout
// invalid and answers false.
bool MappedLayout::attachXMLDocumentLayout() {
  if (kind_ != kLayoutXml) reportInternalError(kMappedLayoutModule, 1243);
  if (found_ == nullptr) {
    valid_ = false;
    return false;
  }
  delete xmlLayout_;
  xmlLayout_ = found_;
  // Without this the destructor would delete the object that xmlLayout_ now points to.
  found_ = nullptr;
  return true;
}

bool MappedLayout::makeTargetFields() {
  if (kind_ == kLayoutXml) return makeXmlTargetFields();
  FieldDefinition* record =
      fieldresolution_resolve_field(layoutReference_, 0, context_, nullptr);
  if (record == nullptr) return false;
  SubfieldSpecIterator subfields(record);
  // output_layout_bind makes a mapped record layout only when resolveTargetLayoutName answered 1,
  // which requires at least one subfield, so an empty record here is an internal error and not a
  // user's mistake.
  if (!subfields.next()) reportInternalError(kMappedLayoutModule, 423);
  do {
    FieldDefinition* sub = nullptr;
    int32_t level = 0;
    subfields.get(&sub, &level);
    // A field turns out to be a composite only when the next one lies deeper. With levels 2, 2, 3,
    // 3, 2 the second field is excluded when the first level 3 arrives; the other four stay
    // included.
    if (!fields_.empty() && fields_.back()->level < static_cast<uint32_t>(level)) {
      fields_.back()->included = false;
    }
    auto* field = new MappedLayoutField(countedtext_to_string(sub->name), static_cast<uint32_t>(level), 0);
    field->targetField = sub;
    const PositionPart* part = sub->layout.positionPart;
    if (part != nullptr) {
      // The occurrence count sits in a different member for each kind of part. A field without a
      // position part keeps the count it was constructed with.
      field->setOccurrences(part->subKind == kMappedPositionalPart
                                ? part->positional.occurrenceCount
                            : part->subKind == kMappedBitPart ? part->bit.occurrenceCount
                                                              : part->delimited.occurrenceCount);
    }
    fields_.push_back(field);
  } while (subfields.next());
  // The first field alone decides the kind: a delimited part makes the layout delimited, while a
  // bit part, a positional part or no part at all makes it positional. fields_[0] exists because
  // the loop above runs at least once.
  if (kind_ == kLayoutUnsettled) {
    const PositionPart* first = static_cast<MappedLayoutField*>(fields_[0])->targetField
                                    ->layout.positionPart;
    kind_ = first != nullptr && first->subKind == kMappedDelimitedPart ? kLayoutDelimited
                                                                 : kLayoutPositional;
  }
  bool ok = true;
  // Has to follow the settling of the kind. The flag is cleared and the step goes on to settle the
  // enclosing mode, but it still answers false, so the build stops after it.
  if (kind_ == kLayoutPositional && compressed_) {
    compressed_ = false;
    vhperr(kMsgCompressedPositional, 32, nullptr, 1, kInsertText, name_.data(),
           static_cast<int>(name_.size()));
    ok = false;
  }
  settleEnclosingMode();
  return ok;
}

// Works in two passes. The first walks the mapping items and attaches each source to its target
// field, returning at the first severe error; the second walks the target fields and looks for
// those no mapping reached.
bool MappedLayout::applyMappings() {
  if (mappings_ == nullptr) reportInternalError(kMappedLayoutModule, 591);
  for (LayoutItem* item = mappings_; item != nullptr; item = item->next) {
    const std::string target = itemName(item);
    const std::string source = sourceName(item);
    NameReference name{static_cast<int64_t>(target.size()), target.data(), 0, nullptr};
    MessageRecord* message = nullptr;
    const int32_t index = findField(&name, &message);
    if (index < 0) {
      if (message != nullptr) vhmsg_append_pending(message);
      // A mapping to an unknown target is dropped with a warning, and the layout can still become
      // valid. A message from the lookup itself is queued first.
      vhperr(kMsgTargetNotFound, 2, nullptr, 2, kInsertText, target.data(),
             static_cast<int>(target.size()), kInsertText, source.data(),
             static_cast<int>(source.size()));
      continue;
    }
    auto* field = static_cast<MappedLayoutField*>(fields_[static_cast<size_t>(index)]);
    if (!field->included) {
      vhperr(kMsgCompositeTarget, 32, nullptr, 1, kInsertText, target.data(),
             static_cast<int>(target.size()));
      return false;
    }
    const ValueSpec* value = item->itemValue;
    if (value == nullptr || value->valueKind != 0) return false;  // not a single field
    // The flag is set further down once the source is resolved, so a second item for the same
    // target ends the build instead of replacing the first source.
    if (field->mapped) {
      vhperr(kMsgMappedTwice, 32, nullptr, 1, kInsertText, target.data(),
             static_cast<int>(target.size()));
      return false;
    }
    const auto* node = static_cast<const ValueNode*>(value->node);
    if (!checkJoinSide(node->joinSide, &node->sideLocation)) return false;
    FieldDefinition* sourceField = fieldresolution_resolve_field(
        node->target, node->referenceKind == 1 ? 1 : 0, context_, &node->nameLocation);
    if (sourceField == nullptr) return false;
    field->sourceField = sourceField;
    field->joinSide = node->joinSide;
    field->mapped = true;
    // The attributes stay with the field: makeXmlOutputField picks the written form from them and
    // writesSourceAsRead compares them with the output's.
    vh_init_field_attributes(&field->sourceAttributes);
    vhchkfl_with_side(sourceField, node->joinSide, context_, &field->sourceAttributes);
    if (field->sourceAttributes.valid != 1) return false;
    int32_t targetType = 0;
    int32_t targetLength = 0;
    typeAndLength(field, &targetType, &targetLength);
    // The two data types alone decide whether the mapping is allowed; the target's length is
    // applied later by makeOutputFields.
    if (vh_conversion_table_allows(static_cast<int32_t>(field->sourceAttributes.dataType),
                                   targetType) == 0) {
      vhperr(kMsgIncompatible, 32, nullptr, 2, kInsertText, source.data(),
             static_cast<int>(source.size()), kInsertText, target.data(),
             static_cast<int>(target.size()));
      return false;
    }
    // A null reaches a target that cannot say it as the value's empty or zero form.
    ExternalNullIndication indication{};
    if (externalnullindication_get(sourceField, &indication) && !externallyNullable(field)) {
      vhperr(kMsgNullableToNotNullable, 2, nullptr, 2, kInsertText, source.data(),
             static_cast<int>(source.size()), kInsertText, target.data(),
             static_cast<int>(target.size()));
    }
  }
  // The loop does not stop at the first gap, so one run reports them all. With three unmapped
  // fields of which one is nullable, it issues 2634 once and 2632 twice, and answers false.
  bool ok = true;
  for (ReformattedLayoutField* base : fields_) {
    auto* field = static_cast<MappedLayoutField*>(base);
    // Unnamed fields are passed over without a message; in a record layout makeOutputFields gives
    // them a value field that has no source.
    if (!field->included || field->mapped || field->name.empty()) continue;
    if (externallyNullable(field)) {
      vhperr(kMsgNullInserted, 2, nullptr, 1, kInsertText, field->name.data(),
             static_cast<int>(field->name.size()));
    } else {
      vhperr(kMsgNoMapping, 32, nullptr, 1, kInsertText, field->name.data(),
             static_cast<int>(field->name.size()));
      ok = false;
    }
  }
  return ok;
}

// The argument must be a field of this layout, since it is cast without a check. A character
// source of length 10 onto a character target of length 10 in the same encoding qualifies; with a
// target length of 12 it needs conversion and the answer is false.
bool MappedLayout::writesSourceAsRead(const ReformattedLayoutField& base) const {
  const auto& field = static_cast<const MappedLayoutField&>(base);
  const ValueAttributes& in = field.sourceAttributes;
  const ValueAttributes& out = field.outputAttributes;
  const auto type = static_cast<int32_t>(in.dataType);
  const bool plain = type == kTypeCharacter || (vhopcls(type) & (kClassDecimal | kClassInteger |
                                                                 kClassFloat)) != 0;
  // mapped is tested because only applyMappings fills the source attributes. xmlField is tested
  // before externallyNullable, which therefore looks at the record field's null indication.
  return field.mapped && field.xmlField == nullptr && plain && out.dataType == in.dataType &&
         out.length == in.length && out.decimals == in.decimals && out.encoding == in.encoding &&
         in.hasProcessingFormat == 0 && out.hasProcessingFormat == 0 && in.isBitField == 0 &&
         field.encoding == kNoFieldEncoding && !externallyNullable(&field);
}

bool MappedLayout::makeOutputFields() {
  for (ReformattedLayoutField* base : fields_) {
    auto* field = static_cast<MappedLayoutField*>(base);
    if (!field->included) continue;
    if (field->xmlField != nullptr) {
      if (!makeXmlOutputField(field)) return false;
      continue;
    }
    int32_t targetType = 0;
    int32_t targetLength = 0;
    typeAndLength(field, &targetType, &targetLength);
    FieldDefinition* output = nullptr;
    if (field->mapped && !field->name.empty()) {
      // The source's value, converted to the target field's type and length; an XML element's
      // text is the source value's (the document's writer converts it).
      output = newValueFieldOver(field->sourceField, field->joinSide);
    } else {
      vh_new_value_field(&output);
      output->value.value = valuespec_new_function();
    }
    if (field->xmlField == nullptr || !field->mapped) output->value.dataType = targetType;
    // Only a positional target has a length here; for a delimited one no length is marked as
    // given.
    if (targetLength > 0) {
      output->value.length = targetLength;
      output->value.lengthGiven = 1;
    }
    // outputField is set only after the check has found the attributes valid, so a failed check
    // leaves the field without it.
    vh_init_field_attributes(&field->outputAttributes);
    vhchkfl(output, context_, &field->outputAttributes);
    if (field->outputAttributes.valid != 1) return false;
    field->outputField = output;
  }
  return true;
}

bool MappedLayout::makeXmlOutputField(MappedLayoutField* field) {
  // An element's text is its value's: text, dates and numbers of a text form are written as
  // the source holds them (with the source's null indicator byte, so that a null is written
  // nil or empty), other numbers as edited numerics; an unmapped element is null.
  FieldDefinition* output = nullptr;
  if (field->mapped) {
    const ValueAttributes& source = field->sourceAttributes;
    const auto type = static_cast<int32_t>(source.dataType);
    // Digits in these two types are already readable text, but a scale is not visible in them. A
    // leading-separate number with 0 decimals is thus written as it is, while one with 2 decimals
    // takes the edited form below.
    const bool plainNumber = (type == kTypeUnsignedDecimal || type == kTypeLeadingSeparate) &&
                             source.decimals <= 0;
    // A large object maps only onto a large object, which no XML element is: the mapping check
    // refuses it with 2635 before the output fields are made.
    if (type == kTypeLargeObject) reportInternalError(kMappedLayoutModule, 862);
    if (vhdtclas(type) != kTypeClassNumeric || type == kTypeEditedNumeric ||
        type == kTypeScientific || plainNumber) {
      // The source field itself serves as output field here, not a copy, so it must not be
      // changed; the other branches make a new value field and set its type and length.
      output = field->sourceField;
    } else {
      output = vh_new_named_value_field(field->sourceField, context_->task);
      output->name.data = nullptr;
      output->value.dataType = kTypeEditedNumeric;
      // The length is computed from the source's type, length and scale so that the edited text
      // fits. A negative scale is passed as 0, and a result of 0 or less is an internal error.
      output->value.length =
          vhscllen(type, source.length, source.decimals > 0 ? source.decimals : 0,
                   kTypeEditedNumeric);
      if (output->value.length <= 0) reportInternalError(kMappedLayoutModule, 1087);
      output->value.lengthGiven = 1;
    }
  } else {
    // No value: a null text without its blank, which the element's writer leaves empty.
    FieldDefinition* null = valuefield_new_null();
    null->value.dataType = kTypeCharacter;
    null->value.length = 1;
    null->value.lengthGiven = 1;
    output = vh_new_named_value_field(null, context_->task);
    output->name.data = nullptr;
    vhvaluenode_make_compress_field(0, &output->value.value);
  }
  vh_init_field_attributes(&field->outputAttributes);
  vhchkfl(output, context_, &field->outputAttributes);
  if (field->outputAttributes.valid != 1) return false;
  field->outputField = output;
  return true;
}

int resolveTargetLayoutName(const void* layoutReference) {
  constexpr int32_t kFieldSymbol = 0;
  SymbolEntry* entry = nullptr;
  const int found = vhsymb_resolve(static_cast<const QualifiedNamePart*>(layoutReference),
                                   kFieldSymbol, &entry);
  // Both kinds of ambiguity answer 2, which output_layout_bind reports as 475; an answer of 0
  // becomes 297.
  if (found == kSymbolAmbiguous || found == kSymbolAmbiguousLevel) return 2;
  if (found != kSymbolFound || entry == nullptr) return 0;
  auto* field = static_cast<FieldDefinition*>(entry->data);
  if (field == nullptr || field->kind != 2) return 0;
  SubfieldSpecIterator subfields(field);
  // A layout without fields counts as not found, which keeps makeTargetFields from meeting an
  // empty record.
  return subfields.next() ? 1 : 0;
}

// Only constructs and registers the layout; the caller still has to run build() before using it.
MappedLayout* newMappedLayout(const std::string& layoutName, void* layoutReference,
                              FieldResolutionContext* context, bool inputReformatted,
                              int32_t enclosingMode, const ReformatEnclosure* enclosingSpec,
                              bool compressed, LayoutItem* mappings, bool xml) {
  auto* layout = new MappedLayout(layoutName, layoutReference, context, inputReformatted,
                                  enclosingMode, enclosingSpec, compressed, mappings, xml);
  // When there is no current collector the layout is returned unregistered.
  if (ObjectCollector* collector = objectcollector_current()) collector->add(layout);
  return layout;
}
