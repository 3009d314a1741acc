// Internal entries of the record exchange, for the engine's own modules (not exported).
#pragma once

// varn_release_end with status 111 mapped to -1.
int varn_release_end_internal(int* handle);
