// Field processing information of computed fields: aggregates and value fields.
#pragma once

#include <cstdint>

struct FieldDefinition;
struct FieldProcessingInfo;
struct ProcessingContext;

// The information of an aggregate (field kind 0): its accumulator and its result format.
FieldProcessingInfo* vhflini_aggregate(ProcessingContext* context, FieldDefinition* field);

// The information of a value field (field kind 3): its value converted and edited as declared.
FieldProcessingInfo* vhflini_value_field(ProcessingContext* context, FieldDefinition* field);

// The encoding a derived field the task names holds text in that the engine converted into it
// from another encoding: the task's characters (kEncodingLocal) under a locale of several bytes
// a character (UTF-8); under one of a byte a character, ASCII, whose conversions keep a letter
// beyond it as its byte of Latin-1 (a 7-bit locale could not hold it).
int32_t vhflini_task_text_encoding();

// The encoding of the text a value field holds where the engine wrote it (text converted from
// another encoding, a number written out as text): the task's characters in a derived field the
// task names (vhflini_task_text_encoding), ASCII in one the engine makes; -1 for any other
// value.
struct FieldDefinition;
struct FieldProcessingInfo;
int32_t vhflini_written_text_encoding(const FieldDefinition* field,
                                      const FieldProcessingInfo* info);
