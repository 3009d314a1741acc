/* The task grammar: a task text is a run of statement keywords, each followed by what the
   statement's own parse left over; the action vhsakw runs each statement's grammar when it
   reduces task-keyword. Rules in this order are the numbers vhsakw switches on. */
%token END_OF_TEXT 258
%token STATEMENT_KEYWORD 259
%expect 1
%%
task_text: task_entries END_OF_TEXT ;
task_entries: %empty | task_entries task_entry ;
task_entry: task_keyword trailing_errors ;
task_keyword: STATEMENT_KEYWORD | error ;
trailing_errors: %empty | trailing_errors error ;
%%
