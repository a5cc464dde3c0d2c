// TEncIniFile::AppendFromFile: the line rules of plug-in files and the five reading switches.
#include "common/CodePage.h"
#include "common/Exceptions.h"
#include "common/FileDescriptor.h"
#include "pluginfile/ENCBIGINI.h"
#include "pluginfile/LineSplitter.h"

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

bool isBlankOrTab(char c) {
    return c == ' ' || c == '\t';
}

// Blanks and tabs before the first "=", then (unless the "=" is now first) those after it.
void dropWhiteSpaceAroundEquals(std::string& line) {
    // "key =  v" becomes "key=v", but " = v" becomes "= v" because the blanks after "=" stay when
    // nothing precedes it.
    const std::size_t eq = line.find('=');
    if (eq == std::string::npos)
        return;
    std::size_t begin = eq;
    while (begin > 0 && isBlankOrTab(line[begin - 1]))
        --begin;
    std::size_t end = eq + 1;
    if (begin != 0)
        while (end < line.size() && isBlankOrTab(line[end]))
            ++end;
    // The part after "=" is erased first, so eq still indexes the "=" for the second erase.
    line.erase(eq + 1, end - eq - 1);
    line.erase(begin, eq - begin);
}

// One pair of equal quotes enclosing the value.
void dropEnclosingQuotes(std::string& line) {
    const std::size_t eq = line.find('=');
    // Needs a non-empty key and a value of at least two characters: x="a" becomes x=a, while x="a'
    // stays as it is.
    if (eq == std::string::npos || eq == 0 || line.size() - eq - 1 < 2)
        return;
    const char quote = line[eq + 1];
    if ((quote == '"' || quote == '\'') && line.back() == quote) {
        line.pop_back();
        line.erase(eq + 1, 1);
    }
}

void trimRight(std::string& line) {
    std::size_t end = line.size();
    while (end > 0 && static_cast<unsigned char>(line[end - 1]) <= 32)
        --end;
    line.resize(end);
}

bool isMissing(const std::string& name) {
    struct stat st;
    // A missing path, a path through a non-folder or a folder reads as no file; other stat errors
    // fall through to open, which reports them.
    if (stat(name.c_str(), &st) != 0)
        return errno == ENOENT || errno == ENOTDIR;
    return S_ISDIR(st.st_mode); // a folder is no file
}

} // namespace

void TEncIniFile::AppendFromFile(const std::string& aName) {
    FPrevSectionIndex = 0;
    if (isMissing(aName))
        return;
    const FileDescriptor file(open(aName.c_str(), O_RDONLY | O_CLOEXEC));
    if (file.get() < 0) {
        const int error = errno;
        if (error == ENOENT)
            return; // removed since the test above
        throw EInOutError(aName, std::strerror(error), error);
    }

    // Every header adds a new section, so lines only reach sections from this position on, and
    // removing those restores memory after a failure.
    const int firstNew = FSectionList.Count();
    TStringList* current = nullptr; // no section before the first header
    const auto onLine = [&](std::string_view raw) {
        // When a hook is set, an empty stored line still reaches it, and the hook may turn it into
        // content.
        if (raw.empty() && !FEnDecryptFunction)
            return;
        std::string line = AnsiToUtf8(raw);
        if (FEnDecryptFunction)
            line = FEnDecryptFunction(line, false);
        // A line made only of the character with code 26 is skipped.
        if (line == "\x1A")
            return;
        if (line.empty() || (FFlagDropCommentLines && line[0] == ';'))
            return;
        // Headers are tested before the switches, so "[Main] " with a trailing blank is no header
        // even with FlagTrimRight on, and it becomes a line of the current section unless filtered
        // out.
        if (line.size() >= 2 && line.front() == '[' && line.back() == ']') {
            const int index = FSectionList.AddSection(line.substr(1, line.size() - 2));
            current = &FSectionList.GetSectionItems(index);
            return;
        }
        if (current == nullptr)
            return;
        // Order matters: x = "v" followed by a blank becomes x="v" plus the blank, keeps its
        // quotes because the blank ends the line, and only then loses the blank to trimming.
        if (FFlagDropWhiteSpace)
            dropWhiteSpaceAroundEquals(line);
        if (FFlagDropApostrophes)
            dropEnclosingQuotes(line);
        if (FFlagTrimRight)
            trimRight(line);
        if (FFlagFilterOutInvalid && line.find('=') == std::string::npos)
            return;
        current->Add(std::move(line));
    };

    const std::size_t bufferSize = FTextBufferSize > 0 ? FTextBufferSize : 65536;
    int error = 0;
    // Exceptions from the hook or the conversion leave the loop, and the new sections are removed
    // before they propagate.
    try {
        error = ForEachLine(file.get(), bufferSize, onLine);
    } catch (...) {
        FSectionList.DeleteWhere([&](int i) { return i >= firstNew; });
        throw;
    }
    if (error != 0) {
        FSectionList.DeleteWhere([&](int i) { return i >= firstNew; });
        throw EInOutError(aName, std::strerror(error), error);
    }
    // Duplicates are searched among all sections, so a name already in memory meets the appended
    // one in the callback, with the older section as sl1.
    if (FSectionList.EraseDuplicates(FEraseSectionCallback))
        FHasChanged = true;
}
