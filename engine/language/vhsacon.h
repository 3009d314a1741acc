// The statements /SERVERCONNECTION (a file server reached by FTP or Secure FTP, with the user's
// credentials, an alias and a mainframe job card host) and /SAPCONNECTION (a SAP destination with
// its client, logon user and alias). Each connection is kept on the task and entered in the
// symbol table under its alias, or its host or destination. Secrets are stored masked. The
// actions follow the driver's protocol: 1 from the start rule, 3 after a fault, 2 otherwise.
#pragma once

#include "engine/language/vhparse.h"

struct ProtectedSecret;

// The grammars (built from grammars/serverconnection.y and grammars/sapconnection.y).
void vhgrammar_serverconnection_init(GrammarDescriptor* descriptor);
void vhgrammar_sapconnection_init(GrammarDescriptor* descriptor);

int vhsasvc(void* target, int rule, ParserValue* valueTop, SourceLocation* locationTop,
            int* reportErrors, ParserValue* result, void* reader, void* lexerState);
int vhsaspc(void* target, int rule, ParserValue* valueTop, SourceLocation* locationTop,
            int* reportErrors, ParserValue* result, void* reader, void* lexerState);

// A secret string of a connection statement (a password, a key set name): masked at once, the
// lexer's copy wiped and its characters hidden in the reader's copy of the line, so that no
// message quoting the line shows it. /DBCONNECTION keeps its passwords this way too.
ProtectedSecret* vhsacon_protect_secret(const ParserValue* string, const SourceLocation* at);
