/* The /JOIN statement: which unpaired records a join keeps (UNPAIRED, optionally limited to sides,
   and ONLY). Rules in this order are the numbers the action vhsajno switches on. There is no
   trailing-error rule: an error is reported by join_item or side_item. */
%token END_OF_TEXT 258
%token STATEMENT_KEYWORD 259
%token KW_LEFTSIDE 509
%token KW_ONLY 580
%token KW_RIGHTSIDE 619
%token KW_SIDE1 633
%token KW_SIDE2 634
%token KW_UNPAIRED 680
%%
join_statement: join_items statement_end ;
join_items: join_item
          | join_items join_item ;
join_item: unpaired_keyword side_items_option
         | error ;
unpaired_keyword: KW_UNPAIRED ;
side_items_option: %empty
                 | side_items ;
side_items: side_item
          | side_items side_item ;
side_item: side
         | KW_ONLY
         | error ;
side: KW_SIDE1
    | KW_LEFTSIDE
    | KW_SIDE2
    | KW_RIGHTSIDE ;
statement_end: STATEMENT_KEYWORD
             | END_OF_TEXT ;
%%
