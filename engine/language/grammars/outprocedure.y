/* The target statement /OUTPROCEDURE: records the calling program fetches one at a time;
   numbers, strings and the record-number option in any order. Rules in this order are the
   numbers the action vhsaopc switches on (engine/language/vhsaopc.cpp). */
%token END_OF_TEXT 258
%token STATEMENT_KEYWORD 259
%token NUMBER 260
%token STRING 261
%token KW_RECORDNUMBER 609
%token KW_START 646
%expect 1
%%
outprocedure_statement: outprocedure_definition trailing_errors statement_end ;
trailing_errors: %empty | trailing_errors error ;
statement_end: STATEMENT_KEYWORD | END_OF_TEXT ;
outprocedure_definition: outprocedure_start outprocedure_option_list ;
outprocedure_start: %empty ;
outprocedure_option_list: %empty | outprocedure_option_list outprocedure_option ;
outprocedure_option: NUMBER | STRING | KW_RECORDNUMBER record_number_start_option | error ;
record_number_start_option: %empty | KW_START record_number_start_value ;
record_number_start_value: NUMBER | error ;
%%
