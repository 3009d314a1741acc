// Names given to result columns that have no name of their own.
#pragma once

#include <string>

// "###ColumnNumber###" followed by the decimal number and "###".
std::string make_column_number_placeholder(long number);

// True, with the number, when the text is exactly the placeholder of some number.
bool parse_column_number_placeholder(const std::string& text, long& number);
