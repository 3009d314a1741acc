// Attribute declarations.
#include "common/XML/ElementAttribute.h"

#include "common/Generic/Utilities/InternalError.h"
#include "common/XML/XMLMetadataNodeVisitor.h"
#include "common/XML/XMLType.h"

namespace {
// Builds, copies and checks attribute declarations, and hands them to a visitor; name, type and
// selection are kept by the DTDNode base.
constexpr const char* kElementAttributeModule = "Corvanel/XML/implementation/ElementAttribute";
constexpr int kMsgAttributeNotCompliant = 2645;  // XMLFNEX
}  // namespace

ElementAttribute::ElementAttribute(const std::string& name, bool optional, bool fixed,
                                   const std::string& defaultValue,
                                   const std::string& fixedValue, bool selected)
    : DTDNode(name),
      optional_(optional),
      fixed_(fixed),
      defaultValue_(defaultValue),
      fixedValue_(fixedValue) {
  setSelected(selected);
}

ElementAttribute::ElementAttribute(const ElementAttribute& other)
    : DTDNode(other),
      optional_(other.optional_),
      fixed_(other.fixed_),
      defaultValue_(other.defaultValue_),
      fixedValue_(other.fixedValue_) {
  // The type is not a constructor argument, so it has to be set before an attribute can be copied.
  if (other.getType() == nullptr) reportInternalError(kElementAttributeModule, 60);
}

void ElementAttribute::fail(int line) const { reportInternalError(kElementAttributeModule, line); }

void ElementAttribute::accept(XMLMetadataNodeVisitor& visitor) {
  visitor.visitElementAttribute(*this);
}

bool ElementAttribute::checkWritable(ExceptionNotifier* notifier) const {
  // A missing type is accepted here, unlike in the copy constructor. A list type only produces the
  // notice, so callers cannot detect it from the result.
  if (getType() != nullptr && getType()->isList()) {
    xmlnode_report(notifier, kMsgAttributeNotCompliant, 1, getName());
  }
  return true;
}
