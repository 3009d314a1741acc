// The visitor of an element tree: a node's accept calls the visit that matches its class. A
// visitor descends into attributes and content itself.
#pragma once

class Element;
class ElementAttribute;
class ElementChildren;

class XMLMetadataNodeVisitor {
 public:
  virtual void visitElement(Element& element) = 0;
  virtual void visitElementChildren(ElementChildren& group) = 0;
  virtual void visitElementAttribute(ElementAttribute& attribute) = 0;
  virtual ~XMLMetadataNodeVisitor() = default;
};
