// Closing engine files, and closing and deleting them.
#pragma once

struct EngineFile;

// Closes the file and deletes its path; an unlink failure raises 365.
void vhfile_close_and_delete(EngineFile* file);

// Closes an engine file (kind word first): closes its descriptor when the engine opened it.
void vhfile_close(void* file);
