// The binding of a target's /REFORMAT LAYOUT to the layout its records are written in, made
// once when the task's reformats are checked before the run and kept with the reformat.
#pragma once

struct FieldResolutionContext;
struct OutputEntry;
struct ReformatSpec;
struct TaskDefinition;
class ReformattedLayout;

// The layout of the reformat: the /DYNAMICLAYOUT of that name, built, with its description file
// written when it is exported. A second call answers the first one's layout. Null when the
// binding failed (2344 no such layout, 475 several) or the build reported its faults; a built
// layout that is not valid is answered too (the caller tests isValid). A reformat with MAPPINGS
// gets a MappedLayout over the record layout it names. A report target with a dynamic layout
// reports 2445 and binds the layout.
ReformattedLayout* output_layout_bind(TaskDefinition* task, OutputEntry* output,
                                      ReformatSpec* reformat, FieldResolutionContext* context);
