// The task's documentation (/LOGOPTIONS DOCUMENTATION) shown when the run starts: its texts and
// line breaks made one text, printed as informational message 2823, a message per line (message
// inserts show control characters escaped).
//
// A text is written as many times as its repeat count says, on the current line while the line
// stays within 32767 characters, else on a new line; a text longer than that stands on a line of
// its own. n line breaks end the line in progress (which takes one of them) and add lines of four
// blanks for the rest. A text that ends with a completed line does not print its last line feed.
#pragma once

#include <string>

struct DocumentationRecord;
struct LayoutItem;

// The documentation's text from its items (texts and line breaks, in order). An item of another
// kind is a broken invariant (vhinterr "vhdspdoc": 1 a text without its bytes, 2 a line break of
// another form, 3 another item).
std::string vhdspdoc_text(const LayoutItem* items);

// Prints the documentation's lines as messages 2823; nothing for a task without documentation
// items.
void vhdspdoc(const DocumentationRecord* documentation);
