// The help window: context numbers to pages, the shipped German reference and its links.
#include "editor/HelpWindow.h"
#include "tests/editor/support/EditorTestWindow.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTextDocument>
#include <gtest/gtest.h>

namespace {

using editor_testing::EnsureApplication;

const QString ShippedHelp = QStringLiteral(TRALVINE_SOURCE_DIR "/data/help");

// ASSERT_TRUE inside a void helper returns only from the helper on failure, so the calling test
// goes on and fails later on the missing file.
void WriteFile(const QString& path, const QByteArray& content) {
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(content);
}

// ShowHelpContext hands back the window it showed, and the null check guards every use of window
// below. Context 1234 must reach the format reference, the page the third test also expects for
// 1234.
TEST(HelpWindow, Context1234OpensTheFormatReference) {
    EnsureApplication();
    THelpWindow* window = ShowHelpContext(1234, ShippedHelp);
    ASSERT_NE(window, nullptr);
    EXPECT_TRUE(window->isVisible());
    EXPECT_EQ(window->browser()->documentTitle(), "Referenz des Plug-In-Formats");
    const QString text = window->browser()->toPlainText();
    for (const char* word : {"ShortHelp", "AntiAction1", "PatternMatching", "AdminRequired"})
        EXPECT_TRUE(text.contains(QLatin1String(word))) << word;

    // A link of the page leads to the page it names.
    window->browser()->setSource(QUrl("aktionen.html#reg"));
    // The link is resolved against the page now shown. Because the first page is now in the
    // browser's history, a backward step becomes available.
    EXPECT_EQ(window->browser()->documentTitle(), "Aktionen und ihre Parameter");
    EXPECT_TRUE(window->browser()->isBackwardAvailable());

    // The window is reused for the next request.
    EXPECT_EQ(ShowHelpContext(1238, ShippedHelp), window);
    // The call above returned the same pointer, so the existing window loaded the page for context
    // 1238 in place of the reference.
    EXPECT_EQ(window->browser()->documentTitle(), "Pfadvariablen und Plug-In-Variablen");
}

TEST(HelpWindow, MissingPagesShowAGermanMessage) {
    EnsureApplication();
    QTemporaryDir folder;
    ASSERT_TRUE(folder.isValid());
    // Context 1 points to a page that does not exist. Context 2 points one level above the folder,
    // while outside.html lies inside it. Either way the window must find no page.
    WriteFile(folder.filePath("index.html"),
              "<a name=\"context-1\" href=\"missing.html\">x</a>\n"
              "<a name=\"context-2\" href=\"../outside.html\">x</a>\n");
    WriteFile(folder.filePath("outside.html"), "<title>outside</title>");

    // Each case gives a help folder, a context and a German text the browser must then contain.
    // The first folder does not exist, and only the start of its message is checked.
    const struct {
        QString folder;
        int context;
        const char* message;
    } cases[] = {
        {folder.filePath("none"), 1234, "Der Hilfeordner"},
        {folder.path(), 1234, "Zum Hilfekontext 1234 gibt es keine Hilfeseite."},
        {folder.path(), 1, "Zum Hilfekontext 1 gibt es keine Hilfeseite."},
        {folder.path(), 2, "Zum Hilfekontext 2 gibt es keine Hilfeseite."},
    };
    for (const auto& c : cases) {
        // A fresh window for each case, so no text is left over from the case before. showContext
        // returns false when no page is shown, and the message is put into the browser instead.
        THelpWindow window(c.folder);
        EXPECT_FALSE(window.showContext(c.context)) << c.context;
        EXPECT_TRUE(window.browser()->toPlainText().contains(QString::fromUtf8(c.message)))
            << window.browser()->toPlainText().toStdString();
    }
}

// This test works on the files alone and never opens a window.
TEST(HelpWindow, EveryContextAndLinkOfTheShippedPagesLeadsToAPage) {
    const QDir help(ShippedHelp);
    EXPECT_EQ(HelpPageForContext(ShippedHelp, 1234), "referenz.html");
    const QStringList pages = help.entryList({"*.html"}, QDir::Files);
    ASSERT_FALSE(pages.isEmpty());
    // Group 1 takes the file part of each href up to '#' or the closing quote, group 2 the
    // optional anchor. For href="aktionen.html#reg" that gives "aktionen.html" and "reg"; for
    // href="#top" it gives an empty file and "top".
    static const QRegularExpression link(R"re(href="([^"#]*)(?:#([^"]*))?")re");
    for (const QString& page : pages) {
        QFile file(help.filePath(page));
        ASSERT_TRUE(file.open(QIODevice::ReadOnly));
        const QString text = QString::fromUtf8(file.readAll());
        EXPECT_TRUE(text.contains("<title>")) << page.toStdString();
        for (auto it = link.globalMatch(text); it.hasNext();) {
            const auto match = it.next();
            // An empty file part is an anchor in the same page, so the page itself is the target.
            const QString target = match.captured(1).isEmpty() ? page : match.captured(1);
            ASSERT_TRUE(help.exists(target))
                << page.toStdString() << " -> " << target.toStdString();
            // A link without an anchor only needs its file to exist.
            if (match.captured(2).isEmpty())
                continue;
            QFile targetFile(help.filePath(target));
            ASSERT_TRUE(targetFile.open(QIODevice::ReadOnly));
            // The anchor counts only if the bytes name="anchor" occur in the target file; the
            // check is a plain text search.
            EXPECT_TRUE(
                targetFile.readAll().contains("name=\"" + match.captured(2).toUtf8() + "\""))
                << page.toStdString() << " -> " << match.captured(0).toStdString();
        }
    }
}

} // namespace
