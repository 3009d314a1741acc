// The extraction program generator; see XMLExtractInstructionGenerator.h. The instruction
// sequences below are the program's contract with the interpreter (Extractor): the skip counts
// are relative to the instruction after the skip and must match the code they pass over.
#include "common/XML/XMLExtractInstructionGenerator.h"

#include <set>
#include <utility>

#include "common/Generic/Utilities/InternalError.h"
#include "common/XML/Element.h"
#include "common/XML/ElementAttribute.h"
#include "common/XML/ElementChildren.h"
#include "common/XML/ExtractScriptBuilder.h"
#include "common/XML/XMLDocumentField.h"

namespace {

// Walks the element tree and appends the instructions that read a document of that structure and
// build records from it. Forward jumps are appended first, remembered by index and patched when
// their target is reached, while skips carry counts worked out beforehand. The root must be
// visited first: it marks the last selected node, which decides where records are released, and
// sets the value total that repetitions use. Where selected content is absent, empty values are
// pushed or the record is completed, so that other values keep their position.
constexpr const char* kModule = "XML/implementation/XMLExtractInstructionGenerator";

// The start names of a group in ascending byte order, each once.
std::vector<std::string> startNames(const ElementChildren& group) {
  // The first name serves as the text of end-tag errors, so guard and choice need a group with at
  // least one start name.
  std::set<std::string> names;
  group.addFirstNames(&names);
  return {names.begin(), names.end()};
}

// Whether the node's layout field holds character values (the value is then converted into the
// document's encoding when it is stored).
bool isCharacter(const DTDNode& node) {
  // A node without a layout field, or with a field that is not an XMLDocumentFieldImp, counts as
  // character and gets its value converted.
  auto* field = dynamic_cast<XMLDocumentFieldImp*>(node.getDocumentField());
  return field == nullptr || field->getTypeCategory() == 1;
}

int32_t lengthOf(const std::string& text) { return static_cast<int32_t>(text.size()); }

bool isChoice(const ElementChildren* group) { return group->getKind() == kGroupChoice; }

bool directlyInRepetition(const ElementChildren& group) {
  // Only the immediate parent counts: a choice in a sequence in a repetition gives false.
  const DTDNode* parent = group.getParent();
  return parent != nullptr && (parent->isZeroOrMore() || parent->isOneOrMore());
}

}  // namespace

int32_t XMLExtractInstructionGenerator::emit(int32_t opcode, int32_t operand,
                                             const std::string& text, bool convert) {
  // The index of the new instruction is handed back; callers keep it for patchHere or ignore it.
  return builder->appendInstruction(opcode, operand, text, convert, 0);
}

void XMLExtractInstructionGenerator::patchHere(int32_t jumpIndex) {
  // The target is the index that the next appended instruction will get, so the call has to come
  // before that instruction is emitted. Jumps hold such absolute indexes, unlike the relative
  // skips.
  builder->setOperand(static_cast<uint32_t>(jumpIndex), builder->size());
}

void XMLExtractInstructionGenerator::visitElement(Element& element) {
  const std::string& name = element.getName();
  const bool root = element.isRoot();
  if (root) layoutStart(element);
  emit(XE_EXPECT_OPEN_TAG, -1, name);
  emit(XE_EXPECT_NAME, -1, name);
  // An unselected element still needs instructions, because the reader has to move past it; an
  // unselected attribute gets none.
  if (!element.isSelected()) {
    emit(XE_SKIP_ELEMENT, -1, name);
  } else {
    // Attributes come before the content, so their values precede the content's values in the
    // record.
    for (int i = 0; i < element.getAttributeCount(); ++i) element.getAttribute(i)->accept(*this);
    switch (element.getContentKind()) {
      case kContentEmpty:
        emptyContent(element);
        break;
      case kContentText:
        simpleContent(element);
        break;
      case kContentElements:
        elementContent(element);
        break;
      case kContentAny:
      case kContentMixedDtd:
      case kContentMixedSchema:
      case kContentUnknown:
        // Content of these kinds is not read in detail: a record is released if this element holds
        // the last selected node, then the element is passed over as a whole.
        builder->appendReleaseRecord(element.containsLastSelected());
        emit(XE_SKIP_ELEMENT, -1, name);
        break;
      default:
        reportInternalError(kModule, 132);
    }
  }
  if (root) emit(XE_END_OF_INPUT, -1, name);
}

void XMLExtractInstructionGenerator::layoutStart(Element& root) {
  root.markLastSelected();
  if (!positionedAtRoot) {
    // The operand 1 passes over the error instruction that follows.
    emit(XE_LOCATE_LAYOUT_START, 1, root.getName());
    emit(XE_ERROR_LOCATE_LAYOUT_START, -1, root.getName());
  }
  emit(XE_RESET_LEVEL, 0);
  totalValueCount = static_cast<int32_t>(root.countSelectedLeaves());
}

void XMLExtractInstructionGenerator::visitElementAttribute(ElementAttribute& attribute) {
  if (!attribute.isSelected()) return;
  const std::string& name = attribute.getName();
  const bool convert = isCharacter(attribute);
  // The required attribute without a fixed value takes a single instruction; the other three forms
  // are followed by one that carries the value and its length.
  if (!attribute.isOptional()) {
    if (!attribute.isFixed()) {
      emit(XE_PUSH_ATTRIBUTE, -1, name, convert);
      return;
    }
    emit(XE_PUSH_ATTRIBUTE_FIXED, -1, name, convert);
    emit(XE_FIXED_VALUE, lengthOf(attribute.getFixedValue()), attribute.getFixedValue());
  } else if (!attribute.isFixed()) {
    emit(XE_PUSH_ATTRIBUTE_OPTIONAL_DEFAULT, -1, name, convert);
    emit(XE_DEFAULT_VALUE, lengthOf(attribute.getDefaultValue()), attribute.getDefaultValue());
  } else {
    emit(XE_PUSH_ATTRIBUTE_OPTIONAL_FIXED, -1, name, convert);
    emit(XE_FIXED_VALUE, lengthOf(attribute.getFixedValue()), attribute.getFixedValue());
  }
}

void XMLExtractInstructionGenerator::emptyContent(Element& element) {
  const std::string& name = element.getName();
  Element* content = element.getTextNode();
  const bool release = element.containsLastSelected();
  if (content->isSelected()) {
    if (!isCharacter(*content)) reportInternalError(kModule, 272);
    if (content->isNillable()) {
      // The 7 covers everything up to and including ERROR_END_TAG, so an element that is not nil
      // lands on PUSH_EMPTY_CONTENT. An instruction added in between changes this count; the two
      // jumps are patched and need no count.
      emit(XE_SKIP_IF_NOT_NIL, 7);               // not nil: to the plain push
      emit(XE_SKIP_IF_NOT_EMPTY_ELEMENT, 2);     // start and end tag: expect the end tag
      emit(XE_PUSH_NULL);                        // nil empty-element tag
      const int32_t first = emit(XE_JUMP_TO);
      emit(XE_EXPECT_NIL_END_TAG, 2, name);      // content present: warning, to the error
      emit(XE_PUSH_NULL);
      const int32_t second = emit(XE_JUMP_TO);
      emit(XE_ERROR_END_TAG, -1, name);
      emit(XE_PUSH_EMPTY_CONTENT, -1, name);
      patchHere(first);
      patchHere(second);
    } else {
      emit(XE_PUSH_EMPTY_CONTENT, -1, name);
    }
  }
  builder->appendReleaseRecord(release);
  emit(XE_SKIP_ELEMENT, -1, name);
}

void XMLExtractInstructionGenerator::simpleContent(Element& element) {
  const std::string& name = element.getName();
  Element* content = element.getTextNode();
  if (!content->isSelected()) {
    builder->appendReleaseRecord(element.containsLastSelected());
    emit(XE_SKIP_ELEMENT, -1, name);
    return;
  }
  const bool convert = isCharacter(*content);
  const bool nillable = element.isNillable();
  // The fixed form is used only for a fixed value without a default; an element with neither takes
  // the default form.
  if (element.hasDefaultValue() || !element.hasFixedValue()) {
    const std::string value = element.hasDefaultValue() ? element.getDefaultValue() : "";
    emit(nillable ? XE_PUSH_NILLABLE_SIMPLE_CONTENT_DEFAULT : XE_PUSH_SIMPLE_CONTENT_DEFAULT, -1,
         name, convert);
    emit(XE_DEFAULT_VALUE, lengthOf(value), value);
  } else {
    emit(nillable ? XE_PUSH_NILLABLE_SIMPLE_CONTENT_FIXED : XE_PUSH_SIMPLE_CONTENT_FIXED, -1,
         name, convert);
    emit(XE_FIXED_VALUE, lengthOf(element.getFixedValue()), element.getFixedValue());
  }
  builder->appendReleaseRecord(element.containsLastSelected());
  emit(XE_NEXT_ITEM);
}

// Ends an element whose content has been read: the current item should be its end tag, and
// NEXT_ITEM moves the reader past it. The skip counts of elementContent rely on the length of four
// instructions.
void XMLExtractInstructionGenerator::tail(const std::string& name) {
  emit(XE_SKIP_IF_CLOSE_TAG, 1);
  emit(XE_ERROR_END_TAG, -1, name);
  emit(XE_EXPECT_NAME, -1, name);
  emit(XE_NEXT_ITEM);
}

void XMLExtractInstructionGenerator::elementContent(Element& element) {
  const std::string& name = element.getName();
  ElementChildren* group = element.getChildren();
  if (group == nullptr || !group->isSelected()) {
    // The element is selected but its group is not, so the selected leaves must lie outside the
    // group, as attributes do. With no such leaf the selection marks contradict each other.
    if (element.countSelectedLeaves() == 0) reportInternalError(kModule, 566);
    builder->appendReleaseRecord(element.containsLastSelected());
    emit(XE_SKIP_ELEMENT, -1, name);
    return;
  }
  const int32_t values = static_cast<int32_t>(group->countSelectedLeaves());
  const bool release = group->containsLastSelected();
  const bool nullable = group->isEmptiable();
  std::vector<int32_t> exits;
  if (!element.isNillable()) {
    if (nullable) {
      // An empty-element tag stands for an absent group.
      if (release) {
        // The 4 passes COMPLETE_RECORD, RELEASE_RECORD, SKIP_ELEMENT and the jump; the other
        // branch has one push in place of the first two, hence 3. Both land on NEXT_ITEM.
        emit(XE_SKIP_IF_NOT_EMPTY_ELEMENT, 4, name);
        emit(XE_COMPLETE_RECORD);
        emit(XE_RELEASE_RECORD);
      } else {
        emit(XE_SKIP_IF_NOT_EMPTY_ELEMENT, 3, name);
        emit(XE_PUSH_EMPTY_STRINGS, values);
      }
      emit(XE_SKIP_ELEMENT, -1, name);
      exits.push_back(emit(XE_JUMP_TO));
    }
    emit(XE_NEXT_ITEM);
    group->accept(*this);
    tail(name);
    for (int32_t jump : exits) patchHere(jump);
    return;
  }
  // A nillable element: nil as an empty-element tag, nil with an end tag straight after the
  // start tag (or, with content, a warning and the content read), then the element not nil.
  const int32_t nilSkip = release ? 13 : 11;
  // Counted from the end-tag check to the first instruction of the group: push, tail, jump and
  // NEXT_ITEM make 7, and a release makes 8. NEXT_ITEM is passed as well, because the check has
  // already moved to the item after the start tag. An emptiable group puts four more instructions
  // in between, so 11 and 12.
  int32_t contentSkip = release ? 8 : 7;
  if (nullable) contentSkip = release ? 12 : 11;
  emit(XE_SKIP_IF_NOT_NIL, nilSkip);
  emit(XE_SKIP_IF_NOT_EMPTY_ELEMENT, release ? 4 : 3, name);
  emit(XE_PUSH_EMPTY_STRINGS, values);
  builder->appendReleaseRecord(release);
  emit(XE_SKIP_ELEMENT, -1, name);
  exits.push_back(emit(XE_JUMP_TO));
  emit(XE_EXPECT_NIL_END_TAG, contentSkip, name);
  emit(XE_PUSH_EMPTY_STRINGS, values);
  builder->appendReleaseRecord(release);
  tail(name);
  exits.push_back(emit(XE_JUMP_TO));
  if (nullable) {
    // Not nil, written as an empty-element tag: the group's empty values, no record released.
    emit(XE_SKIP_IF_NOT_EMPTY_ELEMENT, 3, name);
    emit(XE_PUSH_EMPTY_STRINGS, values);
    emit(XE_SKIP_ELEMENT, -1, name);
    exits.push_back(emit(XE_JUMP_TO));
  }
  emit(XE_NEXT_ITEM);
  group->accept(*this);
  tail(name);
  for (int32_t jump : exits) patchHere(jump);
}

void XMLExtractInstructionGenerator::visitElementChildren(ElementChildren& group) {
  switch (group.getKind()) {
    case kGroupParticle:
      group.getElement()->accept(*this);
      break;
    case kGroupSequence:
      for (ElementChildren* item : *group.getMembers()) item->accept(*this);
      break;
    case kGroupChoice:
      choice(group);
      break;
    case kGroupOptional:
      optional(group);
      break;
    case kGroupZeroOrMore:
      repetition(group, true);
      break;
    case kGroupOneOrMore:
      repetition(group, false);
      break;
    default:
      reportInternalError(kModule, 202);
  }
}

// Appends one test for each name so that a match on any of them lands at the same place, base
// instructions after the last test. Three names with base 2 get the skips 4, 3 and 2. The base
// instructions are the path for no match and have to end in a jump.
void XMLExtractInstructionGenerator::tests(const std::vector<std::string>& names, int32_t base) {
  const auto count = static_cast<int32_t>(names.size());
  for (int32_t i = 0; i < count; ++i) {
    emit(XE_SKIP_IF_NAME_MATCH, count + base - 1 - i, names[static_cast<size_t>(i)]);
  }
}

// Checks that the current item is a tag before names are tested. The closeSkip starts after the
// first instruction, so it includes the open-tag test and the error: 2 plus whatever the caller
// emits before its path for absent content.
void XMLExtractInstructionGenerator::guard(const std::vector<std::string>& names,
                                           int32_t closeSkip) {
  emit(XE_SKIP_IF_CLOSE_TAG, closeSkip);
  emit(XE_SKIP_IF_OPEN_TAG, 1);
  emit(XE_ERROR_END_TAG, -1, names.front());
}

void XMLExtractInstructionGenerator::choice(ElementChildren& group) {
  std::vector<ElementChildren*>& items = *group.getMembers();
  const std::string first = startNames(group).front();
  const bool inRepetition = directlyInRepetition(group);
  std::vector<int32_t> exits;
  if (group.containsLastSelected()) {
    // The alternative with the release element goes last for the time of the generation.
    size_t holder = items.size();
    // The decrement happens before the member is looked at, so the loop stops with holder at the
    // index of the match. It relies on the enclosing condition that some member contains the last
    // selected node.
    while (holder-- > 0 && !items[holder]->containsLastSelected()) {
    }
    const size_t last = items.size() - 1;
    std::swap(items[holder], items[last]);
    // A close tag means that no alternative is present and leads to COMPLETE_RECORD; an open tag
    // passes the error, the two record instructions and the jump, and lands on the first name
    // test.
    emit(XE_SKIP_IF_CLOSE_TAG, 2);
    emit(XE_SKIP_IF_OPEN_TAG, 4);
    emit(XE_ERROR_END_TAG, -1, first);
    emit(XE_COMPLETE_RECORD);
    emit(XE_RELEASE_RECORD);
    exits.push_back(emit(XE_JUMP_TO));
    for (size_t i = 0; i < last; ++i) {
      ElementChildren* item = items[i];
      if (item->containsLastSelected()) reportInternalError(kModule, 665);
      if (!item->isSelected()) {
        tests(startNames(*item), 1);
      } else {
        // With no match the alternative's values are pushed as empty strings before the jump to
        // the next alternative, so values keep their positions. A match passes both instructions.
        tests(startNames(*item), 2);
        emit(XE_PUSH_EMPTY_STRINGS, static_cast<int32_t>(item->countSelectedLeaves()));
      }
      const int32_t next = emit(XE_JUMP_TO);
      item->accept(*this);
      // In a repetition an unselected alternative releases nothing; repetition releases one record
      // after the loop if no round did.
      if (!(inRepetition && !item->isSelected())) {
        emit(XE_COMPLETE_RECORD);
        emit(XE_RELEASE_RECORD);
      }
      exits.push_back(emit(XE_JUMP_TO));
      patchHere(next);
    }
    if (!inRepetition) {
      // The last alternative has no successor to try, so no match means an absent choice:
      // complete, release and jump are the three instructions a match passes. Inside a repetition
      // only the jump remains.
      tests(startNames(*items[last]), 3);
      emit(XE_COMPLETE_RECORD);
      emit(XE_RELEASE_RECORD);
    } else {
      tests(startNames(*items[last]), 1);
    }
    exits.push_back(emit(XE_JUMP_TO));
    items[last]->accept(*this);
    // The vector belongs to the group, so the member order has to be put back for later users of
    // the tree.
    std::swap(items[holder], items[last]);
  } else if (group.isSelected()) {
    // A selected choice directly in a repetition must contain the last selected node and so
    // belongs to the branch above.
    if (inRepetition) reportInternalError(kModule, 799);
    const auto values = static_cast<int32_t>(group.countSelectedLeaves());
    emit(XE_SKIP_IF_CLOSE_TAG, 2);
    emit(XE_SKIP_IF_OPEN_TAG, 3);
    emit(XE_ERROR_END_TAG, -1, first);
    emit(XE_PUSH_EMPTY_STRINGS, values);
    exits.push_back(emit(XE_JUMP_TO));
    int32_t pushed = 0;
    for (ElementChildren* item : items) {
      const auto own = static_cast<int32_t>(item->countSelectedLeaves());
      if (!item->isSelected()) {
        tests(startNames(*item), 1);
      } else {
        tests(startNames(*item), 2);
        emit(XE_PUSH_EMPTY_STRINGS, own);
      }
      const int32_t next = emit(XE_JUMP_TO);
      item->accept(*this);
      pushed += own;
      // Fills the values of the alternatives not yet tried. With 2, 1 and 3 values and a match on
      // the second, the program pushes 2 empty strings, the value read and 3 empty strings, 6 in
      // total.
      if (values - pushed != 0) emit(XE_PUSH_EMPTY_STRINGS, values - pushed);
      exits.push_back(emit(XE_JUMP_TO));
      patchHere(next);
    }
  } else {
    emit(XE_SKIP_IF_CLOSE_TAG, 2);
    emit(XE_SKIP_IF_OPEN_TAG, 2);
    emit(XE_ERROR_END_TAG, -1, first);
    exits.push_back(emit(XE_JUMP_TO));
    for (ElementChildren* item : items) {
      tests(startNames(*item), 1);
      const int32_t next = emit(XE_JUMP_TO);
      item->accept(*this);
      exits.push_back(emit(XE_JUMP_TO));
      patchHere(next);
    }
  }
  for (int32_t jump : exits) patchHere(jump);
}

void XMLExtractInstructionGenerator::optional(ElementChildren& group) {
  const std::vector<std::string> names = startNames(group);
  const auto count = static_cast<int32_t>(names.size());
  // A close tag is treated like a name that does not match: with 3 names the skip is 5, over the
  // open-tag test, the error and the three name tests.
  guard(names, count + 2);
  const auto values = static_cast<int32_t>(group.countSelectedLeaves());
  if (group.containsLastSelected()) {
    tests(names, 3);
    emit(XE_PUSH_EMPTY_STRINGS, values);
    emit(XE_RELEASE_RECORD);
  } else if (group.isSelected()) {
    tests(names, 2);
    emit(XE_PUSH_EMPTY_STRINGS, values);
  } else {
    tests(names, 1);
  }
  const int32_t skip = emit(XE_JUMP_TO);
  group.getInner()->accept(*this);
  patchHere(skip);
}

void XMLExtractInstructionGenerator::repetition(ElementChildren& group, bool zeroOrMore) {
  ElementChildren* inner = group.getInner();
  const std::vector<std::string> names = startNames(group);
  const auto count = static_cast<int32_t>(names.size());
  const bool selected = group.isSelected();
  // The number of values outside the group, to which the record is cut back before another round:
  // with 5 selected values, 2 of them in the group, RESET_LEVEL gets 3.
  const int32_t keep = totalValueCount - static_cast<int32_t>(group.countSelectedLeaves());
  // The flag is reset before the loop, not in it, so that the test at the end covers all rounds.
  if (isChoice(inner) && selected) emit(XE_RESET_RECORD_RELEASED_FLAG);
  int32_t none = -1;
  if (zeroOrMore) {
    guard(names, count + 2);
    if (selected) {
      tests(names, 3);
      emit(XE_COMPLETE_RECORD);
      emit(XE_RELEASE_RECORD);
    } else {
      tests(names, 1);
    }
    none = emit(XE_JUMP_TO);
  }
  // Rounds start here, behind the test for an absent group, since the jumps back are taken only
  // after a start name has matched.
  const int32_t loop = builder->size();
  inner->accept(*this);
  if (selected) {
    // Three instructions for each name follow the guard, so a close tag passes 3 * count + 2 of
    // them; for 2 names that is 8. An open tag with another name falls through the tests and ends
    // the loop as well.
    guard(names, 3 * count + 2);
    for (const std::string& name : names) {
      emit(XE_SKIP_IF_NOT_NAME_MATCH, 2, name);
      emit(XE_RESET_LEVEL, keep);
      emit(XE_JUMP_TO, loop);
    }
    if (isChoice(inner)) {
      // Rounds that met only unselected alternatives have released nothing, so one completed
      // record is released here; otherwise the two instructions are passed.
      emit(XE_SKIP_IF_HAS_BEEN_RELEASED, 2);
      emit(XE_COMPLETE_RECORD);
      emit(XE_RELEASE_RECORD);
    }
  } else {
    guard(names, 2 * count + 2);
    for (const std::string& name : names) {
      emit(XE_SKIP_IF_NOT_NAME_MATCH, 1, name);
      emit(XE_JUMP_TO, loop);
    }
  }
  // The path for no occurrence has already released its record if the group is selected, so it
  // joins after the release above.
  if (none >= 0) patchHere(none);
}
