// Sign classification of packed-decimal sign half-bytes and separate sign bytes under four
// strictness levels.
#pragma once

// 0 negative, 1 positive, 2 invalid, for a sign value of width 4 (a half-byte 0-15) or 8 (a
// byte). Levels: 1 only C/D and '+'/'-'; 2 A, C, E, F plus and B, D minus, a blank byte plus;
// 3 A, C, E, F plus and every other half-byte invalid, a blank byte invalid and any other byte
// plus; 4 bytes as level 3. Another width is internal error "vhgtssgn" 3.
int vhgtssgn(int signValue, int signWidth, int level);

// 1 when the half-byte is a sign at level 2 or 3 (*sign '+' or '-'), else 0 (*sign the half-byte
// itself). Another level stops the process.
int vhMVSDecimalFourBitSign(int level, int halfByte, char* sign);
