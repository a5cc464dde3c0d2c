/*
 * Styles the plug-in buffer for Scintilla. styleText walks the requested range one whole line at a
 * time and gives each run of bytes a style, looking words up in a keyword set built once from
 * PluginKeywords. Block comments opened by "<!--" may span lines, so each line's Scintilla line
 * state records whether it ends inside one (1) or not (0), and a later pass that starts mid-buffer
 * reads the state of the line before. The default* overrides supply colours, fonts and paper per
 * style, and AttachPluginLexer installs the lexer on a memo with the red brace-match look.
 */
#include "editor/PluginLexer.h"

#include <QByteArray>
#include <QColor>
#include <QFont>
#include <QSet>
#include <Qsci/qsciscintilla.h>
#include <algorithm>

namespace {

// "name1" to "nameN" in character order: name1, name10, ..., name19, name2, name20, ...
QStringList NumberedFamily(const QString& name, int last) {
    // Sorting the strings rather than the numbers gives character order: for last 12 the family
    // runs indicator1, indicator10, indicator11, indicator12, indicator2, … indicator9.
    QStringList family;
    for (int number = 1; number <= last; ++number)
        family.append(name + QString::number(number));
    std::sort(family.begin(), family.end());
    return family;
}

// Families and single words are appended so the list runs in character order of its text:
// "action24" precedes "activate" because 'o' sorts before 'v', and "ini" precedes "intern_1".
QStringList BuildKeywords() {
    QStringList keywords = NumberedFamily(QStringLiteral("action"), 24);
    keywords << QStringLiteral("activate") << QStringLiteral("adminrequired")
             << QStringLiteral("appdata") << QStringLiteral("author") << QStringLiteral("cache")
             << QStringLiteral("cappdata") << QStringLiteral("com") << QStringLiteral("cookies")
             << QStringLiteral("copy") << QStringLiteral("create")
             << QStringLiteral("createandwait") << QStringLiteral("createpath")
             << QStringLiteral("cstartup") << QStringLiteral("deactivate")
             << QStringLiteral("delete") << QStringLiteral("deletepath") << QStringLiteral("delkey")
             << QStringLiteral("delsection") << QStringLiteral("delvalue")
             << QStringLiteral("desktop") << QStringLiteral("favorites") << QStringLiteral("file")
             << QStringLiteral("filename") << QStringLiteral("fonts") << QStringLiteral("fullpath")
             << QStringLiteral("hash") << QStringLiteral("history")
             << QStringLiteral("hkey_classes_root") << QStringLiteral("hkey_current_config")
             << QStringLiteral("hkey_current_user") << QStringLiteral("hkey_local_machine")
             << QStringLiteral("hkey_users") << QStringLiteral("id");
    keywords << NumberedFamily(QStringLiteral("indicator"), 12);
    keywords << QStringLiteral("ini");
    // intern_1 to intern_6 need no sort: each has one digit, so loop order is already character
    // order.
    for (int number = 1; number <= 6; ++number)
        keywords << QStringLiteral("intern_") + QString::number(number);
    keywords << QStringLiteral("kill") << QStringLiteral("lastmodified") << QStringLiteral("lsp")
             << QStringLiteral("move") << QStringLiteral("name") << QStringLiteral("nethood")
             << QStringLiteral("opera6") << QStringLiteral("operaexe") << QStringLiteral("own")
             << QStringLiteral("parent") << QStringLiteral("path")
             << QStringLiteral("patternmatching") << QStringLiteral("proc")
             << QStringLiteral("programs");
    keywords << NumberedFamily(QStringLiteral("protect"), 26);
    keywords << QStringLiteral("rebootdelete") << QStringLiteral("recent") << QStringLiteral("reg")
             << QStringLiteral("register") << QStringLiteral("rename") << QStringLiteral("sendto")
             << QStringLiteral("serv") << QStringLiteral("setvalue") << QStringLiteral("shorthelp")
             << QStringLiteral("startmenue") << QStringLiteral("startup")
             << QStringLiteral("symbol") << QStringLiteral("system") << QStringLiteral("systemroot")
             << QStringLiteral("temp") << QStringLiteral("unregister") << QStringLiteral("userdef")
             << QStringLiteral("username");
    keywords << NumberedFamily(QStringLiteral("var"), 15);
    keywords << QStringLiteral("windir") << QStringLiteral("winmail");
    return keywords;
}

// Built on first use from the same list the completion offers, as Latin-1 bytes so it matches the
// raw buffer bytes that WordStyle lowers first.
const QSet<QByteArray>& KeywordSet() {
    static const QSet<QByteArray> set = [] {
        QSet<QByteArray> words;
        for (const QString& keyword : PluginKeywords())
            words.insert(keyword.toLatin1());
        return words;
    }();
    return set;
}

bool IsBlank(char c) {
    return c == ' ' || c == '\t';
}

bool IsSpecialSymbol(char c) {
    return c == '|' || c == '=';
}

bool IsSymbolDelimiter(char c) {
    // A word runs up to one of these bytes or a special symbol, so "%windir%" styles as delimiter,
    // keyword "windir", delimiter.
    static const QByteArray delimiters(" \t,;:.(){}[]-/^%<>#\r\n");
    return delimiters.contains(c);
}

// A word is a Number only when every byte is a digit: "10000" is a Number, while "opera6" falls
// through to the keyword lookup.
bool IsNumber(const QByteArray& word) {
    return std::all_of(word.begin(), word.end(), [](char c) { return c >= '0' && c <= '9'; });
}

// The number test comes first, then a case-blind keyword test on the lowered word, so "Name" and
// "NAME" both style as Keyword.
int WordStyle(const QByteArray& word) {
    if (IsNumber(word))
        return TPluginLexer::Number;
    return KeywordSet().contains(word.toLower()) ? TPluginLexer::Keyword : TPluginLexer::Default;
}

const char* const BlockCommentStart = "<!--";
const char* const BlockCommentEnd = "-->";

} // namespace

// Built on the first call and kept for the program's run; KeywordSet reads it too, so highlighting
// and completion share one list.
const QStringList& PluginKeywords() {
    static const QStringList keywords = BuildKeywords();
    return keywords;
}

namespace {

// Red and grey a shade darker than the pure ones, so that symbols, comments and white matching
// text on red stand out 4.5:1 on the white buffer.
const QColor SpecialSymbolRed(215, 0, 0);
const QColor CommentGrey(112, 112, 112);

} // namespace

TPluginLexer::TPluginLexer(QObject* parent) : QsciLexerCustom(parent) {}

// Names each style for QScintilla's style settings; any number outside the enum gets an empty
// name, which marks it as no style of this lexer.
QString TPluginLexer::description(int style) const {
    switch (style) {
    case Default:
        return QStringLiteral("Default");
    case Keyword:
        return QStringLiteral("Script Standard Default");
    case SimpleQuote:
        return QStringLiteral("Simple Quote");
    case DoubleQuote:
        return QStringLiteral("Double Quote");
    case SymbolDelimiter:
        return QStringLiteral("Symbols Delimiters");
    case SpecialSymbol:
        return QStringLiteral("SpezialSymbol");
    case Variable:
        return QStringLiteral("Variablen");
    case Comment:
        return QStringLiteral("Comment");
    case Number:
        return QStringLiteral("Number");
    default:
        return {};
    }
}

QColor TPluginLexer::defaultColor(int style) const {
    switch (style) {
    case Keyword:
        return QColor(0, 0, 160);
    case SimpleQuote:
        return QColor(0, 128, 0); // green
    case DoubleQuote:
    case SymbolDelimiter:
        return QColor(0, 128, 128); // teal
    case SpecialSymbol:
        return SpecialSymbolRed;
    case Variable:
        return QColor(128, 0, 0); // maroon
    case Comment:
        return CommentGrey;
    case Number:
        return QColor(0, 0, 128); // navy
    default:
        return Qt::black;
    }
}

// Every style has the same monospace face and size, so columns line up; only weight and slant
// differ, bold for Keyword, SpecialSymbol, Variable and Number, italic for Comment.
QFont TPluginLexer::defaultFont(int style) const {
    QFont font(QStringLiteral("Courier New"), 10);
    font.setStyleHint(QFont::Monospace);
    font.setBold(style == Keyword || style == SpecialSymbol || style == Variable ||
                 style == Number);
    font.setItalic(style == Comment);
    return font;
}

QColor TPluginLexer::defaultPaper(int) const {
    return Qt::white;
}

// Braces open and close blocks for QScintilla's auto-indentation; both report Default as their
// style.
const char* TPluginLexer::blockStart(int* style) const {
    if (style)
        *style = Default;
    return "{";
}

const char* TPluginLexer::blockEnd(int* style) const {
    if (style)
        *style = Default;
    return "}";
}

void TPluginLexer::styleText(int start, int end) {
    QsciScintilla* memo = editor();
    // No attached editor or an empty range: there is nothing to style.
    if (!memo || end <= start)
        return;
    // Whole lines only: a line's state says whether it ends inside a block comment.
    const long firstLine = memo->SendScintilla(QsciScintilla::SCI_LINEFROMPOSITION, start);
    // The start moves back to its line's first position, so both the text read and the styling
    // begin at a line start; end stays where Scintilla asked.
    start = static_cast<int>(memo->SendScintilla(QsciScintilla::SCI_POSITIONFROMLINE, firstLine));
    // SCI_GETTEXTRANGE writes a terminating NUL, hence one extra byte, dropped again by the
    // resize.
    QByteArray text(end - start + 1, '\0');
    memo->SendScintilla(QsciScintilla::SCI_GETTEXTRANGE, start, end, text.data());
    text.resize(end - start);

    // The previous line's state, written by an earlier pass: non-zero means it ended inside an
    // unclosed "<!--". The first line has no line before it and starts outside.
    bool inBlockComment =
        firstLine > 0 && memo->SendScintilla(QsciScintilla::SCI_GETLINESTATE, firstLine - 1) != 0;
    long line = firstLine;
    // After startStyling, each setStyling continues where the last one stopped, so every branch
    // below must style exactly the bytes it steps over.
    startStyling(start);
    // Offset of the current line's first byte within text, for the ";" test below.
    qsizetype lineStart = 0;
    qsizetype i = 0;
    const qsizetype size = text.size();
    while (i < size) {
        const char c = text[i];
        if (c == '\n') {
            // The line end takes Comment inside a block comment and SymbolDelimiter outside, and
            // the line's state is stored before the next line begins.
            setStyling(1, inBlockComment ? Comment : SymbolDelimiter);
            memo->SendScintilla(QsciScintilla::SCI_SETLINESTATE, static_cast<unsigned long>(line),
                                inBlockComment ? 1L : 0L);
            ++line;
            lineStart = ++i;
            continue;
        }
        // Either inside a comment carried over or at "<!--"; past an opener the search for "-->"
        // starts after its four bytes, so "<!-->" does not close itself.
        if (inBlockComment || text.mid(i, 4) == BlockCommentStart) {
            const qsizetype close = text.indexOf(BlockCommentEnd, inBlockComment ? i : i + 4);
            const qsizetype lineEnd = text.indexOf('\n', i);
            // Closed on this line: style through the three bytes of "-->". For "<!-- x -->a" at i
            // = 0, close is 7, so 10 bytes become Comment and i lands on "a".
            if (close >= 0 && (lineEnd < 0 || close < lineEnd)) {
                setStyling(static_cast<int>(close + 3 - i), Comment);
                i = close + 3;
                inBlockComment = false;
            } else {
                // No close before the line end: the rest of the line is Comment, and the newline
                // branch or the final write stores state 1 for this line.
                const qsizetype stop = lineEnd < 0 ? size : lineEnd;
                setStyling(static_cast<int>(stop - i), Comment);
                i = stop;
                inBlockComment = true;
            }
            continue;
        }
        // A ";" opens a comment where the reader drops the line: as its first visible
        // character. Elsewhere it separates file masks, which the engine reads.
        if (c == ';' && std::all_of(text.begin() + lineStart, text.begin() + i, IsBlank)) {
            // Only up to the newline, which the newline branch styles. "  ; note" becomes Comment
            // from ";" on, while "*.tmp;*.bak" keeps its ";" as a delimiter.
            qsizetype stop = text.indexOf('\n', i);
            if (stop < 0)
                stop = size;
            setStyling(static_cast<int>(stop - i), Comment);
            i = stop;
            continue;
        }
        // One byte at a time; special symbols and delimiters each get their own style.
        if (IsSpecialSymbol(c) || IsSymbolDelimiter(c)) {
            setStyling(1, IsSpecialSymbol(c) ? SpecialSymbol : SymbolDelimiter);
            ++i;
            continue;
        }
        // Anything else is a word up to the next delimiter or special symbol, so "Action1=copy"
        // gives keyword "Action1", special "=", keyword "copy".
        qsizetype wordEnd = i;
        while (wordEnd < size && !IsSpecialSymbol(text[wordEnd]) &&
               !IsSymbolDelimiter(text[wordEnd]))
            ++wordEnd;
        setStyling(static_cast<int>(wordEnd - i), WordStyle(text.mid(i, wordEnd - i)));
        i = wordEnd;
    }
    // The last line styled keeps its state too, so the next styling pass starts right.
    memo->SendScintilla(QsciScintilla::SCI_SETLINESTATE, static_cast<unsigned long>(line),
                        inBlockComment ? 1L : 0L);
}

// The memo becomes the lexer's parent and so owns it. Sloppy matching also lights a brace just
// before the caret, not only one under it.
void AttachPluginLexer(QsciScintilla& memo) {
    memo.setLexer(new TPluginLexer(&memo));
    // Matching text (the brace under the caret and its partner): white bold on red.
    memo.setBraceMatching(QsciScintilla::SloppyBraceMatch);
    memo.setMatchedBraceForegroundColor(Qt::white);
    memo.setMatchedBraceBackgroundColor(SpecialSymbolRed);
    // Bold is set on Scintilla's brace-highlight style itself, the style the matched pair is drawn
    // in.
    memo.SendScintilla(QsciScintilla::SCI_STYLESETBOLD, QsciScintilla::STYLE_BRACELIGHT, 1L);
}
