// Source names: every source of a task gets a printable name, its number in the task counted
// from 1, with the files of one wildcard pattern numbered n.1, n.2, ...
#pragma once

struct CountedText;
struct TaskDefinition;
class SourceReader;
struct varn_source_reader;

// Gives every source without a name its name (after the wildcard expansion).
void vhsourcefunctions_assign_names(TaskDefinition* task);

// The decimal text of a source number, in the invocation's general area.
CountedText vhsourcefunctions_source_number_text(int number);

// The engine's reader over a reader the calling program hands in as a source, owned by the
// invocation's object collector.
SourceReader* vhsourcefunctions_adopt_reader(varn_source_reader* reader);
// A reader that is not usable raises its error number at severity 1024.
void vhsourcefunctions_check_reader(SourceReader* reader);
