/* COBOL copybooks: records of 01-level entries with their subordinate entries (levels 2-49),
   level-88 conditions under each entry and level-66 RENAMES entries at the end of a record. The
   tokens are those of the copybook lexer (vhcbllex.h). Rules in this order are the numbers the
   action vhsacbl switches on. renames_entries stands before level_number: where a record may
   end, an empty RENAMES list is reduced rather than an entry without a level number. Conflicts are resolved as yacc does: shift before reduce, the
   earlier rule of two reductions. */
%token END_OF_TEXT 258
%token NUMBER 260
%token STRING 261
%token WORD 262
%token LEVEL_01 266
%token LEVEL_66 267
%token LEVEL_88 268
%token KW_FILLER 269
%token KW_PIC 270
%token KW_REDEFINES 271
%token KW_TIMES 272
%token KW_DEPENDING 273
%token KW_ON 274
%token KW_SYNC 275
%token KW_TO 276
%token KW_JUST 277
%token KW_BLANK 278
%token KW_ZERO 279
%token KW_VALUE 280
%token KW_VALUES 281
%token KW_OCCURS 282
%token KW_IS 283
%token KW_ARE 284
%token KW_WHEN 285
%token KW_INDEXED 286
%token KW_KEY 287
%token KW_BY 288
%token KW_OF 289
%token KW_THRU 290
%token KW_USAGE 291
%token KW_ASCENDING 292
%token KW_DESCENDING 293
%token KW_EXTERNAL 294
%token KW_GLOBAL 295
%token KW_REFERENCE 296
%token KW_RIGHT 297
%token KW_LEFT 298
%token KW_COMP 299
%token KW_COMP_1 300
%token KW_COMP_2 301
%token KW_PACKED_DECIMAL 302
%token KW_COMP_3 303
%token KW_COMP_4 304
%token KW_COMP_5 305
%token KW_COMP_X 306
%token KW_INDEX 307
%token KW_BINARY 308
%token KW_POINTER 309
%token KW_DISPLAY 310
%token KW_SIGN 311
%token KW_LEADING 312
%token KW_TRAILING 313
%token KW_SEPARATE 314
%token KW_CHARACTER 315
%token KW_RENAMES 316
%token KW_ALL 317
%token KW_SPACE 318
%token KW_HIGH_VALUE 319
%token KW_LOW_VALUE 320
%token KW_QUOTE 321
%token KW_NULL 322
%token '+' '-' '.'
%%
copybook: record_list END_OF_TEXT ;
record_list: %empty
           | record_list record ;
record: record_entry subordinate_entries renames_entries ;
record_entry: LEVEL_01 entry_name clause_list period_option condition_entries
            | error ;
entry_name: %empty
          | KW_FILLER
          | WORD ;
data_name: WORD
         | error ;
clause_list: %empty
           | clause_list sign_clause
           | clause_list usage_clause
           | clause_list picture_clause
           | clause_list occurs_clause
           | clause_list redefines_clause
           | clause_list boundary_clause
           | clause_list external_global_clause
           | clause_list justified_clause
           | clause_list blank_clause
           | clause_list value_clause
           | clause_list error ;
sign_clause: KW_SIGN is_option sign_position separate_option
           | leading_or_trailing separate_option ;
is_option: %empty
         | KW_IS ;
sign_position: leading_or_trailing
             | error ;
leading_or_trailing: KW_LEADING
                   | KW_TRAILING ;
separate_option: %empty
               | KW_SEPARATE character_option ;
character_option: %empty
                | KW_CHARACTER ;
usage_clause: KW_USAGE is_option usage_or_error
            | usage_keyword ;
usage_or_error: usage_keyword
              | error ;
usage_keyword: KW_COMP | KW_BINARY | KW_PACKED_DECIMAL | KW_INDEX | KW_DISPLAY | KW_COMP_1
             | KW_COMP_2 | KW_POINTER | KW_COMP_3 | KW_COMP_4 | KW_COMP_5 | KW_COMP_X ;
picture_clause: KW_PIC is_option picture_string ;
picture_string: WORD
              | error ;
external_global_clause: KW_IS external_or_global_or_error
                      | external_or_global ;
external_or_global_or_error: external_or_global
                           | error ;
external_or_global: KW_EXTERNAL
                  | KW_GLOBAL ;
occurs_clause: KW_OCCURS occurs_count times_option occurs_key_list
             | KW_OCCURS occurs_count KW_TO occurs_count times_option depending_clause occurs_key_list ;
occurs_count: NUMBER
            | level_token
            | error ;
level_token: LEVEL_01
           | LEVEL_66
           | LEVEL_88 ;
times_option: %empty
            | KW_TIMES ;
occurs_key_list: %empty
               | occurs_key_list occurs_key ;
occurs_key: key_order key_is_option key_names
          | KW_INDEXED by_option key_names ;
key_order: KW_ASCENDING
         | KW_DESCENDING ;
key_is_option: %empty
             | KW_KEY KW_IS
             | KW_KEY
             | KW_IS ;
key_names: qualified_data_name
         | key_names qualified_data_name ;
qualified_data_name: data_name
                   | qualified_data_name KW_OF data_name ;
by_option: %empty
         | KW_BY ;
depending_clause: depending_keyword on_option qualified_name ;
depending_keyword: KW_DEPENDING
                 | error ;
on_option: %empty
         | KW_ON ;
boundary_clause: KW_SYNC left_or_right ;
left_or_right: %empty
             | KW_RIGHT
             | KW_LEFT ;
justified_clause: KW_JUST right_option ;
right_option: %empty
            | KW_RIGHT ;
blank_clause: KW_BLANK when_option zero_keyword ;
when_option: %empty
           | KW_WHEN ;
zero_keyword: KW_ZERO
            | error ;
value_clause: KW_VALUE is_option value_literal ;
value_literal: STRING
             | KW_EXTERNAL data_name
             | KW_REFERENCE data_name
             | figurative_value
             | numeric_literal
             | '+' numeric_literal
             | '-' numeric_literal ;
figurative_value: figurative_constant
                | KW_ALL all_literal ;
figurative_constant: KW_ZERO | KW_SPACE | KW_HIGH_VALUE | KW_LOW_VALUE | KW_QUOTE | KW_NULL
                   | WORD ;
all_literal: STRING
           | figurative_constant
           | error ;
condition_value: STRING
               | KW_EXTERNAL data_name
               | KW_REFERENCE data_name
               | figurative_value
               | signed_number ;
signed_number: numeric_literal
             | '+' numeric_literal
             | '-' numeric_literal ;
numeric_literal: NUMBER
               | level_token
               | error ;
redefines_clause: KW_REDEFINES data_name ;
period_option: %empty
             | '.' ;
condition_entries: %empty
                 | condition_entries condition_entry ;
condition_entry: LEVEL_88 data_name values_keyword_phrase condition_value_list period_option ;
values_keyword_phrase: values_keyword is_are_option ;
values_keyword: KW_VALUE
              | KW_VALUES
              | error ;
is_are_option: %empty
             | KW_IS
             | KW_ARE ;
condition_value_list: condition_range
                    | condition_value_list condition_range ;
condition_range: condition_value thru_option ;
thru_option: %empty
           | KW_THRU condition_value ;
subordinate_entries: %empty
                   | subordinate_entries subordinate_entry ;
subordinate_entry: level_number entry_name clause_list period_option condition_entries ;
renames_entries: %empty
               | renames_entries renames_entry ;
level_number: %empty
            | NUMBER ;
renames_entry: LEVEL_66 data_name renames_keyword qualified_name thru_name_option period_option ;
renames_keyword: KW_RENAMES
               | error ;
qualified_name: data_name
              | qualified_name KW_OF data_name ;
thru_name_option: %empty
                | KW_THRU qualified_name ;
