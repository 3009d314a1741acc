// Element tree nodes.
#include "common/XML/DTDNode.h"

#include <memory>

#include "common/Generic/Utilities/BasicExceptionMessage.h"
#include "common/Generic/Utilities/ExceptionNotifier.h"
#include "common/Generic/Utilities/InternalError.h"
#include "common/XML/XMLDocumentField.h"
#include "common/XML/XMLEncodingHelper.h"
#include "common/XML/XMLType.h"

namespace {
constexpr const char* kModule = "Corvanel/XML/implementation/DTDNode";
constexpr int kMsgListType = 2568;  // XMLLIST
}  // namespace

void xmlnode_report(ExceptionNotifier* notifier, int number, int severity,
                    const std::string& first) {
  BasicExceptionMessage* message = BasicExceptionMessage::create(number, first, severity);
  const std::unique_ptr<BasicExceptionMessage> owned(message);  // deleted also when notify raises
  notifier->notify(message);
}

void xmlnode_report(ExceptionNotifier* notifier, int number, int severity,
                    const std::string& first, const std::string& second) {
  BasicExceptionMessage* message = BasicExceptionMessage::create(number, first, second, severity);
  const std::unique_ptr<BasicExceptionMessage> owned(message);  // deleted also when notify raises
  notifier->notify(message);
}

DTDNode::DTDNode(const DTDNode& other)
    : name_(other.name_),
      selected_(other.selected_),
      type_(other.type_ != nullptr ? new XMLType(*other.type_) : nullptr),
      nillable_(other.nillable_),
      namespaceUri_(other.namespaceUri_) {}

DTDNode::~DTDNode() { delete type_; }

void DTDNode::fail(int line) const { reportInternalError(kModule, line); }

void DTDNode::select() {
  selected_ = true;
  if (parent_ != nullptr && !parent_->isSelected()) parent_->select();
}

void DTDNode::refreshSelection() {
  if (field_ == nullptr) fail(120);
  if (field_->isIncluded()) select();
  else selected_ = false;
}

bool DTDNode::isInZeroOrMoreGroup() const {
  if (parent_ == nullptr) return false;
  if (hasParticle()) {
    if (parent_->getParent() == nullptr) fail(140);
    return parent_->getParent()->isZeroOrMore();
  }
  return parent_->isZeroOrMore();
}

bool DTDNode::isInOneOrMoreGroup() const {
  if (parent_ == nullptr) return false;
  if (hasParticle()) {
    if (parent_->getParent() == nullptr) fail(150);
    return parent_->getParent()->isOneOrMore();
  }
  return parent_->isOneOrMore();
}

void DTDNode::accept(XMLMetadataNodeVisitor&) { fail(160); }

uint32_t DTDNode::appendLeafSlots(std::vector<bool>* flags) const {
  if (field_ == nullptr) fail(170);
  if (field_->hasChildren()) return 0;
  if (field_->getNullIndicatorValueId() != nullptr) {
    flags->push_back(true);
    flags->push_back(false);
    return 2;
  }
  flags->push_back(false);
  return 1;
}

uint32_t DTDNode::appendValueSlots(std::vector<bool>* flags) { return appendLeafSlots(flags); }

void DTDNode::setName(const std::string& name) {
  if (!name_.empty()) fail(190);
  name_ = name;
}

void DTDNode::setNameSuffix(const std::string& suffix) {
  if (name_.empty()) fail(196);
  nameSuffix_ = suffix;
}

bool DTDNode::isFieldIncluded() const {
  if (field_ == nullptr) fail(202);
  return field_->isIncluded();
}

void DTDNode::setType(XMLType* type) {
  if (type == type_) return;
  delete type_;
  type_ = type;
}

std::string DTDNode::getLocaleName() const {
  std::string local;
  XMLEncodingHelper::convertToLocal(name_, &local);
  return local;
}

std::string DTDNode::getDisplayName() const {
  std::string local;
  if (XMLEncodingHelper::convertToLocal(name_, &local)) return local;
  return name_;
}

bool DTDNode::checkNotList(ExceptionNotifier* notifier) const {
  if (type_ == nullptr) fail(230);
  if (selected_ && type_->isList()) {
    xmlnode_report(notifier, kMsgListType, 2, getDisplayName());
    return false;
  }
  return true;
}
