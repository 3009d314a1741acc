// Records of the task-language lexer shared with the task-text reader and the message issue.
#pragma once

#include <cstdint>

struct TaskTextLine;

// Where a token stands in the task text: 1-based columns of its first and last character.
struct TokenLocation {
  TaskTextLine* startLine;
  int32_t startColumn;
  TaskTextLine* endLine;
  int32_t endColumn;
};
