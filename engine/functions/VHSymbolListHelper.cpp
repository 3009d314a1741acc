// Symbol lists; see VHSymbolListHelper.h.
#include "engine/functions/VHSymbolListHelper.h"

#include <cstring>

#include "common/Generic/Utilities/InternalError.h"
#include "engine/api/vhmem.h"
#include "engine/language/vhqualname.h"
#include "engine/language/vhsymb.h"
#include "engine/language/vhsymref.h"

namespace {

// Builds, tests, splits and prints symbol lists, which run from the innermost name part outwards.
// symbollist_classify decides whether each number can be tied to one name, and the accessor's
// constructor relies on that answer: it copies the names into outermost-first order, with the
// numbers either lined up beside them or kept apart in extraNumbers_. Walking the accessor changes
// its state, since getCurrentNumber uses up extra numbers as moveNext advances. Nodes come from
// vhgtmps and borrow their text, so that text must outlive the list.
SymbolListNode* newNode(std::int32_t length, const char* text, std::int32_t reference) {
  auto* node = static_cast<SymbolListNode*>(vhgtmps(sizeof(SymbolListNode)));
  node->length = length;
  node->text = text;
  node->subscript = reference;
  node->next = nullptr;
  return node;
}

void appendNumbered(std::string* text, std::int32_t number) {
  *text += "[";
  *text += std::to_string(number);
  *text += "]";
}

}  // namespace

SymbolListNode* symbollist_from_chain(const NameReference* chain) {
  if (chain == nullptr) reportInternalError("VHSymbolListHelper", 120);
  SymbolListNode* first = nullptr;
  SymbolListNode* last = nullptr;
  for (const NameReference* part = chain; part != nullptr; part = part->next) {
    SymbolListNode* node = newNode(static_cast<std::int32_t>(part->length), part->text, 0);
    if (last == nullptr) first = node;
    else last->next = node;
    last = node;
  }
  return first;
}

int symbollist_has_reference(const SymbolListNode* list) {
  for (const SymbolListNode* node = list; node != nullptr; node = node->next) {
    if (node->subscript != 0) return 1;
  }
  return 0;
}

// One pass decides both answers. The nodes C, 3, B, A (A.B[3].C) have a reference after a name and
// no two side by side, so they are not separate. The nodes 3, B, A have no reference after a name,
// and C, 3, 4, A has two adjacent ones, so both of these are separate.
void symbollist_classify(const SymbolListNode* list, int* hasReferences, int* separate) {
  bool any = false;
  bool adjacent = false;
  bool afterName = false;  // some reference comes after a name node
  bool seenName = false;
  const SymbolListNode* previous = nullptr;
  for (const SymbolListNode* node = list; node != nullptr; previous = node, node = node->next) {
    if (node->subscript != 0) {
      any = true;
      if (previous != nullptr && previous->subscript != 0) adjacent = true;
      if (seenName) afterName = true;
    } else {
      seenName = true;
    }
  }
  *hasReferences = any ? 1 : 0;
  *separate = any && (adjacent || !afterName) ? 1 : 0;
}

void vhsymbollisthelper_split(SymbolListNode* list, SymbolListNode** names,
                              SymbolListNode** references) {
  // The caller's own list comes back here, not a copy, so the names may share nodes with the
  // input.
  if (symbollist_has_reference(list) == 0) {
    *names = list;
    *references = nullptr;
    return;
  }
  SymbolListNode* firstName = nullptr;
  SymbolListNode* lastName = nullptr;
  SymbolListNode* reversed = nullptr;
  for (const SymbolListNode* node = list; node != nullptr; node = node->next) {
    if (node->subscript != 0) {
      SymbolListNode* copy = newNode(0, nullptr, node->subscript);
      // Prepending reverses the references: with 3 met before 4, the result is 4, 3.
      copy->next = reversed;
      reversed = copy;
      continue;
    }
    SymbolListNode* copy = newNode(node->length, node->text, 0);
    if (lastName == nullptr) firstName = copy;
    else lastName->next = copy;
    lastName = copy;
  }
  *names = firstName;
  *references = reversed;
}

void symbollist_free_references(SymbolListNode** list) {
  SymbolListNode* node = *list;
  while (node != nullptr) {
    // The link must be read before vhfrmps releases the node that holds it.
    SymbolListNode* next = node->next;
    void* block = node;
    vhfrmps(&block);
    node = next;
  }
  *list = nullptr;
}

int symbollist_contains_name(const std::vector<CountedText>& names, const CountedText& name) {
  for (const CountedText& entry : names) {
    // Unlike strcmp, a nonzero result means that the names are equal.
    if (vhsymb_compare_names(entry.length, entry.data, name.length, name.data) != 0) return 1;
  }
  return 0;
}

VHSymbolListTopDownAccessor::VHSymbolListTopDownAccessor(const SymbolListNode* list) {
  if (list == nullptr) reportInternalError("VHSymbolListHelper", 457);
  int hasReferences = 0;
  int separate = 0;
  symbollist_classify(list, &hasReferences, &separate);
  separate_ = separate != 0;
  for (const SymbolListNode* node = list; node != nullptr; node = node->next) {
    if (node->subscript != 0) {
      if (separate_) extraNumbers_.insert(extraNumbers_.begin(), node->subscript);
      else numbers_.insert(numbers_.begin(), node->subscript);
      continue;
    }
    names_.insert(names_.begin(),
                  std::string(node->text != nullptr ? node->text : "",
                              static_cast<size_t>(node->length > 0 ? node->length : 0)));
    // A number already placed for this name makes both vectors equally long; otherwise -1 fills
    // the gap. For C, 3, B, A the numbers grow from -1 to 3, -1; B adds nothing, and A gives -1,
    // 3, -1.
    if (numbers_.size() < names_.size()) numbers_.insert(numbers_.begin(), -1);
  }
}

// The result points into names_, so it must not outlive the accessor. The position must be on a
// part, which it no longer is once moveNext has returned 0.
CountedText VHSymbolListTopDownAccessor::getCurrentName() const {
  const std::string& name = names_[static_cast<size_t>(position_)];
  return CountedText{static_cast<std::int32_t>(name.size()), const_cast<char*>(name.data())};
}

int VHSymbolListTopDownAccessor::moveNext() {
  if (position_ + 1 < getCount()) {
    ++position_;
    return 1;
  }
  position_ = getCount();
  return 0;
}

std::int32_t VHSymbolListTopDownAccessor::getCurrentNumber() {
  std::int32_t& number = numbers_[static_cast<size_t>(position_)];
  // Writing through the reference stores the number for this part, so asking again does not use up
  // another. With extra numbers 3 and 4, the first part to ask gets 3 and the second gets 4.
  if (number == -1 && hasExtraNumbers()) {
    number = extraNumbers_[static_cast<size_t>(extraPosition_++)];
  }
  return number;
}

// Stays false in separate mode, even after getCurrentNumber has stored a number for the part.
bool VHSymbolListTopDownAccessor::hasOwnNumber() const {
  return !separate_ && numbers_[static_cast<size_t>(position_)] != -1;
}

bool VHSymbolListTopDownAccessor::hasExtraNumbers() const {
  return extraPosition_ < static_cast<std::int32_t>(extraNumbers_.size());
}

void VHSymbolListTopDownAccessor::toText(std::string* text) const {
  text->clear();
  for (size_t i = 0; i < names_.size(); ++i) {
    if (i > 0) *text += ".";
    *text += names_[i];
    if (!separate_ && numbers_[i] != -1) appendNumbered(text, numbers_[i]);
  }
  if (separate_) {
    for (std::int32_t number : extraNumbers_) appendNumbered(text, number);
  }
}

void VHSymbolListTopDownAccessor::prefixToText(std::string* text) const {
  text->clear();
  // Past the end the position equals the count, so it is pulled back to the last part and the
  // whole name is written.
  const auto last = static_cast<size_t>(position_ < getCount() ? position_ : getCount() - 1);
  for (size_t i = 0; i <= last && i < names_.size(); ++i) {
    if (i > 0) *text += ".";
    *text += names_[i];
    // In separate mode a number appears here only once getCurrentNumber has given it to that part.
    if (numbers_[i] != -1) appendNumbered(text, numbers_[i]);
  }
}

void symbollist_to_string(const SymbolListNode* list, std::string& out) {
  const VHSymbolListTopDownAccessor accessor(list);
  if (accessor.isSeparate()) {
    vh_join_name_with_subscripts(accessor.names(), &accessor.numbers(), out);
  } else {
    vh_join_name_parts(accessor.names(), &accessor.numbers(), out);
  }
}
