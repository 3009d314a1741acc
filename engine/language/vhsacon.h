// The statements /SERVERCONNECTION (a file server reached by FTP or Secure FTP, with the user's
// credentials, an alias and a mainframe job card host) and /SAPCONNECTION (a SAP destination with
// its client, logon user and alias). Each connection is kept on the task and entered in the
// symbol table under its alias, or its host or destination. Secrets are stored masked. The
// actions follow the driver's protocol: 1 from the start rule, 3 after a fault, 2 otherwise.
#pragma once

#include "engine/language/vhparse.h"

// The grammars (built from grammars/serverconnection.y and grammars/sapconnection.y).
void vhgrammar_serverconnection_init(GrammarDescriptor* descriptor);
void vhgrammar_sapconnection_init(GrammarDescriptor* descriptor);

int vhsasvc(void* target, int rule, ParserValue* valueTop, SourceLocation* locationTop,
            int* reportErrors, ParserValue* result, void* reader, void* lexerState);
int vhsaspc(void* target, int rule, ParserValue* valueTop, SourceLocation* locationTop,
            int* reportErrors, ParserValue* result, void* reader, void* lexerState);
