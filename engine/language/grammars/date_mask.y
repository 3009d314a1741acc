/* The date-mask language: literal texts and date/time keywords, with a fraction of seconds as
   SF or SF0 followed by its digit count in brackets. Rules in this order are the numbers the
   action vhsadte switches on. */
%token END_OF_MASK 258
%token NUMBER 260
%token LITERAL 261
%token KW_AM 266
%token KW_A_M 267
%token KW_DAY 268
%token KW_DD 269
%token KW_DD0 270
%token KW_DDTH 271
%token KW_DY 272
%token KW_HH 273
%token KW_HH0 274
%token KW_HR 275
%token KW_HR0 276
%token KW_MI 277
%token KW_MI0 278
%token KW_MM 279
%token KW_MM0 280
%token KW_MMTH 281
%token KW_MN 282
%token KW_MON 283
%token KW_SE 284
%token KW_SE0 285
%token KW_SF 286
%token KW_SF0 287
%token KW_YEAR 288
%token KW_YY 289
%%
date_mask_text: date_mask_body END_OF_MASK ;
date_mask_body: date_leading_literal date_mask_element date_mask_rest ;
date_leading_literal: %empty
                    | LITERAL ;
date_mask_element: fraction_element
                 | date_keyword
                 | error ;
date_keyword: KW_YEAR | KW_YY | KW_MM | KW_MM0 | KW_MMTH | KW_MON | KW_MN | KW_DD | KW_DD0
            | KW_DDTH | KW_DAY | KW_DY | KW_HH | KW_HH0 | KW_HR | KW_HR0 | KW_MI | KW_MI0
            | KW_SE | KW_SE0 | KW_AM | KW_A_M ;
fraction_element: fraction_keyword fraction_digits ;
fraction_keyword: KW_SF0
                | KW_SF ;
fraction_digits: fraction_open fraction_count fraction_close ;
fraction_open: '['
             | error ;
fraction_count: NUMBER
              | error ;
fraction_close: ']'
              | error ;
date_mask_rest: %empty
              | date_mask_rest date_mask_element
              | date_mask_rest LITERAL ;
%%
