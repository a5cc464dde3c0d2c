#pragma once
// The encodings of text files as Windows programs read and write them: the ANSI code page
// without a byte-order mark, or Unicode introduced by its byte-order mark (UTF-8, UTF-16LE as
// the Windows registry editor writes, UTF-16BE).
#include <string>
#include <string_view>

enum class TextFileEncoding { Ansi, Utf8, Utf16Le, Utf16Be };

// Every byte below 0x80: the same text in UTF-8 and in every ANSI code page, without a
// byte-order mark.
bool IsAsciiText(std::string_view text);

// The text of a file's bytes as UTF-8. A byte-order mark selects its encoding and is dropped;
// without one the bytes are in the ANSI code page. `encoding` receives what was found.
std::string DecodeTextFile(std::string_view bytes, TextFileEncoding* encoding = nullptr);
// The bytes of a file holding `utf8` in `encoding`, with the byte-order mark of a Unicode form.
std::string EncodeTextFile(std::string_view utf8, TextFileEncoding encoding);
// A file's bytes hold text a plug-in author could have written: no NUL byte, and either valid
// UTF-8 (after a byte-order mark) or free of the bytes the ANSI code page leaves undefined.
// Programs, images and UTF-16 files fail this test.
bool IsPlainText(std::string_view bytes);
// The position of the first C1 control (U+0080..U+009F) in UTF-8 text, or npos. Windows maps
// the bytes a code page leaves undefined to these characters.
std::size_t FindC1Control(std::string_view utf8);
// Every character of the text has a place in the ANSI code page, so writing it there loses
// nothing.
bool FitsAnsiCodePage(std::string_view utf8);
