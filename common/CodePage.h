#pragma once
// Conversion between UTF-8 and the ANSI code page (iconv). The code page is a process-wide
// setting (default 1252) that the machine layer sets from its machine.ini.
#include <string>
#include <string_view>

void SetAnsiCodePage(int codePage);
int AnsiCodePage();

// Bytes of the code page -> UTF-8. A byte that has no character in the code page becomes the
// character Windows maps it to (its best-fit mapping: U+0080..U+009F for the undefined bytes of
// 1252), so every byte string converts and converts back unchanged.
std::string AnsiToUtf8(std::string_view bytes);
// UTF-8 -> bytes of the code page; characters the code page lacks become "?" (as Windows writes
// them); invalid UTF-8 bytes become "?".
std::string Utf8ToAnsi(std::string_view utf8);
// Same, for an explicit code page.
std::string CodePageToUtf8(int codePage, std::string_view bytes);
std::string Utf8ToCodePage(int codePage, std::string_view utf8);
