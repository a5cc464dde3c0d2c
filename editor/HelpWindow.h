#pragma once
// The help ("Hilfe"): German HTML pages in the folder "help" beside the program, shown in a
// QTextBrowser window. "index.html" maps help context numbers to pages with lines of the form
//   <a name="context-1234" href="referenz.html">...</a>
// so the map is itself a readable page. Context 1234 is the plug-in format reference.
#include <QString>
#include <QTextBrowser>
#include <QWidget>

class THelpWindow : public QWidget {
    Q_OBJECT
public:
    explicit THelpWindow(const QString& helpFolder, QWidget* parent = nullptr);

    // Shows the page of `contextId`; a folder, index or page that is missing shows a German
    // message in the window instead. Answers whether a page was found.
    bool showContext(int contextId);

    QTextBrowser* browser() const { return browser_; }
    const QString& helpFolder() const { return helpFolder_; }

private:
    void showMessage(const QString& text);

    QString helpFolder_;
    QTextBrowser* browser_;
};

// The page file (relative to the help folder) of a context number in the index page; empty
// when the index or the number is missing.
QString HelpPageForContext(const QString& helpFolder, int contextId);

// The folder "help" beside the running program.
QString DefaultHelpFolder();

// Opens the one help window of the process (creating it on first use) at `contextId`, shows and
// raises it, and answers it. The window lives until the application quits.
THelpWindow* ShowHelpContext(int contextId, const QString& helpFolder = DefaultHelpFolder());
