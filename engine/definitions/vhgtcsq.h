// The locale's collating sequence: which class of sequence the LC_COLLATE locale collates in.
#pragma once

struct CollatingSequenceDescriptor;

// Resolves a descriptor of the locale's sequence (sequence kind 4; a null descriptor gets a new
// one) to the class of the LC_COLLATE locale; other descriptors are returned as they are.
CollatingSequenceDescriptor* vhgtcsq_resolve_locale(CollatingSequenceDescriptor* descriptor);

// The sequence kind of a locale's collation: 1 for "", "C" and "POSIX" without asking anyone;
// otherwise the answer of the helper program vhlocseq (found on PATH and given the name as its
// one argument, with no shell): "LOCAL" 4, "ASCII" 1, "EBCDIC" 2, "MULTINATIONAL" 3, and 4 for
// any other answer or none.
int vhgtcsq_locale_sequence_kind(const char* localeName);
