#pragma once
// The element depth of a parsed TinyXML document (the document itself is depth 0), walked
// without recursion so that any depth can be measured.
#include <tinyxml.h>

#include <algorithm>
#include <utility>
#include <vector>

inline int ParsedDepth(const TiXmlNode* document) {
  int deepest = 0;
  std::vector<std::pair<const TiXmlNode*, int>> pending{{document, 0}};
  while (!pending.empty()) {
    const auto [node, depth] = pending.back();
    pending.pop_back();
    const int here = depth + (node->ToElement() ? 1 : 0);
    deepest = std::max(deepest, here);
    for (const TiXmlNode* child = node->FirstChild(); child; child = child->NextSibling())
      pending.emplace_back(child, here);
  }
  return deepest;
}
