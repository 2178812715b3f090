#pragma once
// Engine-internal access to a node's storage, for walks that must not pay
// for a handle per node (conversion, search).
#include "tools/json/JSONNode.h"
#include "tools/json/JsonStorage.h"

namespace JsonDetail {

struct Access {
    static const NodeData& Of(const JSONNode& node) { return *node.Data(); }
    static JSONNode Make(const JSONNode& owner, const NodeData& node)
    {
        return JSONNode(owner.mStorage, const_cast<NodeData*>(&node));
    }
};

} // namespace JsonDetail
