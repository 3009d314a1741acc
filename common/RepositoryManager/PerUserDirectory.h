// The per-user directory ".talvane" under the home directory of the process's user, where the
// known-hosts file of Secure FTP servers and the key-set files live. It is made (0755) the first
// time a file of it is asked for.
#pragma once

#include <string>

// The path of file name in the per-user directory; false (errno set) when the user has no home
// directory or the directory cannot be made.
bool per_user_file_path(const std::string& fileName, std::string& path);
