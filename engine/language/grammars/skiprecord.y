/* The /SKIPRECORD statement: the number of records to skip before the first one is taken. Rules in this order are the numbers the action vhsaasr switches on. */
%token END_OF_TEXT 258
%token STATEMENT_KEYWORD 259
%token NUMBER 260
%%
count_statement: record_total trailing_errors statement_end ;
record_total: NUMBER
            | error ;
trailing_errors: %empty
               | trailing_errors error ;
statement_end: STATEMENT_KEYWORD
             | END_OF_TEXT ;
