/*
 * Holds the shared-string table of a workbook. Load parses the <sst> part and keeps its root start
 * tag and namespace prefix. An item with at most a single <t> element is plain and indexed by its
 * text in an open-addressing hash; any other item keeps its raw inner XML as rich. Add looks a
 * plain text up and appends it only when new, while AddRich and ReplaceInRuns always append, so
 * indexes only grow. Serialize writes the items back in index order with a recomputed uniqueCount.
 */
#include "CXlsxSharedStrings.h"

#include "CXlsxRichText.h"
#include "CXlsxXml.h"

#include <cstring>

namespace {
const char* const kDefaultRoot = "<sst xmlns=\"http://schemas.openxmlformats.org/spreadsheetml/2006/main\"";

// 32 bits of the text's hash: they pick the first slot and, kept in the
// slot, let growing rehash without reading the texts again.
std::uint32_t HashOf(std::string_view text)
{
    // The 64-bit library hash is folded to 32 bits by xoring its halves.
    std::uint64_t h = std::hash<std::string_view>()(text);
    return static_cast<std::uint32_t>(h ^ (h >> 32));
}
// Text written as it is: printable ASCII without markup, '_' (which may
// start an escape) or spaces at either end.
bool IsPlain(const std::string& text)
{
    // Bytes of 0x7F and above are refused too, so UTF-8 text takes the escaping path.
    for (unsigned char c : text)
        if (c < 0x20 || c >= 0x7F || c == '&' || c == '<' || c == '>' || c == '_')
            return false;
    return !XlsxXml::NeedsPreserve(text);
}

char* Put(char* at, std::string_view text)
{
    std::memcpy(at, text.data(), text.size());
    return at + text.size();
}

} // namespace

void CXlsxSharedStrings::Clear()
{
    m_texts.clear();
    m_rich.clear();
    m_slots.clear();
    m_used = 0;
    m_prefix.clear();
    m_rootOpen = kDefaultRoot;
    m_changed = false;
}

bool CXlsxSharedStrings::Load(const std::string& xml, std::string& error)
{
    Clear();
    pugi::xml_document doc;
    pugi::xml_parse_result res = doc.load_buffer(xml.data(), xml.size(), XlsxXml::ParseFlags);
    if (!res) {
        error = std::string("shared strings: ") + res.description();
        return false;
    }
    pugi::xml_node root = doc.document_element();
    m_prefix = XlsxXml::PrefixOf(root);
    m_rootOpen = "<" + std::string(root.name());
    // count and uniqueCount are dropped here; Serialize writes uniqueCount anew and writes no
    // count.
    for (pugi::xml_attribute a = root.first_attribute(); a; a = a.next_attribute()) {
        if (std::strcmp(a.name(), "count") == 0 || std::strcmp(a.name(), "uniqueCount") == 0)
            continue;
        m_rootOpen += " ";
        m_rootOpen += a.name();
        m_rootOpen += "=\"";
        XlsxXml::AppendAttr(m_rootOpen, a.value());
        m_rootOpen += "\"";
    }
    for (pugi::xml_node si = XlsxXml::Child(root, "si"); si; si = XlsxXml::NextSibling(si, "si")) {
        bool plain = true;
        int elements = 0;
        for (pugi::xml_node c = si.first_child(); c; c = c.next_sibling()) {
            if (c.type() != pugi::node_element)
                continue;
            ++elements;
            if (std::strcmp(XlsxXml::LocalName(c.name()), "t") != 0)
                plain = false;
        }
        std::string text = XlsxXml::ItemText(si);
        // An item with no elements counts as plain, with the empty text.
        if (plain && elements <= 1) {
            // a repeated text keeps finding its first item
            std::uint32_t index = Count();
            std::uint32_t hash = HashOf(text);
            // Only the first item of a text enters the hash, but each duplicate still gets its own
            // index, so cells that refer to it stay valid.
            if (Find(text, hash) == kNone)
                Insert(hash, index);
            m_texts.push_back(std::move(text));
        } else {
            std::string raw;
            for (pugi::xml_node c = si.first_child(); c; c = c.next_sibling())
                raw += XlsxXml::NodeText(c);
            // Rich items stay out of the hash, so adding their plain text later makes a separate
            // plain item.
            AddRich(std::move(text), std::move(raw));
        }
    }
    m_changed = false;
    return true;
}

const std::string& CXlsxSharedStrings::Text(std::uint32_t index) const
{
    static const std::string empty;
    // An index past the end reads as the empty text.
    return index < m_texts.size() ? m_texts[index] : empty;
}

bool CXlsxSharedStrings::IsRich(std::uint32_t index) const
{
    return m_rich.count(index) != 0;
}

std::uint32_t CXlsxSharedStrings::Find(std::string_view text, std::uint32_t hash) const
{
    if (m_slots.empty())
        return kNone;
    const size_t mask = m_slots.size() - 1;
    // Probing starts at the hash's slot and ends at the first free slot; the table is never more
    // than half full, so a free slot exists. Comparing the stored 32 hash bits first spares most
    // text comparisons.
    for (size_t i = hash & mask;; i = (i + 1) & mask) {
        std::uint64_t slot = m_slots[i];
        if (slot == 0)
            return kNone;
        if (static_cast<std::uint32_t>(slot >> 32) == hash) {
            // The lower half holds index + 1 so that 0 can mark a free slot.
            std::uint32_t index = static_cast<std::uint32_t>(slot) - 1;
            if (m_texts[index] == text)
                return index;
        }
    }
}

void CXlsxSharedStrings::Insert(std::uint32_t hash, std::uint32_t index)
{
    // The table grows before it would pass half full. The first insert makes 1024 slots, and the
    // 513th, with (512 + 1) * 2 = 1026 > 1024, doubles them to 2048.
    if ((static_cast<size_t>(m_used) + 1) * 2 > m_slots.size())
        Grow();
    Place((static_cast<std::uint64_t>(hash) << 32) | (static_cast<std::uint64_t>(index) + 1));
    ++m_used;
}

void CXlsxSharedStrings::Place(std::uint64_t slot)
{
    const size_t mask = m_slots.size() - 1;
    size_t i = static_cast<std::uint32_t>(slot >> 32) & mask;
    while (m_slots[i] != 0)
        i = (i + 1) & mask;
    m_slots[i] = slot;
}

void CXlsxSharedStrings::Grow()
{
    std::vector<std::uint64_t> old;
    old.swap(m_slots);
    // Sizes stay powers of two so that hash & (size - 1) picks a slot. Old slots move by their
    // stored hash bits, without reading the texts.
    m_slots.assign(old.empty() ? 1024 : old.size() * 2, 0);
    for (std::uint64_t slot : old)
        if (slot != 0)
            Place(slot);
}

void CXlsxSharedStrings::Prefetch(std::string_view text) const
{
    if (!m_slots.empty())
        __builtin_prefetch(&m_slots[HashOf(text) & (m_slots.size() - 1)]);
}

std::uint32_t CXlsxSharedStrings::Add(std::string_view text)
{
    std::uint32_t hash = HashOf(text);
    std::uint32_t found = Find(text, hash);
    if (found != kNone)
        return found;
    std::uint32_t index = Count();
    m_texts.emplace_back(text);
    Insert(hash, index);
    m_changed = true;
    return index;
}

// Rich items are never deduplicated and do not set m_changed; ReplaceInRuns sets it.
std::uint32_t CXlsxSharedStrings::AddRich(std::string text, std::string raw)
{
    std::uint32_t index = Count();
    m_texts.push_back(std::move(text));
    m_rich.emplace(index, std::move(raw));
    return index;
}

// The old item stays, so other cells sharing its index keep their text; the replaced item is
// appended.
bool CXlsxSharedStrings::ReplaceInRuns(std::uint32_t index, const std::string& key, const std::string& value,
                                       std::uint32_t& result)
{
    auto it = m_rich.find(index);
    std::string inner, text;
    if (it == m_rich.end() || !XlsxRichText::Replace(it->second, key, value, inner, text))
        return false;
    result = AddRich(std::move(text), std::move(inner));
    m_changed = true;
    return true;
}

std::string CXlsxSharedStrings::Serialize() const
{
    std::string out;
    size_t estimate = 200;
    for (const std::string& t : m_texts)
        estimate += t.size() + 16;
    out.reserve(estimate);
    out += "<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"yes\"?>\n";
    out += m_rootOpen.empty() ? kDefaultRoot : m_rootOpen;
    out += " uniqueCount=\"";
    XlsxXml::AppendUInt(out, m_texts.size());
    out += "\">";
    const std::string si = "<" + m_prefix + "si>", siEnd = "</" + m_prefix + "si>";
    const std::string t = "<" + m_prefix + "t>", tp = "<" + m_prefix + "t xml:space=\"preserve\">", tEnd = "</" + m_prefix + "t>";
    // Short texts that need no escapes (most of them) go out in one piece.
    const bool fast = m_prefix.size() <= 16;
    char item[400]; // 256 text bytes and four tags of at most 21
    std::uint32_t i = 0;
    for (auto text = m_texts.begin(); text != m_texts.end(); ++text, ++i) {
        // The map lookup is skipped when the table has no rich items.
        auto rich = m_rich.empty() ? m_rich.end() : m_rich.find(i);
        // Example: with a 16-character prefix the four tags take 20 + 19 + 20 + 21 = 80 bytes, so
        // a 256-byte text fills 336 of the 400.
        if (fast && rich == m_rich.end() && text->size() <= 256 && IsPlain(*text)) {
            char* at = Put(Put(item, si), t);
            at = Put(Put(Put(at, *text), tEnd), siEnd);
            out.append(item, at);
            continue;
        }
        out += si;
        if (rich != m_rich.end()) {
            out += rich->second;
        } else {
            out += XlsxXml::NeedsPreserve(*text) ? tp : t;
            XlsxXml::AppendText(out, *text);
            out += tEnd;
        }
        out += siEnd;
    }
    out += "</" + m_prefix + "sst>";
    return out;
}
