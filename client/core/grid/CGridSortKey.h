// CGridSortKey: how a grid orders its texts: numbers (by value) before
// texts (without case); read once per cell, compared many times.
#pragma once

#include <QString>

#include <cstdint>

// The folds of the last texts that needed one: a column repeats a few of
// them (statuses, users), which are then folded once and share one text.
struct CGridFoldMemo {
    static constexpr int kSize = 8;
    QString text[kSize];
    QString folded[kSize];
    int next = 0;
};

struct CGridSortKey {
    bool text = false;
    double number = 0;
    QString folded;
    // Four UTF-16 units of the folded text from a shared offset, the first
    // in the high bits (zeros past the end): most comparisons end here,
    // without reading the texts themselves.
    std::uint64_t head = 0;

    static CGridSortKey Of(const QString& cell, CGridFoldMemo* memo = nullptr);
    // The head taken from this offset; keys compared must share theirs.
    void SetHeadFrom(int offset);
    // -1, 0 or 1 as this key orders before, with or after other.
    int Compare(const CGridSortKey& other) const;
};
