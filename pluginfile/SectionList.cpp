// TSectionList: section names in file order, each with its owned line list.
#include "common/Text.h"
#include "pluginfile/ENCBIGINI.h"

#include <algorithm>
#include <vector>

TSectionList::TSectionList()
    : TStringList([](Object* lines) { delete static_cast<TStringList*>(lines); }) {}

int TSectionList::AddSection(std::string name) {
    return Add(std::move(name), new TStringList);
}

TStringList& TSectionList::GetSectionItems(int index) {
    // An entry added through the plain string-list interface has no line list yet.
    if (Objects(index) == nullptr)
        PutObject(index, new TStringList);
    return *ObjectAs<TStringList>(index);
}

int TSectionList::IndexOf(std::string_view S) {
    const int count = Count();
    if (FPrevIndex < 0 || FPrevIndex >= count)
        FPrevIndex = 0;
    for (int n = 0, i = FPrevIndex; n < count; ++n, i = (i + 1 == count) ? 0 : i + 1) {
        if (CompareTextAscii(Get(i), S) == 0) {
            FPrevIndex = i;
            return i;
        }
    }
    return -1;
}

bool TSectionList::EraseDuplicates(const TEraseSectionCallback& callBackProc) {
    const int count = Count();
    if (count < 2)
        return false;
    // Sort positions by name with the same rule that decides equality (ASCII letters ignoring
    // case), so that every group of equal names is contiguous, in file order.
    std::vector<int> order(count);
    for (int i = 0; i < count; ++i)
        order[i] = i;
    std::stable_sort(order.begin(), order.end(),
                     [this](int a, int b) { return CompareTextAscii(Get(a), Get(b)) < 0; });

    std::vector<bool> removed(count, false);
    bool any = false;
    int kept = order[0];
    for (int k = 1; k < count; ++k) {
        const int current = order[k];
        if (CompareTextAscii(Get(current), Get(kept)) != 0) {
            kept = current;
            continue;
        }
        int keep = std::min(kept, current);
        int drop = std::max(kept, current);
        if (callBackProc &&
            !callBackProc(Get(current), GetSectionItems(keep), GetSectionItems(drop)))
            std::swap(keep, drop);
        GetSectionItems(drop).Clear();
        removed[drop] = true;
        any = true;
        kept = keep;
    }
    if (!any)
        return false;
    DeleteWhere([&](int i) { return removed[i]; });
    FPrevIndex = 0;
    return true;
}

std::string TSectionList::GetValue(std::string_view name) const {
    return TStringList::Values(name);
}

void TSectionList::SetValue(std::string_view name, std::string_view Value) {
    // A new entry is a section like any other and gets its line list.
    if (!Value.empty() && IndexOfName(name) < 0) {
        Add(std::string(name) + "=" + std::string(Value), new TStringList);
        return;
    }
    TStringList::SetValue(name, Value);
}
