// XML sources: a source marked XML is read as an XML document. Before the run each such source
// is set up: its document is opened, its layout chosen (from the document's DTD or XML Schema,
// or by the name the task gives, from the document or the task's external XML metadata), its
// encoding settled, and the layout reconciled with the /XMLEXTRACT specification of the
// layout's name, if the task has one; then the document is closed. When the run opens the
// source, the document is reopened over the file (plain or compressed) and extracts its records
// straight into the engine's read buffers. The files a wildcard
// matched are checked against the first one: the same encoding, and no DTD layout.
//
// The extraction layouts of /XMLEXTRACT: a named tree of elements, each leaf with an optional
// alias, a data type, nullability and normalisation, each inner element grouping further
// elements. Records come from the invocation's permanent area; siblings are linked in a ring,
// `elements` and `children` point at the first.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "common/Generic/Utilities/CountedText.h"
#include "engine/definitions/DefinitionRecords.h"

struct XmlExtractElement {
  CountedText name;          // a copy of the name
  TextPosition nameLocation;
  CountedText alias;         // none when not given
  TextPosition aliasLocation;
  int32_t dataType;          // key: 2 character (default), 5 EN, 17 AN, 3 datetime
  void* dateFormat;          // the date-format node of a datetime element
  XmlExtractElement* children;
  int32_t normalize;         // 1 with NORMALIZE
  int32_t nullability;       // 2 for NOTNULLABLE, else 0
  XmlExtractElement* sibling;
  void* layoutField;         // the XMLDocumentField the element maps to, once reconciled
};

struct XmlExtractSpec {
  CountedText name;
  TextPosition location;
  XmlExtractElement* elements;
  XmlExtractSpec* next;
  int32_t used;  // 1 once a source took it
};

struct InputEntry;
struct TaskDefinition;
class XMLDocumentLayout;

// A new element named by a copy of the text, with the default type.
XmlExtractElement* vhxmlinput_new_element(const char* name, int32_t length,
                                          const TextPosition& location);

// Whether the source is marked XML.
bool vhxmlinput_is_xml_file(InputEntry* entry);
// Sets up every XML source of the task, in list order (see above), then makes the records of
// every source in one form. The messages of a document, its layout and its extract
// specification are reported at error severity. A source set up cleanly delivers records in the
// form the task's uses choose (vhxmlsource_uses below), fixed unless every use reads records of
// varying length and every field it names can be read in them in every source: fixed, each
// selected value of the layout at its own place (text 256 bytes, numbers 32 right-aligned, a
// nillable value after its indicator byte); varying, the texts through the offset table. Each
// source's values (the first file's of a pattern) become task fields named by their elements (or
// /XMLEXTRACT aliases) under the layout's name: in the varying form the values at fixed places
// and the texts of the table that can be named (engine/fields/TableValueField.h), which read as
// the fixed form holds them. Sources whose records hold the same names at the same places share
// the first one's fields; otherwise each source's fields are bound to it and a name is read
// where each record's own source places it (engine/fields/SourceFields.h), and such sources
// take the varying form only in a sort, a merge or a copy.
void vhxmlinput_setup_sources(TaskDefinition* task);

class VarnholtObjectIO;
// The byte object through which the run reads an XML source set up here: its document,
// reopened over the file, extracts the records into the engine's buffers. None for an entry
// that is not an XML source; the invocation's object collector owns the object.
VarnholtObjectIO* vhxmlinput_source_io(InputEntry* entry);

// Reads the layouts of an XML metadata file (an XML document and the DTD or XML Schema it
// refers to) into the task's external metadata, after the layouts read before. False when the
// file cannot be opened; a document that is not well formed gives its messages and no layouts.
// With a server-connection reference the file is read through the connection (the DTD or
// XML Schema it refers to is read locally).
bool vhxmlinput_read_external_metadata(TaskDefinition* task, const char* name, int32_t length,
                                       void* server = nullptr);
// The same into *layouts (owned by the invocation's first object collector), not yet the task's.
bool vhxmlinput_read_metadata_layouts(const char* name, int32_t length, void* server,
                                      std::vector<XMLDocumentLayout*>* layouts);
// Appends layouts to the task's external metadata layouts.
void vhxmlinput_add_metadata_layouts(TaskDefinition* task,
                                     const std::vector<XMLDocumentLayout*>& layouts);
// The external metadata layout of the name (exact bytes): a clone the invocation's object
// collector owns; none when no layout has the name or (with 2560) when several have.
XMLDocumentLayout* vhxmlinput_find_metadata_layout(const std::string& name, TaskDefinition* task);
// The task's XML document layout of the name (exact bytes), for a target written in it: the
// layout of the first XML source that reads its document in that layout, else the external
// metadata layout of the name (2560 when several have it). A clone the caller owns; none when
// the task has no such layout.
XMLDocumentLayout* vhxmlinput_task_layout(const std::string& name, TaskDefinition* task);

// What a task does with the records of its XML sources, and the form of those records that
// follows from it. An XML source's records are fixed (every value at a place of its own) or
// of varying length (texts and binary values through the record's offset table; see
// common/XML/XmlSourceRecordDescriptor.h). The form is chosen once per task, when its XML
// sources are set up: the varying form only when every use the task makes of the records is
// one that reads them in that form; any other task keeps the fixed form, so that what runs
// with fixed records runs unchanged. The uses, one bit each:
enum XmlSourceUse : uint32_t {
  kXmlUseWholeIntoText = 1u << 0,      // a target without /REFORMAT: stream or fixed
  kXmlUseWholeIntoVariable = 1u << 1,  // a variable (length-word) target without /REFORMAT
  kXmlUseWholeToCaller = 1u << 2,      // records the calling program fetches as they are
  kXmlUseReformat = 1u << 3,           // a target's /REFORMAT
  kXmlUseOrder = 1u << 4,              // records ordered by keys or whole (sort, merge)
  kXmlUseConditions = 1u << 5,         // /INCLUDE, /OMIT and named conditions
  kXmlUseInputReformat = 1u << 6,      // the task's own /REFORMAT of the records read
  kXmlUseDerivedFields = 1u << 7,      // /DERIVEDFIELD values
  kXmlUseSummaries = 1u << 8,          // /SUMMARIZE and aggregations
  kXmlUseJoin = 1u << 9,               // a join of the records
  kXmlUseOtherSources = 1u << 10,      // sources that are not XML beside the XML ones (but
                                       // those whose header names their fields)
};

// The uses that read records of varying length: a target's /REFORMAT, keys, conditions,
// derived fields, summaries and joins, as long as every field they name can be read in the varying
// form (a number, a boolean, their null indicators, at fixed places; a text of the offset table,
// nillable or not, in a document of one-byte blanks or in UTF-16; a binary value of the table)
// and a summary folds only values at fixed places and texts of the table it can compare as the
// fixed form does (one-byte blanks or UTF-16, nillable or not: such a text is written back at
// its own width and the table set again); vhxmlsource_names_fixed_places tells. An
// input reformat that keeps only such values lays each out at the place the fixed form gives
// it (a text of the table through its value, as wide as its fixed place), so the reshaped
// records are the fixed form's, and they may be written whole into a target of a format of its
// own or fetched whole by the calling program (which fetches a target's records as its list
// builds them, too). Other whole records written into a target or fetched keep the values at
// their places (never the record's inner form); a UTF-32 text of the offset table is not named
// through the table. An aggregation reads its dimensions and the values it folds at their
// places: it takes the varying form only when they are all values at fixed places, and not with
// aggregates of the task's own. A join takes the varying form when its sides' keys and its
// targets' items name such values: the runs of its sides hand it their records whole in that
// form (each side's record without its length word, as a field reads it). A field given by
// place keeps the fixed form.
constexpr uint32_t kXmlVaryingUses = kXmlUseReformat | kXmlUseOrder | kXmlUseConditions |
                                     kXmlUseInputReformat | kXmlUseDerivedFields |
                                     kXmlUseSummaries | kXmlUseJoin;

// The uses the task makes of its sources' records (the bits above).
uint32_t vhxmlsource_uses(TaskDefinition* task);
// The form of the records for the uses: varying only when there is a use and every one is
// among kXmlVaryingUses, or writes or hands whole the records an input reformat reshaped.
bool vhxmlsource_reads_varying(uint32_t uses);
// Whether every field the task's input reformat, keys, conditions and target reformats read is
// one of the names (the task's names of the values the varying form lets fields read, upper
// case), plain or qualified by the layout's name, or a derived field computed from such values
// alone (constants, arithmetic and choices by the task's conditions among them), and nothing else
// reads the records' bytes: no field given by place, no layout reformat, no layout field of the
// task's own, no aggregation but one over values at fixed places (below), no sort or merge
// without keys, no target whose format follows the source's, no record written whole but those
// an input reformat reshaped.
// Conservative: what it does not know answers false.
bool vhxmlsource_names_fixed_places(TaskDefinition* task, const std::string& layoutName,
                                    const std::vector<std::string>& names);
// The same for the names of several sources' layouts; a summary's fields, too, when summarised
// lists the names of the values a summary can fold where the record holds them (values at fixed
// places, texts of the table of one-byte blanks or in UTF-16, nillable or not); an aggregation's
// dimensions and folded values, when fixedPlaces lists the names of the values at fixed places.
bool vhxmlsource_names_fixed_places(TaskDefinition* task, const std::vector<std::string>& layouts,
                                    const std::vector<std::string>& names,
                                    const std::vector<std::string>* summarised = nullptr,
                                    const std::vector<std::string>* fixedPlaces = nullptr);
