/* The /WORKSPACE statement: a sortwork directory, or the number of SORTWORKn variables to read.
   The lexer hands the operand over as a word even when it is made of digits. Rules in this order
   are the numbers the action vhsawrk switches on. */
%token END_OF_TEXT 258
%token STATEMENT_KEYWORD 259
%token NUMBER 260  /* declared with the statement tokens; no rule reads it */
%token WORD 262
%%
workspace_statement: workspace_directory trailing_errors statement_end ;
trailing_errors: %empty
               | trailing_errors error ;
statement_end: STATEMENT_KEYWORD
             | END_OF_TEXT ;
workspace_directory: WORD
                   | error ;
