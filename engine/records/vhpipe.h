// Files read or written through a helper program: the engine starts the helper found on the
// search path (execvp with an argument vector; never a shell) with a status pipe from it, a
// control pipe to it and a data pipe on its standard input or output; sends it one request
// record, reads its start, completion and close records, and moves the file's bytes through the
// data pipe like any other descriptor. Also the launch of the user's editor on a file.
//
// Status records come from an outside program: a missing, short or malformed one ends the run
// with a numbered message naming the file (12 at the start, 184 at the close), never an
// internal error of the engine.
#pragma once

#include <cstdint>

struct FileDefinition;
struct HelperProgramPart;

// The helper programs by kind (the definition's helper kind; 4 is none).
constexpr int32_t kHelperKinds = 4;
extern const char* const kHelperPrograms[kHelperKinds];  // vorlask, petrune, caddowen, sulmark

// Argument buffers: eight of 258 bytes each, so an argument (the path included) holds at most
// 257 bytes; a longer one is refused (ENAMETOOLONG), never cut.
constexpr int kHelperArguments = 8;
constexpr int kHelperArgumentSize = 258;

// The request written once to the control pipe of kinds 0-2 (six native int32).
struct HelperRequest {
  int32_t tag;             // 5
  int32_t mode;            // 0 data transfer, 1 attributes report
  int32_t option;          // the definition's option word
  int32_t recordFormat;    // the definition's first record-format word
  int32_t maxRecordLength;
  int32_t minRecordLength;
};

// The engine's end of the data pipe and the helper's process.
struct HelperDataPipe {
  int32_t descriptor;
  int32_t processId;
};

// Starts the definition's helper program and puts the data descriptor into its descriptor
// record. Raises 12 (with the errno) when the helper cannot be started, or when its start record
// is missing or malformed; a start status other than 42 is raised as the helper's own message
// with the file name and the record's insert.
void vhpfopen(FileDefinition* definition);
// Makes the status and control pipes, builds the arguments, starts the helper with its data
// pipe in the mode's direction ('r' the engine reads; 'a', 'w', 'x' it writes) and sends the
// request (kinds 0-2). Returns 0, or an errno when a pipe or the arguments cannot be made.
int vhpopen(const char* path, int32_t pathLength, int32_t descriptor, char mode,
            HelperRequest* request, int32_t kind, const FileDefinition* definition,
            HelperProgramPart* part);
// Fills the argument buffers (kHelperArguments of kHelperArgumentSize bytes) for the kind:
// kinds 0-2 [program, path, mode, status descriptor, control descriptor]; kind 3 [program,
// "-b<block size>" with a definition, "-a" or "-w" by the mode, "-r<status>" for an attributes
// report else "-p<status>", "-o<path>" or "-d<descriptor>"]. Returns the argument count, or -1
// with errno ENAMETOOLONG when an argument does not fit its buffer.
int vhpipcmd(char** arguments, int32_t kind, const char* path, int32_t pathLength,
             int32_t descriptor, char mode, int32_t statusDescriptor, int32_t controlDescriptor,
             const HelperRequest* request, const FileDefinition* definition);
// Forks the program of the null-ended argument vector with the data pipe on its standard output
// (direction 'r') or standard input; the engine's end is close-on-exec. A failed pipe or fork
// raises 551 naming the call.
HelperDataPipe* vhpipe_start(char* const* arguments, char direction);
// Closes the data pipe and reaps the helper. With check set, reads the completion record (once)
// and the close record: a close status other than 42 is raised with the name and the record's
// insert; a missing or malformed record raises 184 naming the file.
void vhpclos(HelperProgramPart* part, int check, const char* name, int32_t nameLength);
// Runs the editor named by EDITOR (at most 255 characters; "ed" when unset or empty) on the file
// through the search path, with the name as its one argument, and waits for it. 1 when it ended
// with status 0, else 0.
int vhedit_file(const char* fileName);
