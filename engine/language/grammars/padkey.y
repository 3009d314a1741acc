/* The /PADKEY statement: the one-character string that pads short keys. Rules in this order are the numbers the action vhsakpb switches on. */
%token END_OF_TEXT 258
%token STATEMENT_KEYWORD 259
%token STRING 261
%%
padkey_statement: pad_character trailing_errors statement_end ;
pad_character: STRING
             | error ;
trailing_errors: %empty
               | trailing_errors error ;
statement_end: STATEMENT_KEYWORD
             | END_OF_TEXT ;
