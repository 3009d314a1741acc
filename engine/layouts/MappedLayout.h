// A target layout whose fields receive mapped values: /REFORMAT LAYOUT names an existing record
// layout and its MAPPINGS pair target field names with source fields. Each target field gets
// its mapped value converted to the field's data type and length; a field left unmapped is
// written null when it may be null (warning 2634) and is an error otherwise (2632). For an XML
// target the layout is an XML document layout of the task (an XML source's, or one of its
// external metadata): its elements and attributes are the target fields, each value is written
// as its element's text, and a nillable element left unmapped is written empty.
#pragma once

#include <cstdint>
#include <string>

#include "engine/layouts/ReformattedLayout.h"

struct LayoutItem;
class XMLDocumentField;

class MappedLayoutField : public ReformattedLayoutField {
 public:
  using ReformattedLayoutField::ReformattedLayoutField;
  FieldDefinition* targetField = nullptr;  // the target layout's field
  bool mapped = false;                     // a mapping has been applied to the field
  int32_t encoding = 9;                    // the field's encoding id under the target (9 none)
  XMLDocumentField* xmlField = nullptr;    // XML layouts: the field of the document layout
};

class MappedLayout : public ReformattedLayout {
 public:
  // layoutName names the target record layout; mappings is the chain of mapping items (each
  // item's name is the target field's qualified name, its value the source field).
  MappedLayout(const std::string& layoutName, void* layoutReference,
               FieldResolutionContext* context, bool inputReformatted, int32_t enclosingMode,
               const ReformatEnclosure* enclosingSpec, bool compressed, LayoutItem* mappings,
               bool xml);
  ~MappedLayout() override;

  // The target fields, the mappings, the output fields and the items, in order while each
  // succeeds; answers whether the layout is valid.
  bool build() override;
  bool hasExpandedFields() const override { return true; }
  // A mapped source of the target field's own type, length, scale and encoding, not bits, dates
  // or large objects, onto a target field without an external null indication.
  bool writesSourceAsRead(const ReformattedLayoutField& field) const override;

  bool makeTargetFields();
  bool applyMappings();
  bool makeOutputFields();
  // Kind 3: the task's XML document layout found by makeTargetFields becomes the layout's.
  bool attachXMLDocumentLayout() override;

 private:
  bool makeXmlTargetFields();
  bool makeXmlOutputField(MappedLayoutField* field);

  void* layoutReference_;  // the reformat's name reference of the target layout
  LayoutItem* mappings_;
  XMLDocumentLayout* found_ = nullptr;  // kind 3: the target layout until attached; owned
};

// Whether the name a mapping's reformat gives denotes a record layout of the task (a layout
// field with fields of its own): 1 found, 2 found more than once, 0 otherwise.
int resolveTargetLayoutName(const void* layoutReference);

// A mapped layout of the reformat, registered with the invocation's object collector.
MappedLayout* newMappedLayout(const std::string& layoutName, void* layoutReference,
                              FieldResolutionContext* context, bool inputReformatted,
                              int32_t enclosingMode, const ReformatEnclosure* enclosingSpec,
                              bool compressed, LayoutItem* mappings, bool xml);
