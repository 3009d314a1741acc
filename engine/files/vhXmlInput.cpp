// XML sources and their extraction layouts; see vhXmlInput.h.
#include "engine/files/vhXmlInput.h"

#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "common/Generic/Utilities/EncodingEnum.h"
#include "common/Generic/Utilities/InternalError.h"
#include "common/Generic/Utilities/ObjectCollector.h"
#include "common/XML/XMLDocument.h"
#include "common/XML/XMLDocumentLayout.h"
#include "engine/api/TExceptionReporter.h"
#include "engine/api/vherrframe.h"
#include "engine/api/vhmem.h"
#include "engine/api/vhperr.h"
#include "engine/definitions/TaskDefinition.h"
#include "engine/execution/RunContext.h"
#include "engine/execution/TLVExecutionEnvironment.h"
#include "engine/execution/XMLExecutionEnvironmentImp.h"
#include "engine/files/vhXmlReconcileLayout.h"
#include "engine/language/vhinfopt.h"
#include "engine/records/vhinf.h"

XmlExtractElement* vhxmlinput_new_element(const char* name, int32_t length,
                                          const TextPosition& location) {
  auto* element = static_cast<XmlExtractElement*>(vhgtmps(sizeof(XmlExtractElement)));
  if (length > 0) {
    auto* copy = static_cast<char*>(vhgtmps(length));
    std::memcpy(copy, name, static_cast<size_t>(length));
    element->name = CountedText{length, copy};
  }
  element->nameLocation = location;
  element->dataType = 2;
  return element;
}

namespace {

constexpr int kMsgOpen = 12;                // EOPEN
constexpr int kMsgLayoutNotFound = 2327;    // XMLNOLAY
constexpr int kMsgExtractUsed = 2339;       // XML2USE
constexpr int kMsgExtractTwice = 2340;      // XML2DEC
constexpr int kMsgDtdWildcard = 2955;       // WCDTDV
constexpr int kMsgEncodingDiffers = 2973;   // WCENDIFF

// The bytes of the document as the set-up reads them; the first block also goes to the
// document's encoding detection.
struct RawSource {
  std::FILE* file;
  XMLDocument* document;
  bool first;
  static int read(void* context, char* buffer, int length) {
    auto* source = static_cast<RawSource*>(context);
    const size_t n = std::fread(buffer, 1, static_cast<size_t>(length), source->file);
    if (source->first) {
      source->first = false;
      source->document->detectEncoding(buffer, static_cast<int>(n));
    }
    return std::ferror(source->file) != 0 ? -1 : static_cast<int>(n);
  }
};

// What the set-up keeps of the first file of a wildcard pattern for the later ones.
struct FirstFile {
  InputEntry* entry = nullptr;
  std::string name;
  std::string layoutName;
  int32_t metadataKind = 0;
  int32_t encoding = kEncodingDefaultAscii;
  std::string declaredEncoding;
  bool failed = true;
};

std::string nameOf(const FileSourcePart* file) {
  return file->name != nullptr && file->nameLength > 0
             ? std::string(file->name, static_cast<size_t>(file->nameLength))
             : std::string();
}

std::string textOf(const CountedText& text) {
  return text.length > 0 ? std::string(text.data, static_cast<size_t>(text.length))
                         : std::string();
}

void issue(int number, const std::string& first) {
  vhperr(number, 32, nullptr, 1, kInsertText, first.data(), static_cast<int>(first.size()));
}

void issue(int number, const std::string& first, const std::string& second) {
  vhperr(number, 32, nullptr, 2, kInsertText, first.data(), static_cast<int>(first.size()),
         kInsertText, second.data(), static_cast<int>(second.size()));
}

XMLExecutionEnvironment* xmlEnvironment() {
  TLVExecutionEnvironment* run = runcontext_get_execution_environment();
  return run != nullptr ? run->getXMLExecutionEnvironment() : nullptr;
}

// The layout of the given name among the document's, the others deleted; 2327 when none has it.
XMLDocumentLayout* chooseLayout(std::vector<XMLDocumentLayout*>& layouts,
                                const std::string& wanted, const std::string& document) {
  XMLDocumentLayout* chosen = nullptr;
  for (XMLDocumentLayout*& layout : layouts) {
    if (chosen == nullptr && (wanted.empty() || layout->getName() == wanted)) {
      chosen = layout;
    } else {
      delete layout;
    }
    layout = nullptr;
  }
  if (chosen == nullptr && !layouts.empty() && !wanted.empty()) {
    issue(kMsgLayoutNotFound, wanted, document);
  }
  return chosen;
}

// The task's extract specification of the name, marked used: 2340 when it is defined twice,
// 2339 when another source used it. *exists tells whether the task defines the name at all.
XmlExtractSpec* chooseExtractSpec(TaskDefinition* task, const std::string& name, bool* exists) {
  *exists = false;
  XmlExtractSpec* chosen = nullptr;
  bool refused = false;
  for (auto* spec = static_cast<XmlExtractSpec*>(task->xmlExtractions); spec != nullptr;
       spec = spec->next) {
    if (textOf(spec->name) != name) continue;
    *exists = true;
    if (chosen != nullptr) {
      issue(kMsgExtractTwice, name);
      chosen = nullptr;
      refused = true;
    } else if (refused) {
      continue;
    } else if (spec->used != 0) {
      issue(kMsgExtractUsed, name);
      refused = true;
    } else {
      chosen = spec;
    }
  }
  if (chosen != nullptr) chosen->used = 1;
  return chosen;
}

// The source's data encoding settled from the document's: a byte-order encoding becomes the
// detected one, "UTF-16" takes the document's byte order, none takes the document's encoding.
void settleEncoding(FileSourcePart* file, XMLDocument* document) {
  const int32_t detected = document->getDetectedEncodingId();
  if (detected == kEncodingUtf16BE || detected == kEncodingUtf16LE) {
    file->detectedEncoding = detected;
  }
  if (file->encoding == kEncodingUtf16) {
    file->encoding = detected == kEncodingUtf16LE || detected == kEncodingUtf32LE
                         ? kEncodingUtf16LE
                         : kEncodingUtf16BE;
  } else if (file->encoding == kEncodingDefaultAscii) {
    file->encoding = detected;
  }
}

// Sets up one source; false when it reported an error or could not be read.
bool setUpSource(TaskDefinition* task, InputEntry* entry, FirstFile* first) {
  FileSourcePart* file = vhinf_get_file(entry);
  auto* xml = static_cast<XmlSourceRecord*>(file->xmlSource);
  if (file->serverConnection != nullptr || file->compression >= 2) {
    vh_raise_not_built("not built: XML sources on servers or compressed");
  }
  const std::string name = nameOf(file);
  const bool follower = entry->expandedFromWildcard != 0 && entry->expansionGroup != entry &&
                        first->entry != nullptr;
  std::FILE* stream = std::fopen(name.c_str(), "rb");
  if (stream == nullptr) {
    vhperr(kMsgOpen, 1024, nullptr, 1, kInsertText, name.data(), static_cast<int>(name.size()));
    return false;
  }
  auto* document = new XMLDocumentImp(xmlEnvironment());
  runcontext_get_first_object_collector()->add(document);
  TValidationExceptionReporter reporter;
  RawSource raw{stream, document, true};
  const bool opened = document->openForReading(&RawSource::read, &raw, name, &reporter, true);
  std::fclose(stream);
  if (!opened) return false;

  std::string wanted = xml->layoutNameLength > 0
                           ? std::string(xml->layoutName, static_cast<size_t>(xml->layoutNameLength))
                           : std::string();
  if (follower) {
    if (first->failed) return false;
    wanted = first->layoutName;
  }
  std::vector<XMLDocumentLayout*> layouts;
  if (wanted.empty() || document->hasExternalMetadata()) {
    layouts = document->getLayouts(&reporter);
  } else {
    // The task's external metadata files are not read: nothing is found there.
    issue(kMsgLayoutNotFound, wanted, name);
    return false;
  }
  XMLDocumentLayout* layout = chooseLayout(layouts, wanted, name);
  if (layout == nullptr) return false;
  runcontext_get_first_object_collector()->add(layout);
  settleEncoding(file, document);
  int32_t encoding = file->encoding;
  if (!document->reconcileEncoding(&encoding, &reporter)) reportInternalError("vhXmlInput", 300);

  // A DTD does not tell the files of a pattern apart: each one is refused, the first one after
  // its set-up.
  const bool several = entry->expandedFromWildcard != 0 && entry->singleFile == 0;
  const bool dtdOverPattern = several && layout->getMetadataKind() == 1;
  if (dtdOverPattern) issue(kMsgDtdWildcard, name);
  if (follower) {
    if (dtdOverPattern) return false;
    const bool differ = file->encoding != first->encoding ||
                        (file->encoding == kEncodingLocal &&
                         document->getDeclaredEncoding() != first->declaredEncoding);
    if (differ) {
      issue(kMsgEncodingDiffers, name, first->name);
      return false;
    }
    return true;
  }
  const std::string layoutName = layout->getName();
  bool exists = false;
  XmlExtractSpec* spec = chooseExtractSpec(task, layoutName, &exists);
  if (spec == nullptr && exists) return false;
  xml->layout = layout;
  TValidationExceptionReporter reconcileReporter;
  const XmlReconciliation reconciled =
      vhxmlreconcile_layout(layout, spec != nullptr ? spec->elements : nullptr, &reconcileReporter);
  if (reconciled.errors) return false;
  first->entry = entry;
  first->name = name;
  first->layoutName = layoutName;
  first->metadataKind = layout->getMetadataKind();
  first->encoding = file->encoding;
  first->declaredEncoding = document->getDeclaredEncoding();
  first->failed = false;
  return !dtdOverPattern;
}

}  // namespace

bool vhxmlinput_is_xml_file(InputEntry* entry) {
  const FileSourcePart* file = vhinf_get_file(entry);
  return file != nullptr && file->xmlSource != nullptr;
}

void vhxmlinput_setup_sources(TaskDefinition* task) {
  bool any = false;
  bool clean = true;
  FirstFile first;
  for (InputEntry* entry = task->inputList.head; entry != nullptr; entry = entry->next) {
    if (vhxmlinput_is_xml_file(entry)) {
      any = true;
      if (entry->expandedFromWildcard == 0 || entry->expansionGroup == entry) first = FirstFile{};
      if (!setUpSource(task, entry, &first)) clean = false;
    }
    if (entry == task->inputList.tail) break;
  }
  if (any && clean) vh_raise_not_built("not built: task fields of XML sources");
}
