// Opening the path of a file definition, with or without direct I/O, and the kernel check that
// direct I/O depends on.
#pragma once

struct FileDefinition;

// Opens the definition's path with the flags and mode; *descriptor is the result. A definition
// whose worker-served word asks for it (a target's request handed on) is opened by the worker of
// its device when the run has I/O workers and its descriptor is no terminal; it then stays
// worker-served (the word becomes 1), else the word becomes 0 and the file is opened here. A
// failure raises the given message with the path (and the remote connection's name for 2260) and
// the system error. The definition's direct-I/O flag is cleared when O_DIRECT could not be used
// and its terminal flag set from the new descriptor.
void vhfile_open_path(FileDefinition* definition, int flags, int mode, int failureMessage,
                      int* descriptor, void** objectIo);

// Opens with O_DIRECT added: the descriptor, or -1 after warning 817 (a file the failed attempt
// created is removed).
int vhfile_open_direct(const char* path, int flags, int mode);

// 1 when the kernel release is at least 2.4.21, compared number by number; else warning 2232
// and 0.
int vh_direct_io_kernel_ok();
// The comparison behind it: 1 when the release text is at least 2.4.21.
int vh_kernel_release_at_least_2_4_21(const char* release);
