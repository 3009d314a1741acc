// Mainframe sources: sources in a mainframe record format are marked as mainframe files, VSAM
// data sets are read as unblocked variable mainframe records through their remote connection,
// and a task may not mix mainframe and other sources.
#pragma once

struct InputEntry;
struct InputList;

// Sets the mainframe flag and kind (1 mainframe file, 2 VSAM data set) from the record format;
// a VSAM source is read in the unblocked variable format. Nothing when already marked.
void vhmainframefilespec_mark(InputEntry* entry);
// Settles a remote source's mainframe format against its connection: a variable mainframe
// format on a data set is read unblocked; a VSAM source must be a data set (2832).
void vhmainframefilespec_check_remote(InputEntry* entry);
// Message 2727 when file sources in mainframe form are mixed with other sources.
void vhmainframefilespec_check_mixing(const InputList* list);
// Whether the first non-XML file source of the chain from first to last is a mainframe file.
bool vhmainframefilespec_is_mainframe(const InputEntry* first, const InputEntry* last);
// Hands a VSAM source's skip and record counts to the reader of its data set.
void vhmainframefilespec_pass_vsam_counts(InputEntry* entry);
