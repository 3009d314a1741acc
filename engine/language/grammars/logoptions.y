/* The /LOGOPTIONS statement: what the job log shows. A time mask in parentheses is a date mask
   that the action parses when "(" is reduced; documentation_start is an empty marker reduced
   before the documentation lines. Rules in this order are the numbers the action vhsalog
   switches on. */
%token END_OF_TEXT 258
%token STATEMENT_KEYWORD 259
%token NUMBER 260
%token STRING 261
%token KW_ALL 368
%token KW_DISPLAYRECORD 444
%token KW_DOCUMENTATION 445
%token KW_FULLPATH 482
%token KW_METADATAID 529
%token KW_NEWLINE 549
%token KW_OFF 575
%token KW_ON 578
%token KW_SHOWOPTIONS 632
%token KW_SOURCEANDTARGET 641
%token KW_STATISTICS 647
%token KW_STATUS 648
%token KW_TASKID 658
%token KW_TIMEMASK 667
%token KW_TIMESTAMP 668
%token KW_VERSION 695
%token KW_WARNINGS 700
%%
logoptions_statement: log_option_list_top trailing_errors statement_end ;
trailing_errors: %empty
               | trailing_errors error ;
statement_end: STATEMENT_KEYWORD
             | END_OF_TEXT ;
log_option_list_top: log_option_list ;
log_option_list: log_option
               | log_option_list log_option ;
log_option: KW_STATISTICS on_off_option statistics_detail_option
          | KW_STATUS on_off_option KW_TIMESTAMP timestamp_mask_option
          | KW_STATUS on_off_option
          | KW_TASKID on_off_option file_detail_option taskid_detail_option
          | KW_TIMEMASK log_time_mask
          | KW_DOCUMENTATION documentation_start on_off_option documentation_lines
          | KW_WARNINGS warnings_option
          | error ;
statistics_detail_option: %empty
                        | KW_SOURCEANDTARGET file_detail_option ;
timestamp_mask_option: log_time_mask
                     | %empty ;
log_time_mask: log_mask_open log_mask_close ;
log_mask_open: '(' ;
log_mask_close: ')'
              | error ;
taskid_detail_option: KW_METADATAID metadata_after_showoptions
                    | KW_SHOWOPTIONS showoptions_after_metadata
                    | %empty ;
showoptions_after_metadata: %empty
                          | KW_METADATAID ;
metadata_after_showoptions: %empty
                          | KW_SHOWOPTIONS ;
documentation_start: %empty ;
documentation_lines: documentation_line_list ;
documentation_line_list: documentation_line
                       | documentation_line_list ',' documentation_line ;
documentation_line: line_number_option STRING
                  | line_number_option KW_NEWLINE
                  | line_number_option error ;
line_number_option: %empty
                  | NUMBER ;
warnings_option: warning_limit display_record_option ;
warning_limit: NUMBER
             | KW_ALL
             | error ;
display_record_option: %empty
                     | KW_DISPLAYRECORD on_off_option ;
on_off_option: %empty
             | KW_ON
             | KW_OFF ;
file_detail_option: KW_FULLPATH version_after_fullpath
                  | KW_VERSION timestamp_mask_option fullpath_after_version
                  | %empty ;
fullpath_after_version: %empty
                      | KW_FULLPATH ;
version_after_fullpath: %empty
                      | KW_VERSION timestamp_mask_option ;
