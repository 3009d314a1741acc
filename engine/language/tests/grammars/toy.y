/* A small statement grammar for the driver's tests: the statement frame (operands, trailing
   errors, statement end), an option with a value, nesting parentheses and error productions
   inside and around the operands. */
%token END_OF_TEXT 258
%token STATEMENT_KEYWORD 259
%token NUMBER 260
%token WORD 262
%token OPTION 400
%%
statement: operands trailing_errors statement_end ;
operands: operand_list
        | error ;
operand_list: operand
            | operand_list operand ;
operand: WORD
       | NUMBER
       | OPTION '=' WORD
       | OPTION '=' error
       | '(' nest ')' ;
nest: WORD
    | '(' nest ')' ;
trailing_errors: %empty
               | trailing_errors error ;
statement_end: STATEMENT_KEYWORD
             | END_OF_TEXT ;
%%
