// Whether an enclosing character of an input is a blank.
#pragma once

struct TextListNode;

// 1 when the pair's enclosing character is a blank of the invocation's character table (message
// 938 is issued, severity 32), else 0.
int vhlecblk(const TextListNode* pair);
