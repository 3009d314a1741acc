// The terminators of a stream target in its encoding: the five terminator characters of kind 4
// (line feed, vertical tab, form feed, carriage return, escape, in that order) or the one
// terminator string of kind 5, widened for the wide encodings.
#pragma once

#include <cstdint>

struct ByteText;
struct StreamOutputFormat;
struct TerminatorList;

// Fills the descriptor's terminator kind, character width and terminator string (format 5: the
// given text, each byte widened to a character of the encoding when it is wide, or translated
// into an EBCDIC code page; its bytes live in
// the invocation's general area) or terminator list (format 4: the part, which the descriptor
// then points to). Formats other than 4 and 5 are an internal error.
void vh_setup_stream_terminators(int32_t recordFormat, const ByteText* terminatorText,
                                 StreamOutputFormat* descriptor, TerminatorList* part,
                                 int32_t encoding);

// Bytes per character of an encoding: 2 for UTF-16, 4 for UTF-32, else 1.
int32_t vh_encoding_width(int32_t encoding);
