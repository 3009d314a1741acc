// A content model of an element tree: a particle (one element, not owned), a sequence, choice
// or all group (two or more members, owned), or an occurrence group (optional, zero or more,
// one or more) around one inner group (owned). Besides the structure it answers what the
// generators and the checks ask of a content model: emptiability, the names that can come
// first, ambiguity, the selected leaves and the checks of extraction, schema support and
// writing.
#pragma once

#include <set>
#include <string>
#include <vector>

#include "common/XML/DTDNode.h"

class BasicExceptionMessage;
class Element;

// Group kinds.
inline constexpr int kGroupParticle = 0;
inline constexpr int kGroupSequence = 1;
inline constexpr int kGroupChoice = 2;
inline constexpr int kGroupAll = 3;
inline constexpr int kGroupOptional = 4;
inline constexpr int kGroupZeroOrMore = 5;
inline constexpr int kGroupOneOrMore = 6;

class ElementChildren : public DTDNode {
 public:
  // A particle of the element; sets the element's parent.
  explicit ElementChildren(Element* element);
  // An occurrence group (kind 4-6) around inner; sets its parent.
  ElementChildren(ElementChildren* inner, int kind);
  // A group of kind 1-3 with the two members in order; sets their parents.
  ElementChildren(ElementChildren* first, ElementChildren* second, int kind);
  // Deep copy; a particle's element is copied too.
  ElementChildren(const ElementChildren& other);
  ElementChildren& operator=(const ElementChildren&) = delete;
  ~ElementChildren() override;

  void refreshSelection() override;
  void accept(XMLMetadataNodeVisitor& visitor) override;
  uint32_t appendValueSlots(std::vector<bool>* flags) override;
  bool isZeroOrMore() const override { return kind_ == kGroupZeroOrMore; }
  bool isOneOrMore() const override { return kind_ == kGroupOneOrMore; }

  int getKind() const { return kind_; }
  Element* getElement() const { return element_; }
  std::vector<ElementChildren*>* getMembers() const { return members_; }
  ElementChildren* getInner() const { return inner_; }
  bool hasDocumentField() const { return getDocumentField() != nullptr; }

  // Content-model builders of the readers.
  static ElementChildren* makeOptional(ElementChildren* group);
  static ElementChildren* makeZeroOrMore(ElementChildren* group);
  static ElementChildren* makeOneOrMore(ElementChildren* group);
  // Combines two groups into one flat group of the kind (1-3).
  static ElementChildren* combine(ElementChildren* first, ElementChildren* second, int kind);

  // Appends, in document order, each particle's element and the elements of its content.
  void collectElements(std::vector<Element*>* elements) const;
  bool isEmptiable() const;
  void collectFirstNames(std::vector<std::string>* names) const;
  void addFirstNames(std::set<std::string>* names) const;
  // True, with the name stored, when the model cannot be matched deterministically by name.
  bool findAmbiguity(std::string* name) const;

  uint32_t countSelectedLeaves() const;
  void markLastSelected();
  bool containsLastSelected() const;
  void findLastSelectedElementName(std::string* name) const;

  bool findSelectedRepetition(std::string* name) const;
  bool checkExtractable(ExceptionNotifier* notifier) const;
  bool containsWildcard() const;
  bool checkSchemaSupport(BasicExceptionMessage* message, const std::string& layoutNamespace);
  bool checkWritable(ExceptionNotifier* notifier, bool fromFields) const;

 protected:
  [[noreturn]] void fail(int line) const override;

 private:
  void checkInvariants() const;
  void adopt(ElementChildren* member) { member->setParent(this); }

  int kind_;
  Element* element_ = nullptr;                        // particle only; not owned
  std::vector<ElementChildren*>* members_ = nullptr;  // kinds 1-3; owned with the members
  ElementChildren* inner_ = nullptr;                  // kinds 4-6; owned
  bool emptied_ = false;  // its members moved to another group by combine
};
