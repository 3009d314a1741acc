// The program's command line as the engine keeps it: the stored arguments and the client-server
// flag. vhclargi (exported) sets them once at start-up; they are read without a lock afterwards.
#pragma once

// The client-server flag. With more than one argument the second is first compared with
// "/CLIENT_SERVER" (whole argument, case-sensitive) and a match sets the flag for good.
int vhclargi_client_server(int count = 0, char** vector = nullptr);

// The count and vector as vhclargi left them (0 and null before it was called).
void vhclargi_arguments(int* count, char*** vector);
