/* The /COMPRESSWORKFILES statement: whether the sort's work files are compressed (ON, OFF or
   DYNAMIC). Rules in this order are the numbers the action vhsacsw switches on. */
%token END_OF_TEXT 258
%token STATEMENT_KEYWORD 259
%token KW_DYNAMIC 447
%token KW_OFF 575
%token KW_ON 578
%%
compression_statement: compression_body trailing_errors statement_end ;
trailing_errors: %empty | trailing_errors error ;
statement_end: STATEMENT_KEYWORD | END_OF_TEXT ;
compression_body: compression_mode ;
compression_mode: KW_ON | KW_OFF | KW_DYNAMIC | error ;
%%
