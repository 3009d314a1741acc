      * Signs, scaling, edited pictures and a level-66 item.
       01  SIGN-REC.
           05  OVERPUNCH           PIC S9(3).
           05  LEAD-SEP            PIC S9(3) SIGN LEADING SEPARATE.
           05  TRAIL-SEP           PIC S9(4) SIGN IS TRAILING
                                   SEPARATE CHARACTER.
           05  SCALED              PIC 9(3)PP.
           05  FRACTION            PIC SV9(3) PACKED-DECIMAL.
           05  EDITED              PIC $$,$$9.99CR.
           05  DATED               PIC 99/99/99.
           05  NAME-PARTS.
               10  FIRST-NAME      PIC X(10).
               10  LAST-NAME       PIC X(15).
           05  TAIL                PIC X(3).
           66  WHOLE-NAME RENAMES FIRST-NAME THRU LAST-NAME.
