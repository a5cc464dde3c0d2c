// The shipped "syntax.txt": it offers an entry for every action of the plug-in format, each
// with an explanation, and every line it inserts is one the engine and the linter accept.
#include "authoring/PluginLinter.h"
#include "common/Text.h"
#include "editor/SyntaxCatalog.h"
#include "engine/UMagicCleaner.h"
#include "engine/actions/ActionExecutor.h"
#include "system/QZBaseUtils.h"
#include "tests/editor/support/EditorTestWindow.h"

#include <QRegularExpression>
#include <gtest/gtest.h>
#include <set>

using namespace editor_testing;

namespace {

// One shipped entry taken out of its group, with the entry's value split into the line it inserts
// and its hint.
struct ShippedEntry {
    QString group;
    QString caption;
    TSyntaxInfo info;
};

// Reads syntax.txt from the source tree anew on each call and flattens the groups into entries in
// file order.
std::vector<ShippedEntry> ShippedEntries() {
    std::vector<ShippedEntry> entries;
    for (const TSyntaxGroup& group :
         ReadSyntaxFile(QStringLiteral(TRALVINE_SOURCE_DIR "/data/syntax.txt")))
        for (const TSyntaxEntry& entry : group.entries)
            entries.push_back({group.name, entry.caption, SplitSyntaxValue(entry.value)});
    return entries;
}

// The key and value of an inserted "Key=Value" line.
bool SplitKeyLine(const QString& line, QString& key, QString& value) {
    // equals <= 0 rejects both a line without '=' (-1) and a line starting with '=' (an empty
    // key). For example, "Action1=file|delete|x" gives the key "Action1" and the value
    // "file|delete|x".
    const qsizetype equals = line.indexOf(QLatin1Char('='));
    if (equals <= 0)
        return false;
    key = line.left(equals);
    value = line.mid(equals + 1);
    return true;
}

bool IsActionKey(const QString& key) {
    // Matches Action1 or AntiAction12, but not Action0 or a bare Action.
    static const QRegularExpression actionKey(QStringLiteral("^(Anti)?Action[1-9][0-9]*$"));
    return actionKey.match(key).hasMatch();
}

// The action's type and sub-type as one word: "file|delete", "intern_3", "intern_9|sage_4".
std::string ActionWord(const std::string& line) {
    const TStringList fields = SplitText(line, "|", true);
    // Lower-cased, so "FILE|Delete" and "file|delete" count as one word.
    std::string word = LowerCaseAscii(fields[0]);
    if (fields.Count() > 1)
        word += "|" + LowerCaseAscii(fields[1]);
    // For kill lines the third field is kept as well, since filename, fullpath and hash each count
    // as a separate word in the expected set.
    if ((word == "proc|kill" || word == "lsp|kill") && fields.Count() > 2)
        word += "|" + LowerCaseAscii(fields[2]);
    return word;
}

// Only errors are gathered, so linter warnings do not fail a test. The joined text shows every
// error in the failure message.
std::string ErrorsOf(const authoring::LintMessages& messages) {
    std::string text;
    for (const authoring::LintMessage& m : messages)
        if (m.severity == authoring::Severity::Error)
            text += m.key + ": " + m.message + "\n";
    return text;
}

TEST(ShippedSyntaxFile, EveryEntryHasAnExplanationAndEveryGroupEntries) {
    const std::vector<TSyntaxGroup> groups =
        ReadSyntaxFile(QStringLiteral(TRALVINE_SOURCE_DIR "/data/syntax.txt"));
    ASSERT_GE(groups.size(), 15u);
    for (const TSyntaxGroup& group : groups)
        EXPECT_FALSE(group.entries.empty()) << group.name.toStdString();
    for (const ShippedEntry& entry : ShippedEntries()) {
        EXPECT_FALSE(entry.info.action.trimmed().isEmpty()) << entry.caption.toStdString();
        // The hint must start with ';' and be longer than 10 characters, so a bare ';' or a few
        // letters do not pass as an explanation.
        EXPECT_TRUE(entry.info.hint.startsWith(QLatin1Char(';')) && entry.info.hint.size() > 10)
            << entry.caption.toStdString();
    }
}

TEST(ShippedSyntaxFile, ActionLinesReachAKnownExecutorAndSubType) {
    EditorTestMachine box;
    TMagicCleaner engine(box.machine());
    TActionTyp dispatched = atUnknown;
    // Every executor from atInternal up to atUnknown is replaced by a stub that records its type
    // and succeeds. The test therefore checks where each line is dispatched, not what it does.
    for (int type = atInternal; type < atUnknown; ++type)
        engine.SetActionExecutor(
            static_cast<TActionTyp>(type),
            [&dispatched, type](TMagicCleaner&, const std::string&, TStringList&) {
                dispatched = static_cast<TActionTyp>(type);
                return true;
            });
    std::vector<std::string> errors;
    // Errors the engine reports are gathered; they must stay empty after all lines have run.
    engine.OnError = [&errors](const std::string& text) {
        errors.push_back(text);
        return true;
    };

    std::set<std::string> words;
    int actionLines = 0;
    for (const ShippedEntry& entry : ShippedEntries()) {
        QString key;
        QString value;
        // Only Action and AntiAction lines are taken here; Var, Indicator and Protect lines are
        // checked in the last test.
        if (!SplitKeyLine(entry.info.action, key, value) || !IsActionKey(key))
            continue;
        ++actionLines;
        const std::string line = value.toStdString();
        SCOPED_TRACE(entry.group.toStdString() + " / " + entry.caption.toStdString());

        // Reset for each line, so a type left from the line before cannot pass the check.
        dispatched = atUnknown;
        TStringList protectedItems;
        EXPECT_TRUE(engine.ExecuteAction(line, protectedItems));
        EXPECT_NE(dispatched, atUnknown);
        // The stub reached must be the one for the type that the first field names.
        EXPECT_EQ(dispatched, TMagicCleaner::ActionTypeOf(SplitText(line, "|", true)[0]));
        EXPECT_TRUE(ExecutorFor(dispatched));

        // The linter knows every sub-type and the fields each reads.
        const std::string plugin =
            "[1]\nName=Test\nVar1=%TEMP%\n" + key.toStdString() + "=" + line + "\n";
        EXPECT_EQ(ErrorsOf(authoring::LintPluginText(plugin, "syntax.sig")), "");
        words.insert(ActionWord(line));
    }
    EXPECT_TRUE(errors.empty()) << errors.front();
    // More than 60 action lines must have been checked.
    EXPECT_GT(actionLines, 60);

    // Each action type and sub-type of the format needs at least one entry; a missing one fails
    // with its word.
    std::set<std::string> expected = {"file|delete",
                                      "file|rebootdelete",
                                      "file|rename",
                                      "file|move",
                                      "file|copy",
                                      "path|deletepath",
                                      "path|createpath",
                                      "reg|delkey",
                                      "reg|delvalue",
                                      "reg|setvalue",
                                      "regex|export",
                                      "regex|import",
                                      "ini|delsection",
                                      "ini|delvalue",
                                      "ini|setvalue",
                                      "proc|kill|filename",
                                      "proc|kill|fullpath",
                                      "proc|kill|hash",
                                      "proc|create",
                                      "proc|createandwait",
                                      "serv|deactivate",
                                      "serv|activate",
                                      "serv|delete",
                                      "com|register",
                                      "com|unregister",
                                      "lsp|kill|filename",
                                      "lsp|kill|fullpath",
                                      "lsp|kill|hash",
                                      "wait|5"};
    // intern_1 to intern_8, then intern_9 with sage_0 to sage_16, which are 17 words. Together
    // with the 29 above, that makes 54 words in the expected set.
    for (int tweak = 1; tweak <= 8; ++tweak)
        expected.insert("intern_" + std::to_string(tweak));
    for (int category = 0; category <= 16; ++category)
        expected.insert("intern_9|sage_" + std::to_string(category));
    for (const std::string& word : expected)
        EXPECT_TRUE(words.count(word)) << "no entry for " << word;
}

TEST(ShippedSyntaxFile, VariableIndicatorAndProtectLinesPassTheLinter) {
    // Var, Indicator, AntiIndicator and Protect keys, each followed by a number from 1 up.
    static const QRegularExpression otherKey(
        QStringLiteral("^(Var|Indicator|AntiIndicator|Protect)[1-9][0-9]*$"));
    int checked = 0;
    for (const ShippedEntry& entry : ShippedEntries()) {
        QString key;
        QString value;
        if (!SplitKeyLine(entry.info.action, key, value) || !otherKey.match(key).hasMatch())
            continue;
        ++checked;
        SCOPED_TRACE(entry.group.toStdString() + " / " + entry.caption.toStdString());
        std::string plugin = "[1]\nName=Test\n";
        // Entries for Var2 and up get Var1=%TEMP% ahead of them, the same definition the action
        // test gives.
        if (key.startsWith("Var") && key != "Var1")
            plugin += "Var1=%TEMP%\n";
        // A protected item written as an expression needs PatternMatching.
        if (key.startsWith("Protect") && !value.contains(QLatin1Char('|')))
            plugin += "PatternMatching=True\n";
        // The entry's line goes in verbatim with its key, followed by an action that deletes .tmp
        // files under %TEMP%, so the plug-in has an action as well.
        plugin += entry.info.action.toStdString() + "\nAction1=file|delete|%TEMP%\\*.tmp|-\n";
        EXPECT_EQ(ErrorsOf(authoring::LintPluginText(plugin, "syntax.sig")), "");
    }
    // More than 20 such lines must have been checked.
    EXPECT_GT(checked, 20);
}

} // namespace
