// The binding of a target's /REFORMAT LAYOUT to the layout its records are written in, made
// once when the task's reformats are checked before the run and kept with the reformat.
#pragma once

#include <vector>

struct FieldResolutionContext;
struct OutputEntry;
struct ReformatSpec;
struct TaskDefinition;
struct SideFieldAsRead;
class ReformattedLayout;

// The layout of the reformat: the /DYNAMICLAYOUT of that name, built, with its description file
// written when it is exported. A second call answers the first one's layout. Null when the
// binding failed (2344 no such layout, 475 several) or the build reported its faults; a built
// layout that is not valid is answered too (the caller tests isValid). A reformat with MAPPINGS
// gets a MappedLayout over the record layout it names. A report target with a dynamic layout
// reports 2445 and binds the layout.
ReformattedLayout* output_layout_bind(TaskDefinition* task, OutputEntry* output,
                                      ReformatSpec* reformat, FieldResolutionContext* context);
// Whether a reformat (a target's or a group's) lists its items rather than naming a layout.
bool reformat_lists_items(const void* reformat);
// The layout a reformat (a target's or a group's) was bound to before the run; null when the
// reformat lists its items, or names a layout that was not bound or could not be.
ReformattedLayout* output_layout_bound(void* reformat);
// What a join's target writes through its layout: true with the side fields when the layout
// writes each as the side holds it (ReformattedLayout::sideFieldsAsRead); false when it
// converts, encloses or delimits them, so that its items are laid out over the joined records.
// A layout with a field read from the records without its side stops the run with the
// feature not built.
bool output_layout_join_fields(const ReformattedLayout* layout,
                               std::vector<SideFieldAsRead>* fields);
