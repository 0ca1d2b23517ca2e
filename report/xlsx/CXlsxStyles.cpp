/*
 * Reads a styles part into a pugixml document and keeps ordered node lists of its fonts, fills,
 * borders and cell xfs, so that a style index can be read back as a CXlsxCellStyle or turned into
 * a new index by a CXlsxStyleChange. Derive copies an xf and any font, fill or border it edits
 * into a scratch document, changes the copies, then interns each one: a record whose text matches
 * an existing one reuses that index, and any other is appended. Number formats resolve through the
 * part's own numFmts first, then the built-in table. Kind, AnyText, Derive and DateStyle cache
 * their answers by xf index. Load clears every cache, and in this code records are only ever
 * appended, so cached indexes stay valid until the next Load.
 */
#include "CXlsxStyles.h"

#include "CXlsxXml.h"

#include <cctype>
#include <cstring>
#include <iterator>

namespace {

// The order of styleSheet's children, passed to Section so that a missing section is inserted
// among the existing ones at its place.
const char* const kRootOrder[] = { "numFmts", "fonts", "fills", "borders", "cellStyleXfs", "cellXfs", "cellStyles",
                                   "dxfs", "tableStyles", "colors", "extLst" };
// The order of a font's children, used whenever a flag, size, colour or name element is added to a
// font.
const char* const kFontOrder[] = { "b", "i", "strike", "condense", "extend", "outline", "shadow", "u", "vertAlign",
                                   "sz", "color", "name", "family", "charset", "scheme" };
const char* const kBorderOrder[] = { "start", "left", "end", "right", "top", "bottom", "diagonal", "vertical", "horizontal" };
const char* const kXfOrder[] = { "alignment", "protection", "extLst" };
// The sides at indexes 0 to 3 of the m_border and m_borderColor arrays, in both CXlsxCellStyle and
// CXlsxStyleChange.
const char* const kSideNames[] = { "left", "right", "top", "bottom" };

// A built-in number format: one id with its code, used when the part has no numFmt of that id.
struct SBuiltinFormat {
    std::uint32_t id;
    const char* code;
};
const SBuiltinFormat kBuiltinFormats[] = {
    { 0, "General" }, { 1, "0" }, { 2, "0.00" }, { 3, "#,##0" }, { 4, "#,##0.00" }, { 9, "0%" }, { 10, "0.00%" },
    { 11, "0.00E+00" }, { 12, "# ?/?" }, { 13, "# ?""?/?""?" }, { 14, "mm-dd-yy" }, { 15, "d-mmm-yy" }, { 16, "d-mmm" },
    { 17, "mmm-yy" }, { 18, "h:mm AM/PM" }, { 19, "h:mm:ss AM/PM" }, { 20, "h:mm" }, { 21, "h:mm:ss" },
    { 22, "m/d/yy h:mm" }, { 37, "#,##0 ;(#,##0)" }, { 38, "#,##0 ;[Red](#,##0)" }, { 39, "#,##0.00;(#,##0.00)" },
    { 40, "#,##0.00;[Red](#,##0.00)" }, { 45, "mm:ss" }, { 46, "[h]:mm:ss" }, { 47, "mmss.0" }, { 48, "##0.0E+0" },
    { 49, "@" },
};

// In these four tables an array index is the value of the matching CXlsxCellStyle enum, both when
// names are read and when enums are written, so their order must follow the enum order.
const char* const kUnderlineNames[] = { "none", "single", "double", "singleAccounting", "doubleAccounting" };
const char* const kHorizontalNames[] = { "general", "left", "center", "right", "fill", "justify", "centerContinuous", "distributed" };
const char* const kVerticalNames[] = { "bottom", "top", "center", "justify", "distributed" };
const char* const kBorderNames[] = { "none", "thin", "medium", "thick", "dashed", "dotted", "double", "hair" };

// Linear search for value, returning its position or absent. For example, IndexOf(kBorderNames,
// "double", 1) gives 6, and a name that is not listed gives 1.
template <size_t N>
int IndexOf(const char* const (&names)[N], const char* value, int absent)
{
    for (size_t i = 0; i < N; ++i)
        if (std::strcmp(names[i], value) == 0)
            return static_cast<int>(i);
    return absent;
}

// Only exactly eight hex digits pass: "FF00FF00" is accepted, while "00FF00" and "#FF00FF00" are
// refused.
bool IsArgb(const std::string& s)
{
    if (s.size() != 8)
        return false;
    for (char c : s)
        if (!std::isxdigit(static_cast<unsigned char>(c)))
            return false;
    return true;
}

// Only the rgb attribute is read, so a theme or indexed colour comes back as an empty string.
std::string ColorOf(pugi::xml_node color)
{
    const char* rgb = color.attribute("rgb").value();
    return *rgb ? std::string(rgb) : std::string();
}

// Sets <name/> in a font to on (an element without val) or removes it.
void SetFlag(pugi::xml_node font, const char* name, bool on)
{
    pugi::xml_node n = XlsxXml::Child(font, name);
    if (!on) {
        if (n)
            font.remove_child(n);
        return;
    }
    if (!n)
        n = XlsxXml::InsertInOrder(font, name, kFontOrder, std::size(kFontOrder));
    // A val such as "0" left on an existing element would read as off in Describe, where a missing
    // val counts as on.
    n.remove_attribute("val");
}

// Returns the existing child, or a new one placed by the given order.
pugi::xml_node Ensure(pugi::xml_node parent, const char* name, const char* const* order, size_t count)
{
    pugi::xml_node n = XlsxXml::Child(parent, name);
    return n ? n : XlsxXml::InsertInOrder(parent, name, order, count);
}

// Overwrites the attribute, or adds it when it is absent.
void SetAttr(pugi::xml_node node, const char* name, const char* value)
{
    pugi::xml_attribute a = node.attribute(name);
    if (!a)
        a = node.append_attribute(name);
    a.set_value(value);
}

// Builds the memo key of a change. Each field that is set adds a tag, its value's length, a colon
// and the value, so values that hold tags or colons cannot run into each other. For example, font
// name "Arial" with bold on gives "n5:Arialb1:1". Fields that are not set add nothing.
std::string ChangeKey(const CXlsxStyleChange& c)
{
    std::string key;
    auto add = [&key](char tag, const std::string& v) {
        key += tag;
        key += std::to_string(v.size());
        key += ':';
        key += v;
    };
    if (c.m_fontName) add('n', *c.m_fontName);
    if (c.m_fontSize) add('z', std::to_string(*c.m_fontSize));
    if (c.m_bold) add('b', *c.m_bold ? "1" : "0");
    if (c.m_italic) add('i', *c.m_italic ? "1" : "0");
    if (c.m_strikethrough) add('s', *c.m_strikethrough ? "1" : "0");
    if (c.m_shadow) add('h', *c.m_shadow ? "1" : "0");
    if (c.m_underline) add('u', std::to_string(*c.m_underline));
    if (c.m_fontColor) add('c', *c.m_fontColor);
    if (c.m_fillColor) add('f', *c.m_fillColor);
    if (c.m_horizontal) add('H', std::to_string(*c.m_horizontal));
    if (c.m_vertical) add('V', std::to_string(*c.m_vertical));
    if (c.m_wrap) add('w', *c.m_wrap ? "1" : "0");
    // Border styles use tags '0' to '3' and border colours use '4' to '7', one for each side in
    // kSideNames order.
    for (int i = 0; i < 4; ++i) {
        if (c.m_border[i]) add(static_cast<char>('0' + i), std::to_string(*c.m_border[i]));
        if (c.m_borderColor[i]) add(static_cast<char>('4' + i), *c.m_borderColor[i]);
    }
    if (c.m_numberFormat) add('#', *c.m_numberFormat);
    return key;
}

} // namespace

// The smallest stylesheet this code reads: one font, the two fills the reserved-fill step in
// Derive also writes, one border, one style xf and one cell xf.
std::string CXlsxStyles::DefaultXml()
{
    return "<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"yes\"?>\n"
           "<styleSheet xmlns=\"http://schemas.openxmlformats.org/spreadsheetml/2006/main\">"
           "<fonts count=\"1\"><font><sz val=\"11\"/><color theme=\"1\"/><name val=\"Calibri\"/><family val=\"2\"/>"
           "<scheme val=\"minor\"/></font></fonts>"
           "<fills count=\"2\"><fill><patternFill patternType=\"none\"/></fill>"
           "<fill><patternFill patternType=\"gray125\"/></fill></fills>"
           "<borders count=\"1\"><border><left/><right/><top/><bottom/><diagonal/></border></borders>"
           "<cellStyleXfs count=\"1\"><xf numFmtId=\"0\" fontId=\"0\" fillId=\"0\" borderId=\"0\"/></cellStyleXfs>"
           "<cellXfs count=\"1\"><xf numFmtId=\"0\" fontId=\"0\" fillId=\"0\" borderId=\"0\" xfId=\"0\"/></cellXfs>"
           "<cellStyles count=\"1\"><cellStyle name=\"Normal\" xfId=\"0\" builtinId=\"0\"/></cellStyles>"
           "<dxfs count=\"0\"/><tableStyles count=\"0\" defaultTableStyle=\"TableStyleMedium2\" "
           "defaultPivotStyle=\"PivotStyleLight16\"/></styleSheet>";
}

bool CXlsxStyles::Load(const std::string& xml, std::string& error)
{
    // Everything cached from a previous document is dropped, because its indexes would point into
    // the old lists.
    m_doc.reset();
    m_derived.clear();
    m_dateFormats.clear();
    m_dateStyles.clear();
    m_numFmts.clear();
    m_kinds.clear();
    m_textChecked = 0;
    m_anyText = false;
    m_changed = false;
    // parse_declaration keeps the XML declaration as a node of the document.
    pugi::xml_parse_result res = m_doc.load_buffer(xml.data(), xml.size(), pugi::parse_default | pugi::parse_declaration);
    if (!res) {
        error = std::string("styles: ") + res.description();
        return false;
    }
    m_root = m_doc.document_element();
    // The root is matched by local name, so a prefixed styleSheet is accepted. Its prefix is
    // stored in m_prefix and put on every element this code adds.
    if (std::strcmp(XlsxXml::LocalName(m_root.name()), "styleSheet") != 0) {
        error = "styles: no styleSheet element";
        return false;
    }
    m_prefix = XlsxXml::PrefixOf(m_root);
    Collect(m_fonts, "fonts", "font");
    Collect(m_fills, "fills", "fill");
    Collect(m_borders, "borders", "border");
    Collect(m_xfs, "cellXfs", "xf");
    // Style xfs are only read, to find an xf's inherited number format, so they are kept as a
    // plain vector and never interned.
    m_styleXfs.clear();
    pugi::xml_node styleXfs = XlsxXml::Child(m_root, "cellStyleXfs");
    for (pugi::xml_node n = XlsxXml::Child(styleXfs, "xf"); n; n = XlsxXml::NextSibling(n, "xf"))
        m_styleXfs.push_back(n);
    pugi::xml_node fmts = XlsxXml::Child(m_root, "numFmts");
    for (pugi::xml_node f = XlsxXml::Child(fmts, "numFmt"); f; f = XlsxXml::NextSibling(f, "numFmt"))
        m_numFmts[f.attribute("numFmtId").as_uint()] = f.attribute("formatCode").value();
    return true;
}

void CXlsxStyles::Collect(SList& list, const char* section, const char* item)
{
    // The whole list is replaced, so any index left from an earlier Load goes with it.
    list = SList();
    list.m_parent = XlsxXml::Child(m_root, section);
    for (pugi::xml_node n = XlsxXml::Child(list.m_parent, item); n; n = XlsxXml::NextSibling(n, item))
        list.m_items.push_back(n);
}

// Returns the named root section, creating it in kRootOrder position when it is missing.
pugi::xml_node CXlsxStyles::Section(const char* name)
{
    return Ensure(m_root, name, kRootOrder, std::size(kRootOrder));
}

// Finds a record's index by comparing its full node text with every record in the list, and
// appends a copy when nothing matches.
std::uint32_t CXlsxStyles::Intern(SList& list, pugi::xml_node candidate)
{
    // The text index is built on first use from the records already in the list. When two loaded
    // records have the same text, emplace keeps the first index.
    if (!list.m_indexed) {
        for (std::uint32_t i = 0; i < list.m_items.size(); ++i)
            list.m_index.emplace(XlsxXml::NodeText(list.m_items[i]), i);
        list.m_indexed = true;
    }
    std::string key = XlsxXml::NodeText(candidate);
    auto it = list.m_index.find(key);
    if (it != list.m_index.end())
        return it->second;
    // The candidate usually lives in m_scratch, which is reset before later derivations, so it is
    // copied into the real section.
    pugi::xml_node added = list.m_parent.append_copy(candidate);
    std::uint32_t index = static_cast<std::uint32_t>(list.m_items.size());
    list.m_items.push_back(added);
    list.m_index.emplace(std::move(key), index);
    // The section's count is kept equal to the number of records. For example, a third font added
    // sets count="3".
    SetAttr(list.m_parent, "count", std::to_string(list.m_items.size()).c_str());
    m_changed = true;
    return index;
}

std::string CXlsxStyles::NumberFormatCode(std::uint32_t id) const
{
    // Custom formats are checked first, so a numFmt that reuses a built-in id takes precedence.
    auto it = m_numFmts.find(id);
    if (it != m_numFmts.end())
        return it->second;
    for (const SBuiltinFormat& f : kBuiltinFormats)
        if (f.id == id)
            return f.code;
    return "General";
}

// Returns the id of an existing format whose code matches exactly, custom before built-in, and
// otherwise adds a custom numFmt.
std::uint32_t CXlsxStyles::NumberFormatId(const std::string& code)
{
    for (const auto& f : m_numFmts)
        if (f.second == code)
            return f.first;
    for (const SBuiltinFormat& f : kBuiltinFormats)
        if (code == f.code)
            return f.id;
    // New custom ids start at 164 or one above the highest custom id. With customs 164 and 165 the
    // next is 166. With only a custom id 5, it is 164.
    std::uint32_t id = 164;
    if (!m_numFmts.empty() && m_numFmts.rbegin()->first >= id)
        id = m_numFmts.rbegin()->first + 1;
    m_numFmts[id] = code;
    pugi::xml_node fmts = Section("numFmts");
    pugi::xml_node f = fmts.append_child((m_prefix + "numFmt").c_str());
    f.append_attribute("numFmtId") = id;
    f.append_attribute("formatCode") = code.c_str();
    // The count is the number of distinct custom ids held in the map.
    SetAttr(fmts, "count", std::to_string(m_numFmts.size()).c_str());
    m_changed = true;
    return id;
}

// The number format an xf shows: its own numFmtId when it has one, otherwise the one of the
// cellStyleXf named by its xfId. An xf index out of range gives 0 with own false.
std::uint32_t CXlsxStyles::ShownFormatId(std::uint32_t xf, bool& own) const
{
    own = false;
    if (xf >= m_xfs.m_items.size())
        return 0;
    pugi::xml_node node = m_xfs.m_items[xf];
    if (pugi::xml_attribute id = node.attribute("numFmtId")) {
        own = true;
        return id.as_uint();
    }
    const std::uint32_t style = node.attribute("xfId").as_uint();
    return style < m_styleXfs.size() ? m_styleXfs[style].attribute("numFmtId").as_uint() : 0;
}

XlsxNumberFormat::EKind CXlsxStyles::Kind(std::uint32_t xf)
{
    if (xf >= m_xfs.m_items.size())
        return XlsxNumberFormat::Number;
    // m_kinds grows with the xf list. It stores kind + 1, so a 0 entry means that kind has not
    // been worked out yet.
    if (m_kinds.size() < m_xfs.m_items.size())
        m_kinds.resize(m_xfs.m_items.size(), 0);
    if (m_kinds[xf] == 0) {
        bool own = false;
        const std::uint32_t id = ShownFormatId(xf, own);
        auto custom = m_numFmts.find(id);
        const XlsxNumberFormat::EKind kind = custom != m_numFmts.end() ? XlsxNumberFormat::KindOfCode(custom->second)
                                                                       : XlsxNumberFormat::KindOfBuiltin(id);
        m_kinds[xf] = static_cast<std::uint8_t>(kind + 1);
    }
    return static_cast<XlsxNumberFormat::EKind>(m_kinds[xf] - 1);
}

bool CXlsxStyles::IsText(std::uint32_t xf)
{
    return Kind(xf) == XlsxNumberFormat::Text;
}

bool CXlsxStyles::AnyText()
{
    // xfs are only ever added: each is looked at once
    for (; !m_anyText && m_textChecked < m_xfs.m_items.size(); ++m_textChecked)
        m_anyText = IsText(m_textChecked);
    // Once set, m_anyText stays true until the next Load, and later calls only check xfs added
    // since the last check.
    return m_anyText;
}

CXlsxCellStyle CXlsxStyles::Describe(std::uint32_t xfIndex) const
{
    // With no xfs at all, the default CXlsxCellStyle is returned. An index out of range is read as
    // xf 0.
    CXlsxCellStyle s;
    if (m_xfs.m_items.empty())
        return s;
    pugi::xml_node xf = m_xfs.m_items[xfIndex < m_xfs.m_items.size() ? xfIndex : 0];
    std::uint32_t fontId = xf.attribute("fontId").as_uint();
    if (fontId < m_fonts.m_items.size()) {
        pugi::xml_node font = m_fonts.m_items[fontId];
        auto flag = [&font](const char* name) {
            pugi::xml_node n = XlsxXml::Child(font, name);
            // An element without val counts as on, so a bare <b/> means bold.
            return n && XlsxXml::ParseBool(n.attribute("val").value(), true);
        };
        s.m_bold = flag("b");
        s.m_italic = flag("i");
        s.m_strikethrough = flag("strike");
        s.m_shadow = flag("shadow");
        if (pugi::xml_node u = XlsxXml::Child(font, "u")) {
            const char* val = u.attribute("val").value();
            // An underline element without val is single (1), and an unknown val also gives
            // single.
            s.m_underline = static_cast<CXlsxCellStyle::EUnderline>(*val ? IndexOf(kUnderlineNames, val, 1) : 1);
        }
        s.m_fontSize = XlsxXml::Child(font, "sz").attribute("val").as_double();
        s.m_fontName = XlsxXml::Child(font, "name").attribute("val").value();
        s.m_fontColor = ColorOf(XlsxXml::Child(font, "color"));
    }
    std::uint32_t fillId = xf.attribute("fillId").as_uint();
    if (fillId < m_fills.m_items.size()) {
        pugi::xml_node pattern = XlsxXml::Child(m_fills.m_items[fillId], "patternFill");
        // Only a solid pattern reports a fill colour, taken from fgColor. Every other pattern
        // leaves the fill colour empty.
        if (std::strcmp(pattern.attribute("patternType").value(), "solid") == 0)
            s.m_fillColor = ColorOf(XlsxXml::Child(pattern, "fgColor"));
    }
    std::uint32_t borderId = xf.attribute("borderId").as_uint();
    if (borderId < m_borders.m_items.size()) {
        for (int i = 0; i < 4; ++i) {
            pugi::xml_node side = XlsxXml::Child(m_borders.m_items[borderId], kSideNames[i]);
            const char* style = side.attribute("style").value();
            // A side without a style reads as none (0), and an unknown style name reads as thin
            // (1).
            s.m_border[i] = static_cast<CXlsxCellStyle::EBorder>(*style ? IndexOf(kBorderNames, style, 1) : 0);
            s.m_borderColor[i] = ColorOf(XlsxXml::Child(side, "color"));
        }
    }
    if (pugi::xml_node al = XlsxXml::Child(xf, "alignment")) {
        const char* h = al.attribute("horizontal").value();
        const char* v = al.attribute("vertical").value();
        // Unknown alignment names fall back to index 0, which is general horizontally and bottom
        // vertically.
        s.m_horizontal = static_cast<CXlsxCellStyle::EHorizontal>(*h ? IndexOf(kHorizontalNames, h, 0) : 0);
        s.m_vertical = static_cast<CXlsxCellStyle::EVertical>(*v ? IndexOf(kVerticalNames, v, 0) : 0);
        s.m_wrap = XlsxXml::ParseBool(al.attribute("wrapText").value(), false);
    }
    bool own = false;
    s.m_numberFormat = NumberFormatCode(ShownFormatId(xfIndex < m_xfs.m_items.size() ? xfIndex : 0, own));
    return s;
}

// Returns in result the index of an xf equal to xfIndex with change applied, adding records only
// when none match. It returns false with error set when a colour, size or font name is refused,
// and in that case nothing is added.
bool CXlsxStyles::Derive(std::uint32_t xfIndex, const CXlsxStyleChange& change, std::uint32_t& result, std::string& error)
{
    if (xfIndex >= m_xfs.m_items.size())
        xfIndex = 0;
    // The memo key joins the base index and the change key, for example "3|b1:1". A hit skips the
    // checks, because a key that was stored has already passed them.
    std::string memoKey = std::to_string(xfIndex) + "|" + ChangeKey(change);
    auto memo = m_derived.find(memoKey);
    if (memo != m_derived.end()) {
        result = memo->second;
        return true;
    }
    auto badColor = [&error](const std::string& c) {
        error = "not an ARGB colour (FFRRGGBB): \"" + c + "\"";
        return false;
    };
    // A font colour must be ARGB. A fill or border colour may also be empty, which clears it.
    if (change.m_fontColor && !IsArgb(*change.m_fontColor))
        return badColor(*change.m_fontColor);
    if (change.m_fillColor && !change.m_fillColor->empty() && !IsArgb(*change.m_fillColor))
        return badColor(*change.m_fillColor);
    for (int i = 0; i < 4; ++i)
        if (change.m_borderColor[i] && !change.m_borderColor[i]->empty() && !IsArgb(*change.m_borderColor[i]))
            return badColor(*change.m_borderColor[i]);
    // The negated range test also refuses NaN, because every comparison with NaN is false.
    if (change.m_fontSize && !(*change.m_fontSize >= 1 && *change.m_fontSize <= 409)) {
        error = "font size out of range 1..409";
        return false;
    }
    if (change.m_fontName && (change.m_fontName->empty() || change.m_fontName->size() > 255)) {
        error = "a font name must have 1 to 255 characters";
        return false;
    }

    // Every section must exist before records are added to it.
    if (!m_fonts.m_parent) m_fonts.m_parent = Section("fonts");
    if (!m_fills.m_parent) m_fills.m_parent = Section("fills");
    if (!m_borders.m_parent) m_borders.m_parent = Section("borders");
    if (!m_xfs.m_parent) m_xfs.m_parent = Section("cellXfs");
    // The scratch document holds the candidate copies of this call. Intern copies whatever it
    // keeps, so clearing the scratch here loses nothing.
    m_scratch.reset();
    pugi::xml_node xf = ScratchXf(xfIndex);

    if (change.m_fontName || change.m_fontSize || change.m_bold || change.m_italic || change.m_strikethrough
        || change.m_shadow || change.m_underline || change.m_fontColor) {
        std::uint32_t fontId = xf.attribute("fontId").as_uint();
        // The candidate font starts as a copy of the xf's font, or as an empty font when fontId is
        // out of range.
        pugi::xml_node font = fontId < m_fonts.m_items.size() ? m_scratch.append_copy(m_fonts.m_items[fontId])
                                                              : m_scratch.append_child((m_prefix + "font").c_str());
        if (change.m_bold) SetFlag(font, "b", *change.m_bold);
        if (change.m_italic) SetFlag(font, "i", *change.m_italic);
        if (change.m_strikethrough) SetFlag(font, "strike", *change.m_strikethrough);
        if (change.m_shadow) SetFlag(font, "shadow", *change.m_shadow);
        if (change.m_underline) {
            // Underline none removes the element and single leaves it bare. Any other style adds
            // val, for example <u val="double"/>.
            SetFlag(font, "u", *change.m_underline != CXlsxCellStyle::UnderlineNone);
            if (*change.m_underline != CXlsxCellStyle::UnderlineNone && *change.m_underline != CXlsxCellStyle::UnderlineSingle)
                XlsxXml::Child(font, "u").append_attribute("val") = kUnderlineNames[*change.m_underline];
        }
        if (change.m_fontSize) {
            pugi::xml_node sz = Ensure(font, "sz", kFontOrder, std::size(kFontOrder));
            // The attribute is replaced instead of set, so the size is always written through the
            // double overload.
            sz.remove_attribute("val");
            sz.append_attribute("val") = *change.m_fontSize;
        }
        if (change.m_fontColor) {
            // changed in place, so setting a font's own colour finds the font again
            pugi::xml_node color = Ensure(font, "color", kFontOrder, std::size(kFontOrder));
            // Theme, indexed and tint attributes are all removed, leaving the colour defined by
            // rgb alone.
            while (color.first_attribute())
                color.remove_attribute(color.first_attribute());
            color.append_attribute("rgb") = change.m_fontColor->c_str();
        }
        if (change.m_fontName) {
            SetAttr(Ensure(font, "name", kFontOrder, std::size(kFontOrder)), "val", change.m_fontName->c_str());
            // A theme font shows the theme's face whatever it names.
            if (pugi::xml_node scheme = XlsxXml::Child(font, "scheme"))
                font.remove_child(scheme);
        }
        std::uint32_t newFont = Intern(m_fonts, font);
        // applyFont is set only when the xf's font index actually changes. The same holds for
        // fills and borders below.
        if (newFont != fontId) {
            xf.attribute("fontId").set_value(newFont);
            SetAttr(xf, "applyFont", "1");
        }
    }

    if (change.m_fillColor) {
        std::uint32_t fillId = 0;
        // An empty fill colour moves the xf to fill 0.
        if (!change.m_fillColor->empty()) {
            pugi::xml_node fill = m_scratch.append_child((m_prefix + "fill").c_str());
            pugi::xml_node pattern = fill.append_child((m_prefix + "patternFill").c_str());
            pattern.append_attribute("patternType") = "solid";
            pattern.append_child((m_prefix + "fgColor").c_str()).append_attribute("rgb") = change.m_fillColor->c_str();
            pattern.append_child((m_prefix + "bgColor").c_str()).append_attribute("indexed") = 64;
            if (m_fills.m_items.empty()) {
                // Excel expects the two reserved fills first.
                for (const char* type : { "none", "gray125" }) {
                    pugi::xml_node f = m_scratch.append_child((m_prefix + "fill").c_str());
                    f.append_child((m_prefix + "patternFill").c_str()).append_attribute("patternType") = type;
                    Intern(m_fills, f);
                }
            }
            fillId = Intern(m_fills, fill);
        }
        // fillId is sure to exist here, because ScratchXf adds any missing fontId, fillId and
        // borderId as 0.
        if (fillId != xf.attribute("fillId").as_uint()) {
            xf.attribute("fillId").set_value(fillId);
            SetAttr(xf, "applyFill", "1");
        }
    }

    bool borderChange = false;
    for (int i = 0; i < 4; ++i)
        borderChange = borderChange || change.m_border[i] || change.m_borderColor[i];
    if (borderChange) {
        std::uint32_t borderId = xf.attribute("borderId").as_uint();
        // As with fonts, the candidate starts as a copy of the current border, or as an empty one.
        pugi::xml_node border = borderId < m_borders.m_items.size() ? m_scratch.append_copy(m_borders.m_items[borderId])
                                                                    : m_scratch.append_child((m_prefix + "border").c_str());
        for (int i = 0; i < 4; ++i) {
            if (!change.m_border[i] && !change.m_borderColor[i])
                continue;
            pugi::xml_node side = Ensure(border, kSideNames[i], kBorderOrder, std::size(kBorderOrder));
            if (change.m_border[i]) {
                side.remove_attribute("style");
                if (*change.m_border[i] != CXlsxCellStyle::BorderNone)
                    side.append_attribute("style") = kBorderNames[*change.m_border[i]];
            }
            if (change.m_borderColor[i]) {
                if (pugi::xml_node color = XlsxXml::Child(side, "color"))
                    side.remove_child(color);
                if (!change.m_borderColor[i]->empty())
                    side.append_child((m_prefix + "color").c_str()).append_attribute("rgb") = change.m_borderColor[i]->c_str();
            }
            // A side left without a style also drops its colour, so setting only a colour on an
            // unstyled side leaves no colour in the result.
            if (!side.attribute("style"))
                if (pugi::xml_node color = XlsxXml::Child(side, "color"))
                    side.remove_child(color);
        }
        std::uint32_t newBorder = Intern(m_borders, border);
        if (newBorder != borderId) {
            xf.attribute("borderId").set_value(newBorder);
            SetAttr(xf, "applyBorder", "1");
        }
    }

    if (change.m_horizontal || change.m_vertical || change.m_wrap) {
        pugi::xml_node al = Ensure(xf, "alignment", kXfOrder, std::size(kXfOrder));
        if (change.m_horizontal) {
            al.remove_attribute("horizontal");
            if (*change.m_horizontal != CXlsxCellStyle::HorizontalGeneral)
                al.append_attribute("horizontal") = kHorizontalNames[*change.m_horizontal];
        }
        if (change.m_vertical) {
            al.remove_attribute("vertical");
            if (*change.m_vertical != CXlsxCellStyle::VerticalBottom)
                al.append_attribute("vertical") = kVerticalNames[*change.m_vertical];
        }
        if (change.m_wrap) {
            al.remove_attribute("wrapText");
            if (*change.m_wrap)
                al.append_attribute("wrapText") = "1";
        }
        // An alignment with no attributes left is removed, while applyAlignment is still set on
        // the xf.
        if (!al.first_attribute() && !al.first_child())
            xf.remove_child(al);
        SetAttr(xf, "applyAlignment", "1");
    }

    if (change.m_numberFormat) {
        // This may append a new numFmt. An unchanged id leaves applyNumberFormat as it was.
        std::uint32_t id = NumberFormatId(*change.m_numberFormat);
        if (id != xf.attribute("numFmtId").as_uint())
            SetNumberFormat(xf, id);
    }

    // When the list starts empty, the plain xf is interned first, so the derived xf gets index 1
    // or higher.
    if (m_xfs.m_items.empty()) {
        // keep xf 0 the plain default so unstyled cells stay unstyled
        pugi::xml_node plain = m_scratch.append_child((m_prefix + "xf").c_str());
        for (const char* a : { "numFmtId", "fontId", "fillId", "borderId" })
            plain.append_attribute(a) = 0;
        Intern(m_xfs, plain);
    }
    result = Intern(m_xfs, xf);
    // The result is memoised only after every record has been interned, so a refused change is
    // never memoised.
    m_derived.emplace(std::move(memoKey), result);
    return true;
}

// Copies xf into m_scratch as the candidate to edit. With no xfs loaded it starts from an empty
// xf, and ShownFormatId then reports 0.
pugi::xml_node CXlsxStyles::ScratchXf(std::uint32_t xf)
{
    pugi::xml_node copy = m_xfs.m_items.empty() ? m_scratch.append_child((m_prefix + "xf").c_str())
                                                : m_scratch.append_copy(m_xfs.m_items[xf]);
    // an xf without a number format shows its style's: stated, it stays so
    bool own = false;
    const std::uint32_t shown = ShownFormatId(xf, own);
    if (!own)
        copy.append_attribute("numFmtId") = shown;
    // Ids that are missing are added as 0, so that Derive and SetNumberFormat can set their values
    // directly.
    for (const char* a : { "fontId", "fillId", "borderId" })
        if (!copy.attribute(a))
            copy.append_attribute(a) = 0;
    return copy;
}

void CXlsxStyles::SetNumberFormat(pugi::xml_node xf, std::uint32_t id)
{
    // Expects numFmtId to exist already, as it does on every xf that comes from ScratchXf.
    xf.attribute("numFmtId").set_value(id);
    SetAttr(xf, "applyNumberFormat", "1");
}

// Chooses the xf a date written with dateFormat should use in a cell styled xf. It returns false
// when that xf shows text.
bool CXlsxStyles::DateStyle(std::uint32_t xf, const char* dateFormat, std::uint32_t& result)
{
    constexpr std::uint32_t kText = 0xFFFFFFFFu;
    std::uint64_t format = 0;
    // Date formats are numbered in the order they are first seen. The number is kept small so that
    // it fits in the low half of the key.
    while (format < m_dateFormats.size() && m_dateFormats[format] != dateFormat)
        ++format;
    if (format == m_dateFormats.size())
        m_dateFormats.emplace_back(dateFormat);
    // For example, xf 5 with the second format seen gives (5 << 32) | 1.
    const std::uint64_t key = static_cast<std::uint64_t>(xf) << 32 | format;
    auto known = m_dateStyles.find(key);
    if (known == m_dateStyles.end()) {
        std::uint32_t kept = xf;
        bool own = false;
        // Only own is used here. It tells whether the xf states its date format itself or inherits
        // it from its style.
        ShownFormatId(xf, own);
        switch (Kind(xf)) {
        case XlsxNumberFormat::Text:
            // kText marks a text xf in the cache, so a repeated call also returns false without
            // checking again.
            kept = kText;
            break;
        case XlsxNumberFormat::Date:
            if (!own) {
                // a date of the cell style's: stated in the cell's own xf,
                // so that no reader falls back to General
                m_scratch.reset();
                kept = Intern(m_xfs, ScratchXf(xf));
            }
            break;
        default: {
            // General, however spelt, and formats that would show the
            // serial as a plain number
            CXlsxStyleChange change;
            change.m_numberFormat = std::string(dateFormat);
            std::string unused; // a number format alone is never refused
            // The derived xf has the same font, fill, border and alignment, with dateFormat as its
            // number format.
            Derive(xf, change, kept, unused);
            break;
        }
        }
        known = m_dateStyles.emplace(key, kept).first;
    }
    // A cached kText result is reported as false, and result is left untouched.
    if (known->second == kText)
        return false;
    result = known->second;
    return true;
}

// Writes the whole document, including every record added since Load.
std::string CXlsxStyles::Serialize()
{
    return XlsxXml::DocumentText(m_doc);
}
