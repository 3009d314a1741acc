// The visitor of an element tree: a node's accept calls the visit that matches its class. A
// visitor descends into attributes and content itself.
#pragma once

class Element;
class ElementAttribute;
class ElementChildren;

class XMLMetadataNodeVisitor {
 public:
  virtual void visitElement(Element& element) = 0;
  virtual void visitChildren(ElementChildren& group) = 0;
  virtual void visitAttribute(ElementAttribute& attribute) = 0;
  virtual ~XMLMetadataNodeVisitor() = default;
};
