// The invocation's character flag table.
#pragma once

// 256 flags, one per byte value: the flagged bytes (blank and tab) are skipped as leading blanks
// and ignored by the numeric scanners and trims.
const unsigned char* vh_get_char_table();
