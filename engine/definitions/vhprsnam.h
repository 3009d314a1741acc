// The parse of a field name given as a text (for callers that name fields outside a task text).
#pragma once

#include <cstdint>

struct QualifiedNamePart;

// Message 990 (INVGUINAMEEXPR): "%.*s" is not a valid name.
constexpr int kMsgNotAValidName = 990;

// Reads the text with the task lexer: a name gives its name part, a single character none, any
// other token a new name part holding the token's text. When anything but the end of the text
// follows, or the name is qualified, issues 990 (severity 32) with the text and returns 0;
// otherwise returns 1 with the name part (or none) in *result.
int vh_parse_name_text(const char* text, int32_t length, QualifiedNamePart** result);
