/* The /DIMENSIONSET statement: a named set of groupings of dimension fields (a cube or a rollup
   over one group, or a list of subcubes), each dimension optionally mapped through hierarchies
   with pruned levels, with the labels of the all-values rows and the handling of values that no
   hierarchy leaf matches. The value productions from expression down are those of /CONDITION.
   Rules in this order are the numbers the action vhsadim switches on. Conflicts are resolved as
   yacc does. */
%token END_OF_TEXT 258
%token STATEMENT_KEYWORD 259
%token NUMBER 260
%token STRING 261
%token WORD 262
%token BIT_STRING 265
%token KW_ALLVALUELABELS 370
%token KW_CUBE 428
%token KW_FUNCTIONCALL 483
%token KW_HIERARCHY 490
%token KW_INCLUDE 498
%token KW_LEAF 508
%token KW_LEFTSIDE 509
%token KW_LEVEL 510
%token KW_NOWARN 567
%token KW_NULL 570
%token KW_OMIT 577
%token KW_ORPHANVALUES 584
%token KW_RIGHTSIDE 619
%token KW_ROLLUP 620
%token KW_ROOT 621
%token KW_SIDE1 633
%token KW_SIDE2 634
%token KW_SUBCUBE 653
%token KW_SUBSTRING 654
%token KW_TRUNCATE 674
%token KW_WARN 701
%%
dimension_set_statement: dimension_set_definition trailing_errors statement_end ;
trailing_errors: %empty
               | trailing_errors error ;
statement_end: STATEMENT_KEYWORD
             | END_OF_TEXT ;
dimension_set_definition: dimension_set_name aggregation_kind dimension_set_options ;
dimension_set_name: simple_name ;
simple_name: WORD
           | error ;
aggregation_kind: KW_CUBE dimension_group
                | KW_ROLLUP dimension_group
                | KW_SUBCUBE subcube_list
                | error ;
subcube_list: subcube
            | subcube_list ',' subcube ;
subcube: subcube_name_option dimension_group ;
subcube_name_option: %empty
                   | simple_name ;
dimension_group: group_open dimension_list_option group_close
               | error ;
group_open: '('
          | error ;
group_close: ')'
           | error ;
dimension_list_option: %empty
                     | dimension_list ;
dimension_list: dimension
              | dimension_list ',' dimension ;
dimension: dimension_field hierarchy_list_option
         | error ;
dimension_field: WORD
               | error ;
hierarchy_list_option: %empty
                     | hierarchy_list ;
hierarchy_list: hierarchy_reference
              | hierarchy_list hierarchy_reference ;
hierarchy_reference: KW_HIERARCHY simple_name prune_list_option ;
prune_list_option: %empty
                 | prune_list ;
prune_list: prune_item
          | prune_list prune_item ;
prune_item: include_or_omit prune_level ;
prune_level: KW_LEVEL level_number
           | level_anchor level_offset_option ;
level_anchor: KW_ROOT
            | KW_LEAF ;
level_offset_option: %empty
                   | '+' level_offset
                   | '-' level_offset ;
level_number: NUMBER
            | error ;
level_offset: NUMBER
            | error ;
include_or_omit: KW_INCLUDE
               | KW_OMIT ;
dimension_set_options: %empty
                     | dimension_set_option_list ;
dimension_set_option_list: dimension_set_option
                         | dimension_set_option_list dimension_set_option ;
dimension_set_option: KW_ALLVALUELABELS label_item_list
                    | KW_ORPHANVALUES orphan_item_list ;
label_item_list: label_item
               | label_item_list label_item ;
label_item: dimension_field expression ;
orphan_item_list: orphan_item
                | orphan_item_list orphan_item ;
orphan_item: simple_name include_or_omit warn_option
           | error ;
warn_option: KW_WARN
           | KW_NOWARN ;
expression: term
          | expression additive_operator term ;
additive_operator: '+'
                 | '-' ;
term: factor
    | term '*' factor
    | term '/' factor ;
factor: field_reference
      | side ':' field_reference
      | NUMBER
      | STRING
      | repeat_count STRING
      | BIT_STRING
      | repeat_count BIT_STRING
      | KW_NULL
      | function_call
      | sign factor
      | open_parenthesis expression close_parenthesis
      | error ;
sign: '+'
    | '-' ;
repeat_count: NUMBER ;
open_parenthesis: '(' ;
close_parenthesis: ')'
                 | error ;
function_call: KW_FUNCTIONCALL function_name function_open argument_list_option close_parenthesis ;
field_reference: WORD
               | KW_TRUNCATE
               | KW_SUBSTRING ;
side: KW_SIDE1
    | KW_LEFTSIDE
    | KW_SIDE2
    | KW_RIGHTSIDE ;
function_name: simple_name
             | KW_TRUNCATE
             | KW_SUBSTRING ;
function_open: '('
             | error ;
argument_list_option: %empty
                    | argument_list ;
argument_list: expression
             | argument_list ',' expression ;
%%
