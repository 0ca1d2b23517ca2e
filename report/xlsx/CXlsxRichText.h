// Text replaced inside the runs of a string item (the content of <si> or
// <is>): each occurrence of a key becomes the value in the format of the
// run where the key begins, and the text around it keeps its runs.
#pragma once

#include <string>

namespace XlsxRichText {

// inner is the item's inner XML; newInner and newText its replaced XML and
// plain text. False (outputs untouched) when key is empty, is not in the
// text or inner is no item.
bool Replace(const std::string& inner, const std::string& key, const std::string& value, std::string& newInner,
             std::string& newText);

} // namespace XlsxRichText
