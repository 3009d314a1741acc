// The sorted list of enclosing pairs of a delimited source.
#pragma once

struct TextListNode;

// Inserts an enclosing pair after the last node whose opening character (as an unsigned byte) is
// not greater than the new one's (at the head when there is none). When a node with the same
// opening and closing characters is already there, the new node is released instead. A null
// node is an internal error.
void vhspencc(TextListNode* node, TextListNode** head);
