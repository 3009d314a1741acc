// XML layout reconciliation; see vhXmlReconcileLayout.h. Sibling lists of the extract tree are
// rings reached through their first element.
#include "engine/files/vhXmlReconcileLayout.h"

#include <memory>
#include <set>
#include <string>
#include <vector>

#include "common/Generic/Utilities/BasicExceptionMessage.h"
#include "common/Generic/Utilities/ExceptionNotifier.h"
#include "common/XML/XMLDocumentField.h"
#include "engine/files/vhXmlInput.h"

namespace {

constexpr int kMsgDuplicateName = 2497;  // XMLDUPNAM
constexpr int kMsgNoMatch = 2321;        // XMLUNMFL
constexpr int kError = 2;

// The name is a counted byte range, so its length decides where it ends; a length of zero or less
// gives an empty string without touching data.
std::string nameOf(const XmlExtractElement* element) {
  return element->name.length > 0
             ? std::string(element->name.data, static_cast<size_t>(element->name.length))
             : std::string();
}

// Flattens a ring into a vector in ring order. The walk ends on coming back to first or on a null
// sibling, so an unclosed list works as well; a null first gives an empty vector.
std::vector<XmlExtractElement*> siblings(XmlExtractElement* first) {
  std::vector<XmlExtractElement*> list;
  if (first == nullptr) return list;
  XmlExtractElement* element = first;
  do {
    list.push_back(element);
    element = element->sibling;
  } while (element != nullptr && element != first);
  return list;
}

void report(ExceptionNotifier* notifier, int number, const std::string& name) {
  // Deleted also when notify raises.
  const std::unique_ptr<BasicExceptionMessage> message(
      BasicExceptionMessage::create(number, name, kError));
  notifier->notify(message.get());
}

// 2497 for every name already seen in the list; whether there was any.
bool hasDuplicates(const std::vector<XmlExtractElement*>& list, ExceptionNotifier* notifier) {
  std::set<std::string> seen;
  bool duplicates = false;
  for (const XmlExtractElement* element : list) {
    const std::string name = nameOf(element);
    // insert yields false for a name already in the set, so the first occurrence passes silently:
    // A, B, A, A gives two messages, both for A.
    if (!seen.insert(name).second) {
      report(notifier, kMsgDuplicateName, name);
      duplicates = true;
    }
  }
  return duplicates;
}

// A ring of nodes mirroring the fields, every one selected (a repeated one normalised).
XmlExtractElement* buildTree(XMLDocumentField* parent) {
  XmlExtractElement* first = nullptr;
  XmlExtractElement* last = nullptr;
  for (int i = 0; i < parent->getChildCount(); ++i) {
    XMLDocumentField* field = parent->getChild(i);
    const std::string name = field->getName();
    XmlExtractElement* node =
        vhxmlinput_new_element(name.data(), static_cast<int32_t>(name.size()), TextPosition{});
    node->layoutField = field;
    // A repeated field can only be read one repetition per record.
    field->include(field->isRepetitive());
    if (field->hasChildren()) node->children = buildTree(field);
    if (first == nullptr) first = node;
    else last->sibling = node;
    last = node;
  }
  // Closes the ring; a single node ends up pointing to itself, which siblings() reads as a list of
  // one.
  if (last != nullptr) last->sibling = first;
  return first;
}

// Expects a list without duplicate names, which both callers check first. Sets *errors but never
// clears it, so a failure at any depth survives the recursion.
void match(const std::vector<XmlExtractElement*>& list, XMLDocumentField* parent,
           ExceptionNotifier* notifier, bool* errors) {
  for (XmlExtractElement* node : list) {
    const std::string name = nameOf(node);
    XMLDocumentField* field = nullptr;
    for (int i = 0; i < parent->getChildCount() && field == nullptr; ++i) {
      if (parent->getChild(i)->getName() == name) field = parent->getChild(i);
    }
    if (field == nullptr) {
      report(notifier, kMsgNoMatch, name);
      *errors = true;
      // Skips the element's whole subtree, so names below an unmatched element are not reported.
      continue;
    }
    field->include(node->normalize == 1);
    node->layoutField = field;
    if (node->nullability == 2) field->clearNillable();
    if (node->children != nullptr) {
      const std::vector<XmlExtractElement*> children = siblings(node->children);
      // Duplicates stop only this branch; the loop goes on with the element's remaining siblings.
      if (hasDuplicates(children, notifier)) {
        *errors = true;
      } else {
        match(children, field, notifier, errors);
      }
    } else if (field->hasChildren()) {
      // Below a group named without children buildTree normalises repeated fields, while the group
      // itself follows its own normalize value.
      node->children = buildTree(field);
    }
  }
}

}  // namespace

XmlReconciliation vhxmlreconcile_layout(XMLDocumentField* layout, XmlExtractElement* tree,
                                        ExceptionNotifier* notifier) {
  // Comes before the null test so that the layout itself is selected on both paths.
  layout->include(false);
  if (tree == nullptr) return {buildTree(layout), false};
  bool errors = false;
  const std::vector<XmlExtractElement*> top = siblings(tree);
  if (hasDuplicates(top, notifier)) {
    errors = true;
  } else {
    match(top, layout, notifier, &errors);
  }
  return {tree, errors};
}
