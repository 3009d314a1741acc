// Symbol lists: a qualified name of a task (names joined by points, each perhaps numbered in
// square brackets: A.B[3].C) as the parser holds it, a singly linked list of name parts and
// reference numbers from the innermost part outwards, a reference node standing before the name
// part it numbers. The helpers build, test, classify, split and search such lists; the top-down
// accessor turns a list into names and their numbers, outermost first, and walks them.
//
// A list is "separate" when its numbers cannot be paired with single names: it holds two
// references one after the other, or all its references come before its first name. Then the
// numbers are handed out in outermost-first order to the names that ask for one.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "common/Generic/Utilities/CountedText.h"
#include "engine/language/QualifiedNamePart.h"

struct NameReference;

// A node of a symbol list: a name part (reference 0) or a reference number.
using SymbolListNode = QualifiedNamePart;

// A new list (permanent area) with one name node per part of the chain, in chain order; a null
// chain is an internal error.
SymbolListNode* symbollist_from_chain(const NameReference* chain);
// 1 when any node is a reference.
int symbollist_has_reference(const SymbolListNode* list);
// Whether the list has references, and whether it is in separate mode.
void symbollist_classify(const SymbolListNode* list, int* hasReferences, int* separate);
// A list without references comes back as the names and no references; otherwise two new lists:
// the name nodes in order, and one node per reference, the last reference first.
void vhsymbollisthelper_split(SymbolListNode* list, SymbolListNode** names,
                              SymbolListNode** references);
// Frees a reference list the split made and clears the pointer.
void symbollist_free_references(SymbolListNode** list);
// 1 when an entry of the list of counted names equals the name (vhsymb_compare_names).
int symbollist_contains_name(const std::vector<CountedText>& names, const CountedText& name);

class VHSymbolListTopDownAccessor {
 public:
  // A null list is an internal error.
  explicit VHSymbolListTopDownAccessor(const SymbolListNode* list);
  virtual ~VHSymbolListTopDownAccessor() = default;
  VHSymbolListTopDownAccessor(const VHSymbolListTopDownAccessor&) = delete;
  VHSymbolListTopDownAccessor& operator=(const VHSymbolListTopDownAccessor&) = delete;

  std::int32_t getCount() const { return static_cast<std::int32_t>(names_.size()); }
  // The current name part.
  CountedText getCurrentName() const;
  // Moves to the next part: 1, or 0 past the last (the position is then the count).
  int moveNext();
  bool hasNext() const { return position_ + 1 < getCount(); }
  // The current part's number (in separate mode the next extra number, kept for the part), or -1.
  std::int32_t getCurrentNumber();
  bool hasOwnNumber() const;
  bool hasExtraNumbers() const;
  // The whole qualified name, and the name up to and with the current part.
  void toText(std::string* text) const;
  void prefixToText(std::string* text) const;
  bool isSeparate() const { return separate_; }
  // The names, outermost first, and the numbers: in separate mode every number of the list,
  // outermost first, else one per name (-1 none).
  const std::vector<std::string>& names() const { return names_; }
  const std::vector<std::int32_t>& numbers() const { return separate_ ? extraNumbers_ : numbers_; }

 private:
  std::vector<std::string> names_;   // outermost first
  std::vector<std::int32_t> numbers_;
  std::int32_t position_ = 0;
  bool separate_ = false;
  std::vector<std::int32_t> extraNumbers_;
  std::int32_t extraPosition_ = 0;
};

// The qualified name of the list as text: the names joined by ".", each followed by its own
// number in brackets; in separate mode the numbers belong to the whole name and follow it as
// "[" the numbers joined by "," "]".
void symbollist_to_string(const SymbolListNode* list, std::string& out);
