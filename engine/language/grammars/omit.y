/* The statement /OMIT: the name of the condition whose records are left out. Rules in this
   order are the numbers the action vhsaomt switches on (engine/language/vhsaomt.cpp). */
%token END_OF_TEXT 258
%token STATEMENT_KEYWORD 259
%token WORD 262
%%
omit_statement: omit_operand trailing_errors statement_end ;
trailing_errors: %empty | trailing_errors error ;
statement_end: STATEMENT_KEYWORD | END_OF_TEXT ;
omit_operand: omit_condition_name ;
omit_condition_name: WORD | error ;
%%
