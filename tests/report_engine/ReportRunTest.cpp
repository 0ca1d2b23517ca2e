// The report run on an engine object: script, template, queued inputs,
// init and report, placeholders, save, and every way it can fail.
#include "ExcelFile.h"
#include "MessageSink.h"
#include "TestSupport.h"

#include <gtest/gtest.h>

#include <unistd.h>
#include <vector>

namespace {

// Runs ExcelFile directly: inputs are queued on one engine, TaverixRun executes a script against
// the template made in SetUp, and Check opens the saved workbook with openpyxl. The template
// carries {date} in its first sheet's title and A1, {count} in B1 and {who} on a second sheet.
// Header supplies the globals each script starts with. Messages reach g_messages through the
// handler set for each test, so a test can require none or pin one. The tests fix the run's order
// (init, queued inputs, report) and which failures end it with false.
std::vector<std::string> g_messages;

void Collect(const char* text) {
    g_messages.push_back(text);
}

class ReportRun : public ::testing::Test {
protected:
    void SetUp() override {
        g_messages.clear();
        SetMessageHandler(Collect);
        templatePath = dir.File("template.xlsx");
        std::string output;
        ASSERT_EQ(0, RunPython("import openpyxl\nwb = openpyxl.Workbook()\nws = wb.active\nws.title = 'Report {date}'\n"
                               "ws['A1'] = 'Bugs on {date}'\nws['B1'] = '{count}'\nws['A2'] = 'ID'\n"
                               "wb.create_sheet('Notes')['C3'] = 'by {who}'\nwb.save('" +
                                   templatePath + "')\n",
                               &output))
            << output;
    }
    void TearDown() override { SetMessageHandler(nullptr); }

    std::string Script(const std::string& name, const std::string& body) {
        const std::string path = dir.File(name);
        WriteFile(path, body);
        return path;
    }
    // Every script that fills this fixture's template starts with these globals; only the
    // destination varies.
    std::string Header(const std::string& dest) {
        return "template_file = '" + templatePath + "'\ndest_file = '" + dest + "'\nopen_file = '0'\n";
    }
    // Returns '' when every Python assert passes and the script's output otherwise, so
    // EXPECT_EQ("", ...) shows the failing assertion.
    std::string Check(const std::string& path, const std::string& checks) {
        std::string output;
        const int rc = RunPython("import openpyxl\nwb = openpyxl.load_workbook('" + path + "')\n" + checks +
                                     "\nprint('ok')\n",
                                 &output);
        return rc == 0 ? std::string() : output;
    }

    TempDir dir;
    std::string templatePath;
    // One engine per test, so queued inputs persist across its TaverixRun calls until ResetQueues.
    ExcelFile engine;
};

// init runs before the queued inputs are applied, so seen_in_init is the string 'nil' in B2.
// bugs._count counts 2 data rows and later._count 1, giving '2/1'. The queued table data also
// appears as the global sinfo_1.
TEST_F(ReportRun, AppliesQueuedInputsAfterInitAndBeforeReport) {
    const std::string out = dir.File("out.xlsx");
    const std::string script = Script("r.lua", Header(out) + R"(
function init()
  seen_in_init = tostring(calc_date)
end
function report()
  obj:LoadSheetIdx(1)
  obj:SetCell(2, 2, seen_in_init)
  obj:SetCell(2, 3, calc_date)
  obj:SetCell(2, 4, custom)
  obj:SetTable(3, 1, bugs, 1)
  obj:SetCell(2, 5, sinfo_1 ~= nil and 'sinfo' or 'none')
  obj:SetCell(2, 6, tostring(bugs._count) .. '/' .. tostring(later._count))
  obj:AddReplace('{date}', calc_date)
  obj:AddReplace('{count}', tostring(bugs._count))
  obj:AddReplace('{who}', 'tester')
end
)");
    engine.QueueVariable("calc_date", "2026-12-10");
    engine.QueueScript("custom = 'from a chunk'");
    engine.QueueTable("bugs", "ID\x01Title\x02" "1\x01" "crash\x02" "2\x01" "hang\x02");
    engine.QueueTable("later", "X\x02" "1\x02");
    // On failure g_messages may hold the reason; the check for empty avoids reading a vector with
    // no element.
    ASSERT_TRUE(engine.TaverixRun(script.c_str())) << (g_messages.empty() ? "" : g_messages[0]);
    EXPECT_TRUE(g_messages.empty());
    EXPECT_EQ("", Check(out, R"(
ws = wb.worksheets[0]
assert wb.sheetnames == ["Report 2026-12-10", "Notes"], wb.sheetnames
assert ws["A1"].value == "Bugs on 2026-12-10" and ws["B1"].value == 2, (ws["A1"].value, ws["B1"].value)
assert ws["B2"].value == "nil", ws["B2"].value
# a date written as text is a date, shown as it was written
import datetime
assert ws["C2"].value == datetime.datetime(2026, 12, 10) and ws["C2"].number_format == "yyyy-mm-dd", ws["C2"].value
assert ws["D2"].value == "from a chunk"
assert [c.value for c in ws[3]][:2] == ["ID", "Title"]
assert [c.value for c in ws[4]][:2] == [1, "crash"] and [c.value for c in ws[5]][:2] == [2, "hang"]
assert ws["E2"].value == "sinfo" and ws["F2"].value == "2/1"
assert wb["Notes"]["C3"].value == "by tester"
)"));

    // The queues survive the run; a second run sees the same inputs, after
    // reset none. Each run starts from a fresh state.
    const std::string second = Script("again.lua", Header(dir.File("again.xlsx")) + R"(
function report()
  obj:LoadSheetIdx(1)
  obj:SetCell(1, 1, tostring(calc_date) .. ' ' .. tostring(seen_in_init))
end
)");
    ASSERT_TRUE(engine.TaverixRun(second.c_str()));
    // '2026-12-10 nil': the queue still holds calc_date, and this script has no init to set the
    // other global.
    EXPECT_EQ("", Check(dir.File("again.xlsx"), "assert wb.worksheets[0]['A1'].value == '2026-12-10 nil'"));
    engine.ResetQueues();
    ASSERT_TRUE(engine.TaverixRun(second.c_str()));
    // After ResetQueues neither global exists, so both print as 'nil'.
    EXPECT_EQ("", Check(dir.File("again.xlsx"), "assert wb.worksheets[0]['A1'].value == 'nil nil'"));
}

// Each case must make TaverixRun return false; where message is non-empty it must be the only
// message and contain that text, as the syntax error names its file.
TEST_F(ReportRun, FailuresEndTheRunWithFalseAndAMessage) {
    struct Case {
        const char* name;
        std::string body;
        const char* message;  // part of the message shown, "" for none
    } cases[] = {
        {"syntax.lua", Header(dir.File("s.xlsx")) + "function report(\n", "syntax.lua"},
        {"toplevel.lua", Header(dir.File("t.xlsx")) + "error('top level fails')\n", "top level fails"},
        {"notemplate.lua", "dest_file = '" + dir.File("n.xlsx") + "'\nfunction report() end\n", ""},
        {"missing.lua", "template_file = '" + dir.File("nothere.xlsx") + "'\ndest_file = '" +
                            dir.File("m.xlsx") + "'\n",
         "打开报表模板失败，请确定文件 \""},
        {"corrupt.lua", "template_file = '" + dir.File("r.lua") + "'\ndest_file = '" + dir.File("c.xlsx") + "'\n",
         "打开报表模板失败"},
        {"badsave.lua", Header(dir.File("no/folder/b.xlsx")) + "function report() end\n", ""},
        {"reporterror.lua", Header(dir.File("e.xlsx")) + "function report() error('inside report') end\n", ""},
        {"objgone.lua", Header(dir.File("o.xlsx")) + "function report() obj = 5 end\n", ""},
    };
    // r.lua is plain text, so corrupt.lua's template exists but is not a workbook.
    Script("r.lua", "this is not a workbook");
    for (const Case& c : cases) {
        g_messages.clear();
        const std::string script = Script(c.name, c.body);
        EXPECT_FALSE(engine.TaverixRun(script.c_str())) << c.name;
        if (*c.message) {
            ASSERT_EQ(1u, g_messages.size()) << c.name;
            EXPECT_NE(std::string::npos, g_messages[0].find(c.message)) << c.name << ": " << g_messages[0];
        }
    }
    // Failures before report leave no output file, and a missing destination folder is not
    // created.
    EXPECT_FALSE(FileExists(dir.File("s.xlsx")));
    EXPECT_FALSE(FileExists(dir.File("m.xlsx")));
    EXPECT_FALSE(FileExists(dir.File("c.xlsx")));
    EXPECT_FALSE(FileExists(dir.File("no")));
    // An error inside report still saves what was filled, but the run fails.
    EXPECT_TRUE(FileExists(dir.File("e.xlsx")));
    EXPECT_FALSE(engine.TaverixRun(nullptr));
    EXPECT_FALSE(engine.TaverixRun(dir.File("absent.lua").c_str()));
}

TEST_F(ReportRun, RelativePathsAndDefaultsAndBadTableNames) {
    // Relative paths are taken from the host program's folder; this test
    // program's folder is writable, so a bare file name lands there.
    const std::string name = "zreport-relative-" + std::to_string(getpid()) + ".xlsx";
    const std::string script = Script("rel.lua", "template_file = '" + templatePath + "'\ndest_file = '" + name +
                                                     "'\nfunction report() obj:LoadSheetIdx(1) "
                                                     "obj:SetCell(1, 1, dest_file) end\n");
    // 'not a name' is not an identifier and 'end' is a Lua reserved word; they fail the run, yet
    // report still runs and the workbook is saved, as the file checked below shows.
    engine.QueueTable("not a name", "A\x02");
    engine.QueueTable("end", "A\x02");
    engine.QueueTable("good_1", "A\x02" "x\x02");
    EXPECT_FALSE(engine.TaverixRun(script.c_str()));  // the bad names fail the run
    char self[4096];
    const ssize_t n = readlink("/proc/self/exe", self, sizeof self - 1);
    ASSERT_GT(n, 0);
    self[n] = 0;
    std::string folder(self);
    folder.resize(folder.rfind('/'));
    const std::string written = folder + "/" + name;
    ASSERT_TRUE(FileExists(written));
    // A1 holds dest_file as report saw it: the bare name, built with getpid so concurrent
    // processes differ, already joined to the program's folder as folder + "/" + name.
    EXPECT_EQ("", Check(written, "assert wb.worksheets[0]['A1'].value == '" + written + "'"));
    unlink(written.c_str());
}

// Each queued table is turned into Lua text that the run prints to stdout: name = CTable:new()
// then name:fromString(sinfo_N), N counting queued tables from 1.
TEST_F(ReportRun, EachQueuedTableIsBuiltByAPrintedChunk) {
    const std::string out = dir.File("chunks.xlsx");
    const std::string later = dir.File("later.xlsx");
    // The report function names its output from a queued input; the run's
    // tables may be deleted by the script like any object made with new.
    const std::string script = Script("chunks.lua", Header(out) + R"(
function report()
  obj:LoadSheetIdx(1)
  obj:SetCell(1, 1, a:vs(0, 'X') .. b:vs(0, 'Y') .. #sinfo_1 .. #sinfo_2)
  a:delete()
  b:delete()
  dest_file = target
end
)");
    engine.QueueVariable("target", later.c_str());
    engine.QueueTable("a", "X\x02" "1\x02");
    engine.QueueTable("b", "Y\x02" "2\x02");
    testing::internal::CaptureStdout();
    const bool ran = engine.TaverixRun(script.c_str());
    const std::string printed = testing::internal::GetCapturedStdout();
    ASSERT_TRUE(ran);
    EXPECT_EQ("a = CTable:new()\na:fromString(sinfo_1)\n\nb = CTable:new()\nb:fromString(sinfo_2)\n\n", printed);
    // dest_file is read after report returns: reassigning it to target sends the save to
    // later.xlsx, and out is never written.
    EXPECT_FALSE(FileExists(out));
    // a:vs(0, 'X') is '1' and b:vs(0, 'Y') is '2', and each table text "X\x02" "1\x02" is 4 bytes,
    // so A1 gets '1' .. '2' .. 4 .. 4 = '1244', read back as a number.
    EXPECT_EQ("", Check(later, "assert wb.worksheets[0]['A1'].value == 1244"));
}

// A script can build its own ExcelFile and run another script; the inner run saves its own file,
// and its true result, written with tostring, reads back as a boolean.
TEST_F(ReportRun, ScriptsStartRunsOfTheirOwnButCannotRecurseForever) {
    const std::string inner = Script("inner.lua", Header(dir.File("inner.xlsx")) +
                                                      "function report() obj:LoadSheetIdx(1) obj:SetCell(1, 1, 'inner') end\n");
    const std::string outer = Script("outer.lua", Header(dir.File("outer.xlsx")) + "function report()\n"
                                                      "  local other = ExcelFile()\n"
                                                      "  obj:LoadSheetIdx(1)\n"
                                                      "  obj:SetCell(1, 1, tostring(other:TaverixRun('" + inner + "')))\n"
                                                      "end\n");
    ASSERT_TRUE(engine.TaverixRun(outer.c_str()));
    EXPECT_EQ("", Check(dir.File("inner.xlsx"), "assert wb.worksheets[0]['A1'].value == 'inner'"));
    EXPECT_EQ("", Check(dir.File("outer.xlsx"), "assert wb.worksheets[0]['A1'].value is True"));

    // A script that runs itself again and again stops at a fixed depth.
    const std::string self = dir.File("self.lua");
    // self.lua calls itself from report at every level; the test pins only that the outermost run
    // succeeds and records True, not how deep it went.
    Script("self.lua", Header(dir.File("self.xlsx")) + "function report()\n"
                                                        "  depth = ExcelFile():TaverixRun('" + self + "')\n"
                                                        "  obj:LoadSheetIdx(1) obj:SetCell(1, 1, tostring(depth))\n"
                                                        "end\n");
    EXPECT_TRUE(engine.TaverixRun(self.c_str()));
    EXPECT_EQ("", Check(dir.File("self.xlsx"), "assert wb.worksheets[0]['A1'].value is True"));
}

}  // namespace
