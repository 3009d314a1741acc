// Duplicate-name validation.
#include "common/XML/XMLDuplicateNameValidator.h"

#include "common/Generic/Utilities/InternalError.h"
#include "common/XML/Element.h"
#include "common/XML/ElementChildren.h"
#include "common/XML/XMLType.h"

namespace {
// Walks an element tree depth first and compares an element whose name was met before with the
// first element of that name. The map of first elements and the result flag last for the life of
// the object and are not reset, so one validator serves one tree, and isValid is asked after the
// walk. The comparison descends through elements and groups together; a shape it does not expect
// ends in an internal error, not in a 2631 message.
constexpr const char* kXMLDuplicateNameValidatorModule =
    "Corvanel/XML/implementation/XMLDuplicateNameValidator";
constexpr int kMsgDuplicateName = 2631;  // XMLDUPNA
}  // namespace

void XMLDuplicateNameValidator::visitElement(Element& element) {
  // emplace leaves the map unchanged when the name is already there, so later elements are
  // compared with the first one, not with each other: definitions X, Y, Y under one name give two
  // messages.
  auto [at, inserted] = first_.emplace(element.getName(), &element);
  if (!inserted && !sameDefinition(*at->second, element)) {
    valid_ = false;
    xmlnode_report(notifier_, kMsgDuplicateName, 2, at->second->getDisplayName(), layoutName_);
  }
  // The children are visited after a mismatch too, so one walk also reports conflicts further
  // down.
  if (element.getChildren() != nullptr) element.getChildren()->accept(*this);
}

void XMLDuplicateNameValidator::visitElementChildren(ElementChildren& group) {
  switch (group.getKind()) {
    case kGroupParticle:
      group.getElement()->accept(*this);
      break;
    case kGroupSequence:
      for (ElementChildren* member : *group.getMembers()) member->accept(*this);
      break;
    case kGroupZeroOrMore:
      group.getInner()->accept(*this);
      break;
    default:
      reportInternalError(kXMLDuplicateNameValidatorModule, 40);
  }
}

void XMLDuplicateNameValidator::visitElementAttribute(ElementAttribute&) {
  reportInternalError(kXMLDuplicateNameValidatorModule, 45);
}

bool XMLDuplicateNameValidator::sameDefinition(const Element& first, const Element& second) {
  if (first.getNamespaceUri() != second.getNamespaceUri())
    reportInternalError(kXMLDuplicateNameValidatorModule, 50);
  if (first.isNillable() || second.isNillable())
    reportInternalError(kXMLDuplicateNameValidatorModule, 51);
  if (first.getName() != second.getName()) return false;
  const XMLType* a = first.getType();
  const XMLType* b = second.getType();
  // After this test a and b are both null or both set, so the next comparison may dereference b
  // after checking a alone.
  if ((a == nullptr) != (b == nullptr)) return false;
  // Two text elements of one name with different XML types cannot share one declaration in
  // an XML Schema either: they are different definitions.
  if (a != nullptr && a->getType() != b->getType()) return false;
  if (first.getContentKind() != second.getContentKind()) return false;
  switch (first.getContentKind()) {
    case kContentText:
      return true;
    case kContentElements:
      return sameContent(*first.getChildren(), *second.getChildren());
    default:
      reportInternalError(kXMLDuplicateNameValidatorModule, 66);
  }
}

bool XMLDuplicateNameValidator::sameContent(const ElementChildren& first,
                                            const ElementChildren& second) {
  if (first.getKind() != second.getKind()) return false;
  switch (first.getKind()) {
    case kGroupParticle:
      return sameDefinition(*first.getElement(), *second.getElement());
    case kGroupSequence: {
      const auto& a = *first.getMembers();
      const auto& b = *second.getMembers();
      // Members are compared by position: the sequences (A, B) and (B, A) count as different.
      if (a.size() != b.size()) return false;
      for (size_t i = 0; i < a.size(); ++i) {
        if (!sameContent(*a[i], *b[i])) return false;
      }
      return true;
    }
    default:
      reportInternalError(kXMLDuplicateNameValidatorModule, 85);
  }
}
