/* The /MERGE statement: nothing, or the number of merge input streams. Rules in this order are
   the numbers the action vhsamrg switches on. */
%token END_OF_TEXT 258
%token STATEMENT_KEYWORD 259
%token NUMBER 260
%%
merge_statement: merge_operand trailing_errors statement_end ;
trailing_errors: %empty
               | trailing_errors error ;
statement_end: STATEMENT_KEYWORD
             | END_OF_TEXT ;
merge_operand: %empty
             | NUMBER
             | error ;
