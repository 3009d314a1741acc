// The task parse entry: parses a whole task text from its reader with the task grammar and
// completes the options; the entries through which the statement dispatcher runs the parses of
// /AGGREGATE and of the report statements; the process-wide /UNIXSORTCOMPATIBLE flag.
#pragma once

#include "engine/language/vhparse.h"

struct TaskDefinition;
struct TaskTextReader;
struct TaskTextSource;

// Parses the task text into the task definition and completes its options; findings are issued
// as messages. Whatever the return records held before the parse does not count as the task's
// outcome: only the statistics-wanted setting of the message control is recorded in the task.
void ParseAndCompleteOptionAssignments(TaskDefinition* task, TaskTextReader* reader,
                                       TaskTextSource** sources);

// The full form: the task grammar's descriptor, the lexer, the statement action and the word
// token with which an unexpected option keyword is retried.
void ParseAndCompleteOptionAssignments(TaskDefinition* task, TaskTextReader* reader,
                                       TaskTextSource** sources, GrammarDescriptor* taskGrammar,
                                       ParserLexer lexer, ParserAction action, int wordToken);

// The report statements. Each finds the report of the task's current target (made when missing,
// except for the section bands): none gives 645; a section band without a current section 646;
// a part already supplied its duplicate message (636-644); all at severity 32, answer 3, and
// issued only when report is 1. /SECTION may come any number of times. Then the statement's
// grammar runs (answer 2). A report line statement whose lines carry PAGETOP or NOSKIP where the
// statement takes none keeps its lines and answers 3 after message 132 at the option.
int vhparse_columns(TaskDefinition* task, GrammarDescriptor* descriptor, void* reader,
                    void* sources, const ParserValue* keyword, const SourceLocation* location,
                    int report);
int vhparse_page_footer(TaskDefinition* task, GrammarDescriptor* descriptor, void* reader,
                        void* sources, const ParserValue* keyword,
                        const SourceLocation* location, int report);
int vhparse_page_header(TaskDefinition* task, GrammarDescriptor* descriptor, void* reader,
                        void* sources, const ParserValue* keyword,
                        const SourceLocation* location, int report);
int vhparse_report(TaskDefinition* task, GrammarDescriptor* descriptor, void* reader,
                   void* sources, const ParserValue* keyword, const SourceLocation* location,
                   int report);
int vhparse_section(TaskDefinition* task, GrammarDescriptor* descriptor, void* reader,
                    void* sources, const ParserValue* keyword, const SourceLocation* location,
                    int report);
int vhparse_section_header(TaskDefinition* task, GrammarDescriptor* descriptor, void* reader,
                           void* sources, const ParserValue* keyword,
                           const SourceLocation* location, int report);
int vhparse_section_footer(TaskDefinition* task, GrammarDescriptor* descriptor, void* reader,
                           void* sources, const ParserValue* keyword,
                           const SourceLocation* location, int report);
int vhparse_title(TaskDefinition* task, GrammarDescriptor* descriptor, void* reader,
                  void* sources, const ParserValue* keyword, const SourceLocation* location,
                  int report);
int vhparse_trailer(TaskDefinition* task, GrammarDescriptor* descriptor, void* reader,
                    void* sources, const ParserValue* keyword, const SourceLocation* location,
                    int report);

// The /UNIXSORTCOMPATIBLE flag: set once a task holds the statement, never cleared. A write to a
// pipe whose reading end is closed then ends that output normally.
void vh_set_unix_sort_compatible();
int vh_unix_sort_compatible();
