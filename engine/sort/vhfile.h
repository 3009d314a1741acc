// Closing engine files, and closing and deleting them.
#pragma once

struct EngineFile;

// Closes the file's descriptor when the engine opened it.
void vhfile_close(EngineFile* file);
// Closes the file and unlinks its path; an unlink failure raises message 365 (DELET) with the
// system error.
void vhfile_close_and_delete(EngineFile* file);
