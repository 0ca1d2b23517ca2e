// The defect editor (new defects, transitions and history, field rights,
// the attachment flag, Modify and Escape) driven offscreen against a real
// lumenolite with the demo database.
#include "CAttachmentDlg.h"
#include "CDefectEditDlg.h"
#include "CDefectFieldsDlg.h"
#include "CDefectListGrid.h"
#include "CLocalizer.h"
#include "CQueryConditionDlg.h"
#include "CQueryFieldsDlg.h"
#include "CQuickEditDlg.h"
#include "CQuickFilterDlg.h"
#include "CResultGrid.h"
#include "CSplitterBar.h"
#include "CStatusHistoryDlg.h"
#include "CTreeComboBox.h"
#include "CZentryView.h"
#include "DialogHelpers.h"
#include "RelayProxy.h"
#include "WorkspaceIds.h"
#include "WorkspaceTest.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDateTimeEdit>
#include <QDir>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMenu>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTabWidget>
#include <QTest>
#include <gtest/gtest.h>

#include <memory>

using namespace WorkspaceIds;

TEST_F(WorkspaceTest, NewDefectTakesAFreeIdAndChecksRequiredFields)
{
    // An id of -1 opens the editor as a new defect: the page picks a free id, writes it into the
    // context before anything is stored, and shows New instead of Modify.
    ctx.m_currentBugId = -1;
    CDefectEditDlg editor(ctx);
    CDefectFieldsDlg& page = *editor.FieldsPage();
    // The proposed id is expected at 5000 or above, and the context must already carry the same
    // id.
    const int id = page.DefectId();
    EXPECT_GE(id, 5000);
    EXPECT_EQ(ctx.m_currentBugId, id);
    EXPECT_TRUE(editor.NewButton()->isVisibleTo(&editor));
    EXPECT_FALSE(editor.ModifyButton()->isVisibleTo(&editor));
    EXPECT_EQ(GetComboText(page.Status()), "00-New");
    EXPECT_EQ(GetComboText(page.Severity()), "01-中");
    // A new defect hides the closing version.
    EXPECT_FALSE(page.ClosingVersion()->isVisibleTo(&page));
    // The project has versions, but none is chosen for the user.
    ASSERT_GT(page.DetectionVersion()->count(), 0);
    // The detection version is left blank even though the list has entries, so nothing is stored
    // for it unless the user chooses.
    EXPECT_EQ(GetComboText(page.DetectionVersion()), "");

    // Required fields in order: description first, then summary, ...
    EXPECT_EQ(page.InsertDefect(), 0);
    // Each failed insert returns 0 and reports only the first missing field, so filling one field
    // at a time walks the order: description, summary, responsible.
    EXPECT_EQ(answerer.m_texts.last(), ctx.Text(LabelDescription) + " " + ctx.Text(MsgRequired));
    page.Description()->setPlainText("crash on 'save'");
    EXPECT_EQ(page.InsertDefect(), 0);
    EXPECT_EQ(answerer.m_texts.last(), ctx.Text(LabelSummary) + " " + ctx.Text(MsgRequired));
    page.Summary()->setText("新缺陷 'quoted'");
    EXPECT_EQ(page.InsertDefect(), 0);
    EXPECT_EQ(answerer.m_texts.last(), ctx.Text(LabelResponsible) + " " + ctx.Text(MsgRequired));
    page.Responsible()->SelectText("zhang (张伟)", 3);

    // Someone else stores a defect under the id meanwhile: another id is used.
    // It is dated like the others, so the lists of the other tests show it.
    ctx.m_http.ExecSql(QString("insert into t_bug(BG_BUG_ID,PRJ_NAME,BG_SUMMARY,BG_DETECTION_DATE) "
                               "values(%1,'Demo','other','2008-01-01')")
                           .arg(id).toUtf8().constData(),
                       ctx.m_lastError);
    // The insert still returns 1 after the collision, and the joined messages are printed if it
    // does not. The next lines show that the foreign row keeps its summary while the new defect
    // lands under the id the context now holds.
    ASSERT_EQ(page.InsertDefect(), 1) << answerer.m_texts.join("|").toStdString();
    const int stored = ctx.m_currentBugId;
    EXPECT_NE(stored, id);
    EXPECT_EQ(Value(QString("select BG_SUMMARY from t_bug where BG_BUG_ID=%1").arg(id)), "other");
    EXPECT_EQ(Value(QString("select BG_SUMMARY from t_bug where BG_BUG_ID=%1").arg(stored)),
              "新缺陷 'quoted'");
    EXPECT_EQ(Value(QString("select BG_DESCRIPTION from t_bug where BG_BUG_ID=%1").arg(stored)),
              "crash on 'save'");
    // The detected-by user is the logged-in admin, and the responsible is stored by its login
    // alone. The status is 00-New, and the detection version stays NULL, which coalesce turns into
    // an empty string.
    EXPECT_EQ(Value(QString("select BG_DETECTED_BY||'/'||BG_RESPONSIBLE||'/'||BG_STATUS||'/'||"
                            "coalesce(BG_DETECTION_VERSION,'') from t_bug where BG_BUG_ID=%1")
                        .arg(stored)),
              "admin/zhang/00-New/");
    // The date goes in as a day without time; nothing else is stamped.
    EXPECT_EQ(Value(QString("select BG_DETECTION_DATE||'/'||coalesce(BG_CLOSING_DATE,'')||'/'||"
                            "coalesce(BG_ATTACHMENT,'') from t_bug where BG_BUG_ID=%1").arg(stored)),
              QDate::currentDate().toString("yyyy-MM-dd") + "//0");
    // Creating a defect writes no status history row.
    EXPECT_EQ(Count(QString("select count(*) from t_bug_status where BG_BUG_ID=%1").arg(stored)), 0);
}

// Checks that a new defect is stored only when its description and comment arrive whole, and that
// a later retry stores its own texts.
TEST_F(WorkspaceTest, NewDefectIsNotInsertedWithoutItsWholeTexts)
{
    // The connection breaks while the description travels to the server.
    CRelayProxy relay(s_server->Port());
    // The relay sits between client and server so one request can be dropped on purpose; the
    // client is pointed at it with the admin login.
    ASSERT_TRUE(relay.Start()) << relay.Error();
    ctx.m_http.SetConnection("127.0.0.1", relay.Port(), "admin", "admin");
    // Every text derives from the summary, so each defect's stored description and comment can be
    // told apart.
    const auto fill = [](CDefectFieldsDlg& page, const QString& summary) {
        page.Summary()->setText(summary);
        page.Responsible()->SelectText("zhang (张伟)", 3);
        page.Description()->setPlainText(summary + " description");
        page.Comment()->setPlainText(summary + " comment");
    };
    // Returns the description and comment of the row with that summary, joined by '|', which makes
    // a mix of two defects' texts visible.
    const auto stored = [this](const QString& summary) {
        return Value(QString("select BG_DESCRIPTION||'|'||BG_DEV_COMMENTS from t_bug where "
                             "BG_SUMMARY='%1'").arg(summary));
    };
    {
        // A first defect leaves its texts in the session.
        ctx.m_currentBugId = -1;
        // This editor is destroyed at the end of the block, so the second defect starts from a
        // fresh dialog while the connection session remains.
        CDefectEditDlg editor(ctx);
        fill(*editor.FieldsPage(), "first upload");
        ASSERT_EQ(editor.FieldsPage()->InsertDefect(), 1) << answerer.Joined().toStdString();
    }
    ctx.m_currentBugId = -1;
    CDefectEditDlg editor(ctx);
    editor.show();
    CDefectFieldsDlg& page = *editor.FieldsPage();
    fill(page, "second upload");
    // Only the next request to this path is lost; later requests pass, so the insert breaks
    // partway and the retry below can succeed.
    relay.DropNext("/Lumeno/exec_sql_prepare");
    // The message count is taken before the click, so the next checks see only what this attempt
    // reported.
    const int messages = answerer.m_texts.size();
    editor.NewButton()->click();
    // A failed insert keeps the editor open.
    EXPECT_TRUE(editor.isVisible());
    EXPECT_GT(answerer.m_texts.size(), messages);
    EXPECT_NE(answerer.m_texts.last(), ctx.Text(MsgSuccess));
    // No row with this summary exists, so the broken upload left nothing half stored.
    EXPECT_EQ(Count("select count(*) from t_bug where BG_SUMMARY='second upload'"), 0);
    // The input survives the failure, so New can be pressed again without retyping.
    EXPECT_EQ(page.Description()->toPlainText(), "second upload description");
    EXPECT_EQ(page.Comment()->toPlainText(), "second upload comment");

    // New again, the connection whole: stored with its own texts.
    editor.NewButton()->click();
    // A successful insert closes the editor; on failure the joined messages are printed.
    EXPECT_FALSE(editor.isVisible()) << answerer.Joined().toStdString();
    EXPECT_EQ(stored("second upload"), "second upload description|second upload comment");
    // The first defect's texts are unchanged, so the second upload neither reused nor overwrote
    // them.
    EXPECT_EQ(stored("first upload"), "first upload description|first upload comment");
}

// Checks the statuses offered from the current one, a history row on each status change, and that
// values missing from the lists survive a save.
TEST_F(WorkspaceTest, EditorOffersTransitionsKeepsValuesAndWritesHistory)
{
    ctx.m_currentBugId = 5;  // 01-Open, no closing date
    ctx.m_currentProject = QStringLiteral("Zentry演示");
    {
        CDefectEditDlg editor(ctx);
        editor.resize(640, 560);
        editor.show();
        CDefectFieldsDlg& page = *editor.FieldsPage();
        QStringList offered;
        // Collects every status the combo offers, in order.
        for (int i = 0; i < page.Status()->count(); ++i) offered << page.Status()->itemText(i);
        // From 01-Open the list starts with the current status, followed by the statuses it may
        // move to.
        EXPECT_EQ(offered, QStringList({"01-Open", "02-Fixed", "05-Reject", "06-Delay"}));
        EXPECT_EQ(page.Responsible()->GetText(), "li (李娜)");
        // The history page lists the two rows already stored for defect 5.
        EXPECT_EQ(editor.HistoryPage()->Grid()->RowCount(), 2);
        // Writes a screenshot of the open editor under this name.
        SavePng(editor, "defect_editor");

        SelectComboText(page.Status(), "02-Fixed", 0);
        ASSERT_EQ(page.SaveDefect(), 1);
        // The change adds a third history row; the newest one records the old status, the new
        // status and the saving user.
        EXPECT_EQ(Count("select count(*) from t_bug_status where BG_BUG_ID=5"), 3);
        EXPECT_EQ(Value("select BG_STATUS_FROM||'>'||BG_STATUS_TO||'>'||BG_RESPONSIBLE from "
                        "t_bug_status where BG_BUG_ID=5 order by BG_STATUS_DATE desc"),
                  "01-Open>02-Fixed>admin");
        // The hidden closing date stamped nothing.
        EXPECT_EQ(Value("select coalesce(BG_CLOSING_DATE,'') from t_bug where BG_BUG_ID=5"), "");
        ASSERT_EQ(page.SaveDefect(), 1);  // no status change: no history row
        EXPECT_EQ(Count("select count(*) from t_bug_status where BG_BUG_ID=5"), 3);
    }
    {
        // A priority the list lacks is kept, not saved empty.
        ctx.m_currentBugId = 4;
        ctx.m_currentProject = QStringLiteral("Demo");
        CDefectEditDlg editor(ctx);
        // zz-odd is not among the listed priorities, yet the page shows it.
        EXPECT_EQ(GetComboText(editor.FieldsPage()->Priority()), "zz-odd");
        ASSERT_EQ(editor.FieldsPage()->SaveDefect(), 1);
        // Saving writes the shown value back rather than an empty one.
        EXPECT_EQ(Value("select BG_PRIORITY from t_bug where BG_BUG_ID=4"), "zz-odd");
        // 05-Reject leads only to 04-ReOpen.
        EXPECT_EQ(editor.FieldsPage()->Status()->count(), 2);
    }
    {
        // An unknown status and version are kept too; an empty priority stays empty.
        ctx.m_currentBugId = 12;
        CDefectEditDlg editor(ctx);
        CDefectFieldsDlg& page = *editor.FieldsPage();
        EXPECT_EQ(GetComboText(page.Status()), "99-Odd");
        // The history count is read first so the save can be shown to add nothing.
        const int history = Count("select count(*) from t_bug_status where BG_BUG_ID=12");
        ASSERT_EQ(page.SaveDefect(), 1);
        EXPECT_EQ(Value("select BG_STATUS||'/'||BG_DETECTION_VERSION||'/'||coalesce(BG_PRIORITY,'') "
                        "from t_bug where BG_BUG_ID=12"),
                  "99-Odd/9.9/");
        // The status did not change, so no history row was written.
        EXPECT_EQ(Count("select count(*) from t_bug_status where BG_BUG_ID=12"), history);
    }
}

TEST_F(WorkspaceTest, ModifySetsTheAttachmentFlagByTheListedAttachments)
{
    // Each case pairs a defect with the number of attachment rows its page lists and the flag
    // expected after saving.
    struct Case {
        int bugId;
        int listed;
        const char* flag;
    };
    // Defect 2 has one attachment record; defect 1100 carries the flag without one.
    const Case cases[] = {{2, 1, "1"}, {1100, 0, "0"}, {3, 0, "0"}};
    for (const Case& c : cases) {
        ctx.m_currentBugId = c.bugId;
        // The project is read from the defect's own row, so the editor loads the lists of that
        // project.
        ctx.m_currentProject = Value(QString("select PRJ_NAME from t_bug where BG_BUG_ID=%1").arg(c.bugId));
        CDefectEditDlg editor(ctx);
        CAttachmentDlg& attachments = *editor.AttachmentsPage();
        EXPECT_EQ(attachments.RowCount(), c.listed) << c.bugId;
        // The file name is checked only when a row is listed.
        if (c.listed) {
            const int name = attachments.Grid()->FieldColumn("FILE_NAME");
            ASSERT_GE(name, 0);
            EXPECT_EQ(attachments.Grid()->Model()->Text(0, name), "a.txt");
        }
        CDefectFieldsDlg& page = *editor.FieldsPage();
        // Required fields are filled only where empty, so the save passes its checks without
        // changing stored values.
        if (page.Description()->toPlainText().isEmpty()) page.Description()->setPlainText("d");
        if (page.Responsible()->GetText().isEmpty()) page.Responsible()->SelectText("zhang (张伟)", 3);
        if (page.DetectedBy()->GetText().isEmpty()) page.DetectedBy()->SelectText("zhang (张伟)", 3);
        if (GetComboText(page.Severity()).isEmpty()) SelectComboText(page.Severity(), "01-中", 0);
        ASSERT_EQ(page.SaveDefect(), 1) << c.bugId << answerer.m_texts.join("|").toStdString();
        // The stored flag follows the listed rows, not the old flag, so defect 1100 is saved with
        // 0.
        EXPECT_EQ(Value(QString("select BG_ATTACHMENT from t_bug where BG_BUG_ID=%1").arg(c.bugId)),
                  c.flag)
            << c.bugId;
    }
}

TEST_F(WorkspaceTest, FieldRightsComeFromTheRightsString)
{
    ctx.m_currentBugId = 6;
    // Every field right granted but the summary's (column 2) and the status's (3).
    ctx.m_rights = QString("1110000000") + "1001" + QString(50, QLatin1Char('1'));
    CDefectEditDlg editor(ctx);
    CDefectFieldsDlg& page = *editor.FieldsPage();
    EXPECT_TRUE(page.Summary()->isReadOnly());
    EXPECT_FALSE(page.Status()->isEnabled());
    EXPECT_FALSE(page.Description()->isReadOnly());
    EXPECT_TRUE(page.Responsible()->isEnabled());
    // Defect 6 already exists, so the closing version is shown, unlike on a new defect.
    EXPECT_TRUE(page.ClosingVersion()->isVisibleTo(&page));
    // A rights string too short for a field grants nothing for it.
    ctx.m_rights = QStringLiteral("11100000001111");
    CDefectEditDlg shortRights(ctx);
    EXPECT_FALSE(shortRights.FieldsPage()->Responsible()->isEnabled());
    EXPECT_FALSE(shortRights.FieldsPage()->Summary()->isReadOnly());
}

TEST_F(WorkspaceTest, ModifyClosesOnlyAfterASaveAndEscapeKeepsTheEditor)
{
    ctx.m_currentBugId = 8;
    CDefectEditDlg editor(ctx);
    editor.show();
    CDefectFieldsDlg& page = *editor.FieldsPage();
    // An existing defect opens under the modify title.
    EXPECT_EQ(editor.windowTitle(), ctx.Text(TitleModifyDefect));

    // Escape inside the page does not close the editor.
    QTest::keyClick(page.Summary(), Qt::Key_Escape);
    // Escape on a field is handled by the page, so the editor stays open.
    EXPECT_TRUE(editor.isVisible());

    // A failed save keeps the editor open with the input.
    const QString summary = Value("select BG_SUMMARY from t_bug where BG_BUG_ID=8");
    // An empty summary fails the required-field check.
    page.Summary()->clear();
    editor.ModifyButton()->click();
    EXPECT_TRUE(editor.isVisible());
    EXPECT_EQ(answerer.m_texts.last(), ctx.Text(LabelSummary) + " " + ctx.Text(MsgRequired));
    // The rejected save left the stored summary untouched.
    EXPECT_EQ(Value("select BG_SUMMARY from t_bug where BG_BUG_ID=8"), summary);

    page.Summary()->setText("saved from the editor");
    editor.ModifyButton()->click();
    EXPECT_FALSE(editor.isVisible());
    // Only a successful save closes the editor, and it does so with Accepted.
    EXPECT_EQ(editor.result(), QDialog::Accepted);
    EXPECT_EQ(answerer.m_texts.last(), ctx.Text(MsgSuccess));
    EXPECT_EQ(Value("select BG_SUMMARY from t_bug where BG_BUG_ID=8"), "saved from the editor");
}
