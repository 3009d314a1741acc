// Splitting file names into host and path, and the locale-aware character search they use.
#pragma once

#include <cstddef>

// For a name of the form host:/path whose host has at least two characters: 1, with the host
// (up to the colon), the path (from the slash to the end) and the prefix (host and colon).
// Otherwise 0. Every output starts null or 0.
int parse_remote_file_name(const char* name, const char** host, int* hostLength, const char** path,
                           int* pathLength, const char** prefix, int* prefixLength);

// The byte position of the first character of the text that belongs to the set, walking the
// text character by character in the process locale's encoding; the text's length when none.
size_t locale_string_span(const char* text, const char* set);

// The split of a network path into its parts. No form is recognised on this platform: always
// 0, the outputs untouched.
int parse_network_path(const char* name, int* serverStart, int* serverLength, int* shareStart,
                       int* shareLength, int* pathStart);
