/* The /HIERARCHY statement: a named hierarchy of parent values, each with its children (single
   values or LOW ... HIGH ranges, optionally skipping levels). Rules in this order are the numbers
   the action vhsahry switches on. */
%token END_OF_TEXT 258
%token STATEMENT_KEYWORD 259
%token NUMBER 260
%token STRING 261
%token WORD 262
%token BIT_STRING 265
%token KW_HIGH 493
%token KW_LOW 516
%token KW_OFFSPRING 576
%token KW_PARENT 595
%token KW_SKIPLEVELS 635
%%
hierarchy_statement: hierarchy_definition trailing_errors statement_end ;
trailing_errors: %empty | trailing_errors error ;
statement_end: STATEMENT_KEYWORD | END_OF_TEXT ;
hierarchy_definition: simple_name parent_list ;
parent_list: parent_entry | parent_list parent_entry ;
parent_entry: KW_PARENT parent_value child_list | error ;
parent_value: constant_value | error ;
child_list: child_entry | child_list ',' child_entry ;
child_entry: offspring_keyword child_value skip_levels_option ;
offspring_keyword: KW_OFFSPRING | error ;
child_value: member_value
           | KW_LOW member_value high_keyword member_value
           | error ;
high_keyword: KW_HIGH | error ;
member_value: simple_name | constant_value ;
constant_value: STRING | BIT_STRING | NUMBER ;
skip_levels_option: %empty | KW_SKIPLEVELS skip_count ;
skip_count: NUMBER | error ;
simple_name: WORD | error ;
%%
