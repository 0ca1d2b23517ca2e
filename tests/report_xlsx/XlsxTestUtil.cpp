/*
 * Test helpers that create a temporary folder removed with its contents on destruction, read and
 * write whole files, and run python3 with openpyxl to build or inspect workbooks. RunPython is the
 * single route to Python: it writes the script into its own temporary folder after an "import sys,
 * openpyxl" line, runs it with stderr merged into stdout, and returns the exit code.
 * CheckWorkbook, MakeWithPython, MakeWithStringTable and SameParts wrap it. They pass file paths
 * as single-quoted arguments that the scripts read from sys.argv, and return "OK" or the text
 * explaining the failure.
 */
#include "XlsxTestUtil.h"

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <sstream>
#include <sys/wait.h>
#include <vector>

CTempDir::CTempDir()
{
    // mkdtemp replaces the trailing XXXXXX in place, so it needs a writable, NUL-terminated copy
    // of the pattern.
    std::string pattern = (std::filesystem::temp_directory_path() / "zxlsx-test-XXXXXX").string();
    std::vector<char> name(pattern.begin(), pattern.end());
    name.push_back('\0');
    // If mkdtemp fails, m_path stays empty and the destructor removes nothing.
    if (mkdtemp(name.data()))
        m_path = name.data();
}

CTempDir::~CTempDir()
{
    // The error_code overload keeps remove_all from throwing out of a destructor.
    std::error_code ec;
    if (!m_path.empty())
        std::filesystem::remove_all(m_path, ec);
}

std::string ReadFile(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    std::ostringstream s;
    s << in.rdbuf();
    return s.str();
}

void WriteFile(const std::string& path, const std::string& data)
{
    std::ofstream out(path, std::ios::binary);
    out << data;
}

namespace {
// pclose's status is written through m_status so that it outlives the pipe's unique_ptr.
struct CPipeCloser {
    int* m_status;
    void operator()(std::FILE* f) const { *m_status = pclose(f); }
};
} // namespace

int RunPython(const std::string& script, const std::string& args, std::string& output)
{
    CTempDir dir;
    std::string file = dir.Path("script.py");
    WriteFile(file, "import sys, openpyxl\n" + script);
    // 2>&1 puts Python's tracebacks into output, where failing tests print them.
    std::string command = "/usr/bin/python3 " + file + " " + args + " 2>&1";
    int status = -1;
    output.clear();
    {
        // The pipe lives in its own block, so pclose has run and set status before status is read
        // below.
        std::unique_ptr<std::FILE, CPipeCloser> pipe(popen(command.c_str(), "r"), CPipeCloser{ &status });
        if (!pipe)
            return -1;
        char buf[4096];
        size_t n;
        while ((n = std::fread(buf, 1, sizeof buf, pipe.get())) > 0)
            output.append(buf, n);
    }
    // status is a wait status, and a script killed by a signal yields -1.
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

const char kPythonExternalLink[] = R"(
from openpyxl.workbook.external_link.external import ExternalLink, ExternalBook, ExternalSheetNames
from openpyxl.packaging.relationship import Relationship
link = ExternalLink(ExternalBook(ExternalSheetNames(['Sheet1']), id='rId1'))
link.file_link = Relationship(type='externalLinkPath', Target='other.xlsx', TargetMode='External')
wb._external_links.append(link)
)";

std::string CheckWorkbook(const std::string& path, const std::string& body)
{
    // eq and near record failures instead of raising, so one run reports every failed check. Stack
    // entry -3 is the line that called eq or near, and it is quoted in the message. Printing with
    // end='' makes a clean run print exactly "OK".
    std::string script = R"(
import traceback, warnings
warnings.simplefilter('ignore')  # what openpyxl leaves out is no failure of ours
failures = []
def _where():
    return traceback.extract_stack()[-3].line
def eq(actual, expected):
    if actual != expected:
        failures.append('%s -> %r, expected %r' % (_where(), actual, expected))
def near(actual, expected, tol=0.01):
    if actual is None or abs(actual - expected) > tol:
        failures.append('%s -> %r, expected about %r' % (_where(), actual, expected))
wb = openpyxl.load_workbook(sys.argv[1])
)" + body + R"(
print('\n'.join(failures) if failures else 'OK', end='')
)";
    std::string output;
    int rc = RunPython(script, "'" + path + "'", output);
    if (rc != 0)
        return "python failed (" + std::to_string(rc) + "): " + output;
    return output;
}

std::string MakeWithPython(const std::string& path, const std::string& body)
{
    std::string output;
    int rc = RunPython(body, "'" + path + "'", output);
    return rc == 0 ? "OK" : "python failed: " + output;
}

std::string MakeWithStringTable(const std::string& path, const std::string& sst,
                                int a0, int a1, int a2)
{
    // Builds a one-sheet workbook with 0 in A1:A3, then rewrites those cells as shared-string
    // cells pointing at indices a0, a1 and a2. It also adds the sharedStrings relationship and
    // stores sst as xl/sharedStrings.xml. The replace relies on openpyxl writing each cell as <c
    // r="A1" t="n"><v>0</v>.
    const std::string script = R"(
import zipfile, io
wb = openpyxl.Workbook(); ws = wb.active
ws['A1'] = 0; ws['A2'] = 0; ws['A3'] = 0
buf = io.BytesIO(); wb.save(buf)
src = zipfile.ZipFile(buf)
items = [int(x) for x in sys.argv[3].split(',')]
with zipfile.ZipFile(sys.argv[1], 'w') as z:
    for n in src.namelist():
        data = src.read(n)
        if n == 'xl/worksheets/sheet1.xml':
            data = data.decode()
            for r, i in zip(('A1', 'A2', 'A3'), items):
                data = data.replace('<c r="%s" t="n"><v>0</v>' % r, '<c r="%s" t="s"><v>%d</v>' % (r, i))
        if n == 'xl/_rels/workbook.xml.rels':
            data = data.decode().replace('</Relationships>', '<Relationship Id="rId9" Type="http://schemas.openxmlformats.org/officeDocument/2006/relationships/sharedStrings" Target="sharedStrings.xml"/></Relationships>')
        z.writestr(n, data)
    z.writestr('xl/sharedStrings.xml', open(sys.argv[2], encoding='utf-8').read())
)";
    // The table reaches the script through a side file next to path rather than on the command
    // line, and the file is removed after the run.
    const std::string sstPath = path + ".sst.xml";
    WriteFile(sstPath, sst);
    std::string output;
    const int rc = RunPython(script, "'" + path + "' '" + sstPath + "' " + std::to_string(a0) + "," +
                                         std::to_string(a1) + "," + std::to_string(a2),
                             output);
    std::remove(sstPath.c_str());
    return rc == 0 ? "OK" : "python failed: " + output;
}

// Each byte becomes two hex digits, so any text, quotes and non-ASCII included, can be embedded in
// a script. For example, "A'" gives bytes.fromhex('4127').decode().
std::string PythonString(const std::string& text)
{
    static const char hex[] = "0123456789abcdef";
    std::string out = "bytes.fromhex('";
    for (unsigned char c : text) {
        out += hex[c >> 4];
        out += hex[c & 15];
    }
    return out + "').decode()";
}

// Parts that exist only in b are not reported, so callers check both directions. except is a
// comma-separated list of part names, and an empty one skips nothing.
std::string SameParts(const std::string& a, const std::string& b, const std::string& except)
{
    std::string script = R"(
import zipfile
a = zipfile.ZipFile(sys.argv[1]); b = zipfile.ZipFile(sys.argv[2])
skip = set(x for x in sys.argv[3].split(',') if x)
names_b = set(b.namelist())
out = []
for n in a.namelist():
    if n in skip: continue
    if n not in names_b: out.append('missing ' + n)
    elif a.read(n) != b.read(n): out.append('changed ' + n)
print('\n'.join(out) if out else 'OK', end='')
)";
    std::string output;
    int rc = RunPython(script, "'" + a + "' '" + b + "' '" + except + "'", output);
    if (rc != 0)
        return "python failed: " + output;
    return output;
}
