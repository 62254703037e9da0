// How deep the tree is that libplist builds from XML bytes: what the
// nesting scanner in front of libplist is checked against, by its tests
// and its fuzz target.
#pragma once

#include <QByteArray>

#include <plist/plist.h>

#include <algorithm>
#include <cstdlib>
#include <utility>
#include <vector>

namespace plisttest {

// The deepest nesting of the tree libplist builds, measured without
// recursion; -1 when libplist refuses the bytes. Deep trees are taken
// apart leaf first, so freeing them cannot overflow the stack either.
inline int libplistDepth(const QByteArray& xml)
{
    plist_t root = nullptr;
    plist_from_xml(xml.constData(), static_cast<uint32_t>(xml.size()), &root);
    if (!root)
        return -1;
    int deepest = 0;
    std::vector<std::pair<plist_t, int>> pending{{root, 1}};
    while (!pending.empty()) {
        auto [node, depth] = pending.back();
        pending.pop_back();
        const plist_type type = plist_get_node_type(node);
        if (type != PLIST_ARRAY && type != PLIST_DICT)
            continue;
        deepest = std::max(deepest, depth);
        if (type == PLIST_ARRAY) {
            for (uint32_t i = 0; i < plist_array_get_size(node); ++i)
                pending.push_back({plist_array_get_item(node, i), depth + 1});
        } else {
            plist_dict_iter it = nullptr;
            plist_dict_new_iter(node, &it);
            for (;;) {
                char* key = nullptr;
                plist_t item = nullptr;
                plist_dict_next_item(node, it, &key, &item);
                std::free(key);
                if (!item)
                    break;
                pending.push_back({item, depth + 1});
            }
            std::free(it);
        }
    }
    // Leaf first: a container is removed only once it is empty.
    std::vector<plist_t> stack{root};
    while (!stack.empty()) {
        plist_t node = stack.back();
        const plist_type type = plist_get_node_type(node);
        plist_t child = nullptr;
        if (type == PLIST_ARRAY && plist_array_get_size(node) > 0) {
            child = plist_array_get_item(node, plist_array_get_size(node) - 1);
        } else if (type == PLIST_DICT && plist_dict_get_size(node) > 0) {
            plist_dict_iter it = nullptr;
            plist_dict_new_iter(node, &it);
            char* key = nullptr;
            plist_dict_next_item(node, it, &key, &child);
            std::free(it);
            const plist_type childType = plist_get_node_type(child);
            const bool childFull = (childType == PLIST_ARRAY && plist_array_get_size(child) > 0)
                                   || (childType == PLIST_DICT && plist_dict_get_size(child) > 0);
            if (!childFull)
                plist_dict_remove_item(node, key);
            std::free(key);
            if (childFull)
                stack.push_back(child);
            continue;
        }
        if (!child) {
            stack.pop_back();
            continue;
        }
        const plist_type childType = plist_get_node_type(child);
        if ((childType == PLIST_ARRAY && plist_array_get_size(child) > 0)
            || (childType == PLIST_DICT && plist_dict_get_size(child) > 0))
            stack.push_back(child);
        else
            plist_array_remove_item(node, plist_array_get_size(node) - 1);
    }
    plist_free(root);
    return deepest;
}

} // namespace plisttest
