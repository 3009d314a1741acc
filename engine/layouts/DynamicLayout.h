// The layout a /DYNAMICLAYOUT statement derives at run time from base layouts (or from a list
// of values): the base layouts' fields, expanded into their sub-fields, changed by the
// statement's modifications (DELETE, REPLACEWITH, INCLUDEAFTER/INCLUDEBEFORE,
// MOVEAFTER/MOVEBEFORE), positional or delimited, and with EXPORT described in a file named
// after the layout with ".txt", written as a task-language record layout.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "engine/layouts/ReformattedLayout.h"

struct BaseLayoutEntry;
struct DynamicLayoutDefinition;
struct LayoutModification;
struct OutputEntry;
struct TaskDefinition;

class DynamicLayoutField : public ReformattedLayoutField {
 public:
  using ReformattedLayoutField::ReformattedLayoutField;
  bool filler = false;  // an alignment filler inserted between bit fields
};

class DynamicLayout : public ReformattedLayout {
 public:
  DynamicLayout(const DynamicLayoutDefinition* definition, FieldResolutionContext* context,
                bool inputReformatted, int32_t enclosingMode,
                const ReformatEnclosure* enclosingSpec, int32_t separatorMode,
                const SeparatorText* separatorSpec, int32_t targetEncoding);

  // Runs the build steps in order while each succeeds: the base layouts, the modifications, the
  // kind, the enclosing mode and the target encoding, the output fields and bit alignment, the
  // items. XML layouts refuse array fields and otherwise stop with "not built".
  bool build() override;
  bool hasExpandedFields() const override { return expandBaseLayouts_; }
  // The field's source written unconverted (its own output field), without an indicator byte.
  bool writesSourceAsRead(const ReformattedLayoutField& field) const override;
  // Whether a value of the encoding is written into the target unconverted.
  bool sameBytesInTarget(uint32_t encoding) const;

  // Whether the definition asks for its description to be exported (EXPORT).
  bool exported() const;
  // When exported, describes the layout for the target: in the file describeFileName names
  // after the target's path (the export file), whose definition is shared by every layout that
  // names it; 3082 for a target without a name.
  void setUpDescriptionFile(OutputEntry* output);
  // The file definition of the description file, or null (not exported, or not writable).
  void* getExportFile() const { return exportFile_; }
  // The name of the description file for a target written to targetPath (empty: none): next to
  // the target when its path has a directory, else in TLVDataDirectory when that is set and not
  // empty, else in the working directory; 3087 when the layout's name is no valid file name.
  std::string describeFileName(const std::string& targetPath) const;
  // The file definition of the description file of that name, made and registered for the
  // invocation on first use; null with 360 and 3084 (or 3084 alone) when it cannot be made,
  // reported once per name.
  static void* exportFileNamed(const std::string& fileName);
  // Writes the description (the layout as a task-language record layout) into the export file,
  // unless an earlier layout has written that file.
  void writeDescription(const std::string& fileName) const;
  // The record-layout definitions of the description: a record definition named after the
  // layout, followed by one definition per field with its position, its null kind (an indicator
  // byte before a field of kind 8), its encoding (unless the layout has no field encodings) and
  // its repeats; none for an XML layout. Made once (internal error when made again).
  std::vector<FieldDefinition*> makeLayoutFieldDefinitions();
  // Arrays as the description gives them: each array's first member takes the array's name,
  // level and repeat count, and the array and its other members go.
  void foldArrays();
  // The same, made once and linked by nextLayoutField.
  FieldDefinition* getLayoutFieldDefinitions();
  // Enters the name of every definition in the symbol table at its level, so that a task set up
  // later in the process can name the layout's fields; false when one cannot be entered.
  bool registerLayoutFieldNames();

  // The build steps, public for the tests that drive them one by one.
  bool addBaseLayouts();
  bool applyModifications();
  bool settleKind();
  bool checkTargetEncoding();
  bool makeOutputFields();
  void alignBitFields();
  // XML layouts: every array field is refused (2648).
  bool checkFieldsForXML() override;
  // XML layouts: the XML document layout of the fields (composites become groups, included
  // fields text elements typed by their output format); 2596 for a non-text field of a DTD
  // layout, 2592 and 2630 for names XML cannot take.
  bool attachXMLDocumentLayout() override;
  // 1 DTD, 2 XML Schema, 0 none.
  int32_t getXMLMetadataKind() const override;

 private:
  // Checks a reference and makes its field at the level; null when the check fails.
  DynamicLayoutField* addField(void* valueSpec, uint32_t level, const std::string& newName,
                               uint32_t nullKind);
  // The entry's field with its sub-fields (expanded when the layout expands its bases); false
  // when a check failed (nothing is kept then).
  bool addFieldWithSubfields(void* valueSpec, bool retainComposite, const std::string& newName,
                             uint32_t nullKind, std::vector<ReformattedLayoutField*>* out);
  // Takes out the field at index with its descendants, and its parents upwards while each had
  // the taken one as its only direct child; the fields taken out are appended to out.
  void takeOut(size_t index, std::vector<ReformattedLayoutField*>* out);
  // Inserts the fields as siblings of the anchor: after its last descendant or before it.
  void insertAsSiblings(size_t anchor, bool after, std::vector<ReformattedLayoutField*>* fields);
  bool applyOne(const LayoutModification* change);
  // Where the next field of the description goes: a byte (0 once a field of open length made
  // the places unknown) and a bit in it, or a field number (0 after an open-ended field).
  struct PlacementCounters {
    int32_t byte = 1;
    int32_t bit = 1;
    int32_t number = 1;
  };
  // Describes the field at index (a composite with its members) and answers the index after it.
  size_t placeField(size_t index, PlacementCounters* counters, std::vector<FieldDefinition*>* list);
  // The encoding a field's description names: a character field's effective encoding, else the
  // output's encoding.
  int32_t encodingIdOf(const ValueAttributes& output) const;
  int32_t defaultLength(int32_t dataType) const;
  // The null kind the field is written with (its outputNullIndication): its own kind, else
  // the output's when nulls are preserved, else the task's setting, decided by the data type's
  // class; in a positional layout a type no class holds as null takes an indicator byte (4) or
  // loses its nullability (2, warning 2629); a delimited layout has no indicator bytes.
  void settleNullIndication(ReformattedLayoutField* field);
  // 2716 (severity 2) once when a target encoding overrides a field's own encoding.
  void reportOverriddenEncodings() const;

  const DynamicLayoutDefinition* definition_;
  int32_t targetEncoding_;                 // 9 none
  std::array<int32_t, 23> defaultLengths_{};
  bool expandBaseLayouts_ = false;
  bool hasBitFields_ = false;
  bool noFieldEncodings_ = false;
  bool preserveNulls_ = false;
  FieldDefinition* layoutFieldDefinitions_ = nullptr;
  void* exportFile_ = nullptr;  // the description file's definition
};

// A dynamic layout of the definition, registered with the invocation's object collector.
DynamicLayout* newDynamicLayout(const DynamicLayoutDefinition* definition,
                                FieldResolutionContext* context, bool inputReformatted,
                                int32_t enclosingMode, const ReformatEnclosure* enclosingSpec,
                                int32_t separatorMode, const SeparatorText* separatorSpec,
                                int32_t targetEncoding);
