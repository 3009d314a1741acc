// Field processing information of computed fields: aggregates and value fields.
#pragma once

struct FieldDefinition;
struct FieldProcessingInfo;
struct ProcessingContext;

// The information of an aggregate (field kind 0): its accumulator and its result format.
FieldProcessingInfo* vhflini_aggregate(ProcessingContext* context, FieldDefinition* field);

// The information of a value field (field kind 3): its value converted and edited as declared.
FieldProcessingInfo* vhflini_value_field(ProcessingContext* context, FieldDefinition* field);
