// The library's version text and the banner line.
#pragma once

// Copies the 15-character version text ("6.3" padded with blanks) and a NUL; *length = 15.
void vhversion_text(char* buffer, int* length);

// Writes the banner line (message 1502) once per invocation.
void vhbanner();
