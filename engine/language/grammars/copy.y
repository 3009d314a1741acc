/* The /COPY statement: makes the task a copy, optionally one that may give up the input order.
   Rules in this order are the numbers the action vhsacpy switches on. */
%token END_OF_TEXT 258
%token STATEMENT_KEYWORD 259
%token KW_ALLOWREORDERING 369
%%
copy_statement: copy_option trailing_errors statement_end ;
trailing_errors: %empty | trailing_errors error ;
statement_end: STATEMENT_KEYWORD | END_OF_TEXT ;
copy_option: %empty | KW_ALLOWREORDERING ;
%%
