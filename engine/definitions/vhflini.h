// Field processing information: the FieldProcessingInfo of a field on one record side, built
// once per field and side and kept in the side's ProcessingContext.
#pragma once

#include <cstdint>

struct ContextCollation;
struct FieldDefinition;
struct FieldProcessingInfo;
struct ProcessingContext;

// The field's information on the context's record side: an entry already made is returned as
// it is; otherwise it is built by the field's kind and its descriptor tree is registered with
// the context's I/O object.
FieldProcessingInfo* vhflini(ProcessingContext* context, FieldDefinition* field);

// The field's information, built and entered in the context when missing (an aggregate is
// always built anew). The context's largest occurrence becomes the larger of its old value and
// the new record's; *previousMaximum receives the old value.
FieldProcessingInfo* vh_field_descriptor_get_or_add(ProcessingContext* context,
                                                    FieldDefinition* field,
                                                    int32_t* previousMaximum);

// The field's information for a reformat that writes it as it stands: as
// vh_field_descriptor_get_or_add, except that a name the task's sources hold as values of
// different types gives one value per source, each record's written as its own source holds it
// (not entered in the context: a key, a condition or a computed value over the name is still
// refused as ambiguous, 464).
FieldProcessingInfo* vhflini_written(ProcessingContext* context, FieldDefinition* field);

// The length of every value of the field as its own source's records hold it (not chosen per
// source, whatever other sources hold under its name); 0 when its values vary in length.
int32_t vhflini_own_fixed_length(ProcessingContext* context, FieldDefinition* field);

// A positional field read as the bytes its record's source places it at, without the field's
// null statement (a nil number is the 0 its place holds, a nil text of the offset table the
// blanks of its width): what a reformat copies; a bit field as the bytes its bits touch, its
// bits where its part says. For sources that place the field apart
// (engine/fields/SourceFields.h) one value per source, chosen by the record's source, blanks
// (a bit field's zero bytes) for a source whose layout lacks the name; sources that place a bit
// field at other bits of its bytes raise "not built".
struct ProcessingDescriptor;
ProcessingDescriptor* vhflini_placed_bytes(ProcessingContext* context, FieldDefinition* field);

// The collation of a field's values on the context's side: none for other than character data,
// none for an EBCDIC or Unicode field while no conversion settings are in force (its values
// compare by their encoding's own rules), else the side's collation of the named sequence.
ContextCollation* vh_field_collation(ProcessingContext* context, int32_t dataType,
                                     const void* formatSettings, void* sequence, int32_t number);

// One value per source over the context's record side (entries, count of them, chosen by the
// record's source), reading as model reads, registered with the side's I/O object and memo.
ProcessingDescriptor* vh_source_field_selector(ProcessingContext* context,
                                               ProcessingDescriptor** entries, int32_t count,
                                               const ProcessingDescriptor* model);
