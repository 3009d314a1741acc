/* The /PADRECORD statement: the one-character string that pads records. Rules in this order are
   the numbers the action vhsarpb switches on. */
%token END_OF_TEXT 258
%token STATEMENT_KEYWORD 259
%token STRING 261
%%
padrecord_statement: pad_character trailing_errors statement_end ;
trailing_errors: %empty
               | trailing_errors error ;
statement_end: STATEMENT_KEYWORD
             | END_OF_TEXT ;
pad_character: STRING
             | error ;
