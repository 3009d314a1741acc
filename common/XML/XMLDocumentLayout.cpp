// XML document layouts.
#include "common/XML/XMLDocumentLayout.h"

#include <memory>

#include "common/Generic/Utilities/BasicExceptionMessage.h"
#include "common/Generic/Utilities/ExceptionNotifier.h"
#include "common/Generic/Utilities/InternalError.h"
#include "common/Generic/Utilities/SilentExceptionNotifier.h"
#include "common/XML/Element.h"
#include "common/XML/ElementChildren.h"
#include "common/XML/ExtractScriptBuilder.h"
#include "common/XML/XMLExtractInstructionGenerator.h"
#include "common/XML/XMLDuplicateNameValidator.h"
#include "common/XML/XMLWriteInstructionGenerator.h"

namespace {
// Ties a root field to the element tree it owns and to a map from paths to fields, and runs checks
// and instruction generators over that tree. A layout either starts from a given element tree,
// from which its fields are derived, or is filled with fields first and gets its element tree on
// demand. The path map is filled at the same moment as the tree, so lookups find nothing before
// that. Field selection has to be validated before it can be widened to the remaining fields.
constexpr const char* kXMLDocumentLayoutModule = "Corvanel/XML/implementation/XMLDocumentLayoutImp";
constexpr int kMsgNotTargetLayout = 2598;  // XMLTLYFM
}  // namespace

// The layout starts empty and counts as built from fields: the caller adds them, and the element
// tree follows later.
XMLDocumentLayout* newXMLDocumentLayout(XMLExecutionEnvironment* environment) {
  return new XMLDocumentLayoutImp(environment, true);
}

XMLDocumentLayoutImp::XMLDocumentLayoutImp(XMLExecutionEnvironment* environment,
                                           bool builtFromFields)
    : XMLDocumentFieldImp(environment), builtFromFields_(builtFromFields) {}

// Nodes cannot be shared between layouts, so the copy gets its own element tree in one of two
// ways. A layout built from fields copies the fields and builds new elements from them. Otherwise
// the elements are copied, the fields are derived again, and their settings are brought over by
// path.
XMLDocumentLayoutImp::XMLDocumentLayoutImp(const XMLDocumentLayoutImp& other)
    : XMLDocumentFieldImp(other.getExecutionEnvironment()),
      metadataKind_(other.metadataKind_),
      builtFromFields_(other.builtFromFields_) {
  if (builtFromFields_) {
    copyFrom(other);
    ensureElementTree();
    return;
  }
  if (other.elementTree_ == nullptr) reportInternalError(kXMLDocumentLayoutModule, 60);
  buildFromElementTree(new Element(*other.elementTree_));
  if (!hasChildren()) reportInternalError(kXMLDocumentLayoutModule, 63);
  for (const auto& [path, field] : other.paths_) {
    // Both trees were named by the same steps, so each path should exist in the copy; a missing
    // one is an internal error.
    auto* target = dynamic_cast<XMLDocumentFieldImp*>(findFieldByPath(path));
    if (target == nullptr) reportInternalError(kXMLDocumentLayoutModule, 67);
    target->copyPropertiesFrom(*dynamic_cast<const XMLDocumentFieldImp*>(field));
  }
}

// The elements go first. The base destructor then deletes the fields without following their node
// pointers.
XMLDocumentLayoutImp::~XMLDocumentLayoutImp() { deleteElementTree(); }

void XMLDocumentLayoutImp::deleteElementTree() {
  if (elementTree_ == nullptr) return;
  std::vector<Element*> elements;
  elementTree_->collectElements(&elements);
  // Guards against deleting an element twice when it is listed more than once.
  std::set<Element*> deleted;
  for (Element* element : elements) {
    if (deleted.insert(element).second) delete element;
  }
  delete elementTree_;
  elementTree_ = nullptr;
  paths_.clear();
}

// Uses the same separator as the path map: the name b with the prefix a gives a^b.
std::string XMLDocumentLayoutImp::makePath(const std::string& name,
                                           const std::string& prefix) const {
  return prefix.empty() ? name : prefix + "^" + name;
}

// The names run from the root down. An empty list is an internal error, while an unknown path
// gives null.
XMLDocumentField* XMLDocumentLayoutImp::findFieldByNames(
    const std::vector<std::string>& names) const {
  if (names.empty()) reportInternalError(kXMLDocumentLayoutModule, 95);
  std::string path;
  for (const std::string& name : names) path = makePath(name, path);
  return findFieldByPath(path);
}

XMLDocumentField* XMLDocumentLayoutImp::findFieldByPath(const std::string& path) const {
  auto at = paths_.find(path);
  return at != paths_.end() ? at->second : nullptr;
}

// Takes ownership of the element. The order matters: suffixes are set first, the names including
// them are collected next, and only then are unnamed nodes named, so that they avoid all names in
// use.
void XMLDocumentLayoutImp::buildFromElementTree(Element* element) {
  if (element == nullptr) reportInternalError(kXMLDocumentLayoutModule, 110);
  elementTree_ = element;
  initFromElement(nullptr, element, false);
  makeSiblingNamesUnique();
  std::set<std::string> names{element->getName()};
  collectNodeNames(&names);
  nameUnnamedNodes(&names);
  paths_.clear();
  // If a name does not convert to the locale, the map stays empty and every lookup gives null.
  if (hasValidNames()) addToPathMap(&paths_, "", "^");
}

// Builds the tree once. Fields added or renamed after that are not picked up, so the field tree
// must be complete before the first call.
void XMLDocumentLayoutImp::ensureElementTree() {
  if (elementTree_ != nullptr) return;
  paths_.clear();
  addToPathMap(&paths_, "", "^");
  elementTree_ = buildElementTree(metadataKind_);
}

// Needs an existing tree, whereas createWriteProgram builds a missing one. The generator fills the
// builder while visiting the elements, and the caller owns the builder.
ExtractScriptBuilder* XMLDocumentLayoutImp::createExtractionProgram(bool rootElementFlag) {
  if (elementTree_ == nullptr) reportInternalError(kXMLDocumentLayoutModule, 128);
  auto* builder = new ExtractScriptBuilder();
  XMLExtractInstructionGenerator generator(*builder, rootElementFlag);
  elementTree_->accept(generator);
  return builder;
}

ExtractScriptBuilder* XMLDocumentLayoutImp::createWriteProgram() {
  ensureElementTree();
  auto* builder = new ExtractScriptBuilder();
  XMLWriteInstructionGenerator generator(builder);
  elementTree_->accept(generator);
  return builder;
}

uint32_t XMLDocumentLayoutImp::getValueCount() const {
  if (elementTree_ == nullptr) reportInternalError(kXMLDocumentLayoutModule, 140);
  return elementTree_->countSelectedLeaves();
}

bool XMLDocumentLayoutImp::validate(ExceptionNotifier* notifier) {
  // Runs first, so that the element check below sees the current choice of fields.
  propagateSelection();
  if (!checkExpansion(notifier)) return false;
  return elementTree_ != nullptr && elementTree_->checkExtractable(notifier);
}

// Used to try out a selection, so messages are suppressed. The element tree must exist.
bool XMLDocumentLayoutImp::stillExtractable() {
  SilentExceptionNotifier silent;
  return checkExpansion(&silent) && elementTree_->checkExtractable(&silent);
}

// Includes the field on trial and keeps it only if the layout can still be extracted. Leaves are
// tried one after another, so those accepted earlier can cause a later one to be refused. A field
// with children stays included if at least one child was accepted.
bool XMLDocumentLayoutImp::selectStep(XMLDocumentFieldImp* field, ExceptionNotifier* notifier,
                                      const std::set<XMLDocumentField*>* excluded) {
  if (excluded != nullptr && excluded->count(field) != 0) return false;
  // A repetitive field must be expanded vertically, or checkExpansion would refuse it.
  field->include(field->isRepetitive());
  bool answer = false;
  if (field->hasChildren()) {
    for (int i = 0; i < field->getChildCount(); ++i) {
      if (selectStep(field->getChildImp(i), notifier, excluded)) {
        answer = true;
      } else if (field->getNode() != nullptr) {
        field->getNode()->refreshSelection();
      }
    }
  } else {
    if (field->getNode() != nullptr) field->getNode()->select();
    answer = stillExtractable();
  }
  // Takes back the mark set by include above when the trial failed.
  field->setIncluded(answer);
  return answer;
}

bool XMLDocumentLayoutImp::selectAllExcept(ExceptionNotifier* notifier,
                                           const std::set<XMLDocumentField*>* excluded) {
  // The present selection must already be valid, because each trial checks the whole layout and
  // would otherwise fail for reasons unrelated to the new field.
  if (!validate(notifier)) reportInternalError(kXMLDocumentLayoutModule, 185);
  return selectStep(this, notifier, excluded);
}

bool XMLDocumentLayoutImp::validateAsTarget(ExceptionNotifier* notifier) {
  ensureElementTree();
  bool namesValid = true;
  // A DTD declares an element name once for the whole document, so equal names conflict even under
  // different parents.
  if (builtFromFields_ && metadataKind_ == 1) {
    XMLDuplicateNameValidator validator(notifier, getName());
    elementTree_->accept(validator);
    namesValid = validator.isValid();
  }
  // Runs even after duplicate names were found, so that one call can report both kinds of problem.
  if (elementTree_->checkWritable(notifier, builtFromFields_)) return namesValid;
  BasicExceptionMessage* message = BasicExceptionMessage::create(kMsgNotTargetLayout, getName(), 2);
  const std::unique_ptr<BasicExceptionMessage> owned(message);  // deleted also when notify raises
  notifier->notify(message);
  return false;
}
