/* The /OUTRECORDCOUNT statement: how many records are written. Rules in this order are the
   numbers the action vhsanor switches on. */
%token END_OF_TEXT 258
%token STATEMENT_KEYWORD 259
%token NUMBER 260
%%
outrecordcount_statement: record_count trailing_errors statement_end ;
trailing_errors: %empty
               | trailing_errors error ;
statement_end: STATEMENT_KEYWORD
             | END_OF_TEXT ;
record_count: NUMBER
            | error ;
