// The layouts a target's records are written in when its /REFORMAT names a layout instead of
// listing fields. ReformattedLayout is the common base: it holds the layout's fields as one
// ordered, flattened tree (pre-order: each field is followed by its descendants, which have
// greater levels), settles whether the layout is positional, delimited or XML, and turns its
// included fields into the list of layout items that the output reformatting writes record by
// record. DynamicLayout (a /DYNAMICLAYOUT derived from other layouts) and MappedLayout (an
// existing record layout whose fields receive mapped values) derive from it.
//
// Layouts are built once on the thread that prepares the task and only read afterwards; they
// belong to the invocation's first object collector.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "engine/definitions/ValueAttributes.h"

struct FieldDefinition;
struct FieldResolutionContext;
struct LayoutItem;
struct MessageRecord;
struct NameReference;
struct ReformatEnclosure;
struct SeparatorText;
struct TextPosition;
class RecordDescriptor;
class XMLDocumentField;
class XMLDocumentLayout;
struct XmlValueWalk;

// Layout kinds.
constexpr uint32_t kLayoutUnsettled = 0;
constexpr uint32_t kLayoutPositional = 1;
constexpr uint32_t kLayoutDelimited = 2;
constexpr uint32_t kLayoutXml = 3;

// One field of a layout.
class ReformattedLayoutField {
 public:
  ReformattedLayoutField(const std::string& name, uint32_t level, uint32_t nullIndication)
      : name(name), level(level), nullIndication(nullIndication) {}
  virtual ~ReformattedLayoutField() = default;
  ReformattedLayoutField(const ReformattedLayoutField&) = delete;
  ReformattedLayoutField& operator=(const ReformattedLayoutField&) = delete;

  // Values below 2 are stored as 0: a field is an array when this is above 0.
  void setOccurrences(int32_t count) { occurrences = count < 2 ? 0 : count; }

  FieldDefinition* sourceField = nullptr;  // the field the layout field stands for (borrowed)
  ValueAttributes sourceAttributes{};      // what the field check found for it
  FieldDefinition* outputField = nullptr;  // the field whose value is written
  ValueAttributes outputAttributes{};
  std::string name;                        // the field's name in this layout
  uint32_t level = 1;                      // 1 for top-level fields
  bool included = true;                    // false for composites: their descendants are written
  bool openEnded = false;                  // a delimited field that runs to the end of the record
  int32_t occurrences = 0;
  bool bitGroup = false;                   // a composite whose included descendants are bits
  uint32_t nullIndication = 0;             // 0 none; 1, 2, 4, 8, 16 as the null options
  uint32_t outputNullIndication = 0;       // the kind the field is written with: 1, 2 or 8
  int32_t joinSide = 0;                    // 1 left, 2 right: a field of that side of a join
};

// A field of a join's side that a layout writes as the side holds it.
struct SideFieldAsRead {
  int32_t side;            // 1 left, 2 right
  FieldDefinition* field;  // the side's field (borrowed)
};

class ReformattedLayout {
 public:
  // The layout's name must be given (internal error otherwise). separatorMode 0 takes no
  // separator, 1 the target's (none when it gives none), 2 an empty one.
  ReformattedLayout(const std::string& name, FieldResolutionContext* context,
                    bool inputReformatted, int32_t enclosingMode,
                    const ReformatEnclosure* enclosingSpec, int32_t separatorMode,
                    const SeparatorText* separatorSpec);
  virtual ~ReformattedLayout();
  ReformattedLayout(const ReformattedLayout&) = delete;
  ReformattedLayout& operator=(const ReformattedLayout&) = delete;

  // Makes the fields and the items; answers whether the layout is valid.
  virtual bool build() = 0;
  // Whether the fields are the expanded subfields of their sources (an array then is one copy
  // of its element fields per occurrence, named by subscript).
  virtual bool hasExpandedFields() const = 0;

  uint32_t getKind() const { return kind_; }
  LayoutItem* getItems() const { return items_; }
  const std::string& getName() const { return name_; }
  bool isValid() const { return valid_; }
  // Kind 3: the XML document layout of the fields and the record descriptor through which the
  // XML writers read the values of the records written in the layout (internal error for the
  // other kinds; null before the layout is built).
  XMLDocumentLayout* getXMLDocumentLayout() const;
  RecordDescriptor* getRecordDescriptor() const;
  // Kind 3: 1 DTD, 2 XML Schema, 0 none.
  virtual int32_t getXMLMetadataKind() const;
  // Kind 3: the XML document layout the values are written in becomes the layout's; false
  // when there is none.
  virtual bool attachXMLDocumentLayout() = 0;
  // Kind 3: whether the fields can be written as XML (internal error for the other kinds).
  virtual bool checkFieldsForXML();
  // Kind 3: the record descriptor of the values, one per included field in item order at the
  // places the reformatting writes them, each given to its XML field with its format; false
  // when an XML field refuses its format.
  bool makeRecordDescriptor();
  // Kind 3: whether the record descriptor holds values of varying length, so that the target's
  // records are built by the descriptor from the reformat's values rather than laid side by side.
  bool writesThroughDescriptor() const { return writesThroughDescriptor_; }
  const std::vector<ReformattedLayoutField*>& fields() const { return fields_; }

  // Adjusts the enclosing mode to the kind: a positional layout takes no enclosing characters
  // (2429, severity 32, once), nor does an XML layout, which reduces its values while inputs
  // define enclosing characters.
  void settleEnclosingMode();
  // The enclosing mode (0 none, 1 enclose, 2 reduce); with 1 also the characters.
  int32_t getEnclosingCharacters(const char** start, const char** end, int32_t* kindWord) const;
  // False for delimited layouts, true for positional and XML ones.
  bool supportsNullIndicators() const;
  // Builds the items from the included fields, in their order.
  void makeItems();
  // True when a field is a composite or spans more than one delimited field.
  bool hasCompositeOrArrayFields() const;
  // Whether a field the layout writes is computed from the record number (vhrnbyrf).
  bool hasFlaggedValueItems() const;
  // Whether every included field the layout reads from a record is read from a side of a join;
  // a value (an unmapped target's null, a filler, a derived field) reads none itself.
  bool everyFieldOfASide() const;
  // The side fields a join's target writes through the layout, in order, when the layout writes
  // each as its side holds it: a positional layout without enclosing characters whose included
  // fields are all fields of a side, each written in its own type, length, scale and encoding
  // without an indicator byte. False (*fields empty) when a field is converted or of no side.
  bool sideFieldsAsRead(std::vector<SideFieldAsRead>* fields) const;
  // Whether the included field's output is its source's value unchanged: the same bytes in the
  // same type, length, scale and encoding, without an indicator byte. The base answers false.
  virtual bool writesSourceAsRead(const ReformattedLayoutField&) const { return false; }
  // Appends the name of every included field, in order.
  void collectFieldNames(std::vector<std::string>* names) const;
  // The index of the field a qualified name ("layout.group.field", subscripts as "name[n]")
  // names, or -1 with the message (severity 32, not issued) in *message: 2652 for a name that
  // is not qualified by the layout's own name, 297 for no such field, 475 for a part that names
  // several.
  int32_t findField(const NameReference* qualifiedName, MessageRecord** message) const;
  // Issues the message with the field's name and the layout's name (and a second name).
  void reportFieldMessage(int number, int severity, const std::string& field) const;
  void reportFieldMessage(int number, int severity, const std::string& field,
                          const std::string& second) const;

 protected:
  // Puts the item's value into an enclose-value field (enclosing mode 1) or a reduce-value field
  // (mode 2): each record's value is then written enclosed (an enclosed source value freed of
  // its own enclosure first), or without its enclosure.
  void wrapValue(LayoutItem* item) const;
  // Gives the document field's leaves, in order, the values of the next included fields: each
  // a value id and format in the record descriptor (with the null indicator's before it where
  // the value brings one).
  void addXMLFieldValues(XMLDocumentField* xml, XmlValueWalk* walk);
  // The item of an included field with the value it writes (the field's output field, or one
  // member of it).
  LayoutItem* makeItem(const ReformattedLayoutField& field, FieldDefinition* value) const;
  // Whether the field stands for a whole delimited array.
  static bool isDelimitedArray(const FieldDefinition* field);
  // Whether the field's value is written with the null indicator byte its source field holds
  // before it (XML layouts; not for a field given NOTNULLABLE).
  bool writesIndicator(const ReformattedLayoutField& field) const;
  // A value field over the source field; with a join side (1 or 2) the reference names it, so
  // that the value is read within that side's part of a joined record.
  FieldDefinition* newValueFieldOver(FieldDefinition* source, int32_t side) const;
  // A field of a join's side (side 1 or 2) is read from joined records only: in any other task
  // the qualifier is reported (863 at its place, as for a listed item) and false is returned.
  bool checkJoinSide(int32_t side, const TextPosition* at) const;
  // In a join's target, gives each included field read from the records without a side the
  // side whose sources alone hold its name (SourceFields.h); false after 464 for a name the
  // sources of both sides hold. Nothing to do in any other task.
  bool settleJoinSides();
  // The index after the subtree of the field at index.
  size_t subtreeEnd(size_t index) const;
  // The index of the nearest earlier field of a smaller level, or -1.
  int32_t parentOf(size_t index) const;

  std::string name_;
  std::vector<ReformattedLayoutField*> fields_;  // owned, pre-order
  uint32_t kind_ = kLayoutUnsettled;
  LayoutItem* items_ = nullptr;                   // nodes in the invocation's memory
  FieldResolutionContext* context_;               // the target's (borrowed)
  bool inputReformatted_;
  int32_t enclosingMode_;                         // 0 none, 1 enclose, 2 reduce
  const ReformatEnclosure* enclosingSpec_;        // as the reformat gave it (borrowed)
  bool hasSeparator_ = false;
  std::string separator_;                         // in the separator's encoding
  bool compressed_ = false;
  bool valid_ = false;
  bool enclosingReported_ = false;
  XMLDocumentLayout* xmlLayout_ = nullptr;        // kind 3; owned
  RecordDescriptor* recordDescriptor_ = nullptr;  // kind 3; owned
  bool writesThroughDescriptor_ = false;          // kind 3: values of varying length
  // Kind 3, a document of the layout's own making: a number, or a date of a schema date, time or
  // dateTime type, without a null indicator of its own gets one that says whether it is there
  // (missing, empty or blank: null).
  bool marksMissingNumbers_ = false;
};

// The text of a name as the task wrote it: a word, or the parts of a qualified name joined by
// "." with their subscripts as "[n]".
std::string layout_name_text(const NameReference* name);
