// Resolution of a name reference against the invocation's symbol table.
#pragma once

struct NameReference;

// Looks the name up as a symbol of the kind (2 source alias, 3 collating sequence); 1 with the
// definition in *definition when found, else the unknown name is reported once and 0.
int vhrsymbl(NameReference* reference, int symbolKind, void** definition);
