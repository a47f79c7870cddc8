#pragma once
// Texts of the add-in and of formulas as xlhost prints them for a person: control
// characters are shown as escapes, so that no escape sequence reaches the terminal.
// Tab, line feed and carriage return read \t, \n and \r; other control bytes and
// bytes that are no UTF-8 read \xHH; the C1 controls written in UTF-8 read \uHHHH.
// A backslash stays as it is: the person's format is not meant to be read back.

#include <string>
#include <string_view>

namespace xlhost {

std::string printable(std::string_view text);
// As printable, but a line feed that ends the text stays a line end.
std::string printableKeepingEnd(std::string_view text);
// Every line of a message made of several lines, each escaped as printable.
std::string printableLines(std::string_view text);

}  // namespace xlhost
