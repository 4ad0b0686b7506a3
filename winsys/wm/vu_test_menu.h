// Test support: menu templates written plainly from their format (a level's
// header, then each item's style, attributes, id and text, a submenu level
// after the item that has one), the items they are made of, and the window
// procedure of the menu class the tests register.
#pragma once
#include <stdint.h>

#include <string>
#include <utility>
#include <vector>

#include "vu_menu_internal.h"
#include "vu_queue.h"

// The menu class's procedure: the menu's own messages, the rest as any window.
inline int32_t VuTestMenuProc(VuHandle w, uint32_t msg, uint32_t p1, uint32_t p2) {
    int32_t answer;
    if (VuMenuDispatch(w, msg, p1, p2, &answer)) return answer;
    return VuDefWindowProc(w, msg, p1, p2);
}

namespace vu_test_menu {

struct Node {
    uint16_t style = 1, attr = 0, id = 0;
    std::string text;
    std::vector<Node> sub;  // a submenu when not empty (or when style has 10h)
};

inline void Put16(std::vector<uint8_t>& b, uint32_t v) {
    b.push_back((uint8_t)v);
    b.push_back((uint8_t)(v >> 8));
}

inline void Level(std::vector<uint8_t>& b, const std::vector<Node>& items, int version = 0) {
    size_t start = b.size();
    Put16(b, 0);
    Put16(b, (uint32_t)version);
    Put16(b, 0);
    Put16(b, 0);
    Put16(b, (uint32_t)items.size());
    if (version == 1) Put16(b, 0);
    for (const Node& n : items) {
        uint16_t style = n.style | (n.sub.empty() ? 0 : 0x10);
        Put16(b, style);
        Put16(b, n.attr);
        Put16(b, n.id);
        if (!(style & 0xC)) b.insert(b.end(), n.text.c_str(), n.text.c_str() + n.text.size() + 1);
        if (style & 0x10) Level(b, n.sub, version);
    }
    b[start] = (uint8_t)(b.size() - start);
    b[start + 1] = (uint8_t)((b.size() - start) >> 8);
}

inline std::vector<uint8_t> Template(const std::vector<Node>& items, int version) {
    std::vector<uint8_t> b;
    Level(b, items, version);
    return b;
}

inline Node T(const char* text, uint16_t id, uint16_t style = 1, uint16_t attr = 0,
              std::vector<Node> sub = {}) {
    Node n;
    n.text = text;
    n.id = id;
    n.style = style;
    n.attr = attr;
    n.sub = std::move(sub);
    return n;
}

}  // namespace vu_test_menu
