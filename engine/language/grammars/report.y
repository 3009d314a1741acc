/* The /REPORT statement: the page settings of the last target's report. Rules in this order are
   the numbers the action vhsarep switches on. */
%token END_OF_TEXT 258
%token STATEMENT_KEYWORD 259
%token NUMBER 260
%token KW_COLUMNSPACING 405
%token KW_LINES 512
%token KW_NOCOLUMNHEADINGS 554
%token KW_NODETAIL 555
%token KW_PAGESTART 589
%%
report_statement: report_start report_option_list statement_end ;
report_start: %empty ;
report_option_list: report_option
                  | report_option_list report_option ;
report_option: NUMBER lines_keyword
             | KW_PAGESTART report_number
             | KW_NOCOLUMNHEADINGS
             | KW_COLUMNSPACING spacing_pair
             | KW_NODETAIL
             | error ;
lines_keyword: KW_LINES
             | error ;
report_number: NUMBER
             | error ;
spacing_pair: report_number second_spacing_option
            | ',' report_number ;
second_spacing_option: %empty
                     | ',' report_number ;
statement_end: STATEMENT_KEYWORD
             | END_OF_TEXT ;
