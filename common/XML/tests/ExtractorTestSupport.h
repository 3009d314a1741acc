// What the extractor's tests share: a document handed to an Extractor through the read
// callback (the first block also goes to the encoding detection, as an XML source does), files
// written under the build tree, xmllint to vet fixtures, and a one-line dump of element trees.
#pragma once

#include <cstdio>
#include <cstring>
#include <fstream>
#include <set>
#include <string>

#include "common/XML/Element.h"
#include "common/XML/ElementAttribute.h"
#include "common/XML/ElementChildren.h"
#include "common/XML/Extractor.h"
#include "common/XML/XMLType.h"
#include "common/XML/tests/XmlTestSupport.h"

namespace xmltest {

// at is the read position. Setting it back to 0 makes the next read start over and count as the
// first one again. extractor is only pointed to, and null leaves the encoding detection out.
struct Document {
  std::string bytes;
  size_t at = 0;
  Extractor* extractor = nullptr;
};

// Copies at most length bytes and answers how many, so the 11 bytes of "<a><b/></a>" read with a
// length of 4 give 4, 4, 3 and then 0 at the end. length must not be negative, as it is cast to
// size_t.
inline int readDocument(void* context, char* buffer, int length) {
  auto* document = static_cast<Document*>(context);
  // Taken before at moves on; afterwards the first block could not be told from a later one.
  const bool first = document->at == 0;
  size_t n = std::min(static_cast<size_t>(length), document->bytes.size() - document->at);
  std::memcpy(buffer, document->bytes.data() + document->at, n);
  document->at += n;
  if (first && document->extractor != nullptr) {
    document->extractor->detectEncoding(reinterpret_cast<const unsigned char*>(buffer),
                                        static_cast<int>(n));
  }
  return static_cast<int>(n);
}

// A document opened by an extractor of its own.
struct Opened {
  explicit Opened(const std::string& bytes, const std::string& name = "doc.xml")
      : environment(true), extractor(&environment) {
    // The bytes and the back pointer are set before open, which receives the callback that uses
    // both. Since document points at this object's own extractor, a copied Opened would still
    // refer to the old one.
    document.bytes = bytes;
    document.extractor = &extractor;
    extractor.open(readDocument, &document, driverWrapper(), name, false);
  }
  // Members are built in this order, and the extractor takes the environment's address, so the
  // environment stays first.
  Environment environment;
  Extractor extractor;
  Document document;
};

inline std::string testDir() {
  const std::string dir = std::string(TALVANE_BINARY_DIR) + "/xml_extractor_test";
  std::system(("mkdir -p " + dir).c_str());
  return dir;
}

inline std::string writeTestFile(const std::string& name, const std::string& text) {
  const std::string path = testDir() + "/" + name;
  // The temporary stream is closed at the end of this statement, so the file is complete before
  // its path is handed out. A file of the same name is overwritten.
  std::ofstream(path, std::ios::binary) << text;
  return path;
}

// xmllint's verdict on a schema (or a document against a DTD): true when it accepts it.
inline bool xmllintAccepts(const std::string& arguments) {
  const std::string command = "xmllint --noout " + arguments + " >/dev/null 2>&1";
  return std::system(command.c_str()) == 0;
}

inline void dumpGroup(const ElementChildren* group, std::set<const Element*>* path,
                      std::string* out);

// name[kind:type,nil,default=,fixed=](@attr?!=value:type ...){children}; "^" marks an element
// already on the path.
inline void dumpElement(const Element* element, std::set<const Element*>* path,
                        std::string* out) {
  *out += element->getName().empty() ? std::string("#") : element->getName();
  // path holds the ancestors only, not everything seen: an element used by two siblings is dumped
  // in full twice, while an element a inside its own sequence ends as seq(a^).
  if (path->count(element) != 0) {
    *out += "^";
    return;
  }
  *out += "[" + std::to_string(element->getContentKind());
  if (element->getType() != nullptr) {
    *out += ":" + std::to_string(element->getType()->getType());
    if (element->getType()->getItemType() != nullptr) {
      *out += "/" + std::to_string(element->getType()->getItemType()->getType());
    }
  }
  if (element->isNillable()) *out += ",nil";
  if (element->hasDefaultValue()) *out += ",default=" + element->getDefaultValue();
  if (element->hasFixedValue()) *out += ",fixed=" + element->getFixedValue();
  *out += "]";
  for (int i = 0; i < element->getAttributeCount(); ++i) {
    const ElementAttribute* a = element->getAttribute(i);
    *out += "@" + a->getName() + (a->isOptional() ? "?" : "") + (a->isFixed() ? "!" : "");
    if (!a->getDefaultValue().empty()) *out += "=" + a->getDefaultValue();
    if (a->getType() != nullptr) *out += ":" + std::to_string(a->getType()->getType());
  }
  path->insert(element);
  if (element->getSimpleContent() != nullptr) {
    *out += "(";
    dumpElement(element->getSimpleContent(), path, out);
    *out += ")";
  }
  if (element->getChildren() != nullptr) {
    *out += "{";
    dumpGroup(element->getChildren(), path, out);
    *out += "}";
  }
  path->erase(element);
}

inline void dumpGroup(const ElementChildren* group, std::set<const Element*>* path,
                      std::string* out) {
  // Indexed by the group's kind, so the order must follow the numbers of the kind constants.
  static const char* names[] = {"", "seq", "choice", "all", "opt", "star", "plus"};
  if (group->getKind() == kGroupParticle) {
    dumpElement(group->getElement(), path, out);
    return;
  }
  *out += names[group->getKind()];
  *out += "(";
  // Members are looked at only when there is no inner group; with neither, the parentheses stay
  // empty.
  if (group->getInner() != nullptr) {
    dumpGroup(group->getInner(), path, out);
  } else if (group->getMembers() != nullptr) {
    bool first = true;
    for (const ElementChildren* member : *group->getMembers()) {
      if (!first) *out += ",";
      first = false;
      dumpGroup(member, path, out);
    }
  }
  *out += ")";
}

inline std::string dumpTree(const DTDNode* node) {
  std::string out;
  std::set<const Element*> path;
  // A null node, or one that is not an Element, gives an empty string.
  if (const auto* element = dynamic_cast<const Element*>(node)) dumpElement(element, &path, &out);
  return out;
}

}  // namespace xmltest
