// Enclosing-character specifications of inputs: building, comparing, merging the lists of a
// chain of inputs, and the invocation's list.
#include <string>

#include "engine/api/vhmem.h"
#include "engine/definitions/DefinitionRecords.h"
#include "engine/definitions/tests/CheckMessages.h"
#include "engine/conversions/vhvlencs.h"

namespace {

class EnclosingSpecTest : public CheckMessagesTest {
 protected:
  // The node keeps the text pointers as they are, so callers pass literals. Nested calls build a
  // list from its tail, and the outermost pair comes first.
  TextListNode* pair(const char* text, const char* escape, TextListNode* next = nullptr) {
    auto* node = static_cast<TextListNode*>(vhgtmef(sizeof(TextListNode)));
    *node = TextListNode{};
    node->text = text;
    node->length = static_cast<int32_t>(std::string(text).size());
    node->secondText = escape;
    node->next = next;
    return node;
  }
  InputEntry* input(int32_t number, TextListNode* pairs, InputEntry* next = nullptr) {
    auto* entry = static_cast<InputEntry*>(vhgtmef(sizeof(InputEntry)));
    *entry = InputEntry{};
    entry->number = number;
    entry->enclosingCharacters = pairs;
    entry->next = next;
    return entry;
  }
  // Just the first byte of each enclosing character is collected, which is enough to show which
  // pairs are present and in what order.
  static std::string firsts(const EnclosingSpec* list) {
    std::string out;
    for (; list != nullptr; list = list->next) out += static_cast<char>(list->first);
    return out;
  }
};

TEST_F(EnclosingSpecTest, BlankEnclosingCharactersAreSkippedWithAMessage) {
  EnclosingSpec* list = nullptr;
  // Of the three pairs the blank one is dropped with a single message 938, and the other two keep
  // their order. The number 3 is recorded as the input the specification belongs to.
  vhvlencs(pair("\"", "\\", pair(" ", nullptr, pair("'", nullptr))), 3, &list);
  EXPECT_EQ(messages(), Messages{938});
  EXPECT_EQ(firsts(list), "\"'");
  EXPECT_EQ(list->input, 3);
  EXPECT_EQ(list->escapeFirst, '\\');
}

TEST_F(EnclosingSpecTest, ListsCompareByTheirFirstCharacters) {
  EnclosingSpec* a = nullptr;
  EnclosingSpec* b = nullptr;
  EnclosingSpec* c = nullptr;
  // The answer has three values: 0 when both lists are empty, 1 when they agree and 2 when they
  // differ, an empty list against a filled one included. It must be compared with 1, not used as a
  // truth value.
  EXPECT_EQ(vhencequ(a, b), 0);
  vhvlencs(pair("\"", "\\"), 0, &a);
  // The different input number is deliberate: it must not affect the comparison with the list of
  // input 0.
  vhvlencs(pair("\"", "\\"), 1, &b);
  vhvlencs(pair("'", "\\"), 2, &c);
  EXPECT_EQ(vhencequ(a, b), 1);
  EXPECT_EQ(vhencequ(a, c), 2);
  EXPECT_EQ(vhencequ(a, nullptr), 2);
}

TEST_F(EnclosingSpecTest, ChainsOfInputsAgreeOrNot) {
  InputEntry* third = input(2, pair("'", "\\"));
  InputEntry* second = input(1, pair("\"", "\\"));
  // The third input is left out of the chain at first, so the two linked inputs agree; linking it
  // below brings in the apostrophe and changes the answer to 2.
  InputEntry* first = input(0, pair("\"", "\\"), second);
  EXPECT_EQ(vhidlmeq(first), 1);
  EXPECT_EQ(vhidlmeq(second), 1);  // a single input
  second->next = third;
  EXPECT_EQ(vhidlmeq(first), 2);
  // The chain's specifications in one sorted list, equal pairs once.
  EnclosingSpec* all = vhcatenc(first, third);
  // The merge runs from the first input up to and including the last one given. The quote occurs
  // twice and is kept once, and it sorts before the apostrophe (hex 22 before 27).
  EXPECT_EQ(firsts(all), "\"'");
  EXPECT_EQ(vhcatenc(first, first)->next, nullptr);
}

TEST_F(EnclosingSpecTest, TheInvocationsListSwitchesDelimitedFieldsToTheEnclosedForm) {
  EXPECT_EQ(vh_enclosing_specs_present(), 0);
  EnclosingSpec* list = nullptr;
  vhvlencs(pair("\"", nullptr), 0, &list);
  // The list is kept by pointer, not copied, as the comparison below shows, so it must stay valid
  // until it is replaced.
  vh_set_enclosing_specs(list);
  EXPECT_EQ(vh_enclosing_specs_present(), 1);
  EXPECT_EQ(vh_input_enclosing_defined(), 1);
  EXPECT_EQ(vh_get_enclosing_specs(), list);
  // Clearing the list switches the enclosed form off again and keeps this state from reaching
  // later tests.
  vh_set_enclosing_specs(nullptr);
  EXPECT_EQ(vh_input_enclosing_defined(), 0);
}

}  // namespace
