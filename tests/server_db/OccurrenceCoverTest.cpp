// Which bytes of a text lie in an occurrence of a set of patterns: the
// cases a matcher of many patterns gets wrong (a pattern inside another,
// overlaps, a match found only through a shorter suffix), and agreement
// with a plain search on random texts.
#include "OccurrenceCover.h"

#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

namespace {

// The cover as a text: '#' for a covered byte, '.' for another.
std::string Shown(const std::string& text, const std::vector<std::string>& patterns) {
    const std::vector<bool> cover = OccurrenceCover(text, patterns);
    std::string shown;
    for (bool covered : cover) shown += covered ? '#' : '.';
    return shown;
}

// The same by searching the text for each pattern in turn.
std::string ShownByPlainSearch(const std::string& text, const std::vector<std::string>& patterns) {
    std::string shown(text.size(), '.');
    for (const std::string& p : patterns) {
        if (p.empty()) continue;
        for (size_t at = text.find(p); at != std::string::npos; at = text.find(p, at + 1))
            shown.replace(at, p.size(), p.size(), '#');
    }
    return shown;
}

TEST(OccurrenceCoverTest, CoversEveryOccurrence) {
    const struct {
        std::string text;
        std::vector<std::string> patterns;
        std::string shown;
    } cases[] = {
        {"no such column: zz", {"it's"}, ".................."},
        {"near \"it's\": (it's)", {"it's"}, "......####....####."},
        {"abcd", {}, "...."},
        {"abcd", {""}, "...."},
        {"", {"a"}, ""},
        // Inside another, overlapping, side by side, repeated.
        {"xabcx", {"abc", "b"}, ".###."},
        {"xabcdx", {"abc", "cd"}, ".####."},
        {"abab", {"ab", "ab"}, "####"},
        {"aaaa", {"aa"}, "####"},
        // Found only by falling back to a shorter suffix.
        {"abcx", {"abcd", "bc"}, ".##."},
        {"xxabxabcy", {"abc", "xab"}, ".#######."},
        {"she sells", {"he", "she", "hers", "s"}, "###.#...#"},
        // Bytes past ASCII, a NUL.
        {"密码是缺陷", {"缺陷"}, std::string(9, '.') + std::string(6, '#')},
        {std::string("a\0b\xff", 4), {std::string("\0b", 2), "\xff"}, ".###"},
    };
    for (const auto& c : cases) EXPECT_EQ(Shown(c.text, c.patterns), c.shown) << c.text;
}

TEST(OccurrenceCoverTest, AgreesWithAPlainSearch) {
    std::mt19937 random(43);
    const auto word = [&random](size_t most) {
        std::string w(1 + random() % most, 'a');
        for (char& c : w) c = static_cast<char>('a' + random() % 3);
        return w;
    };
    for (int round = 0; round < 500; ++round) {
        const std::string text = word(60);
        std::vector<std::string> patterns;
        for (int n = static_cast<int>(random() % 6); n > 0; --n) patterns.push_back(word(5));
        EXPECT_EQ(Shown(text, patterns), ShownByPlainSearch(text, patterns)) << text;
    }
}

}  // namespace
