// The SAP browsing records.
#include "common/DatabaseIo/SapBrowsingTypes.h"

#include "common/ValueHandling/ValueFormat.h"

// Defined here, where ValueFormat.h is included, because the unique_ptr member needs the complete
// type to delete its object.
FunctionModuleParameterProperties::~FunctionModuleParameterProperties() = default;

void FunctionModuleParameterProperties::appendChildren(
    const std::vector<FunctionModuleParameterProperties*>& children,
    FunctionModuleParameterProperties*& last) {
  for (FunctionModuleParameterProperties* child : children) {
    // The caller's last carries over between calls, so a second batch continues the same sibling
    // chain instead of replacing firstChild.
    if (last == nullptr) {
      firstChild = child;
    } else {
      last->nextSibling = child;
    }
    last = child;
  }
}

void FunctionModuleParameterProperties::setDirection(int32_t code) {
  if (code == direction) return;
  direction = code;
  for (FunctionModuleParameterProperties* child = firstChild; child != nullptr;
       child = child->nextSibling) {
    child->setDirection(code);
  }
}
