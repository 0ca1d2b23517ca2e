/*
 * Replaces a key in the text of a string item while keeping its runs. Replace wraps the inner XML
 * in <si> and joins the text of every run into one string, noting each run's span. It finds the
 * key's occurrences in that string and rebuilds each run's text from its span, putting the value
 * into the run where an occurrence begins. It then drops the runs left empty and serializes the
 * result.
 */
#include "CXlsxRichText.h"

#include "CXlsxXml.h"

#include <cstring>
#include <vector>

namespace XlsxRichText {

bool Replace(const std::string& inner, const std::string& key, const std::string& value, std::string& newInner,
             std::string& newText)
{
    // An empty key would be found at every position, and the search loop below would never
    // advance.
    if (key.empty())
        return false;
    std::string wrapped = "<si>" + inner + "</si>";
    pugi::xml_document doc;
    if (!doc.load_buffer(wrapped.data(), wrapped.size(), XlsxXml::ParseFlags))
        return false;
    pugi::xml_node si = doc.document_element();
    struct SRun {
        pugi::xml_node m_node; // <r>, or a lone <t>
        pugi::xml_node m_t;
        size_t m_begin, m_end;  // in the joined text
        std::string m_text;
    };
    std::vector<SRun> runs;
    std::string joined;
    for (pugi::xml_node c = si.first_child(); c; c = c.next_sibling()) {
        if (c.type() != pugi::node_element)
            continue;
        const char* local = XlsxXml::LocalName(c.name());
        pugi::xml_node t = std::strcmp(local, "t") == 0 ? c : std::strcmp(local, "r") == 0 ? XlsxXml::Child(c, "t")
                                                                                           : pugi::xml_node();
        if (!t)
            continue; // phonetic runs and properties
        std::string text = XlsxXml::DecodeEscapes(t.text().get());
        runs.push_back({ c, t, joined.size(), joined.size() + text.size(), std::string() });
        joined += text;
    }
    std::vector<size_t> found;
    // Searching resumes after each match, so occurrences never overlap: key "aa" in "aaa" is found
    // at 0 only.
    for (size_t at = joined.find(key); at != std::string::npos; at = joined.find(key, at + key.size()))
        found.push_back(at);
    if (found.empty())
        return false;

    size_t next = 0; // the first occurrence not yet passed
    for (SRun& run : runs) {
        // Example: runs "ab" [0,2) and "cd" [2,4), key "bc", value "X". Run one keeps 'a', adds
        // "X" at 1 and jumps to 3. Run two finds 2 inside that occurrence, skips to 3 and keeps
        // 'd', giving "aX" and "d".
        for (size_t j = run.m_begin; j < run.m_end;) {
            while (next < found.size() && found[next] + key.size() <= j)
                ++next;
            if (next < found.size() && found[next] == j) {
                run.m_text += value;
                j += key.size(); // the rest of the key, here or in later runs, goes
                continue;
            }
            if (next < found.size() && found[next] < j) {
                j = found[next] + key.size(); // inside a key that began in an earlier run
                continue;
            }
            run.m_text += joined[j++];
        }
    }
    // A run the replacement emptied goes; when none would be left, the
    // first one stays, empty.
    bool anyLeft = false;
    for (const SRun& run : runs)
        anyLeft = anyLeft || !run.m_text.empty() || run.m_end == run.m_begin;
    bool kept = false;
    for (SRun& run : runs) {
        if (run.m_text.empty() && run.m_end > run.m_begin && (anyLeft || kept)) {
            si.remove_child(run.m_node);
            continue;
        }
        kept = true;
        run.m_t.text().set(XlsxXml::EncodeEscapes(run.m_text).c_str());
        if (XlsxXml::NeedsPreserve(run.m_text) && !run.m_t.attribute("xml:space"))
            run.m_t.append_attribute("xml:space") = "preserve";
    }
    // The plain text is read back from the edited item rather than joined from the run texts.
    newText = XlsxXml::ItemText(si);
    newInner.clear();
    for (pugi::xml_node c = si.first_child(); c; c = c.next_sibling())
        newInner += XlsxXml::NodeText(c);
    return true;
}

} // namespace XlsxRichText
