// The reconciliation of an XML source's layout with its /XMLEXTRACT tree: the tree's elements
// are matched by name (exact bytes) against the layout's fields level by level, the matched
// fields are selected (NORMALIZE expands a repeated field into one record per repetition) and
// NOTNULLABLE makes a field not nullable. Naming a group element without children selects the
// whole group. Without an extract tree a tree that selects every field of the layout is built.
//
// Messages go to the given notifier at error severity: 2497 for every repetition of a name in
// one sibling list (such a list is not matched), 2321 for an element the layout lacks (matching
// goes on, so every unmatched name is reported).
#pragma once

class ExceptionNotifier;
class XMLDocumentField;
struct XmlExtractElement;

struct XmlReconciliation {
  XmlExtractElement* tree;  // the given tree, or the one built for the whole layout
  bool errors;              // a message was reported: the tree is not kept for other files
};

// Selects the layout itself and reconciles it with the tree (null: none given).
XmlReconciliation vhxmlreconcile_layout(XMLDocumentField* layout, XmlExtractElement* tree,
                                        ExceptionNotifier* notifier);
