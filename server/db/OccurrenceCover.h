// Which bytes of a text lie inside an occurrence of any of a set of
// patterns, found in one pass over the patterns and one over the text
// (Aho-Corasick), so that the cost stays linear however many patterns there
// are and however often they occur.
#pragma once

#include <string>
#include <vector>

// For each byte of text: true when it lies inside an occurrence of one of
// the patterns (empty patterns match nothing).
std::vector<bool> OccurrenceCover(const std::string& text, std::vector<std::string> patterns);
