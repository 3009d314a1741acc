// The declaration of an element: its attributes, its content kind and, by kind, its content
// model or its simple content (a nameless inner element that carries the text type of an
// element with attributes and text). Copying is deep, except that a recursive element is never
// copied; deleting never deletes the elements of the content model.
#pragma once

#include <string>
#include <vector>

#include "common/XML/DTDNode.h"

class BasicExceptionMessage;
class ElementAttribute;
class ElementChildren;

// Content kinds.
inline constexpr int kContentEmpty = 0;
inline constexpr int kContentAny = 1;
inline constexpr int kContentText = 2;
inline constexpr int kContentMixedDtd = 3;
inline constexpr int kContentMixedSchema = 4;
inline constexpr int kContentElements = 5;
inline constexpr int kContentUnknown = 6;
inline constexpr int kContentWildcard = 7;

class Element : public DTDNode {
 public:
  Element(const std::string& name, bool nillable, void* schemaTypeHandle);
  Element(const Element& other);
  Element& operator=(const Element&) = delete;
  ~Element() override;

  void refreshSelection() override;
  bool hasParticle() const override;
  void accept(XMLMetadataNodeVisitor& visitor) override;
  uint32_t appendValueSlots(std::vector<bool>* flags) override;

  int getAttributeCount() const { return static_cast<int>(attributes_.size()); }
  // Null for an index at or above the count.
  ElementAttribute* getAttribute(int index) const;
  // Appends and takes over the attribute (its parent is not set).
  void addAttribute(ElementAttribute* attribute) { attributes_.push_back(attribute); }
  int getContentKind() const { return contentKind_; }
  void setContentKind(int kind) { contentKind_ = kind; }
  ElementChildren* getChildren() const { return children_; }
  // Stores the group and sets its parent; a previous group is not deleted.
  void setChildren(ElementChildren* group);
  Element* getSimpleContent() const { return simpleContent_; }
  // Deletes the previous simple content unless it is the same; the parent is not set.
  void setSimpleContent(Element* element);
  // Kinds 0 and 2: the simple content when there is one, else the element itself.
  Element* getTextNode();
  bool isVisiting() const { return visiting_; }
  void setVisiting(bool flag) { visiting_ = flag; }
  void markRecursive() { recursive_ = true; }
  bool isRecursive() const { return recursive_; }
  void* getSchemaTypeHandle() const { return schemaTypeHandle_; }
  void setDefaultValue(const std::string& text) { defaultValue_ = text; hasDefault_ = true; }
  bool hasDefaultValue() const { return hasDefault_; }
  const std::string& getDefaultValue() const { return defaultValue_; }
  void setFixedValue(const std::string& text) { fixedValue_ = text; hasFixed_ = true; }
  bool hasFixedValue() const { return hasFixed_; }
  const std::string& getFixedValue() const { return fixedValue_; }
  // "ANY", "MIXED" or "UNKNOWN"; internal error for the other kinds.
  std::string getContentKindName() const;
  bool hasSelectedAttribute() const;
  bool hasTextContent() const;
  bool hasAttributesAndText() const;
  // Kinds 0 and 2: the text node's field is of type category 1.
  bool hasCharacterText();
  const std::string& getAmbiguityName() const { return ambiguityName_; }
  bool isLastSelected() const { return lastSelected_; }

  void collectElements(std::vector<Element*>* elements) const;
  void findAmbiguity();
  bool findSelectedRepetition(std::string* name) const;
  uint32_t countSelectedLeaves();
  void markLastSelected();
  bool containsLastSelected() const;

  bool checkExtractable(ExceptionNotifier* notifier);
  bool checkSchemaSupport(BasicExceptionMessage* message, const std::string& layoutNamespace);
  bool checkWritable(ExceptionNotifier* notifier, bool fromFields);

 protected:
  [[noreturn]] void fail(int line) const override;

 private:
  bool checkText(BasicExceptionMessage* message, const std::string& layoutNamespace);
  bool checkElementContent(BasicExceptionMessage* message, const std::string& layoutNamespace);
  bool checkNullability(ExceptionNotifier* notifier, bool fromFields);
  bool checkContentWritable(ExceptionNotifier* notifier, bool fromFields);

  std::vector<ElementAttribute*> attributes_;  // owned
  int contentKind_ = kContentUnknown;
  ElementChildren* children_ = nullptr;        // owned
  Element* simpleContent_ = nullptr;           // owned
  bool lastSelected_ = false;
  bool visiting_ = false;
  std::string ambiguityName_;
  bool hasDefault_ = false;
  std::string defaultValue_;
  bool hasFixed_ = false;
  std::string fixedValue_;
  bool recursive_ = false;
  void* schemaTypeHandle_;                     // the schema reader's; never used here
};
