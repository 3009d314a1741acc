/* The /SUMMARIZE statement: nothing, or summary functions each followed by a field name. Rules
   in this order are the numbers the action vhsasum switches on. */
%token END_OF_TEXT 258
%token STATEMENT_KEYWORD 259
%token WORD 262
%token KW_ANY 377
%token KW_AVERAGE 381
%token KW_FIRST 471
%token KW_LAST 505
%token KW_MAXIMUM 527
%token KW_MINIMUM 533
%token KW_TOTAL 670
%%
summarize_statement: summary_list_option trailing_errors statement_end ;
trailing_errors: %empty
               | trailing_errors error ;
statement_end: STATEMENT_KEYWORD
             | END_OF_TEXT ;
summary_list_option: %empty
                   | summary_list ;
summary_list: summary_item
            | summary_list ',' summary_item ;
summary_item: summary_function summary_field_name
            | error ;
summary_function: KW_TOTAL | KW_MAXIMUM | KW_MINIMUM | KW_AVERAGE | KW_FIRST | KW_LAST | KW_ANY ;
summary_field_name: WORD
                  | error ;
