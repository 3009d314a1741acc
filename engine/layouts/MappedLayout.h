// A target layout whose fields receive mapped values: /REFORMAT LAYOUT names an existing record
// layout and its MAPPINGS pair target field names with source fields. Each target field gets
// its mapped value converted to the field's data type and length; a field left unmapped is
// written null when it may be null (warning 2634) and is an error otherwise (2632).
#pragma once

#include <cstdint>
#include <string>

#include "engine/layouts/ReformattedLayout.h"

struct LayoutItem;

class MappedLayoutField : public ReformattedLayoutField {
 public:
  using ReformattedLayoutField::ReformattedLayoutField;
  FieldDefinition* targetField = nullptr;  // the target layout's field
  bool mapped = false;                     // a mapping has been applied to the field
  int32_t encoding = 9;                    // the field's encoding id under the target (9 none)
};

class MappedLayout : public ReformattedLayout {
 public:
  // layoutName names the target record layout; mappings is the chain of mapping items (each
  // item's name is the target field's qualified name, its value the source field).
  MappedLayout(const std::string& layoutName, void* layoutReference,
               FieldResolutionContext* context, bool inputReformatted, int32_t enclosingMode,
               const ReformatEnclosure* enclosingSpec, bool compressed, LayoutItem* mappings);

  // The target fields, the mappings, the output fields and the items, in order while each
  // succeeds; answers whether the layout is valid.
  bool build() override;
  bool hasExpandedFields() const override { return true; }

  bool makeTargetFields();
  bool applyMappings();
  bool makeOutputFields();

 private:
  void* layoutReference_;  // the reformat's name reference of the target layout
  LayoutItem* mappings_;
};

// A mapped layout of the reformat, registered with the invocation's object collector.
MappedLayout* newMappedLayout(const std::string& layoutName, void* layoutReference,
                              FieldResolutionContext* context, bool inputReformatted,
                              int32_t enclosingMode, const ReformatEnclosure* enclosingSpec,
                              bool compressed, LayoutItem* mappings);
