// Layouts taken from a document's own metadata, for a task that reads an XML source without a
// layout of its own: each candidate root (the DTD's declared root, or every global element of
// the schema, the document's own root first) becomes an XML document layout over a copy of its
// element tree, or the reasons why none can be made reach the caller as one message with its
// details chained: 2320 without metadata, the job log's message, or 2326 with 2447 (a cycle),
// 2552 per invalid candidate of several (its name in the locale's encoding, empty when the
// name has no form there, as the extraction's other messages name elements), 2543 (schema not
// loaded), 2550 with one 2542 per compiler text (schema not compiled), 2519 (names that do not
// translate), and the reasons of the element checks.
#include "common/XML/Extractor.h"

#include <algorithm>
#include <memory>

#include "common/Generic/Utilities/BasicExceptionMessage.h"
#include "common/Generic/Utilities/ExceptionNotifier.h"
#include "common/XML/Element.h"
#include "common/XML/XMLDocumentLayout.h"

namespace {

constexpr int kMsgNoMetadata = 2320;         // XMLNOMET
constexpr int kMsgNoLayout = 2326;           // XMLNODST
constexpr int kMsgCycle = 2447;              // XMLDTCYC
constexpr int kMsgNamesNotLocal = 2519;      // XMLNMCVF
constexpr int kMsgSchemaNotLoaded = 2543;    // XMLEXSCH
constexpr int kMsgSchemaErrors = 2550;       // XMLIVSCH
constexpr int kMsgInvalidLayout = 2552;      // XMLIVLAY
constexpr int kSeverityError = 2;

}  // namespace

std::list<XMLDocumentLayout*>* Extractor::getLayouts(ExceptionNotifier* notifier) {
  // A notifier that stops the run raises: what is made here is owned until it is handed back.
  std::unique_ptr<std::list<XMLDocumentLayout*>> layouts(new std::list<XMLDocumentLayout*>);
  if (!hasMetadata_) {
    reportNow(BasicExceptionMessage::create(kMsgNoMetadata, documentName, kSeverityError),
              notifier);
    return layouts.release();
  }
  if (isJobLog && jobLogMessage != nullptr) {
    notifier->notify(jobLogMessage);
    return layouts.release();
  }
  const std::unique_ptr<BasicExceptionMessage> parent(
      BasicExceptionMessage::create(kMsgNoLayout, documentName, kSeverityError));
  if (!elementMap.empty()) {
    preferDocumentRoot();
    checkCycles();
    if (rootCandidates.empty()) fail(1663);
    if (rootCandidates.size() == 1) {
      if (XMLDocumentLayout* layout = makeLayout(rootCandidates.front(), parent.get())) {
        layouts->push_back(layout);
      } else {
        notifier->notify(parent.get());
      }
    } else {
      for (const std::string& key : rootCandidates) {
        DTDNode* node = findElement(key);
        BasicExceptionMessage* invalid = BasicExceptionMessage::create(
            kMsgInvalidLayout, node != nullptr ? node->getLocaleName() : key, schemaDocument,
            kSeverityError);
        if (XMLDocumentLayout* layout = makeLayout(key, invalid)) {
          layouts->push_back(layout);
          delete invalid;
        } else {
          parent->addChainedMessage(invalid);
        }
      }
      if (layouts->empty()) notifier->notify(parent.get());
    }
  } else {
    if (metadataKind != 2) fail(1690);
    if (!schemaOpened) {
      parent->addChainedMessage(
          BasicExceptionMessage::create(kMsgSchemaNotLoaded, schemaDocument, kSeverityError));
    } else if (!schemaCompiled) {
      parent->addChainedMessage(
          BasicExceptionMessage::create(kMsgSchemaErrors, schemaDocument, kSeverityError));
      reportSchemaErrors(parent.get());
    }
    notifier->notify(parent.get());
  }
  return layouts.release();
}

XMLDocumentLayout* Extractor::makeLayout(const std::string& key, BasicExceptionMessage* parent) {
  auto found = candidateNodes.find(key);
  if (found == candidateNodes.end() || found->second == nullptr) fail(1720);
  auto* node = static_cast<Element*>(found->second);
  const std::string& cycle = candidateCycles[key];
  if (!cycle.empty()) {
    parent->addChainedMessage(BasicExceptionMessage::create(kMsgCycle, cycle, kSeverityError));
    return nullptr;
  }
  if (node->getAttributeCount() == 0 && node->getChildren() == nullptr) return nullptr;
  if (!node->checkSchemaSupport(parent, node->getNamespaceUri())) return nullptr;
  auto* layout = new XMLDocumentLayoutImp(environment, false);
  layout->buildFromElementTree(new Element(*node));
  if (!layout->hasValidNames()) {
    parent->addChainedMessage(
        BasicExceptionMessage::create(kMsgNamesNotLocal, documentName, kSeverityError));
    delete layout;
    return nullptr;
  }
  layout->setMetadataKind(metadataKind);
  return layout;
}

void Extractor::checkCycles() {
  if (rootCandidates.empty()) fail(1745);
  for (const std::string& key : rootCandidates) {
    cycleName.clear();
    auto found = candidateNodes.find(key);
    if (found != candidateNodes.end()) findCycle(static_cast<Element*>(found->second));
    candidateCycles[key] = cycleName;
  }
}

void Extractor::preferDocumentRoot() {
  if (rootCandidates.size() < 2) return;
  const std::string key = schemaTargetNamespace + ":" + rootName;
  auto found = std::find(rootCandidates.begin(), rootCandidates.end(), key);
  if (found != rootCandidates.end() && found != rootCandidates.begin()) {
    std::iter_swap(rootCandidates.begin(), found);
  }
}
