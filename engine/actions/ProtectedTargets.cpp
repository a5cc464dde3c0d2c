#include "engine/actions/ProtectedTargets.h"

#include "common/Text.h"
#include "engine/UMagicCleaner.h"
#include "system/QZBaseUtils.h"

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

bool TProtectedTargets::anyProtected(const std::string& written, const std::string& normal,
                                     const std::string& real) {
    if (engine_.IsProtected(written, items_))
        return true;
    if (!normal.empty() && !AnsiSameText(normal, written) && engine_.IsProtected(normal, items_))
        return true;
    return !real.empty() && !AnsiSameText(real, written) && !AnsiSameText(real, normal) &&
           engine_.IsProtected(real, items_);
}

bool TProtectedTargets::IsProtected(const std::string& path) {
    if (items_.Count() == 0)
        return false;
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
