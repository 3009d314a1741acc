/* The /CENTURYWINDOWSTART statement: the first year of the century window of two-digit years.
   Rules in this order are the numbers the action vhsactw switches on. */
%token END_OF_TEXT 258
%token STATEMENT_KEYWORD 259
%token NUMBER 260
%%
century_statement: century_body trailing_errors statement_end ;
trailing_errors: %empty | trailing_errors error ;
statement_end: STATEMENT_KEYWORD | END_OF_TEXT ;
century_body: century_year ;
century_year: NUMBER | error ;
%%
