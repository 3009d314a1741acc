/* The /INCLUDE statement: a record group by the name of a condition, or the catch-all group ALL. Rules in this order are the numbers the action vhsainc switches on. */
%token END_OF_TEXT 258
%token STATEMENT_KEYWORD 259
%token WORD 262
%token KW_ALL 368
%%
include_statement: include_target trailing_errors statement_end ;
include_target: condition_reference
              | KW_ALL ;
condition_reference: WORD
                   | error ;
trailing_errors: %empty
               | trailing_errors error ;
statement_end: STATEMENT_KEYWORD
             | END_OF_TEXT ;
