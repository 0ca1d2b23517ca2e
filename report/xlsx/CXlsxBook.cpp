/*
 * Keeps an xlsx package in memory, along with the parsed workbook, relationships and content-types
 * XML needed to open, create, rename sheets in and save a workbook. Open checks the file's leading
 * bytes and the archive; New writes a minimal one-sheet package. Both then run Load, which follows
 * the package relationships to the workbook part, loads shared strings and styles into the shared
 * context, builds a CXlsxSheet per worksheet and registers sheet, defined and table names. Save
 * serialises only changed parts and updates relationships, content types and calculation settings.
 * WritePackage then writes a temporary file and renames it over the target. Errors land in the
 * string given to the constructor.
 */
#include "CXlsxBook.h"

#include "CXlsxFormulaText.h"
#include "CXlsxPartReferences.h"
#include "CXlsxSheetPart.h"
#include "CXlsxWorkbook.h"
#include "CXlsxXml.h"

#include <cctype>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <iterator>
#include <strings.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// Schema order of the workbook element's children. InsertInOrder uses it to place a new calcPr,
// e.g. after definedNames and before oleSize.
const char* const kWorkbookOrder[] = {
    "fileVersion", "fileSharing", "workbookPr", "workbookProtection", "bookViews", "sheets", "functionGroups",
    "externalReferences", "definedNames", "calcPr", "oleSize", "customWorkbookViews", "pivotCaches",
    "smartTagPr", "smartTagTypes", "webPublishing", "fileRecoveryPr", "webPublishObjects", "extLst",
};
// AddRelationship puts this before a short type, so "styles" becomes this namespace plus
// "/styles".
const char kRelNs[] = "http://schemas.openxmlformats.org/officeDocument/2006/relationships";
const char kSharedStringsType[] = "application/vnd.openxmlformats-officedocument.spreadsheetml.sharedStrings+xml";
const char kStylesType[] = "application/vnd.openxmlformats-officedocument.spreadsheetml.styles+xml";
const char kTableType[] = "application/vnd.openxmlformats-officedocument.spreadsheetml.table+xml";

// Main-part content types of the four workbook kinds, paired up in WorkbookTypeFor.
const char kSheetMainType[] = "application/vnd.openxmlformats-officedocument.spreadsheetml.sheet.main+xml";
const char kTemplateMainType[] = "application/vnd.openxmlformats-officedocument.spreadsheetml.template.main+xml";
const char kMacroSheetMainType[] = "application/vnd.ms-excel.sheet.macroEnabled.main+xml";
const char kMacroTemplateMainType[] = "application/vnd.ms-excel.template.macroEnabled.main+xml";

// The workbook type a file of that name must carry, when it differs from
// the one it has only in being a template or not; null when it fits.
const char* WorkbookTypeFor(const std::string& path, const char* type)
{
    // The extension is taken lower-cased with its dot, and only when the last dot follows the last
    // slash. "dir.v1/report" therefore has no extension.
    std::string ext;
    size_t dot = path.rfind('.');
    if (dot != std::string::npos && path.find('/', dot) == std::string::npos)
        for (size_t i = dot; i < path.size(); ++i)
            ext += static_cast<char>(std::tolower(static_cast<unsigned char>(path[i])));
    struct SPair {
        const char* m_ext;
        const char* m_from;
        const char* m_to;
    } pairs[] = {
        { ".xlsx", kTemplateMainType, kSheetMainType },
        { ".xltx", kSheetMainType, kTemplateMainType },
        { ".xlsm", kMacroTemplateMainType, kMacroSheetMainType },
        { ".xltm", kMacroSheetMainType, kMacroTemplateMainType },
    };
    // For "out.XLSX" with the template type this returns the sheet type. A type that already fits,
    // or an unlisted extension, gives null. Swaps happen only inside the macro or non-macro pair.
    for (const SPair& p : pairs)
        if (ext == p.m_ext && strcasecmp(type, p.m_from) == 0)
            return p.m_to;
    return nullptr;
}

// Case-sensitive suffix test, used on relationship and content types.
bool EndsWith(const char* text, const char* suffix)
{
    size_t a = std::strlen(text), b = std::strlen(suffix);
    return a >= b && std::strcmp(text + a - b, suffix) == 0;
}

// Lets unique_ptr close the FILE at scope end, including on early return.
struct CFileCloser {
    void operator()(std::FILE* f) const { std::fclose(f); }
};

// Parts of the package New writes: content types, root relationships to xl/workbook.xml, a
// workbook with the single sheet "Sheet1", its relationships to the sheet and styles, and an empty
// sheet.
const char kNewContentTypes[] =
    "<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"yes\"?>\n"
    "<Types xmlns=\"http://schemas.openxmlformats.org/package/2006/content-types\">"
    "<Default Extension=\"rels\" ContentType=\"application/vnd.openxmlformats-package.relationships+xml\"/>"
    "<Default Extension=\"xml\" ContentType=\"application/xml\"/>"
    "<Override PartName=\"/xl/workbook.xml\" ContentType=\"application/vnd.openxmlformats-officedocument.spreadsheetml.sheet.main+xml\"/>"
    "<Override PartName=\"/xl/worksheets/sheet1.xml\" ContentType=\"application/vnd.openxmlformats-officedocument.spreadsheetml.worksheet+xml\"/>"
    "<Override PartName=\"/xl/styles.xml\" ContentType=\"application/vnd.openxmlformats-officedocument.spreadsheetml.styles+xml\"/>"
    "</Types>";
const char kNewRootRels[] =
    "<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"yes\"?>\n"
    "<Relationships xmlns=\"http://schemas.openxmlformats.org/package/2006/relationships\">"
    "<Relationship Id=\"rId1\" Type=\"http://schemas.openxmlformats.org/officeDocument/2006/relationships/officeDocument\" Target=\"xl/workbook.xml\"/>"
    "</Relationships>";
const char kNewWorkbook[] =
    "<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"yes\"?>\n"
    "<workbook xmlns=\"http://schemas.openxmlformats.org/spreadsheetml/2006/main\" "
    "xmlns:r=\"http://schemas.openxmlformats.org/officeDocument/2006/relationships\">"
    "<bookViews><workbookView/></bookViews>"
    "<sheets><sheet name=\"Sheet1\" sheetId=\"1\" r:id=\"rId1\"/></sheets><calcPr calcId=\"191029\"/></workbook>";
const char kNewWorkbookRels[] =
    "<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"yes\"?>\n"
    "<Relationships xmlns=\"http://schemas.openxmlformats.org/package/2006/relationships\">"
    "<Relationship Id=\"rId1\" Type=\"http://schemas.openxmlformats.org/officeDocument/2006/relationships/worksheet\" Target=\"worksheets/sheet1.xml\"/>"
    "<Relationship Id=\"rId2\" Type=\"http://schemas.openxmlformats.org/officeDocument/2006/relationships/styles\" Target=\"styles.xml\"/>"
    "</Relationships>";
const char kNewSheet[] =
    "<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"yes\"?>\n"
    "<worksheet xmlns=\"http://schemas.openxmlformats.org/spreadsheetml/2006/main\" "
    "xmlns:r=\"http://schemas.openxmlformats.org/officeDocument/2006/relationships\">"
    "<dimension ref=\"A1\"/><sheetViews><sheetView tabSelected=\"1\" workbookViewId=\"0\"/></sheetViews>"
    "<sheetFormatPr defaultRowHeight=\"15\"/><sheetData/>"
    "<pageMargins left=\"0.7\" right=\"0.7\" top=\"0.75\" bottom=\"0.75\" header=\"0.3\" footer=\"0.3\"/></worksheet>";

} // namespace

CXlsxBook::CXlsxBook(std::string& error) : m_error(error)
{
    // m_error refers to the caller's string, and the context gets a pointer to the same string, so
    // sheet parts report into it too.
    m_context.m_error = &error;
}

bool CXlsxBook::Open(const std::string& path)
{
    unsigned char magic[8] = {};
    size_t got = 0;
    {
        std::unique_ptr<std::FILE, CFileCloser> f(std::fopen(path.c_str(), "rb"));
        if (!f) {
            m_error = "cannot open " + path + ": " + std::strerror(errno);
            return false;
        }
        // At most eight bytes are read, and the file is closed at the end of the block before the
        // archive opens it again.
        got = std::fread(magic, 1, sizeof magic, f.get());
    }
    static const unsigned char ole[8] = { 0xD0, 0xCF, 0x11, 0xE0, 0xA1, 0xB1, 0x1A, 0xE1 };
    // A file starting with this fixed eight-byte signature is refused with the message below.
    if (got == 8 && std::memcmp(magic, ole, 8) == 0) {
        m_error = path + " is an Excel 97-2003 (.xls) binary or an encrypted workbook; only .xlsx workbooks can be opened";
        return false;
    }
    // An xlsx file is a zip archive, and such a file starts with "PK"; fewer than four bytes
    // cannot be one.
    if (got < 4 || magic[0] != 'P' || magic[1] != 'K') {
        m_error = path + " is not an .xlsx workbook (not a zip archive)";
        return false;
    }
    std::string why;
    if (!m_package.OpenArchive(path, why)) {
        m_error = path + " is not an .xlsx workbook (" + why + ")";
        return false;
    }
    if (!Load()) {
        // Load's error gets the path put in front.
        m_error = path + ": " + m_error;
        return false;
    }
    return true;
}

bool CXlsxBook::New()
{
    // Reset drops the previous contents. Load then parses the fixed parts exactly as it would an
    // opened file, so both paths end in the same state.
    m_package.Reset();
    m_package.Write("[Content_Types].xml", kNewContentTypes);
    m_package.Write("_rels/.rels", kNewRootRels);
    m_package.Write("xl/workbook.xml", kNewWorkbook);
    m_package.Write("xl/_rels/workbook.xml.rels", kNewWorkbookRels);
    m_package.Write("xl/worksheets/sheet1.xml", kNewSheet);
    m_package.Write("xl/styles.xml", CXlsxStyles::DefaultXml());
    return Load();
}

bool CXlsxBook::ReadXml(const std::string& part, pugi::xml_document& doc, bool required)
{
    std::string data;
    // A missing optional part returns true with doc untouched. A missing required part fails with
    // an error.
    if (!m_package.Has(part)) {
        if (required)
            m_error = "no workbook in the archive (part " + part + " is missing)";
        return !required;
    }
    if (!m_package.Read(part, data, m_error))
        return false;
    pugi::xml_parse_result res = doc.load_buffer(data.data(), data.size(), XlsxXml::ParseFlags);
    if (!res) {
        m_error = part + ": " + res.description();
        return false;
    }
    return true;
}

// Steps run in this order: root relationships, then the workbook part, then content types,
// workbook XML and its relationships, then strings and styles, then sheets, then names. Sheets
// load only after strings and styles are in the shared context.
bool CXlsxBook::Load()
{
    pugi::xml_document rootRels;
    if (!m_package.Has("_rels/.rels")) {
        m_error = "no workbook in the archive (it has no package relationships)";
        return false;
    }
    if (!ReadXml("_rels/.rels", rootRels, true))
        return false;
    // If several relationships are officeDocument, the last one wins.
    for (pugi::xml_node r = XlsxXml::Child(rootRels.document_element(), "Relationship"); r;
         r = XlsxXml::NextSibling(r, "Relationship"))
        if (EndsWith(r.attribute("Type").value(), "/officeDocument"))
            m_workbookPart = CXlsxPackage::ResolveTarget("", r.attribute("Target").value());
    if (m_workbookPart.empty() || !m_package.Has(m_workbookPart)) {
        m_error = "no workbook in the archive";
        return false;
    }
    m_relsPart = CXlsxPackage::RelsName(m_workbookPart);
    if (!ReadXml("[Content_Types].xml", m_types, true) || !ReadXml(m_workbookPart, m_workbook, true)
        || !ReadXml(m_relsPart, m_rels, true))
        return false;
    pugi::xml_node wb = m_workbook.document_element();
    if (std::strcmp(XlsxXml::LocalName(wb.name()), "workbook") != 0) {
        m_error = "no workbook in the archive (" + m_workbookPart + " is no workbook)";
        return false;
    }

    // Defaults to false when workbookPr or its date1904 attribute is absent.
    m_context.m_date1904 = XlsxXml::ParseBool(XlsxXml::Child(wb, "workbookPr").attribute("date1904").value(), false);

    struct SRel {
        std::string m_id, m_type, m_part;
    };
    std::vector<SRel> rels;
    for (pugi::xml_node r = XlsxXml::Child(m_rels.document_element(), "Relationship"); r;
         r = XlsxXml::NextSibling(r, "Relationship")) {
        // External targets are not package parts and get no entry.
        if (std::strcmp(r.attribute("TargetMode").value(), "External") == 0)
            continue;
        rels.push_back({ r.attribute("Id").value(), r.attribute("Type").value(),
                         CXlsxPackage::ResolveTarget(m_workbookPart, r.attribute("Target").value()) });
        const SRel& rel = rels.back();
        // When a type appears more than once, the last relationship of that type is used.
        if (EndsWith(rel.m_type.c_str(), "/sharedStrings"))
            m_stringsPart = rel.m_part;
        else if (EndsWith(rel.m_type.c_str(), "/styles"))
            m_stylesPart = rel.m_part;
        else if (EndsWith(rel.m_type.c_str(), "/calcChain")) {
            m_calcChainPart = rel.m_part;
            m_calcChainRel = rel.m_id;
        }
    }

    std::string data;
    if (!m_stringsPart.empty() && m_package.Has(m_stringsPart)) {
        if (!m_package.Read(m_stringsPart, data, m_error) || !m_context.m_strings.Load(data, m_error))
            return false;
    } else {
        // The part name is cleared so Save creates a shared strings part if strings change.
        m_stringsPart.clear();
        m_context.m_strings.Clear();
    }
    if (!m_stylesPart.empty() && m_package.Has(m_stylesPart)) {
        if (!m_package.Read(m_stylesPart, data, m_error) || !m_context.m_styles.Load(data, m_error))
            return false;
    } else {
        m_stylesPart.clear();
        // The built-in default styles are used. The empty part name makes Save create a styles
        // part once styles change.
        if (!m_context.m_styles.Load(CXlsxStyles::DefaultXml(), m_error))
            return false;
    }

    pugi::xml_node sheets = XlsxXml::Child(wb, "sheets");
    // Holds, for each sheet element in order, its 1-based worksheet number, or 0 for anything
    // else. Elements [worksheet, chart, worksheet] give [1, 0, 2].
    std::vector<int> worksheetAt;
    for (pugi::xml_node s = XlsxXml::Child(sheets, "sheet"); s; s = XlsxXml::NextSibling(s, "sheet")) {
        std::string id = XlsxXml::RelId(s).value();
        const SRel* rel = nullptr;
        for (const SRel& r : rels)
            if (r.m_id == id)
                rel = &r;
        worksheetAt.push_back(0);
        if (!rel || !EndsWith(rel->m_type.c_str(), "/worksheet"))
            continue; // chart sheets and the like stay as they are
        // Numbers count worksheets only, so chart sheets leave no gap.
        worksheetAt.back() = static_cast<int>(m_sheets.size()) + 1;
        m_context.m_names.AddSheet(s.attribute("name").value(), worksheetAt.back());
        auto part = std::make_unique<CXlsxSheetPart>(m_context);
        part->m_name = s.attribute("name").value();
        part->m_partName = rel->m_part;
        part->m_index = static_cast<int>(m_sheets.size()) + 1;
        if (!m_package.Read(rel->m_part, data, m_error) || !part->Load(data, m_error))
            return false;
        // m_sheets and m_sheetNodes grow together: entry i of each belongs to worksheet i+1, which
        // Rename relies on.
        m_sheets.push_back(std::make_unique<CXlsxSheet>(CXlsxSheetKey(), m_context, std::move(part)));
        m_sheetNodes.push_back(s);
    }
    ReadNames(worksheetAt);
    return true;
}

void CXlsxBook::ReadNames(const std::vector<int>& worksheetAt)
{
    // The external reference count is set before any names are added.
    unsigned long externals = 0;
    pugi::xml_node references = XlsxXml::Child(m_workbook.document_element(), "externalReferences");
    for (pugi::xml_node e = XlsxXml::Child(references, "externalReference"); e;
         e = XlsxXml::NextSibling(e, "externalReference"))
        ++externals;
    m_context.m_names.SetExternalCount(externals);
    pugi::xml_node names = XlsxXml::Child(m_workbook.document_element(), "definedNames");
    for (pugi::xml_node d = XlsxXml::Child(names, "definedName"); d; d = XlsxXml::NextSibling(d, "definedName")) {
        pugi::xml_attribute local = d.attribute("localSheetId");
        if (!local) {
            // A name without localSheetId is global and gets 0.
            m_context.m_names.AddName(d.attribute("name").value(), 0);
            continue;
        }
        // a name of a chart sheet, or of none, names nothing a cell can use
        const unsigned position = local.as_uint(~0u);
        // A missing or unparsable attribute yields ~0u, which fails the range check.
        if (position < worksheetAt.size() && worksheetAt[position])
            m_context.m_names.AddName(d.attribute("name").value(), worksheetAt[position]);
    }
    for (pugi::xml_node o = XlsxXml::Child(m_types.document_element(), "Override"); o;
         o = XlsxXml::NextSibling(o, "Override")) {
        if (!EndsWith(o.attribute("ContentType").value(), kTableType))
            continue;
        // a table that cannot be read names nothing: no reader could use it
        std::string part;
        pugi::xml_document doc;
        if (!ReadOverridden(o, part, doc))
            continue;
        pugi::xml_node table = doc.document_element();
        std::vector<std::string> columns;
        pugi::xml_node list = XlsxXml::Child(table, "tableColumns");
        for (pugi::xml_node c = XlsxXml::Child(list, "tableColumn"); c; c = XlsxXml::NextSibling(c, "tableColumn"))
            columns.push_back(XlsxXml::DecodeEscapes(c.attribute("name").value()));
        // formulas name a table by its display name
        pugi::xml_attribute name = table.attribute("displayName");
        // displayName is used when present; name is the fallback.
        m_context.m_names.AddTable((name ? name : table.attribute("name")).value(), columns);
    }
}

std::string CXlsxBook::AddRelationship(const std::string& type, const std::string& target)
{
    pugi::xml_node root = m_rels.document_element();
    // Picks the lowest free rIdN: with rId1 and rId3 in use, the result is rId2.
    int next = 1;
    for (;; ++next) {
        std::string id = "rId" + std::to_string(next);
        bool used = false;
        for (pugi::xml_node r = XlsxXml::Child(root, "Relationship"); r && !used; r = XlsxXml::NextSibling(r, "Relationship"))
            used = id == r.attribute("Id").value();
        if (!used)
            break;
    }
    std::string id = "rId" + std::to_string(next);
    // The new element takes the root element's namespace prefix.
    pugi::xml_node r = root.append_child((XlsxXml::PrefixOf(root) + "Relationship").c_str());
    r.append_attribute("Id") = id.c_str();
    r.append_attribute("Type") = (std::string(kRelNs) + "/" + type).c_str();
    r.append_attribute("Target") = target.c_str();
    m_relsChanged = true;
    return id;
}

void CXlsxBook::RemoveRelationship(const std::string& id)
{
    pugi::xml_node root = m_rels.document_element();
    for (pugi::xml_node r = XlsxXml::Child(root, "Relationship"); r; r = XlsxXml::NextSibling(r, "Relationship")) {
        if (id == r.attribute("Id").value()) {
            root.remove_child(r);
            m_relsChanged = true;
            return;
        }
    }
}

void CXlsxBook::AddOverride(const std::string& part, const std::string& contentType)
{
    pugi::xml_node root = m_types.document_element();
    std::string name = "/" + part;
    // Part names compare ignoring case. An existing override stays as it is, even if its content
    // type differs.
    for (pugi::xml_node o = XlsxXml::Child(root, "Override"); o; o = XlsxXml::NextSibling(o, "Override"))
        if (strcasecmp(o.attribute("PartName").value(), name.c_str()) == 0)
            return;
    pugi::xml_node o = root.append_child((XlsxXml::PrefixOf(root) + "Override").c_str());
    o.append_attribute("PartName") = ("/" + part).c_str();
    o.append_attribute("ContentType") = contentType.c_str();
    m_typesChanged = true;
}

void CXlsxBook::MatchWorkbookType(const std::string& path)
{
    // A template saved as a workbook (or back) says so, or Excel refuses
    // the file for its extension.
    std::string name = "/" + m_workbookPart;
    // Only the first override naming the workbook part is checked. Without one, nothing changes.
    for (pugi::xml_node o = XlsxXml::Child(m_types.document_element(), "Override"); o;
         o = XlsxXml::NextSibling(o, "Override")) {
        if (strcasecmp(o.attribute("PartName").value(), name.c_str()) != 0)
            continue;
        if (const char* type = WorkbookTypeFor(path, o.attribute("ContentType").value())) {
            o.attribute("ContentType") = type;
            m_typesChanged = true;
        }
        return;
    }
}

void CXlsxBook::RemoveOverride(const std::string& part)
{
    pugi::xml_node root = m_types.document_element();
    std::string name = "/" + part;
    for (pugi::xml_node o = XlsxXml::Child(root, "Override"); o; o = XlsxXml::NextSibling(o, "Override")) {
        if (strcasecmp(o.attribute("PartName").value(), name.c_str()) == 0) {
            root.remove_child(o);
            m_typesChanged = true;
            return;
        }
    }
}

std::string CXlsxBook::NewPartName(const std::string& file) const
{
    // Places the file beside the workbook part: "xl/workbook.xml" with "styles.xml" gives
    // "xl/styles.xml". Callers pass the bare file as the relationship target, which resolves
    // relative to the workbook part.
    size_t slash = m_workbookPart.rfind('/');
    return slash == std::string::npos ? file : m_workbookPart.substr(0, slash + 1) + file;
}

bool CXlsxBook::Rename(int index, const std::string& name)
{
    // Checks run in this order: index range, name validity, clash with another worksheet, clash
    // with any other sheet element. Only then does an unchanged name return early.
    if (index < 1 || index > static_cast<int>(m_sheets.size())) {
        m_error = "no sheet number " + std::to_string(index);
        return false;
    }
    std::string why;
    if (!CXlsxWorkbook::CheckSheetName(name, why)) {
        m_error = why;
        return false;
    }
    CXlsxSheetPart& part = *m_sheets[static_cast<size_t>(index - 1)]->m_part;
    for (const auto& sheet : m_sheets)
        if (sheet->m_part.get() != &part && XlsxFormulaText::SameSheetName(sheet->m_part->m_name, name)) {
            m_error = "a sheet named \"" + sheet->m_part->m_name + "\" already exists";
            return false;
        }
    // chart sheets share the name space
    pugi::xml_node sheets = XlsxXml::Child(m_workbook.document_element(), "sheets");
    pugi::xml_node own = m_sheetNodes[static_cast<size_t>(index - 1)];
    for (pugi::xml_node s = XlsxXml::Child(sheets, "sheet"); s; s = XlsxXml::NextSibling(s, "sheet"))
        if (s != own && XlsxFormulaText::SameSheetName(s.attribute("name").value(), name)) {
            m_error = "a sheet named \"" + std::string(s.attribute("name").value()) + "\" already exists";
            return false;
        }
    if (part.m_name == name)
        return true;
    std::string old = part.m_name;
    // After this, the workbook XML, the part, the name registry, defined names, every sheet's
    // formulas and references, and other referencing parts are all updated to the new name.
    own.attribute("name").set_value(name.c_str());
    part.m_name = name;
    m_context.m_names.RenameSheet(old, name);
    m_workbookChanged = true;

    pugi::xml_node names = XlsxXml::Child(m_workbook.document_element(), "definedNames");
    for (pugi::xml_node d = XlsxXml::Child(names, "definedName"); d; d = XlsxXml::NextSibling(d, "definedName")) {
        std::string text = d.text().get();
        if (XlsxFormulaText::RenameSheet(text, old, name))
            d.text().set(text.c_str());
    }
    for (const auto& sheet : m_sheets) {
        CXlsxSheetPart& p = *sheet->m_part;
        for (CXlsxFormula& f : p.m_cells.Formulas())
            if (XlsxFormulaText::RenameSheet(f.m_text, old, name))
                p.m_changed = true;
        p.RenameSheetReferences(old, name);
    }
    RenameInParts(old, name);
    return true;
}

bool CXlsxBook::ReadOverridden(pugi::xml_node override, std::string& part, pugi::xml_document& doc)
{
    // The override's PartName starts with "/", while package paths do not.
    part = override.attribute("PartName").value();
    if (!part.empty() && part[0] == '/')
        part.erase(0, 1);
    std::string data, why;
    // Returns false when the part is missing, unreadable or not valid XML. Read errors are
    // discarded.
    return m_package.Has(part) && m_package.Read(part, data, why)
        && doc.load_buffer(data.data(), data.size(), XlsxXml::ParseFlags);
}

void CXlsxBook::RenameInParts(const std::string& oldName, const std::string& newName)
{
    for (pugi::xml_node o = XlsxXml::Child(m_types.document_element(), "Override"); o;
         o = XlsxXml::NextSibling(o, "Override")) {
        // Only parts whose content type may hold sheet references are parsed, and only the ones
        // actually renamed are written back.
        if (!XlsxPartReferences::MayHoldReferences(o.attribute("ContentType").value()))
            continue;
        // a part that cannot be read is left as it is: no reader could use it
        std::string part;
        pugi::xml_document doc;
        if (!ReadOverridden(o, part, doc))
            continue;
        if (XlsxPartReferences::RenameSheet(doc, oldName, newName))
            m_package.Write(part, XlsxXml::DocumentText(doc));
    }
}

bool CXlsxBook::Save(const std::string& path, int level)
{
    // A template's formulas carry the results they had while it was empty;
    // a reader that does not recalculate on load would show them. The file
    // goes without them; the workbook in memory reads as it did.
    const bool withResults = !m_context.m_cellsChanged;
    // Once any cell has changed, withResults is false. Unchanged sheets that hold cached results
    // are then rewritten as well, without those results.
    for (const auto& sheet : m_sheets) {
        CXlsxSheetPart& part = *sheet->m_part;
        if (part.m_changed || (!withResults && part.m_cells.HasCachedResults()))
            m_package.Write(part.m_partName, part.Serialize(withResults));
    }

    if (m_context.m_strings.IsChanged()) {
        if (m_stringsPart.empty()) {
            // The new part sits beside the workbook part, and the relationship target is relative
            // to it.
            m_stringsPart = NewPartName("sharedStrings.xml");
            AddRelationship("sharedStrings", "sharedStrings.xml");
        }
        // readers find the table by its content type too
        AddOverride(m_stringsPart, kSharedStringsType);
        m_package.Write(m_stringsPart, m_context.m_strings.Serialize());
    }
    if (m_context.m_styles.IsChanged()) {
        if (m_stylesPart.empty()) {
            m_stylesPart = NewPartName("styles.xml");
            AddRelationship("styles", "styles.xml");
        }
        AddOverride(m_stylesPart, kStylesType);
        m_package.Write(m_stylesPart, m_context.m_styles.Serialize());
    }
    if (m_context.m_cellsChanged) {
        // Cached results are stale and the calculation chain may name cells
        // that no longer hold formulas: Excel rebuilds both on load.
        if (!m_calcChainPart.empty()) {
            // The calculation chain is removed from the package, the relationships and the content
            // types together, so nothing keeps pointing at it.
            m_package.Remove(m_calcChainPart);
            RemoveRelationship(m_calcChainRel);
            RemoveOverride(m_calcChainPart);
            m_calcChainPart.clear();
        }
        pugi::xml_node wb = m_workbook.document_element();
        pugi::xml_node calc = XlsxXml::Child(wb, "calcPr");
        if (!calc)
            calc = XlsxXml::InsertInOrder(wb, "calcPr", kWorkbookOrder, std::size(kWorkbookOrder));
        // Any value other than "1", such as "true", is replaced. The workbook counts as changed
        // only when a rewrite happens.
        if (!calc.attribute("fullCalcOnLoad") || std::strcmp(calc.attribute("fullCalcOnLoad").value(), "1") != 0) {
            calc.remove_attribute("fullCalcOnLoad");
            calc.append_attribute("fullCalcOnLoad") = "1";
            m_workbookChanged = true;
        }
    }
    if (m_workbookChanged)
        m_package.Write(m_workbookPart, XlsxXml::DocumentText(m_workbook));
    if (m_relsChanged)
        m_package.Write(m_relsPart, XlsxXml::DocumentText(m_rels));
    // Runs on every save because the needed type depends on the target path. It runs before the
    // content types are written.
    MatchWorkbookType(path);
    if (m_typesChanged)
        m_package.Write("[Content_Types].xml", XlsxXml::DocumentText(m_types));
    return WritePackage(path, level);
}

bool CXlsxBook::WritePackage(const std::string& path, int level)
{
    // "/out.xlsx" gives dir "/" and temp "/.out.xlsx.XXXXXX". "out.xlsx" gives
    // "./.out.xlsx.XXXXXX".
    size_t slash = path.rfind('/');
    std::string dir = slash == std::string::npos ? "." : slash == 0 ? "/" : path.substr(0, slash);
    std::string base = slash == std::string::npos ? path : path.substr(slash + 1);
    if (base.empty()) {
        m_error = "no file name in " + path;
        return false;
    }
    // The temporary file sits in the target's directory, so rename replaces the target in one
    // step. On any failure the target is left as it was.
    std::string temp = (dir == "/" ? "" : dir) + "/." + base + ".XXXXXX";
    std::vector<char> name(temp.begin(), temp.end());
    name.push_back('\0');
    int fd = mkstemp(name.data());
    if (fd < 0) {
        m_error = "cannot write in " + dir + ": " + std::strerror(errno);
        return false;
    }
    // mkstemp reserves a unique name; the archive is then written to that path by name.
    close(fd);
    temp = name.data();
    std::string why;
    if (!m_package.SaveArchive(temp, level, why)) {
        unlink(temp.c_str());
        m_error = "cannot save " + path + ": " + why;
        return false;
    }
    struct stat st;
    mode_t mode;
    // An existing target keeps its permission bits. A new file gets 0666 minus the umask, which is
    // read by setting it and restoring it.
    if (stat(path.c_str(), &st) == 0) {
        mode = st.st_mode & 07777;
    } else {
        mode_t mask = umask(0);
        umask(mask);
        mode = 0666 & ~mask;
    }
    chmod(temp.c_str(), mode);
    if (rename(temp.c_str(), path.c_str()) != 0) {
        // errno is saved before unlink can overwrite it.
        int err = errno;
        unlink(temp.c_str());
        m_error = "cannot save " + path + ": " + std::strerror(err);
        return false;
    }
    return true;
}
