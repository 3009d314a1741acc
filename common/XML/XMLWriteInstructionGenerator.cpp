// Write instructions and their generator.
#include "common/XML/XMLWriteInstructionGenerator.h"

#include <vector>

#include "common/Generic/Utilities/InternalError.h"
#include "common/ValueHandling/ValueFormat.h"
#include "common/XML/Element.h"
#include "common/XML/ElementAttribute.h"
#include "common/XML/ElementChildren.h"
#include "common/XML/ExtractScriptBuilder.h"
#include "common/XML/XMLDocumentField.h"

namespace {
// Compiles an element tree into a linear program that writes XML from a row of value slots. The
// visits walk the tree depth first and append instructions in document order. Each path through a
// conditional part must move past the same number of slots, or later nodes would read the wrong
// values. Skips count the instructions they pass over, while jumps hold an absolute index; targets
// not yet known are filled in by landHere once the code between has been appended.
constexpr const char* kXMLWriteInstructionGeneratorModule =
    "Corvanel/XML/implementation/XMLWriteInstructionGenerator";
}  // namespace

int32_t XMLWriteInstructionGenerator::emit(int32_t opcode, int32_t operand) {
  return builder_->appendInstruction(opcode, operand, std::string(), true, 0);
}

int32_t XMLWriteInstructionGenerator::emit(int32_t opcode, const std::string& text) {
  return builder_->appendInstruction(opcode, -1, text, true, 0);
}

int32_t XMLWriteInstructionGenerator::skipIfAnyValue(int32_t distance, int32_t slots) {
  return builder_->appendInstruction(XW_SKIP_IF_ANY_VALUE, distance, std::string(), false, slots);
}

void XMLWriteInstructionGenerator::landHere(int32_t index, bool relative) {
  // With the instruction at index 10 and 15 instructions so far, a relative operand becomes 4,
  // because counting starts behind the instruction, and an absolute one becomes 15.
  builder_->setOperand(index, relative ? builder_->size() - (index + 1) : builder_->size());
}

int32_t XMLWriteInstructionGenerator::slotsOf(DTDNode& node) {
  std::vector<bool> scratch;
  // Only the returned count matters here; the vector is filled and thrown away.
  return static_cast<int32_t>(node.appendValueSlots(&scratch));
}

// A nullable node takes two slots, the null indicator first and the value after it. The callers
// rely on this order.
bool XMLWriteInstructionGenerator::nullable(DTDNode& node) {
  XMLDocumentField* field = node.getDocumentField();
  return field != nullptr && field->getNullIndicatorValueId() != nullptr;
}

void XMLWriteInstructionGenerator::value(DTDNode& node) {
  XMLDocumentField* field = node.getDocumentField();
  if (field == nullptr) reportInternalError(kXMLWriteInstructionGeneratorModule, 60);
  // The text of a simple-content element is named after its element in messages.
  std::string name = node.getName();
  if (name.empty() && node.getParent() != nullptr) name = node.getParent()->getName();
  // Each accepted case appends exactly one instruction. The fixed skip distances in text and
  // visitElementAttribute count on that.
  switch (getValueType(*field->getValueFormat())) {
    case 1:
    case 6: emit(XW_WRITE_CHARACTER_VALUE, name); break;
    case 2: emit(XW_WRITE_NUMBER_VALUE, name); break;
    case 3: emit(XW_WRITE_DATE_VALUE, name); break;
    case 4: emit(XW_WRITE_BIT_VALUE, name); break;
    default: reportInternalError(kXMLWriteInstructionGeneratorModule, 73);
  }
}

void XMLWriteInstructionGenerator::text(DTDNode& node, const std::string& name) {
  emit(XW_NEXT_SLOT);
  const bool isNullable = nullable(node);
  if (isNullable) {
    // At this point the current slot is the indicator. The 5 passes over the next slot step, tag
    // close, value, end tag and jump, and lands on the slot skip of the null branch.
    emit(XW_SKIP_IF_NULL, 5);
    emit(XW_NEXT_SLOT);
  }
  emit(XW_WRITE_TAG_CLOSE);
  value(node);
  emit(XW_WRITE_END_TAG, name);
  if (!isNullable) return;
  const int32_t jump = emit(XE_JUMP_TO);
  // Passes the unused value slot, so the null branch consumes two slots like the other one.
  emit(XW_SKIP_SLOTS, 1);
  if (node.isNillable()) {
    emit(XW_WRITE_NIL_END, name);
  } else {
    // An element that may not be nil is written empty when its value is null.
    emit(XW_WRITE_TAG_CLOSE);
    emit(XW_WRITE_END_TAG, name);
  }
  landHere(jump, false);
}

void XMLWriteInstructionGenerator::attributes(Element& element) {
  for (int i = 0; i < element.getAttributeCount(); ++i) element.getAttribute(i)->accept(*this);
}

void XMLWriteInstructionGenerator::visitElement(Element& element) {
  const std::string& name = element.getName();
  switch (element.getContentKind()) {
    case kContentEmpty: {
      emit(XW_WRITE_TAG_OPEN, name);
      attributes(element);
      emit(XW_NEXT_SLOT);
      const bool isNullable = nullable(*element.getTextNode());
      if (isNullable && element.isNillable()) {
        // Passes over the tag close, the end tag and the jump to reach the nil end.
        emit(XW_SKIP_IF_NULL, 3);
        emit(XW_WRITE_TAG_CLOSE);
        emit(XW_WRITE_END_TAG, name);
        const int32_t jump = emit(XE_JUMP_TO);
        emit(XW_WRITE_NIL_END, name);
        landHere(jump, false);
        // Both branches meet here and step onto the value slot, which is consumed although empty
        // content writes no value.
        emit(XW_NEXT_SLOT);
      } else {
        emit(XW_WRITE_TAG_CLOSE);
        emit(XW_WRITE_END_TAG, name);
        // A nullable text that cannot be nil still has its value slot after the indicator.
        if (isNullable) emit(XW_SKIP_SLOTS, 1);
      }
      break;
    }
    case kContentAny:
    case kContentUnknown:
      emit(XW_WRITE_TAG_OPEN, name);
      if (element.getAttributeCount() > 0) {
        attributes(element);
        emit(XW_WRITE_TAG_CLOSE);
        emit(XW_WRITE_END_TAG, name);
      } else {
        // The element itself is the value node here, unlike text content, where a separate text
        // node carries the field.
        text(element, name);
      }
      break;
    case kContentText:
      emit(XW_WRITE_TAG_OPEN, name);
      attributes(element);
      text(*element.getTextNode(), name);
      break;
    case kContentMixedDtd:
    case kContentMixedSchema:
    case kContentElements:
      if (element.getChildren() == nullptr)
        reportInternalError(kXMLWriteInstructionGeneratorModule, 152);
      if (element.isRoot()) {
        emit(XW_WRITE_DECLARATION);
        emit(XW_WRITE_ROOT_START, name);
        element.getChildren()->accept(*this);
      } else {
        emit(XW_WRITE_TAG_OPEN, name);
        attributes(element);
        emit(XW_WRITE_TAG_CLOSE);
        emit(XW_WRITE_BLANK);
        element.getChildren()->accept(*this);
        emit(XW_WRITE_END_TAG, name);
      }
      break;
    default:
      reportInternalError(kXMLWriteInstructionGeneratorModule, 168);
  }
}

void XMLWriteInstructionGenerator::visitElementAttribute(ElementAttribute& attribute) {
  int32_t after = -1;
  if (attribute.isOptional()) {
    const int32_t slots = slotsOf(attribute);
    // If a slot has a value, the 2 passes over the slot skip and the jump. Otherwise those two
    // consume the attribute's slots and leave without writing its name.
    skipIfAnyValue(2, slots);
    emit(XW_SKIP_SLOTS, slots);
    after = emit(XE_JUMP_TO);
  }
  emit(XW_WRITE_ATTRIBUTE_NAME, attribute.getName());
  emit(XW_NEXT_SLOT);
  if (nullable(attribute)) {
    // On null, the 3 passes over the slot step, the value and the jump, and lands on the second
    // slot step. The attribute then appears with an empty value, and both branches have used two
    // slots.
    emit(XW_SKIP_IF_NULL, 3);
    emit(XW_NEXT_SLOT);
    value(attribute);
    const int32_t jump = emit(XE_JUMP_TO);
    emit(XW_NEXT_SLOT);
    landHere(jump, false);
  } else {
    value(attribute);
  }
  emit(XW_WRITE_ATTRIBUTE_END);
  if (after >= 0) landHere(after, false);
}

void XMLWriteInstructionGenerator::recordLoop(ElementChildren& group) {
  // With head at index 20, an available record continues at 23. Without one the program suspends
  // at 21 and, when resumed, jumps from 22 back to 20 to ask again. The loop's last jump also
  // returns to 20, so nothing in the loop runs on into code appended after it.
  const int32_t head = emit(XW_SKIP_IF_RECORD, 2);
  emit(XW_SUSPEND);
  emit(XE_JUMP_TO, head);
  emit(XW_WRITE_TAB);
  emit(XW_LOCATE_VALUES);
  group.getInner()->accept(*this);
  emit(XW_WRITE_NEWLINE);
  emit(XW_NEXT_RECORD);
  emit(XE_JUMP_TO, head);
}

void XMLWriteInstructionGenerator::choice(ElementChildren& group) {
  const std::vector<ElementChildren*>& members = *group.getMembers();
  std::vector<int32_t> slots;
  int32_t total = 0;
  for (ElementChildren* member : members) {
    slots.push_back(slotsOf(*member));
    total += slots.back();
  }
  std::vector<int32_t> toEnd;
  // The distance is a placeholder until landHere sets it below, since the length of the code for
  // the empty case depends on the members.
  const int32_t toValues = skipIfAnyValue(-1, total);
  // No member has a value: the first member that cannot be empty is written empty.
  int32_t before = 0;
  // The member count serves as "none found": it stays when every member can be empty, and then
  // nothing is written.
  size_t solid = members.size();
  for (size_t i = 0; i < members.size(); ++i) {
    if (!members[i]->isEmptiable()) {
      solid = i;
      break;
    }
    before += slots[i];
  }
  if (solid < members.size()) {
    emit(XW_SKIP_SLOTS, before);
    members[solid]->accept(*this);
    // With slots 1, 2 and 1 and the second member chosen, 1 slot is skipped before it, it uses 2,
    // and 4 - 1 - 2 = 1 is skipped here.
    emit(XW_SKIP_SLOTS, total - before - slots[solid]);
  } else {
    emit(XW_SKIP_SLOTS, total);
  }
  toEnd.push_back(emit(XE_JUMP_TO));
  landHere(toValues, true);
  int32_t after = total;
  for (size_t i = 0; i < members.size(); ++i) {
    // Now the number of slots behind member i. For slots 1, 2 and 1 it runs 3, 1, 0.
    after -= slots[i];
    // A member without values has its slots skipped and control goes on to the test of the next
    // member; the first one with a value is written.
    skipIfAnyValue(2, slots[i]);
    emit(XW_SKIP_SLOTS, slots[i]);
    const int32_t toNext = emit(XE_JUMP_TO);
    members[i]->accept(*this);
    if (i + 1 < members.size()) {
      // Looks for values in the members behind the written one. If there are none, their slots are
      // skipped and the choice ends; otherwise the conflict is reported.
      skipIfAnyValue(2, after);
      emit(XW_SKIP_SLOTS, after);
      toEnd.push_back(emit(XE_JUMP_TO));
      emit(XW_REPORT_CHOICE_CONFLICT);
      // Repeats the skip after the report, so that a run which continues still leaves the choice
      // at the right slot.
      emit(XW_SKIP_SLOTS, after);
      toEnd.push_back(emit(XE_JUMP_TO));
    }
    // Lands on the next member's test, or behind the whole choice after the last member.
    landHere(toNext, false);
  }
  for (int32_t jump : toEnd) landHere(jump, false);
}

void XMLWriteInstructionGenerator::visitElementChildren(ElementChildren& group) {
  switch (group.getKind()) {
    case kGroupParticle:
      group.getElement()->accept(*this);
      break;
    case kGroupSequence:
      for (ElementChildren* member : *group.getMembers()) member->accept(*this);
      break;
    case kGroupChoice:
      choice(group);
      break;
    case kGroupOptional: {
      const int32_t slots = slotsOf(group);
      // Same pattern as for an optional attribute: with any value present the content is written,
      // otherwise its slots are consumed and its code is jumped over.
      skipIfAnyValue(2, slots);
      emit(XW_SKIP_SLOTS, slots);
      const int32_t after = emit(XE_JUMP_TO);
      group.getInner()->accept(*this);
      landHere(after, false);
      break;
    }
    case kGroupZeroOrMore:
    case kGroupOneOrMore:
      // Both kinds of repetition give the same loop, so a one-or-more group does not force a
      // record when none arrives.
      recordLoop(group);
      break;
    default:
      reportInternalError(kXMLWriteInstructionGeneratorModule, 260);
  }
}
