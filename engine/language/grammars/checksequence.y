/* The /CHECKSEQUENCE statement: a sequence check of the input, or with OUTPUT of the output. Rules in this order are the numbers the action vhsacks switches on. */
%token END_OF_TEXT 258
%token STATEMENT_KEYWORD 259
%token KW_OUTPUT 586
%%
checksequence_statement: sequence_target trailing_errors statement_end ;
sequence_target: %empty
               | KW_OUTPUT ;
trailing_errors: %empty
               | trailing_errors error ;
statement_end: STATEMENT_KEYWORD
             | END_OF_TEXT ;
