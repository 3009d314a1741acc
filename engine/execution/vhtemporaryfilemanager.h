// The invocation's temporary-file manager: made at the run context's set-up (not in a nested
// invocation, which shares its creator's), and at the end it removes every directory still
// marked for removal and reports the ones left behind.
#pragma once

class TemporaryFileManager;

// Makes the manager; a nested invocation makes none. A second one is an internal error.
void vhtemporaryfilemanager_create();
// The manager (an internal error when there is none).
TemporaryFileManager* vhtemporaryfilemanager_get();
// Installs a manager made elsewhere (null is an internal error).
void vhtemporaryfilemanager_set(TemporaryFileManager* manager);
// Removes the marked directories; every name not removed gets 2722, and 365 with the system's
// text when its removal failed; then deletes the manager. Nothing when there is none.
void vhtemporaryfilemanager_end();
