// The directory the engine is installed in: the parent of the directory that holds the engine
// program, found from TALVANE_EXE or along PATH.
#pragma once

#include <string>

// The installation directory with a trailing "/"; false when neither TALVANE_EXE nor PATH
// leads to the program.
bool findInstallationDirectory(std::string& directory);
