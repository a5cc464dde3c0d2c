#include "engine/actions/ProtectedTargets.h"

#include "common/Text.h"
#include "engine/UMagicCleaner.h"
#include "platform/files/WindowsPath.h"
#include "system/QZBaseUtils.h"

#include <string_view>

TProtectedTargets::TProtectedTargets(TMagicCleaner& engine, const TStringList& protectedItems)
    : engine_(engine), items_(protectedItems) {}

std::string TProtectedTargets::realPath(const std::string& normalPath) {
    if (auto known = realPaths_.find(normalPath); known != realPaths_.end())
        return known->second;
    platform::FileSystem& files = engine_.Machine().files();
    std::string real;
    if (std::optional<std::string> final = files.finalPathName(normalPath)) {
        real = *final;
    } else if (std::optional<platform::WindowsPath> parsed = files.fullPath(normalPath);
               parsed && !parsed->isRoot()) {
        const std::string parent = realPath(parsed->parent().text());
        if (!parent.empty())
            real = IncludeTrailingBackslash(parent) + parsed->components.back();
    }
    // Past a link out of the machine or a dangling one the names stay as written; empty only
    // for a path on no drive.
    realPaths_.emplace(normalPath, real);
    return real;
}

namespace {

// Whether two forms of a path name the same text, the cheap byte comparison first.
bool SameForm(const std::string& a, const std::string& b) {
    return a == b || AnsiSameText(a, b);
}

// A last name that a path holds exactly as written: nothing of it is dropped or resolved.
bool IsPlainName(std::string_view name) {
    return !name.empty() && name != "." && name != ".." && name.back() != '.' &&
           name.back() != ' ' && name.find('/') == std::string_view::npos &&
           platform::IsValidFileName(name, false);
}

} // namespace

bool TProtectedTargets::anyProtected(const std::string& written, const std::string& normal,
                                     const std::string& real) {
    if (engine_.IsProtected(written, items_))
        return true;
    if (!normal.empty() && !SameForm(normal, written) && engine_.IsProtected(normal, items_))
        return true;
    return !real.empty() && !SameForm(real, written) && !SameForm(real, normal) &&
           engine_.IsProtected(real, items_);
}

bool TProtectedTargets::IsProtected(const std::string& path) {
    if (items_.Count() == 0)
        return false;
    // The files of one folder come one after another: the folder's normal and real forms are
    // worked out once, and a plain name is added to them. Only for a path with its drive and
    // root, which reads no current folder.
    const std::size_t slash = path.rfind('\\');
    if (slash != std::string::npos && slash >= 2 && path[1] == ':' && path[2] == '\\' &&
        IsPlainName(std::string_view(path).substr(slash + 1))) {
        const std::string_view prefix = std::string_view(path).substr(0, slash + 1);
        if (prefix != lastFolder_.written) {
            const std::optional<platform::WindowsPath> folder =
                engine_.Machine().files().fullPath(prefix);
            lastFolder_.written.clear();
            if (folder) {
                lastFolder_.written = prefix;
                lastFolder_.normal = IncludeTrailingBackslash(folder->text());
                const std::string real = realPath(folder->text());
                lastFolder_.real = real.empty() ? real : IncludeTrailingBackslash(real);
            }
        }
        if (!lastFolder_.written.empty()) {
            const std::string_view name = std::string_view(path).substr(slash + 1);
            const std::string normal = lastFolder_.normal + std::string(name);
            const std::string real =
                lastFolder_.real.empty() ? std::string() : lastFolder_.real + std::string(name);
            return anyProtected(path, normal, real);
        }
    }
    const std::optional<platform::WindowsPath> parsed = engine_.Machine().files().fullPath(path);
    if (!parsed)
        return anyProtected(path, {}, {});
    const std::string normal = parsed->text();
    if (parsed->isRoot())
        return anyProtected(path, normal, realPath(normal));
    const std::string parent = realPath(parsed->parent().text());
    const std::string real = parent.empty()
                                 ? std::string()
                                 : IncludeTrailingBackslash(parent) + parsed->components.back();
    return anyProtected(path, normal, real);
}

bool TProtectedTargets::IsProtectedFollowingLinks(const std::string& path) {
    if (items_.Count() == 0)
        return false;
    const std::optional<platform::WindowsPath> parsed = engine_.Machine().files().fullPath(path);
    if (!parsed)
        return anyProtected(path, {}, {});
    // A folder written with a trailing "\" is tested in every form with one.
    const bool slash = path.back() == '\\';
    auto form = [slash](const std::string& text) {
        return slash && !text.empty() ? IncludeTrailingBackslash(text) : text;
    };
    const std::string normal = parsed->text();
    return anyProtected(path, form(normal), form(realPath(normal))) || IsProtected(path);
}
