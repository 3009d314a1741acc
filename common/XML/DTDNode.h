// A node of an element tree, the structure an XML layout gives a document: element and
// attribute declarations (Element, ElementAttribute) and content models (ElementChildren).
// Besides the structure each node carries a selection flag, driven by the layout's fields, that
// says which parts of a document a task uses, and a link to the layout field that stands for
// it. All texts are UTF-8.
//
// Ownership: a node owns its type; an element owns its attributes, content group and
// simple-content element; a group owns its members or inner group but not a particle's element
// (particles may share elements while a reader builds a tree). The holder of a finished tree
// deletes the root and every element Element::collectElements returns.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

class ExceptionNotifier;
class XMLDocumentField;
class XMLMetadataNodeVisitor;
class XMLType;

class DTDNode {
 public:
  DTDNode() = default;
  explicit DTDNode(const std::string& name) : name_(name) {}
  DTDNode& operator=(const DTDNode&) = delete;
  virtual ~DTDNode();

  virtual bool isSelected() const { return selected_; }
  // Selects the node and its ancestors up to the first one already selected.
  virtual void select();
  // Recomputes the selection of the subtree from the linked fields.
  virtual void refreshSelection();
  virtual bool isInZeroOrMoreGroup() const;
  virtual bool isInOneOrMoreGroup() const;
  virtual bool hasParticle() const { return false; }
  virtual void accept(XMLMetadataNodeVisitor& visitor);
  // Appends one flag per record value of the subtree (true for a null indicator) and answers
  // how many it appended.
  virtual uint32_t appendValueSlots(std::vector<bool>* flags);
  virtual bool isZeroOrMore() const { return false; }
  virtual bool isOneOrMore() const { return false; }

  const std::string& getName() const { return name_; }
  // Internal error when the node already has a name.
  void setName(const std::string& name);
  const std::string& getNameSuffix() const { return nameSuffix_; }
  // Internal error while the name is empty.
  void setNameSuffix(const std::string& suffix);
  DTDNode* getParent() const { return parent_; }
  void setParent(DTDNode* parent) { parent_ = parent; }
  bool isRoot() const { return parent_ == nullptr; }
  void setDocumentField(XMLDocumentField* field) { field_ = field; }
  XMLDocumentField* getDocumentField() const { return field_; }
  // The linked field's isIncluded; internal error without a field.
  bool isFieldIncluded() const;
  XMLType* getType() const { return type_; }
  // Takes over the type, deleting the previous one unless it is the same.
  void setType(XMLType* type);
  bool isNillable() const { return nillable_; }
  void setNillable(bool nillable) { nillable_ = nillable; }
  void clearNillable() { nillable_ = false; }
  const std::string& getNamespaceUri() const { return namespaceUri_; }
  void setNamespaceUri(const std::string& uri) { namespaceUri_ = uri; }
  bool isRepeated() const { return isInZeroOrMoreGroup() || isInOneOrMoreGroup(); }
  // The name in the locale's encoding when it converts both ways, else empty.
  std::string getLocaleName() const;
  // The name in the locale's encoding when it converts both ways, else the name as stored.
  std::string getDisplayName() const;
  // A selected node whose type is derived by list cannot be extracted: message 2568.
  bool checkNotList(ExceptionNotifier* notifier) const;

 protected:
  // The DTDNode part of a copy: name, selection, nillable flag, namespace and a copy of the type.
  DTDNode(const DTDNode& other);
  void setSelected(bool selected) { selected_ = selected; }
  // The leaf rule of appendValueSlots over the linked field.
  uint32_t appendLeafSlots(std::vector<bool>* flags) const;
  [[noreturn]] virtual void fail(int line) const;

 private:
  std::string name_;
  std::string nameSuffix_;
  DTDNode* parent_ = nullptr;        // not owned
  bool selected_ = false;
  XMLDocumentField* field_ = nullptr;  // not owned
  XMLType* type_ = nullptr;          // owned
  bool nillable_ = false;
  std::string namespaceUri_;
};

// Reports a message of the XML checks: made with the texts and the severity, handed to the
// notifier's notify and deleted.
void xmlnode_report(ExceptionNotifier* notifier, int number, int severity,
                    const std::string& first);
void xmlnode_report(ExceptionNotifier* notifier, int number, int severity,
                    const std::string& first, const std::string& second);
