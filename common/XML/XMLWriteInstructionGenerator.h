// Compiles the element tree of a target layout into the write program the record writer runs
// once per record buffer: the order of elements and attributes, separators, null and empty
// values, optional parts and choices, and the record loop where the program suspends to wait
// for the next buffer. Each record becomes one line: a tab, the record element, a line feed.
//
// Value slots are the values of one record in the order appendValueSlots lists them; a nullable
// leaf has two, its null indicator first. Every template leaves the slot cursor on the last
// slot of the node it wrote or skipped, whatever path it took.
#pragma once

#include <cstdint>
#include <string>

#include "common/XML/XMLMetadataNodeVisitor.h"

class DTDNode;
class ExtractScriptBuilder;

class XMLWriteInstructionGenerator : public XMLMetadataNodeVisitor {
 public:
  explicit XMLWriteInstructionGenerator(ExtractScriptBuilder* builder) : builder_(builder) {}
  XMLWriteInstructionGenerator(const XMLWriteInstructionGenerator&) = delete;
  XMLWriteInstructionGenerator& operator=(const XMLWriteInstructionGenerator&) = delete;

  void visitElement(Element& element) override;
  void visitElementChildren(ElementChildren& group) override;
  void visitElementAttribute(ElementAttribute& attribute) override;

 private:
  int32_t emit(int32_t opcode, int32_t operand = -1);
  int32_t emit(int32_t opcode, const std::string& text);
  int32_t skipIfAnyValue(int32_t distance, int32_t slots);
  // Patches the jump or skip at index to land on the next instruction.
  void landHere(int32_t index, bool relative);
  void value(DTDNode& node);
  void text(DTDNode& node, const std::string& name);
  void attributes(Element& element);
  void recordLoop(ElementChildren& group);
  void choice(ElementChildren& group);
  static int32_t slotsOf(DTDNode& node);
  static bool nullable(DTDNode& node);

  ExtractScriptBuilder* builder_;  // not owned
};
