// Fields bound to sources. A delimited source whose header record names its fields places each
// name where its own header puts it; when two sources of a task carry header layouts of their
// own, the same name may lie at different places in their records. A field made from a header is
// bound to its source (FieldDefinition::layout.boundSource); a field so bound is read in each
// record at the place of the same-named field of the record's source.
//
// XML sources whose layouts place a name apart are bound the same way: each such source's
// fields (marked made from XML) are bound to it, and a name is read in each record at the place
// of the same-named field of the record's source, missing where that source's layout lacks it.
// Their layouts carry the document's root name, which does not tell the sources apart, so a
// name qualified by it is read by the record's source as well.
//
// Which source a record came from is the number it carries (RecordInstance::inputIndex): the
// record-processing set-up has every record carry it when fields are placed apart.
#pragma once

#include <cstdint>

struct FieldDefinition;
struct InputEntry;
struct ProcessingDescriptor;
struct TaskDefinition;

// Binds a field to the source of that number (0-based). A field already bound to another source
// keeps its binding and is marked as shared by several sources.
void vhsourcefields_bind(FieldDefinition* field, int32_t source);

// A copy of a field bound to a source that stands for that source's field alone: in the records
// of a source whose own header layout is another it is missing (a name qualified by its header's
// layout, "l2.A"). The field itself for a field bound to no source.
FieldDefinition* vhsourcefields_own_source_copy(const FieldDefinition* field);

// The source a field is bound to (0-based), or -1 for a field of no one source.
int32_t vhsourcefields_source_of(const FieldDefinition* field);

// Marks a field as made from the XML layout of a source and binds it to that source (0-based).
void vhsourcefields_bind_xml(FieldDefinition* field, int32_t source);
// Marks a field as made from the XML layout of a source without binding it (the task's XML
// sources share one layout).
void vhsourcefields_mark_xml(FieldDefinition* field);
// 1 when the field was made from an XML source's layout (bound or marked); else 0.
int32_t vhsourcefields_xml_built(const FieldDefinition* field);

// 1 when a source of the task has a header layout of its own bound to it; else 0. An XML source
// beside it places its names apart from that header's.
int32_t vhsourcefields_header_bound(const TaskDefinition* task);
// 1 when the field is an entry of a layout a source's header record defined (its record entry
// or one of its names); else 0.
int32_t vhsourcefields_header_built(const FieldDefinition* field);

// 1 when the task's fields are placed apart: two of its sources are read by different header
// layouts (each its own or the one its header shares with an earlier source) or one of them by
// XML fields of its own; else 0.
int32_t vhsourcefields_placed_apart(const TaskDefinition* task);
// The same among the sources from first to last (both included) of the task's definition.
int32_t vhsourcefields_placed_apart_among(const TaskDefinition* task, const InputEntry* first,
                                          const InputEntry* last);

// The field read for field in the records of the task's source at position (0-based, the
// number its records carry): the field itself when it is bound to no source, when that source
// has no header layout (or XML fields) or when it is read by the field's own layout; else the
// same-named field of the header layout that source is read by (its own, or the one its header
// shares with an earlier source) or of its XML fields; none (and *missing 1) when that layout has
// no field of the name, or when the field is a source's own (vhsourcefields_own_source_copy) and
// the record's source is read by another header layout.
FieldDefinition* vhsourcefields_field_of_source(const TaskDefinition* task,
                                                FieldDefinition* field, int32_t position,
                                                int32_t* missing);

// The side of a join task (1 left, 2 right) whose sources alone hold a field of the name of
// field: a field bound to a source is held by that source, by a source whose own header layout
// (or XML fields) names it, and by a source whose header shares a layout that names it. 0 when the
// sources of both sides hold it (a field bound to no source is held by every source), or none.
int32_t vhsourcefields_join_side_of(const TaskDefinition* task, const FieldDefinition* field);
// The side a join target's field named without its side is read from, as
// vhsourcefields_join_side_of answers; 0 after 464 (IQNAM, severity 32, once a name) "field
// reference \"name\" is ambiguous; further qualification is required" when no one side's
// sources alone hold it.
int32_t vhsourcefields_unqualified_join_side(const TaskDefinition* task,
                                             const FieldDefinition* field);

// The number of the task's sources.
int32_t vhsourcefields_source_count(const TaskDefinition* task);

// 1 when values of one type and format read as values of another do (the same type, in one
// encoding or both in encodings whose bytes order as their characters do: ASCII and UTF-8), so
// that one value can stand for the same-named fields of several sources; else 0.
int32_t vhsourcefields_read_alike(int32_t type, const void* format, int32_t otherType,
                                  const void* otherFormat);

// The value of a field in the records of a source that lacks it: empty, null when the field is
// nullable.
ProcessingDescriptor* vhsourcefields_missing_value(const FieldDefinition* field);
