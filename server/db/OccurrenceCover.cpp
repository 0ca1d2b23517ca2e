#include "OccurrenceCover.h"

#include <algorithm>
#include <cstdint>

namespace {

// A node of the patterns' trie. Its children lie side by side in the order
// of their bytes.
struct Node {
    uint32_t first = 0;     // the first child
    uint32_t children = 0;  // how many
    uint32_t fail = 0;      // the node of the longest proper suffix of its prefix
    uint32_t longest = 0;   // the longest pattern ending its prefix, 0 for none
    unsigned char byte = 0;
};

// The trie of distinct, non-empty, sorted patterns with the links of
// Aho-Corasick; node 0 is the root.
class CTrie {
public:
    explicit CTrie(const std::vector<std::string>& patterns) {
        Build(patterns);
        Link();
    }

    // The node reached from node by the byte.
    uint32_t Step(uint32_t node, unsigned char c) const {
        while (true) {
            const uint32_t child = Child(node, c);
            if (child != 0 || node == 0) return child;
            node = m_nodes[node].fail;
        }
    }
    uint32_t Longest(uint32_t node) const { return m_nodes[node].longest; }

private:
    // 0 when there is none (the root is nobody's child).
    uint32_t Child(uint32_t node, unsigned char c) const {
        const Node& n = m_nodes[node];
        const auto begin = m_nodes.begin() + n.first;
        const auto end = begin + n.children;
        const auto it =
            std::lower_bound(begin, end, c, [](const Node& a, unsigned char b) { return a.byte < b; });
        return it != end && it->byte == c ? static_cast<uint32_t>(it - m_nodes.begin()) : 0;
    }

    // Level by level: a node stands for the patterns of the sorted list
    // that share its prefix, which come one after another there. Each
    // pattern is read once for each of its bytes.
    void Build(const std::vector<std::string>& patterns) {
        struct Range {
            uint32_t begin, end, depth;
        };
        std::vector<Range> ranges{{0, static_cast<uint32_t>(patterns.size()), 0}};
        m_nodes.emplace_back();
        for (size_t at = 0; at < m_nodes.size(); ++at) {
            const Range r = ranges[at];
            uint32_t i = r.begin;
            // The pattern that is the prefix itself sorts first.
            if (i < r.end && patterns[i].size() == r.depth) {
                m_nodes[at].longest = r.depth;
                ++i;
            }
            m_nodes[at].first = static_cast<uint32_t>(m_nodes.size());
            while (i < r.end) {
                const unsigned char c = static_cast<unsigned char>(patterns[i][r.depth]);
                uint32_t j = i + 1;
                while (j < r.end && static_cast<unsigned char>(patterns[j][r.depth]) == c) ++j;
                Node child;
                child.byte = c;
                m_nodes.push_back(child);
                ranges.push_back({i, j, r.depth + 1});
                i = j;
            }
            m_nodes[at].children = static_cast<uint32_t>(m_nodes.size()) - m_nodes[at].first;
        }
    }

    // The nodes stand in breadth-first order: the links of the shallower
    // ones are in place when a node's are made.
    void Link() {
        for (uint32_t at = 0; at < m_nodes.size(); ++at) {
            const uint32_t first = m_nodes[at].first;
            for (uint32_t child = first; child < first + m_nodes[at].children; ++child) {
                Node& n = m_nodes[child];
                n.fail = at == 0 ? 0 : Step(m_nodes[at].fail, n.byte);
                if (n.longest == 0) n.longest = m_nodes[n.fail].longest;
            }
        }
    }

    std::vector<Node> m_nodes;
};

}  // namespace

std::vector<bool> OccurrenceCover(const std::string& text, std::vector<std::string> patterns) {
    std::vector<bool> cover(text.size());
    // A pattern longer than the text cannot occur in it.
    patterns.erase(std::remove_if(patterns.begin(), patterns.end(),
                                  [&text](const std::string& p) { return p.empty() || p.size() > text.size(); }),
                   patterns.end());
    if (patterns.empty()) return cover;
    std::sort(patterns.begin(), patterns.end());
    patterns.erase(std::unique(patterns.begin(), patterns.end()), patterns.end());
    const CTrie trie(patterns);
    // The longest occurrence ending at each byte covers every shorter one
    // ending there.
    std::vector<uint32_t> longest(text.size());
    uint32_t node = 0;
    for (size_t i = 0; i < text.size(); ++i) {
        node = trie.Step(node, static_cast<unsigned char>(text[i]));
        longest[i] = trie.Longest(node);
    }
    // From the end: a byte is covered while an occurrence ending at or after
    // it began at or before it.
    size_t begin = text.size();
    for (size_t i = text.size(); i-- > 0;) {
        if (longest[i] != 0) begin = std::min(begin, i + 1 - longest[i]);
        cover[i] = begin <= i;
    }
    return cover;
}
