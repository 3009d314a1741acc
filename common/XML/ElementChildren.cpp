// Content models.
#include "common/XML/ElementChildren.h"

#include "common/Generic/Utilities/BasicExceptionMessage.h"
#include "common/Generic/Utilities/InternalError.h"
#include "common/XML/Element.h"
#include "common/XML/XMLDocumentField.h"
#include "common/XML/XMLMetadataNodeVisitor.h"

namespace {
// Holds content models as trees of groups: a particle refers to one element, a sequence, choice or
// all group has two or more members, and the optional and repeating kinds wrap one inner group.
// Trees grow bottom up through combine and the make functions, which may change, reuse or (in
// combine) delete their arguments, so callers must go on with the returned pointer. The other
// methods recurse through the groups down to the elements. The extraction check and
// markLastSelected read selection flags, so refreshSelection belongs before them.
constexpr const char* kElementChildrenModule = "Corvanel/XML/implementation/ElementChildren";
constexpr int kMsgBothRepeat = 2500;   // XMLTWORP
constexpr int kMsgSucceeds = 2501;     // XMLSUCRP
constexpr int kMsgAllGroup = 2566;     // XMLSCHAL

// The first name of the list that occurs a second time, read in order.
bool repeatedName(const std::vector<std::string>& names, std::string* name) {
  // The result is the name whose repeat comes first, not the name that appears first: a, b, b, a
  // gives b. Without a repeat, the output string is left untouched.
  std::set<std::string> seen;
  for (const std::string& each : names) {
    if (!seen.insert(each).second) {
      *name = each;
      return true;
    }
  }
  return false;
}

bool isGroupOfMembers(int kind) {
  return kind == kGroupSequence || kind == kGroupChoice || kind == kGroupAll;
}
}  // namespace

ElementChildren::ElementChildren(Element* element) : kind_(kGroupParticle), element_(element) {
  if (element == nullptr) fail(40);
  element->setParent(this);
}

ElementChildren::ElementChildren(ElementChildren* inner, int kind) : kind_(kind), inner_(inner) {
  if (inner == nullptr) fail(45);
  // The range test relies on the optional, zero-or-more and one-or-more kinds being numbered
  // consecutively.
  if (kind < kGroupOptional || kind > kGroupOneOrMore) fail(46);
  adopt(inner);
}

ElementChildren::ElementChildren(ElementChildren* first, ElementChildren* second, int kind)
    : kind_(kind), members_(new std::vector<ElementChildren*>{first, second}) {
  if (!isGroupOfMembers(kind)) fail(52);
  if (first == nullptr || second == nullptr) fail(53);
  adopt(first);
  adopt(second);
}

ElementChildren::ElementChildren(const ElementChildren& other)
    : DTDNode(other), kind_(other.kind_) {
  // The source is checked first because the branches below dereference the pointer that belongs to
  // its kind without testing it.
  other.checkInvariants();
  if (kind_ == kGroupParticle) {
    // The copy gets an element of its own, so changing the copied model does not touch the
    // declarations of the source.
    element_ = new Element(*other.element_);
    element_->setParent(this);
  } else if (isGroupOfMembers(kind_)) {
    members_ = new std::vector<ElementChildren*>();
    for (const ElementChildren* member : *other.members_) {
      auto* copy = new ElementChildren(*member);
      adopt(copy);
      members_->push_back(copy);
    }
  } else {
    inner_ = new ElementChildren(*other.inner_);
    adopt(inner_);
  }
}

ElementChildren::~ElementChildren() {
  // A group drained by combine has no members left and would fail the check, hence the exception
  // for emptied_.
  if (!emptied_) checkInvariants();
  if (members_ != nullptr) {
    for (ElementChildren* member : *members_) delete member;
    delete members_;
  }
  // Members and inner groups are deleted recursively, but the element of a particle is not, so
  // elements outlive the groups that refer to them.
  delete inner_;
}

void ElementChildren::fail(int line) const { reportInternalError(kElementChildrenModule, line); }

// Exactly one of element_, members_ and inner_ is set, and kind_ decides which. A group with
// members needs at least two, which combine preserves because it only adds to the group it
// returns.
void ElementChildren::checkInvariants() const {
  switch (kind_) {
    case kGroupParticle:
      if (element_ == nullptr || members_ != nullptr || inner_ != nullptr) fail(90);
      break;
    case kGroupSequence:
    case kGroupChoice:
    case kGroupAll:
      if (members_ == nullptr || members_->size() < 2 || element_ != nullptr ||
          inner_ != nullptr) {
        fail(96);
      }
      for (const ElementChildren* member : *members_) {
        if (member == nullptr) fail(100);
      }
      break;
    case kGroupOptional:
    case kGroupZeroOrMore:
    case kGroupOneOrMore:
      if (inner_ == nullptr || element_ != nullptr || members_ != nullptr) fail(106);
      break;
    default:
      fail(109);
  }
}

void ElementChildren::accept(XMLMetadataNodeVisitor& visitor) {
  visitor.visitElementChildren(*this);
}

void ElementChildren::refreshSelection() {
  // The flag is cleared before the descent, so that anything the nodes below set on this group is
  // not wiped again.
  setSelected(false);
  if (kind_ == kGroupParticle) {
    // Only groups with members may carry a document field; on a particle or a wrapper it is an
    // internal error.
    if (hasDocumentField()) fail(120);
    element_->refreshSelection();
  } else if (inner_ != nullptr) {
    if (hasDocumentField()) fail(123);
    inner_->refreshSelection();
  } else {
    // An excluded field ends the descent: the group stays unselected and its members are not
    // visited, so they keep their earlier flags.
    if (hasDocumentField() && !getDocumentField()->isIncluded()) return;
    for (ElementChildren* member : *members_) member->refreshSelection();
  }
}

uint32_t ElementChildren::appendValueSlots(std::vector<bool>* flags) {
  switch (kind_) {
    case kGroupParticle:
      return element_->appendValueSlots(flags);
    case kGroupSequence:
    // A choice gets slots for all its alternatives, not just for one, added up in member order
    // exactly as in a sequence. An all group ends in the internal error below.
    case kGroupChoice: {
      uint32_t count = 0;
      for (ElementChildren* member : *members_) count += member->appendValueSlots(flags);
      return count;
    }
    case kGroupOptional:
    case kGroupZeroOrMore:
    case kGroupOneOrMore:
      return inner_->appendValueSlots(flags);
    default:
      fail(145);
  }
}

// Returns either a new wrapper that takes over the group or the same group, possibly with a
// changed kind. Null stays null.
ElementChildren* ElementChildren::makeOptional(ElementChildren* group) {
  if (group == nullptr) return nullptr;
  switch (group->kind_) {
    case kGroupParticle:
    case kGroupSequence:
    case kGroupChoice:
    case kGroupAll:
      return new ElementChildren(group, kGroupOptional);
    case kGroupOptional:
    case kGroupZeroOrMore:
      return group;
    case kGroupOneOrMore:
      // One or more made optional means zero or more. Changing the kind in place is enough,
      // because all wrapper kinds keep their content in inner_.
      group->kind_ = kGroupZeroOrMore;
      return group;
    default:
      reportInternalError(kElementChildrenModule, 166);
  }
}

// Optional and one-or-more groups are widened in place instead of being wrapped twice. Unlike
// makeOptional, this rejects an all group with an internal error.
ElementChildren* ElementChildren::makeZeroOrMore(ElementChildren* group) {
  if (group == nullptr) return nullptr;
  switch (group->kind_) {
    case kGroupParticle:
    case kGroupSequence:
    case kGroupChoice:
      return new ElementChildren(group, kGroupZeroOrMore);
    case kGroupOptional:
    case kGroupOneOrMore:
      group->kind_ = kGroupZeroOrMore;
      return group;
    case kGroupZeroOrMore:
      return group;
    default:
      reportInternalError(kElementChildrenModule, 184);
  }
}

ElementChildren* ElementChildren::makeOneOrMore(ElementChildren* group) {
  if (group == nullptr) return nullptr;
  switch (group->kind_) {
    case kGroupParticle:
    case kGroupSequence:
    case kGroupChoice:
      return new ElementChildren(group, kGroupOneOrMore);
    case kGroupOptional:
      // Repeating something that may be absent allows zero occurrences too, so a? becomes a* and
      // not a+.
      group->kind_ = kGroupZeroOrMore;
      return group;
    case kGroupZeroOrMore:
    case kGroupOneOrMore:
      return group;
    default:
      reportInternalError(kElementChildrenModule, 202);
  }
}

// Joins two groups in document order and flattens equal kinds: the sequences (a, b) and (c, d)
// become the single sequence (a, b, c, d). If one argument is null the other is returned
// unchanged, whatever its kind.
ElementChildren* ElementChildren::combine(ElementChildren* first, ElementChildren* second,
                                          int kind) {
  if (!isGroupOfMembers(kind)) reportInternalError(kElementChildrenModule, 208);
  if (first == nullptr) return second;
  if (second == nullptr) return first;
  if (first->kind_ == kind && second->kind_ == kind) {
    if (second->members_->empty()) reportInternalError(kElementChildrenModule, 213);
    for (ElementChildren* member : *second->members_) {
      first->adopt(member);
      first->members_->push_back(member);
    }
    // The members now belong to first. Clearing the list keeps the destructor from deleting them,
    // and emptied_ keeps it from rejecting the empty group. The caller's second pointer is invalid
    // afterwards.
    second->members_->clear();
    second->emptied_ = true;
    delete second;
    return first;
  }
  if (first->kind_ == kind) {
    first->adopt(second);
    first->members_->push_back(second);
    return first;
  }
  if (second->kind_ == kind) {
    second->adopt(first);
    // Inserting at the front keeps the order: a joined with (b, c) gives (a, b, c).
    second->members_->insert(second->members_->begin(), first);
    return second;
  }
  return new ElementChildren(first, second, kind);
}

void ElementChildren::collectElements(std::vector<Element*>* elements) const {
  if (kind_ == kGroupParticle) {
    // The element comes before those of its own content, so the list is in document order from the
    // top down. Duplicates are not removed.
    elements->push_back(element_);
    element_->collectElements(elements);
  } else if (members_ != nullptr) {
    for (const ElementChildren* member : *members_) member->collectElements(elements);
  } else {
    inner_->collectElements(elements);
  }
}

// Tells whether the group can match no element at all. For example (a?, b*) can, while (a?, b)
// cannot because of b. A particle never can, even if its element has no content.
bool ElementChildren::isEmptiable() const {
  switch (kind_) {
    case kGroupParticle:
      return false;
    case kGroupSequence:
      for (const ElementChildren* member : *members_) {
        if (!member->isEmptiable()) return false;
      }
      return true;
    case kGroupChoice:
      for (const ElementChildren* member : *members_) {
        if (member->isEmptiable()) return true;
      }
      return false;
    case kGroupOptional:
    case kGroupZeroOrMore:
      return true;
    case kGroupOneOrMore:
      // One or more of something emptiable is itself emptiable, as in (a?)+.
      return inner_->isEmptiable();
    default:
      fail(265);
  }
}

// Collects the names that can start the group. Repeats are kept on purpose, since findAmbiguity
// recognises a conflict by a name that occurs twice.
void ElementChildren::collectFirstNames(std::vector<std::string>* names) const {
  switch (kind_) {
    case kGroupParticle:
      names->push_back(element_->getName());
      break;
    case kGroupSequence:
      for (const ElementChildren* member : *members_) {
        member->collectFirstNames(names);
        // Members after the first one that must occur cannot come first: (a?, b, c) yields a and
        // b, but not c.
        if (!member->isEmptiable()) break;
      }
      break;
    case kGroupChoice:
      for (const ElementChildren* member : *members_) member->collectFirstNames(names);
      break;
    case kGroupOptional:
    case kGroupZeroOrMore:
    case kGroupOneOrMore:
      inner_->collectFirstNames(names);
      break;
    default:
      fail(288);
  }
}

void ElementChildren::addFirstNames(std::set<std::string>* names) const {
  std::vector<std::string> first;
  collectFirstNames(&first);
  // Each valid group can start with at least one element, so an empty list means a broken tree.
  if (first.empty()) fail(295);
  names->insert(first.begin(), first.end());
}

// Looks for a place where the next element name alone does not tell which particle it matches, and
// returns the name. An all group is passed over here, but as a member of a sequence or choice it
// causes an internal error in collectFirstNames.
bool ElementChildren::findAmbiguity(std::string* name) const {
  switch (kind_) {
    case kGroupParticle:
    case kGroupAll:
      return false;
    case kGroupChoice: {
      std::vector<std::string> first;
      collectFirstNames(&first);
      // For ((a, b) | (a, c)) the first names are a and a, so a is ambiguous.
      if (repeatedName(first, name)) return true;
      for (const ElementChildren* member : *members_) {
        if (member->findAmbiguity(name)) return true;
      }
      return false;
    }
    case kGroupSequence: {
      // The pool gathers the names that compete at one position: a run of emptiable members plus
      // the member that ends it. (a?, b?, a) is ambiguous in a, whereas in (a?, b, a) the pool is
      // emptied after b and nothing repeats.
      std::vector<std::string> pool;
      for (size_t i = 0; i < members_->size(); ++i) {
        const ElementChildren* member = (*members_)[i];
        member->collectFirstNames(&pool);
        const bool emptiable = member->isEmptiable();
        if (!emptiable || i + 1 == members_->size()) {
          if (repeatedName(pool, name)) return true;
          if (!emptiable) pool.clear();
        }
        if (member->findAmbiguity(name)) return true;
      }
      return false;
    }
    case kGroupOptional:
      return inner_->findAmbiguity(name);
    case kGroupZeroOrMore:
    case kGroupOneOrMore: {
      if (inner_->findAmbiguity(name)) return true;
      // Only a directly repeated sequence is tested for conflicts between the end of one round and
      // the start of the next.
      if (inner_->kind_ != kGroupSequence) return false;
      const std::vector<ElementChildren*>& members = *inner_->members_;
      std::vector<std::string> pool;
      // Stays at the member count when every member is emptiable; the tail is then skipped, as all
      // its names are already in the pool.
      size_t firstSolid = members.size();
      for (size_t i = 0; i < members.size(); ++i) {
        members[i]->collectFirstNames(&pool);
        if (!members[i]->isEmptiable()) {
          firstSolid = i;
          break;
        }
      }
      if (firstSolid + 1 < members.size()) {
        // Walks back over the emptiable tail, whose names compete with the start of the next
        // round. In (a?, b, a?)* the pool starts as a, b and the tail adds another a, so a is
        // ambiguous: after b, an a could end this round or open the next.
        for (size_t i = members.size(); i-- > firstSolid + 1;) {
          if (!members[i]->isEmptiable()) break;
          members[i]->collectFirstNames(&pool);
        }
      }
      return repeatedName(pool, name);
    }
    default:
      fail(350);
  }
}

uint32_t ElementChildren::countSelectedLeaves() const {
  if (kind_ == kGroupParticle) return element_->countSelectedLeaves();
  if (inner_ != nullptr) return inner_->countSelectedLeaves();
  uint32_t count = 0;
  for (const ElementChildren* member : *members_) count += member->countSelectedLeaves();
  return count;
}

void ElementChildren::markLastSelected() {
  // An unselected group ends the walk, so members of such a group are never marked.
  if (!isSelected()) return;
  if (kind_ == kGroupParticle) {
    element_->markLastSelected();
  } else if (inner_ != nullptr) {
    inner_->markLastSelected();
  } else if (kind_ == kGroupAll) {
    fail(371);
  } else {
    // Going backwards and stopping at the first hit follows a single path, to the last selected
    // member in document order.
    for (size_t i = members_->size(); i-- > 0;) {
      if ((*members_)[i]->isSelected()) {
        (*members_)[i]->markLastSelected();
        return;
      }
    }
  }
}

bool ElementChildren::containsLastSelected() const {
  if (kind_ == kGroupParticle) return element_->containsLastSelected();
  if (inner_ != nullptr) return inner_->containsLastSelected();
  for (const ElementChildren* member : *members_) {
    if (member->containsLastSelected()) return true;
  }
  return false;
}

// Each selected member overwrites the name, so the last one wins: with a and b selected in (a, b,
// c) the result is b. The name stays as it was if nothing is selected.
void ElementChildren::findLastSelectedElementName(std::string* name) const {
  if (kind_ == kGroupParticle) {
    if (element_->isSelected()) *name = element_->getName();
  } else if (inner_ != nullptr) {
    inner_->findLastSelectedElementName(name);
  } else {
    for (const ElementChildren* member : *members_) {
      if (member->isSelected()) member->findLastSelectedElementName(name);
    }
  }
}

bool ElementChildren::findSelectedRepetition(std::string* name) const {
  switch (kind_) {
    case kGroupParticle:
      return element_->findSelectedRepetition(name);
    case kGroupOptional:
      return inner_->findSelectedRepetition(name);
    case kGroupZeroOrMore:
    case kGroupOneOrMore:
      // The name is written before the answer is known, so it is only meaningful when the result
      // is true. Repetitions nested deeper are not searched, because the outermost one decides.
      findLastSelectedElementName(name);
      return isSelected();
    default:
      for (const ElementChildren* member : *members_) {
        if (member->findSelectedRepetition(name)) return true;
      }
      return false;
  }
}

bool ElementChildren::checkExtractable(ExceptionNotifier* notifier) const {
  if (kind_ == kGroupParticle) return element_->checkExtractable(notifier);
  if (inner_ != nullptr) return inner_->checkExtractable(notifier);
  // An all group is refused whatever is selected in it; the name in the notice is empty if no
  // element is.
  if (kind_ == kGroupAll) {
    std::string last;
    findLastSelectedElementName(&last);
    xmlnode_report(notifier, kMsgAllGroup, 2, last);
    return false;
  }
  bool found = false;
  bool reported = false;
  std::string remembered;
  // At most one member may hold a selected repetition, and nothing selected may follow it. With
  // everything selected in (a*, b, c*), a is remembered, b gives notice 2501 and c gives notice
  // 2500. The order (b, a*) passes, since b comes before the repetition.
  for (const ElementChildren* member : *members_) {
    std::string name;
    if (!found) {
      if (member->findSelectedRepetition(&name)) {
        found = true;
        remembered = name;
      }
    } else if (member->findSelectedRepetition(&name)) {
      xmlnode_report(notifier, kMsgBothRepeat, 2, remembered, name);
      reported = true;
    } else if (member->isSelected()) {
      std::string last;
      member->findLastSelectedElementName(&last);
      xmlnode_report(notifier, kMsgSucceeds, 2, last, remembered);
      reported = true;
    }
  }
  // All conflicts at this level are reported before giving up; the members' own content is checked
  // only when there are none.
  if (reported) return false;
  for (const ElementChildren* member : *members_) {
    if (!member->checkExtractable(notifier)) return false;
  }
  return true;
}

bool ElementChildren::containsWildcard() const {
  // Looks only at the kind of the element itself, not at wildcards deeper in its content.
  if (kind_ == kGroupParticle) return element_->getContentKind() == kContentWildcard;
  if (inner_ != nullptr) return inner_->containsWildcard();
  for (const ElementChildren* member : *members_) {
    if (member->containsWildcard()) return true;
  }
  return false;
}

// The first true ends the walk and is passed up, the reverse of checkExtractable and
// checkWritable, where the first false does.
bool ElementChildren::checkSchemaSupport(BasicExceptionMessage* message,
                                         const std::string& layoutNamespace) {
  if (kind_ == kGroupParticle) return element_->checkSchemaSupport(message, layoutNamespace);
  if (inner_ != nullptr) return inner_->checkSchemaSupport(message, layoutNamespace);
  for (ElementChildren* member : *members_) {
    if (member->checkSchemaSupport(message, layoutNamespace)) return true;
  }
  return false;
}

bool ElementChildren::checkWritable(ExceptionNotifier* notifier, bool fromFields) const {
  switch (kind_) {
    case kGroupParticle:
      return element_->checkWritable(notifier, fromFields);
    case kGroupSequence:
    case kGroupChoice:
      for (const ElementChildren* member : *members_) {
        if (!member->checkWritable(notifier, fromFields)) return false;
      }
      return true;
    case kGroupAll:
      // Refused without a notice from this method, as is a misplaced repetition below.
      return false;
    case kGroupZeroOrMore:
    case kGroupOneOrMore:
      // A repeated group passes only directly under a root node. Without a parent it is refused,
      // so the tree must be attached before this check.
      if (getParent() == nullptr || !getParent()->isRoot()) return false;
      return inner_->checkWritable(notifier, fromFields);
    case kGroupOptional:
      return inner_->checkWritable(notifier, fromFields);
    default:
      fail(480);
  }
}
