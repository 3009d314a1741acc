/* The /CONDITION statement: a condition name and a boolean expression. OR binds loosest, then
   AND; NOT applies to a named condition only; comparisons compare two expressions, MT and NM a
   value with a regular expression, which the lexer reads only after regex_expected is reduced.
   The value productions from expression down are those of the derived-field grammar (a keyword
   read as a field name stands where the lexer would retry it as a word). Rules in this order are
   the numbers the action vhsacnd switches on. Conflicts are resolved as yacc does. */
%token END_OF_TEXT 258
%token STATEMENT_KEYWORD 259
%token NUMBER 260
%token STRING 261
%token WORD 262
%token BIT_STRING 265
%token REGULAR_EXPRESSION 266
%token KW_ALIAS 365
%token KW_AND 375
%token KW_CONDITION 420
%token KW_CT 426
%token KW_EQ 458
%token KW_FUNCTIONCALL 483
%token KW_GE 484
%token KW_GT 487
%token KW_LE 513
%token KW_LEFTSIDE 509
%token KW_LT 519
%token KW_MT 543
%token KW_NC 547
%token KW_NE 548
%token KW_NM 552
%token KW_NOT 564
%token KW_NULL 570
%token KW_OR 582
%token KW_PAIRED 591
%token KW_RIGHTSIDE 619
%token KW_SIDE1 633
%token KW_SIDE2 634
%token KW_SUBSTRING 654
%token KW_TRUNCATE 674
%token KW_UNPAIRED 680
%%
condition_statement: condition_definition trailing_errors statement_end ;
trailing_errors: %empty
               | trailing_errors error ;
statement_end: STATEMENT_KEYWORD
             | END_OF_TEXT ;
condition_definition: condition_name or_condition ;
condition_name: WORD
              | error ;
or_condition: and_condition
            | or_condition KW_OR and_condition ;
and_condition: condition_factor
             | and_condition KW_AND condition_factor ;
condition_factor: named_condition_reference
                | KW_NOT named_condition_reference
                | condition_primary
                | '(' or_condition close_parenthesis ;
named_condition_reference: KW_CONDITION condition_name ;
condition_primary: expression
                 | comparand comparison_operator comparand
                 | KW_ALIAS alias_operator condition_name
                 | comparand regex_expected match_operator comparand
                 | KW_PAIRED
                 | KW_UNPAIRED
                 | unpaired_side ;
unpaired_side: side KW_UNPAIRED ;
comparand: match_pattern
         | expression ;
match_pattern: REGULAR_EXPRESSION ;
comparison_operator: KW_EQ | KW_NE | KW_GT | KW_LT | KW_LE | KW_GE | KW_CT | KW_NC
                   | error ;
alias_operator: KW_EQ | KW_NE
              | error ;
regex_expected: %empty ;
match_operator: KW_MT | KW_NM ;
close_parenthesis: ')'
                 | error ;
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
      | NUMBER STRING
      | BIT_STRING
      | NUMBER BIT_STRING
      | KW_NULL
      | function_call
      | sign factor
      | '(' expression close_parenthesis
      | error ;
sign: '+'
    | '-' ;
function_call: KW_FUNCTIONCALL function_name function_open argument_list_option close_parenthesis ;
field_reference: WORD
               | KW_FUNCTIONCALL
               | KW_TRUNCATE
               | KW_SUBSTRING ;
side: KW_SIDE1
    | KW_LEFTSIDE
    | KW_SIDE2
    | KW_RIGHTSIDE ;
function_name: condition_name
             | KW_TRUNCATE
             | KW_SUBSTRING ;
function_open: '('
             | error ;
argument_list_option: %empty
                    | argument_list ;
argument_list: expression
             | argument_list ',' expression ;
