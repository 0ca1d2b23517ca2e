// The workbook's style sheet (xl/styles.xml): reads the effective formatting
// of a cell format (xf) and derives new formats from old ones. A derived
// format clones the xf and the font, fill or border it changes, reusing an
// identical record where one exists, so styles never grow without bound.
#pragma once

#include "CXlsxNumberFormat.h"
#include "CXlsxStyle.h"

#include <pugixml.hpp>

#include <cstdint>
#include <map>
#include <string>
#include <unordered_map>
#include <vector>

class CXlsxStyles
{
public:
    bool Load(const std::string& xml, std::string& error);
    static std::string DefaultXml();  // a minimal style sheet for a new workbook

    std::uint32_t XfCount() const { return static_cast<std::uint32_t>(m_xfs.m_items.size()); }
    CXlsxCellStyle Describe(std::uint32_t xf) const;
    // The xf that is xf with change applied; false (with error) when a value
    // of change is not acceptable.
    bool Derive(std::uint32_t xf, const CXlsxStyleChange& change, std::uint32_t& result, std::string& error);
    // The xf a date typed into a cell of format xf is kept in: xf itself when
    // it shows dates or times, else xf with the date format given (one
    // derived xf for each base xf and date format, however many cells take
    // it), so no typed date shows as a plain number. False when xf formats
    // its cells as text: the typed text stays text.
    bool DateStyle(std::uint32_t xf, const char* dateFormat, std::uint32_t& result);
    // Whether xf formats its cells as text ("@", however spelt): what is
    // typed into them stays the text it is.
    bool IsText(std::uint32_t xf);
    // Whether any xf does; false spares looking cells up at all.
    bool AnyText();

    bool IsChanged() const { return m_changed; }
    std::string Serialize();

private:
    struct SList {
        pugi::xml_node m_parent;                 // <fonts>, <fills>, <borders>, <cellXfs>
        std::vector<pugi::xml_node> m_items;
        std::unordered_map<std::string, std::uint32_t> m_index; // serialised record -> first index
        bool m_indexed = false;
    };
    pugi::xml_node Section(const char* name);
    void Collect(SList& list, const char* section, const char* item);
    std::uint32_t Intern(SList& list, pugi::xml_node candidate); // index of an identical record, candidate added when new
    std::string NumberFormatCode(std::uint32_t id) const;
    std::uint32_t NumberFormatId(const std::string& code);
    // The number format xf shows: its own, else its cell style's (an xf
    // that names none takes the style's), else General. own tells which.
    std::uint32_t ShownFormatId(std::uint32_t xf, bool& own) const;
    XlsxNumberFormat::EKind Kind(std::uint32_t xf);
    // A copy of xf in the scratch document with the attributes every xf needs.
    pugi::xml_node ScratchXf(std::uint32_t xf);
    static void SetNumberFormat(pugi::xml_node xf, std::uint32_t id);

    pugi::xml_document m_doc;
    pugi::xml_document m_scratch;   // candidates are built here before interning
    pugi::xml_node m_root;
    std::string m_prefix;
    SList m_fonts, m_fills, m_borders, m_xfs;
    std::vector<pugi::xml_node> m_styleXfs;                  // <cellStyleXfs>
    std::vector<std::uint8_t> m_kinds;                       // per xf: EKind + 1, 0 not known yet
    std::uint32_t m_textChecked = 0;                         // xfs AnyText has looked at
    bool m_anyText = false;
    std::map<std::uint32_t, std::string> m_numFmts;   // custom formats
    std::unordered_map<std::string, std::uint32_t> m_derived; // (xf, change) -> xf
    std::vector<std::string> m_dateFormats;                   // the date formats asked for
    std::unordered_map<std::uint64_t, std::uint32_t> m_dateStyles; // (xf, date format) -> xf, kText for text
    bool m_changed = false;
};
