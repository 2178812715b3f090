/*
 * Decides whether two list markers belong to one list and, once a list closes, whether it is
 * tight.
 */
#include "markdown/MKListNodes.h"

namespace DozevazaDed {

qint64 MKListData::Operator_Compare(const MKListData& other) const
{
    // Numbers are not compared, so "1." and "7." go on one list, while "1." and "1)" or "-" and
    // "*" do not.
    if (ListType != other.ListType || ListDelimiter != other.ListDelimiter) return -1;
    return BulletCharacter == other.BulletCharacter ? 0 : -1;
}

void MKListBlock::Finalise(const TextLine* line)
{
    MKBlock::Finalise(line);
    if (!ListData) ListData = MKMakeShared<MKListData>();
    bool tight = true;
    for (size_t i = 0; i < Children.size() && tight; ++i) {
        const MKBlock* item = Children[i].get();
        const bool itemHasNext = i + 1 < Children.size();
        if (item->IsLastLineBlank && itemHasNext) {
            tight = false;
            break;
        }
        for (size_t j = 0; j < item->Children.size(); ++j) {
            const bool childHasNext = j + 1 < item->Children.size();
            // The sibling test first: it is free, and the blank-line walk down nested lists
            // would otherwise make deep nesting quadratic.
            if ((itemHasNext || childHasNext) && item->Children[j]->EndsWithBlankLine()) {
                tight = false;
                break;
            }
        }
    }
    ListData->IsTight = tight;
    // Written for loose lists as well, so that a child's earlier value does not survive.
    for (auto& child : Children) child->IsChildOfTightList = tight;
}

} // namespace DozevazaDed
