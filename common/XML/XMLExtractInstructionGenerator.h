// Compiles the element tree of a source layout into the extraction program the Extractor runs
// over the items of the pull reader. One depth-first walk: the program reads the layout's root
// element from its start tag to its end tag, pushes one value per selected attribute and per
// selected simple or empty content in document order, fills the values of absent optional parts
// with empty values, releases a record after the release element's content and loops over
// repeated groups.
//
// Conditional code uses the skip instructions (relative counts known when they are emitted) and
// XE_JUMP_TO instructions whose absolute targets are patched once the code they pass over has
// been emitted. A tree the program cannot be made of (an all group, a selected element wildcard,
// a selected choice without the release element directly inside a repetition) is a broken
// invariant of the caller's checks and stops with an internal error.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "common/XML/XMLMetadataNodeVisitor.h"

class DTDNode;
class ExtractScriptBuilder;

class XMLExtractInstructionGenerator : public XMLMetadataNodeVisitor {
 public:
  // positionedAtRoot: the reader already stands on the document's first element, so the program
  // does not search for the layout's start element.
  XMLExtractInstructionGenerator(ExtractScriptBuilder& builder, bool positionedAtRoot)
      : builder(&builder), positionedAtRoot(positionedAtRoot) {}
  ~XMLExtractInstructionGenerator() override = default;
  XMLExtractInstructionGenerator(const XMLExtractInstructionGenerator&) = delete;
  XMLExtractInstructionGenerator& operator=(const XMLExtractInstructionGenerator&) = delete;

  void visitElement(Element& element) override;
  void visitElementChildren(ElementChildren& group) override;
  void visitElementAttribute(ElementAttribute& attribute) override;

  // The values of a whole record (the root's value count), known once the root was visited.
  int32_t getTotalValueCount() const { return totalValueCount; }

 private:
  int32_t emit(int32_t opcode, int32_t operand = -1, const std::string& text = std::string(),
               bool convert = true);
  void patchHere(int32_t jumpIndex);
  void layoutStart(Element& root);
  void emptyContent(Element& element);
  void simpleContent(Element& element);
  void elementContent(Element& element);
  void tail(const std::string& name);
  void tests(const std::vector<std::string>& names, int32_t base);
  void guard(const std::vector<std::string>& names, int32_t closeSkip);
  void choice(ElementChildren& group);
  void optional(ElementChildren& group);
  void repetition(ElementChildren& group, bool zeroOrMore);

  ExtractScriptBuilder* builder;  // not owned
  bool positionedAtRoot;
  int32_t totalValueCount = 0;
};
