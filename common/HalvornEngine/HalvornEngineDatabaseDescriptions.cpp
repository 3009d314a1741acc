// The description adapters over the database layer's records.
#include "common/HalvornEngine/HalvornEngineDatabaseDescriptions.h"

#include <map>

#include "common/DatabaseIo/ColumnFormat.h"
#include "common/DatabaseIo/DatabaseDataType.h"
#include "common/DatabaseIo/SapBrowsingTypes.h"
#include "common/Generic/Utilities/InternalError.h"
#include "common/ValueHandling/ValueFormat.h"

namespace {
// The adapters answer the engine's questions from database records, in three shapes: flat arrays,
// single records, and trees linked by first child and next sibling. Column answers go through the
// column's format and fall back to 0, false, null or an empty text when there is none. Parameter
// answers are read straight from the node. Optional numbers from columns, column types and
// parameters all pass through one helper, so they behave alike. Trees are linked while they are
// built, and the two kinds differ in who deletes a sibling.
const char kHalvornEngineDatabaseDescriptionsSource[] =
    "HalvornEngine/HalvornEngineDatabaseDescriptions.cpp";

// Returns whether the value is set and writes it only then, so a caller's variable keeps its old
// content on false. A null pointer is allowed and asks only whether the value is set.
bool optional(bool set, int32_t stored, int32_t* value) {
  if (set && value != nullptr) *value = stored;
  return set;
}
}  // namespace

// ---------------------------------------------------------------------------------------------
// Data-source names.

HalvornEngineDatabaseDescriptionArrayAdapter::HalvornEngineDatabaseDescriptionArrayAdapter(
    const std::vector<std::string>& names)
    : descriptions_(new HalvornEngineDatabaseDescriptionAdapter[names.size()]),
      count_(static_cast<int32_t>(names.size())) {
  // The array is made of default elements first, since new[] cannot pass each its name, and each
  // is then overwritten by assignment. An empty list gives a count of 0 and an array that must
  // still be deleted.
  for (size_t i = 0; i < names.size(); ++i) {
    descriptions_[i] = HalvornEngineDatabaseDescriptionAdapter(names[i]);
  }
}

HalvornEngineDatabaseDescriptionArrayAdapter::~HalvornEngineDatabaseDescriptionArrayAdapter() {
  delete[] descriptions_;  // the elements go from the last to the first
}

// ---------------------------------------------------------------------------------------------
// Function modules and the object tree.

HalvornEngineDatabaseFunctionDescriptionAdapter::HalvornEngineDatabaseFunctionDescriptionAdapter(
    FunctionDescription* description)
    : description_(description) {
  if (description == nullptr) reportInternalError(kHalvornEngineDatabaseDescriptionsSource, 43);
}

HalvornEngineDatabaseFunctionDescriptionAdapter::
    ~HalvornEngineDatabaseFunctionDescriptionAdapter() {
  delete description_;
}

void HalvornEngineDatabaseFunctionDescriptionAdapter::getName(std::string& text) const {
  text = description_->getName();
}

void HalvornEngineDatabaseFunctionDescriptionAdapter::getShortText(std::string& text) const {
  text = description_->getShortText();
}

// The adapter stays the owner and deletes the record in its destructor, so the pointer must not be
// deleted by the caller or used after the adapter is gone.
FunctionDescription* HalvornEngineDatabaseFunctionDescriptionAdapter::getFunctionDescription()
    const {
  if (description_ == nullptr) reportInternalError(kHalvornEngineDatabaseDescriptionsSource, 62);
  return description_;
}

HalvornEngineDatabaseObjectDescriptionAdapter::HalvornEngineDatabaseObjectDescriptionAdapter(
    ObjectDescription* object)
    : object_(object) {}

HalvornEngineDatabaseObjectDescriptionAdapter::~HalvornEngineDatabaseObjectDescriptionAdapter() {
  delete object_;
  // This step does recurse, but only as deep as the tree has levels, because the children's
  // sibling chain is taken apart by the loop in the first child's destructor.
  delete firstChild_;
  // The sibling chain goes one after another, not by a recursion as deep as the chain is long.
  HalvornEngineDatabaseObjectDescriptionAdapter* sibling = nextSibling_;
  while (sibling != nullptr) {
    HalvornEngineDatabaseObjectDescriptionAdapter* next = sibling->nextSibling_;
    // Unlinking comes before the delete: otherwise the sibling's own destructor would delete the
    // rest of the chain, and this loop would go on to delete the same adapters again.
    sibling->nextSibling_ = nullptr;
    delete sibling;
    sibling = next;
  }
}

int32_t HalvornEngineDatabaseObjectDescriptionAdapter::getObjectType() const {
  return object_->getObjectType();
}

void HalvornEngineDatabaseObjectDescriptionAdapter::getName(std::string& text) const {
  text = object_->getName();
}

void HalvornEngineDatabaseObjectDescriptionAdapter::getShortText(std::string& text) const {
  text = object_->getShortText();
}

// Appends at the end, so children keep the order in which they are added. Each call walks the
// whole chain, which makes the cost of many children under one parent grow with the square of
// their number.
void HalvornEngineDatabaseObjectDescriptionAdapter::appendChild(
    HalvornEngineDatabaseObjectDescriptionAdapter* child) {
  if (firstChild_ == nullptr) {
    firstChild_ = child;
    return;
  }
  HalvornEngineDatabaseObjectDescriptionAdapter* last = firstChild_;
  while (last->nextSibling_ != nullptr) last = last->nextSibling_;
  last->nextSibling_ = child;
}

// Links each object under the adapter registered for its parent's id. For A, B under A, C under B
// and D under A, the root A has first child B, B has first child C, and B's next sibling is D. An
// empty list leaves the root null.
void HalvornEngineDatabaseObjectDescriptionAdapter::buildObjectDescriptionTree(
    const std::vector<ObjectDescription*>& objects,
    HalvornEngineDatabaseObjectDescriptionAdapter** root) {
  *root = nullptr;
  std::map<std::string, HalvornEngineDatabaseObjectDescriptionAdapter*> byKey;
  for (size_t i = 0; i < objects.size(); ++i) {
    ObjectDescription* object = objects[i];
    auto* adapter = new HalvornEngineDatabaseObjectDescriptionAdapter(object);
    // If an id occurs twice, the later adapter replaces the earlier one in the map and receives
    // the children that follow; the earlier one stays in the tree with those it already has.
    byKey[object->getId()] = adapter;
    // The first object becomes the root without a look at its parent id, which need not be known
    // here.
    if (i == 0) {
      *root = adapter;
      continue;
    }
    auto parent = byKey.find(object->getParentId());
    if (parent == byKey.end()) reportInternalError(kHalvornEngineDatabaseDescriptionsSource, 134);
    parent->second->appendChild(adapter);
  }
}

// ---------------------------------------------------------------------------------------------
// Columns.

int32_t HalvornEngineDatabaseColumnDescriptionAdapter::getValueType() const {
  const ColumnFormat* format = column_.getColumnFormat();
  return format != nullptr ? format->getValueType() : 0;
}

std::string HalvornEngineDatabaseColumnDescriptionAdapter::getTypeName() const {
  const ColumnFormat* format = column_.getColumnFormat();
  return format != nullptr ? format->getDataType()->getTypeName() : std::string();
}

// The format is asked whether it has a value format before it is told to hand one out, so a column
// without one yields null.
const ValueFormat* HalvornEngineDatabaseColumnDescriptionAdapter::getValueFormat() const {
  ColumnFormat* format = column_.getColumnFormat();
  if (format == nullptr || !format->hasValueFormat()) return nullptr;
  return format->getValueFormat();
}

// Whether a length is reported depends on the data type taking one, not on the column's own
// hasLength, which isLengthSet answers. The two can therefore differ for the same column.
bool HalvornEngineDatabaseColumnDescriptionAdapter::getLength(int32_t* value) const {
  const ColumnFormat* format = column_.getColumnFormat();
  return format != nullptr &&
         optional(format->getDataType()->hasLength(), format->getLength(), value);
}

bool HalvornEngineDatabaseColumnDescriptionAdapter::getPrecision(int32_t* value) const {
  // A precision counts only where the type takes one and the column holds one: a number
  // without a declared precision is a floating number.
  const ColumnFormat* format = column_.getColumnFormat();
  return format != nullptr &&
         optional(format->getDataType()->hasPrecision() && format->hasPrecision(),
                  format->getPrecision(), value);
}

// Unlike the precision, the scale is reported whenever the type takes one, even if the column
// itself holds none; isScaleSet tells that case apart.
bool HalvornEngineDatabaseColumnDescriptionAdapter::getScale(int32_t* value) const {
  const ColumnFormat* format = column_.getColumnFormat();
  return format != nullptr &&
         optional(format->getDataType()->hasScale(), format->getScale(), value);
}

int32_t HalvornEngineDatabaseColumnDescriptionAdapter::getDateTimePartsMask() const {
  const ColumnFormat* format = column_.getColumnFormat();
  return format != nullptr ? format->getDateTimeParts() : 0;
}

int32_t HalvornEngineDatabaseColumnDescriptionAdapter::getColumnEncoding() const {
  const ColumnFormat* format = column_.getColumnFormat();
  return format != nullptr ? format->getCharacterEncoding() : 0;
}

bool HalvornEngineDatabaseColumnDescriptionAdapter::isLoadable() const {
  const ColumnFormat* format = column_.getColumnFormat();
  return format != nullptr && format->isWritable();
}

// Only columns of value type 6 are asked for their LOB information; for the others the answer is
// null.
LOBObject* HalvornEngineDatabaseColumnDescriptionAdapter::getLobObject() const {
  ColumnFormat* format = column_.getColumnFormat();
  if (format == nullptr || format->getValueType() != 6) return nullptr;
  return format->getLobInfo();
}

bool HalvornEngineDatabaseColumnDescriptionAdapter::isPrecisionSet() const {
  const ColumnFormat* format = column_.getColumnFormat();
  return format != nullptr && format->hasPrecision();
}

bool HalvornEngineDatabaseColumnDescriptionAdapter::isScaleSet() const {
  const ColumnFormat* format = column_.getColumnFormat();
  return format != nullptr && format->hasScale();
}

bool HalvornEngineDatabaseColumnDescriptionAdapter::isLengthSet() const {
  const ColumnFormat* format = column_.getColumnFormat();
  return format != nullptr && format->hasLength();
}

bool HalvornEngineDatabaseColumnDescriptionAdapter::isPaddedToCharacterLength() const {
  const ColumnFormat* format = column_.getColumnFormat();
  return format != nullptr && format->isPaddedToCharacterLength();
}

HalvornEngineDatabaseColumnDescriptionArrayAdapter::
    HalvornEngineDatabaseColumnDescriptionArrayAdapter(const ColumnList& columns)
    : columns_(new HalvornEngineDatabaseColumnDescriptionAdapter[columns.getColumnCount()]),
      count_(columns.getColumnCount()) {
  // The column list counts from 1 and this array from 0, so columns_[0] receives column 1 and the
  // last element receives column count_.
  for (int32_t i = 0; i < count_; ++i) columns_[i].assign(columns.getColumnInformation(i + 1));
}

HalvornEngineDatabaseColumnDescriptionArrayAdapter::
    HalvornEngineDatabaseColumnDescriptionArrayAdapter(
        const std::vector<ColumnInformation>& columns)
    : columns_(new HalvornEngineDatabaseColumnDescriptionAdapter[columns.size()]),
      count_(static_cast<int32_t>(columns.size())) {
  // The vector counts from 0 like the array, so no shift is needed here, unlike in the constructor
  // above.
  for (int32_t i = 0; i < count_; ++i) columns_[i].assign(columns[static_cast<size_t>(i)]);
}

HalvornEngineDatabaseColumnDescriptionArrayAdapter::
    ~HalvornEngineDatabaseColumnDescriptionArrayAdapter() {
  delete[] columns_;
}

bool HalvornEngineDatabaseColumnTypeDescriptionAdapter::getDefaultLength(int32_t* value) const {
  // Both arguments are evaluated before the helper runs, so the check is repeated to keep
  // getLengthValue from being called when there is no length. Precision and scale below follow the
  // same pattern.
  return optional(description_.hasLengthValue(),
                  description_.hasLengthValue() ? description_.getLengthValue() : 0, value);
}

bool HalvornEngineDatabaseColumnTypeDescriptionAdapter::getDefaultPrecision(int32_t* value) const {
  return optional(description_.hasPrecisionValue(),
                  description_.hasPrecisionValue() ? description_.getPrecisionValue() : 0, value);
}

bool HalvornEngineDatabaseColumnTypeDescriptionAdapter::getDefaultScale(int32_t* value) const {
  return optional(description_.hasScaleValue(),
                  description_.hasScaleValue() ? description_.getScaleValue() : 0, value);
}

// ---------------------------------------------------------------------------------------------
// The parameter tree of a function module.

HalvornEngineDatabaseFunctionParamDescriptionAdapter::
    HalvornEngineDatabaseFunctionParamDescriptionAdapter(
        FunctionModuleParameterProperties* node,
        HalvornEngineDatabaseFunctionParamDescriptionAdapter* parent)
    : node_(node) {
  // Without a parent the adapter stands alone, as the root of a tree.
  if (parent == nullptr) return;
  if (parent->firstChild_ != nullptr)
    reportInternalError(kHalvornEngineDatabaseDescriptionsSource, 268);
  // Only the first child is linked through the parent. Further children must be made with the
  // sibling constructor, whose arguments come in the other order.
  parent->firstChild_ = this;
}

HalvornEngineDatabaseFunctionParamDescriptionAdapter::
    HalvornEngineDatabaseFunctionParamDescriptionAdapter(
        HalvornEngineDatabaseFunctionParamDescriptionAdapter* leftSibling,
        FunctionModuleParameterProperties* node)
    : node_(node) {
  if (leftSibling == nullptr) reportInternalError(kHalvornEngineDatabaseDescriptionsSource, 277);
  // The new adapter is inserted directly after the left sibling, not at the end of the chain. With
  // A followed by C, making B with A as left sibling gives A, B, C; to append, pass the last
  // sibling.
  nextSibling_ = leftSibling->nextSibling_;
  leftSibling->nextSibling_ = this;
}

// The parent deletes the whole chain of its children, so a child must not be deleted on its own
// while the parent still links to it. A sibling given to a root has no parent to delete it.
HalvornEngineDatabaseFunctionParamDescriptionAdapter::
    ~HalvornEngineDatabaseFunctionParamDescriptionAdapter() {
  HalvornEngineDatabaseFunctionParamDescriptionAdapter* child = firstChild_;
  while (child != nullptr) {
    // The next pointer is read before the delete because it lives in the child. It needs no
    // clearing, since this destructor leaves siblings alone.
    HalvornEngineDatabaseFunctionParamDescriptionAdapter* next = child->nextSibling_;
    delete child;
    child = next;
  }
  delete node_;
}

std::string HalvornEngineDatabaseFunctionParamDescriptionAdapter::getName() const {
  return node_->name;
}
std::vector<std::string> HalvornEngineDatabaseFunctionParamDescriptionAdapter::getNameList() const {
  return node_->texts;
}
bool HalvornEngineDatabaseFunctionParamDescriptionAdapter::isNullable() const {
  return node_->nullable;
}
int32_t HalvornEngineDatabaseFunctionParamDescriptionAdapter::getValueType() const {
  return node_->valueType;
}
std::string HalvornEngineDatabaseFunctionParamDescriptionAdapter::getTypeName() const {
  return node_->typeName;
}
// The node keeps the ownership, so the pointer is good only as long as this adapter and its node
// live. It is null when the node has no value format.
const ValueFormat* HalvornEngineDatabaseFunctionParamDescriptionAdapter::getValueFormat() const {
  return node_->valueFormat.get();
}
bool HalvornEngineDatabaseFunctionParamDescriptionAdapter::getLength(int32_t* value) const {
  // The 0 only stands in for an empty optional while the arguments are evaluated; the helper does
  // not write it, so an unset length is told by the false result and not by a 0.
  return optional(node_->length.has_value(), node_->length.value_or(0), value);
}
bool HalvornEngineDatabaseFunctionParamDescriptionAdapter::getPrecision(int32_t* value) const {
  return optional(node_->precision.has_value(), node_->precision.value_or(0), value);
}
bool HalvornEngineDatabaseFunctionParamDescriptionAdapter::getScale(int32_t* value) const {
  return optional(node_->scale.has_value(), node_->scale.value_or(0), value);
}
int32_t HalvornEngineDatabaseFunctionParamDescriptionAdapter::getDateTimePartsMask() const {
  return node_->dateTimePartsMask;
}
int32_t HalvornEngineDatabaseFunctionParamDescriptionAdapter::getColumnEncoding() const {
  return node_->columnEncoding;
}
void HalvornEngineDatabaseFunctionParamDescriptionAdapter::getSecondText(std::string& text) const {
  text = node_->secondText;
}
// The range is checked on reading, not when the node is taken over, so a node with a direction
// such as 0 or 4 is reported only once its direction is asked for.
int32_t HalvornEngineDatabaseFunctionParamDescriptionAdapter::getDirection() const {
  if (node_->direction < 1 || node_->direction > 3)
    reportInternalError(kHalvornEngineDatabaseDescriptionsSource, 331);
  return node_->direction;
}
bool HalvornEngineDatabaseFunctionParamDescriptionAdapter::isTable() const { return node_->table; }
bool HalvornEngineDatabaseFunctionParamDescriptionAdapter::isReturnStructure() const {
  return node_->returnStructure;
}
bool HalvornEngineDatabaseFunctionParamDescriptionAdapter::isOptional() const {
  return node_->optional;
}
void HalvornEngineDatabaseFunctionParamDescriptionAdapter::reserved() const {
  reportInternalError(kHalvornEngineDatabaseDescriptionsSource, 344);
}
