/* The /WARNINGS statement: the warning limit. Rules in this order are the numbers the action
   vhsawar switches on. */
%token END_OF_TEXT 258
%token STATEMENT_KEYWORD 259
%token NUMBER 260
%%
warnings_statement: warnings_value trailing_errors statement_end ;
trailing_errors: %empty
               | trailing_errors error ;
statement_end: STATEMENT_KEYWORD
             | END_OF_TEXT ;
warnings_value: NUMBER
              | error ;
