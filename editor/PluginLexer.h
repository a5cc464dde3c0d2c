#pragma once
// The highlighting of the edit buffer: the keywords of the plug-in format, comments, numbers,
// the symbol delimiters and the two special symbols "|" and "=", each in its own colour on
// white. Only lexer styles are used (no indicators or markers): those belong to the lint
// squiggles.
#include <QStringList>
#include <Qsci/qscilexercustom.h>

class QsciScintilla;

// The keywords in their stored order (lower case). The completion list offers them in this
// order too.
const QStringList& PluginKeywords();

class TPluginLexer : public QsciLexerCustom {
    Q_OBJECT
public:
    // Style numbers. Keywords to Variablen follow the styler's items; "Simple Quote", "Double
    // Quote" and "Variablen" have no delimiters and so never apply.
    enum Style {
        Default = 0,
        Keyword = 1,
        SimpleQuote = 2,
        DoubleQuote = 3,
        SymbolDelimiter = 4,
        SpecialSymbol = 5,
        Variable = 6,
        Comment = 7,
        Number = 8,
    };

    explicit TPluginLexer(QObject* parent = nullptr);

    const char* language() const override { return "Plugins"; }
    QString description(int style) const override;
    QColor defaultColor(int style) const override;
    QFont defaultFont(int style) const override;
    QColor defaultPaper(int style) const override;
    const char* blockStart(int* style = nullptr) const override;
    const char* blockEnd(int* style = nullptr) const override;
    void styleText(int start, int end) override;
};

// Gives the memo the lexer and the matching-text look (white bold on red).
void AttachPluginLexer(QsciScintilla& memo);
