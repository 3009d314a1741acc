/* The /COLLECT statement: the collect count, a number above 0. Rules in this order are the
   numbers the action vhsacol switches on. */
%token END_OF_TEXT 258
%token STATEMENT_KEYWORD 259
%token NUMBER 260
%%
collect_statement: collect_body trailing_errors statement_end ;
trailing_errors: %empty | trailing_errors error ;
statement_end: STATEMENT_KEYWORD | END_OF_TEXT ;
collect_body: NUMBER | error ;
%%
