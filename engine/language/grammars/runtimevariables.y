/* The /RUNTIMEVARIABLES statement: nothing, or ALL. Rules in this order are the numbers the
   action vhsartv switches on. */
%token END_OF_TEXT 258
%token STATEMENT_KEYWORD 259
%token KW_ALL 368
%%
runtimevariables_statement: runtime_variables_operand trailing_errors statement_end ;
trailing_errors: %empty
               | trailing_errors error ;
statement_end: STATEMENT_KEYWORD
             | END_OF_TEXT ;
runtime_variables_operand: %empty
                         | KW_ALL ;
