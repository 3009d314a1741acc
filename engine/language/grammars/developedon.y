/* The /DEVELOPEDON statement: a free text kept with the task. Rules in this order are the
   numbers the action vhsadvp switches on. */
%token END_OF_TEXT 258
%token STATEMENT_KEYWORD 259
%token STRING 261
%%
developed_on_statement: developed_on_body trailing_errors statement_end ;
trailing_errors: %empty | trailing_errors error ;
statement_end: STATEMENT_KEYWORD | END_OF_TEXT ;
developed_on_body: STRING | error ;
%%
