// The defect list, its panels, quick edit and delete driven offscreen
// against a real lumenolite with the demo database.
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
#include "WorkspaceIds.h"
#include "WorkspaceTest.h"

#include <QAction>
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

namespace {

// The item of the view's context menu that carries a command.
QAction* MenuAction(CZentryView& view, int command)
{
    // Returns the first context-menu action whose data holds the command id, or nullptr when none
    // does; callers assert on the null before triggering.
    for (QAction* action : view.ContextMenu()->actions())
        if (action->data().toInt() == command) return action;
    return nullptr;
}

}  // namespace

TEST_F(WorkspaceTest, ListShowsColoursMarksAndCaptions)
{
    // The view is built on the shared test context, so it lists the context's current project.
    CZentryView view(ctx);
    view.resize(1000, 600);
    view.show();
    // QueryAll lists every defect of the project; the row count is then checked against a count
    // run directly on the server.
    QueryAll(view);
    CDefectListGrid& grid = *view.Grid();
    EXPECT_EQ(grid.RowCount(), Count("select count(*) from t_bug where prj_name='Demo'"));
    // indexOf gives -1 when the text is absent, so this passes as long as the select with these
    // five columns appears anywhere in the last SQL; on failure the SQL itself is printed.
    EXPECT_NE(view.LastSql().indexOf("select BG_BUG_ID,BG_SUMMARY,BG_STATUS,BG_RESPONSIBLE,"
                                     "BG_ATTACHMENT from t_bug where prj_name='Demo'"),
              -1)
        << view.LastSql().toStdString();

    // Status is not the second column here: colours follow BG_STATUS by name.
    const int status = grid.FieldColumn("BG_STATUS");
    // Index 2 is the third column, counted from zero; asserting it stops the colour checks below
    // if the layout changes.
    ASSERT_EQ(status, 2);
    // Only four status texts have colour expectations; rows with any other status are not checked
    // here.
    for (int row = 0; row < grid.RowCount(); ++row) {
        const QString text = grid.Model()->Text(row, status);
        const QColor colour = grid.Model()->RowColour(row);
        if (text == "00-New") {
            EXPECT_EQ(colour, QColor(0, 0, 255));
        } else if (text == "05-Reject") {
            EXPECT_EQ(colour, QColor(255, 0, 0));
        } else if (text == "01-Open" || text == "04-ReOpen") {
            // An invalid QColor means no colour is set for the row, so it keeps the default look.
            EXPECT_FALSE(colour.isValid());
        }
    }
    const int attach = grid.FieldColumn("BG_ATTACHMENT");
    ASSERT_GE(attach, 0);
    // The attachment column is captioned "-" and kept 30 pixels wide, enough for the mark alone.
    EXPECT_EQ(grid.Model()->Caption(attach), "-");
    EXPECT_EQ(grid.columnWidth(attach), 30);
    // Only defect 2 carries the attachment mark (image 0); every other row reports -1. The cell
    // text stays empty in all rows, so the column shows only the image.
    for (int row = 0; row < grid.RowCount(); ++row) {
        const bool marked = grid.Model()->Text(row, grid.FieldColumn("BG_BUG_ID")) == "2";
        EXPECT_EQ(grid.Model()->Image(row, attach), marked ? 0 : -1);
        EXPECT_TRUE(grid.Model()->Text(row, attach).isEmpty());
    }
    // The summary caption comes from the loaded language texts, not from the field name.
    EXPECT_EQ(grid.Model()->Caption(grid.FieldColumn("BG_SUMMARY")), QString("摘要"));
    // Keeps a screenshot of the list under the name given.
    SavePng(view, "defect_list");
}

TEST_F(WorkspaceTest, ConditionClausesRunOnTheServer)
{
    CZentryView view(ctx);
    CQueryConditionDlg& panel = *view.ConditionPanel();
    // This date is set again inside the loop, after each Clear, so every case starts from the same
    // range.
    panel.StartDate()->setDate(QDate(2000, 1, 1));
    // The setter is a plain function pointer, so each case below must use a lambda without
    // captures.
    struct Case {
        const char* what;
        void (*set)(CQueryConditionDlg&);
        const char* countSql;
    };
    // The quote case's expected clause matches nothing: a search for a text with an apostrophe
    // must list zero rows and raise no error message.
    const Case cases[] = {
        {"cleared", [](CQueryConditionDlg&) {}, "prj_name='Demo'"},
        {"status", [](CQueryConditionDlg& p) { SelectComboText(p.StatusBox(), "03-Closed", 0); },
         "prj_name='Demo' and BG_STATUS='03-Closed'"},
        {"responsible from the tree",
         [](CQueryConditionDlg& p) { p.Responsible()->SelectText("zhang (张伟)", 3); },
         "prj_name='Demo' and BG_RESPONSIBLE='zhang'"},
        {"quote in the text is no error",
         [](CQueryConditionDlg& p) { p.SearchEdit()->setText("it's"); }, "1=0"},
        {"CJK text", [](CQueryConditionDlg& p) { p.SearchEdit()->setText("重现步骤"); },
         "prj_name='Demo' and (BG_SUMMARY||BG_DESCRIPTION||coalesce(BG_DEV_COMMENTS,'')) "
         "like '%重现步骤%'"},
        {"attachment only", [](CQueryConditionDlg& p) { p.AttachmentBox()->setChecked(true); },
         "prj_name='Demo' and BG_ATTACHMENT=1"},
        {"version and severity",
         [](CQueryConditionDlg& p) {
             // Two combo conditions in one case are joined with "and", as the expected clause
             // shows.
             SelectComboText(p.VersionBox(), "1.1", 0);
             SelectComboText(p.SeverityBox(), "01-中", 0);
         },
         "prj_name='Demo' and BG_DETECTION_VERSION='1.1' and BG_SEVERITY='01-中'"},
    };
    for (const Case& c : cases) {
        // Clear resets the start date to its default, which is why the date is set again before
        // each case.
        panel.Clear();
        panel.StartDate()->setDate(QDate(2000, 1, 1));
        // Applies only this case's condition, so the expected clause holds just the project and
        // that one condition.
        c.set(panel);
        panel.OnQuery();
        // The answerer collects the text of every message box; an empty list means the query
        // raised none.
        EXPECT_TRUE(answerer.m_texts.isEmpty()) << c.what << ": " << answerer.m_texts.join("|").toStdString();
        EXPECT_EQ(view.Grid()->RowCount(),
                  Count(QString("select count(*) from t_bug where ") + c.countSql))
            << c.what;
    }
    view.resize(1000, 600);
    // Tab 1 holds the condition panel; switching to it before show puts that panel in the
    // screenshot.
    view.Tabs()->setCurrentIndex(1);
    view.show();
    SavePng(view, "query_condition_panel");
    // The default start date is a month back: the 2008 demo defects are not
    // listed, the ones found today are.
    panel.Clear();
    // No start date is set after Clear, so the default range applies.
    panel.OnQuery();
    // The bound is formatted yyyy-MM-dd so that it compares as text against the stored detection
    // dates.
    const QString monthBack = QDate::currentDate().addMonths(-1).toString("yyyy-MM-dd");
    EXPECT_EQ(view.Grid()->RowCount(),
              Count("select count(*) from t_bug where prj_name='Demo' and BG_DETECTION_DATE>='" + monthBack + "'"));
    // At least one defect is recent, filed today by other tests of the suite.
    EXPECT_GT(view.Grid()->RowCount(), 0);
    // Confirms that none of the pre-2009 demo defects falls inside the window, so the count above
    // excludes them all.
    EXPECT_EQ(Count("select count(*) from t_bug where prj_name='Demo' and BG_DETECTION_DATE<'2009-01-01' and "
                    "BG_DETECTION_DATE>='" + monthBack + "'"),
              0);
}

TEST_F(WorkspaceTest, QuickFiltersListTheUsersDefects)
{
    // The quick filters select by the logged-in user, here the test user, as responsible or as
    // finder.
    ctx.m_userName = QStringLiteral("zhang");
    CZentryView view(ctx);
    // The not-closed filter keeps the five open statuses listed in the expected count and leaves
    // out closed and rejected defects.
    view.FilterPanel()->RunButton(FilterNotClosed);
    const int status = view.Grid()->FieldColumn("BG_STATUS");
    EXPECT_EQ(view.Grid()->RowCount(),
              Count("select count(*) from t_bug where prj_name='Demo' and BG_STATUS in "
                    "('00-New','01-Open','02-Fixed','04-ReOpen','06-Delay') and "
                    "(BG_RESPONSIBLE='zhang' or BG_DETECTED_BY='zhang')"));
    // Checks every listed row, not only the count, for a closed or rejected status.
    for (int row = 0; row < view.Grid()->RowCount(); ++row) {
        const QString text = view.Grid()->Model()->Text(row, status);
        EXPECT_TRUE(text != "03-Closed" && text != "05-Reject") << text.toStdString();
    }
    // The all filter drops the status condition and keeps only the user condition.
    view.FilterPanel()->RunButton(FilterAll);
    EXPECT_EQ(view.Grid()->RowCount(),
              Count("select count(*) from t_bug where prj_name='Demo' and "
                    "(BG_RESPONSIBLE='zhang' or BG_DETECTED_BY='zhang')"));
    // Other tests file defects for zhang today; the demo's are years old.
    view.FilterPanel()->RunButton(FilterLastWeekCreate);
    // The seven-day bound is computed by SQLite on the server with the local time, matching how
    // the filter is expected to bound it.
    EXPECT_EQ(view.Grid()->RowCount(),
              Count("select count(*) from t_bug where prj_name='Demo' and "
                    "BG_DETECTION_DATE>=datetime('now','localtime','-7 days') and "
                    "(BG_RESPONSIBLE='zhang' or BG_DETECTED_BY='zhang')"));
}

TEST_F(WorkspaceTest, LongResultsArePagedToTheEnd)
{
    // The project holds 2500 defects, more than one page.
    ctx.m_currentProject = QStringLiteral("Big");
    CZentryView view(ctx);
    QueryAll(view);
    CDefectListGrid& grid = *view.Grid();
    // The first page is there at once, the rest follows.
    EXPECT_EQ(grid.RowCount(), 1000);
    // IsPaging stays true while later pages are still to be fetched.
    EXPECT_TRUE(grid.IsPaging());

    // A sort chosen meanwhile takes in the rows that come later.
    const int id = grid.FieldColumn("BG_BUG_ID");
    // The sort is chosen while pages are outstanding; FinishPaging then fetches them all, and the
    // sort must cover them.
    grid.horizontalHeader()->setSortIndicator(id, Qt::DescendingOrder);
    grid.FinishPaging();
    EXPECT_FALSE(grid.IsPaging());
    // The ids run from 1001 to 3500, so in descending order row 0 holds 3500 and row 2499 holds
    // 1001.
    ASSERT_EQ(grid.RowCount(), 2500);
    EXPECT_EQ(grid.Model()->Text(0, id), "3500");
    EXPECT_EQ(grid.Model()->Text(2499, id), "1001");

    // Rows that came by page are marked and coloured as well.
    const int attach = grid.FieldColumn("BG_ATTACHMENT");
    // Defect 3000 arrived by a later page; it carries the attachment mark and the same blue the
    // first test expects for a new defect.
    const int marked = RowOf(grid, 3000);
    EXPECT_EQ(grid.Model()->Image(marked, attach), 0);
    EXPECT_EQ(grid.Model()->RowColour(marked), QColor(0, 0, 255));
    const int plain = RowOf(grid, 3201);
    EXPECT_EQ(grid.Model()->Image(plain, attach), -1);
    EXPECT_TRUE(grid.Model()->Text(plain, attach).isEmpty());
    EXPECT_FALSE(grid.Model()->RowColour(plain).isValid());
    // A run that reached the end is not flagged incomplete.
    EXPECT_FALSE(grid.IsIncomplete());

    // A cursor the server lost midway: the rows so far stay and the user is told.
    QueryAll(view);
    ASSERT_TRUE(grid.IsPaging());
    CListString reply;
    // Closing the paging cursor on the server through its slot id, behind the grid's back, makes
    // the next page fetch fail.
    ctx.m_http.PerformCommand("select_finish", ("id=" + grid.PagingSlot()).toUtf8().constData(), reply);
    // The message count is taken just before, so exactly one new message must come from the failed
    // fetch.
    const int messages = answerer.m_texts.size();
    grid.FinishPaging();
    EXPECT_TRUE(grid.IsIncomplete());
    // The first page stays in the grid after the failure.
    EXPECT_EQ(grid.RowCount(), 1000);
    ASSERT_EQ(answerer.m_texts.size(), messages + 1);
    EXPECT_EQ(answerer.m_texts.last(), grid.LastError());
    // The error names the command that failed.
    EXPECT_TRUE(grid.LastError().contains("select_finish")) << grid.LastError().toStdString();

    // A session the server ended midway takes its paged queries with it:
    // the client logs in again, the rows so far stay and the user is told;
    // the next query goes on to the end.
    QueryAll(view);
    ASSERT_TRUE(grid.IsPaging());
    const std::string ended = ctx.m_http.GetSessionId();
    // Logging the session out on the server ends every paged query opened in it.
    ctx.m_http.PerformCommand("web_logout", ("id=" + ended).c_str(), reply);
    const int told = answerer.m_texts.size();
    grid.FinishPaging();
    EXPECT_TRUE(grid.IsIncomplete());
    EXPECT_EQ(grid.RowCount(), 1000);
    // One message tells the user, as with the lost cursor.
    EXPECT_EQ(answerer.m_texts.size(), told + 1);
    // A different session id shows the client logged in again on its own.
    EXPECT_NE(ctx.m_http.GetSessionId(), ended);
    // The new query runs in the new session and pages through to all 2500 rows.
    QueryAll(view);
    grid.FinishPaging();
    EXPECT_FALSE(grid.IsIncomplete()) << grid.LastError().toStdString();
    EXPECT_EQ(grid.RowCount(), 2500);
}

TEST_F(WorkspaceTest, ColumnChoiceIsStoredAndKeyColumnsStay)
{
    CZentryView view(ctx);
    CQueryFieldsDlg& fields = *view.FieldsPanel();
    // HideField returns false for the status column, which must always stay shown.
    EXPECT_FALSE(fields.HideField("状态"));  // the status cannot be hidden
    // ShowField returns true once the column is added; the choice is then stored for the user on
    // the server.
    ASSERT_TRUE(fields.ShowField("优先级"));
    // The stored string for the user must equal the one held in the context.
    EXPECT_EQ(Value("select USER_FIELD_QUERY from t_cfg_st_user where user_name='admin'"),
              ctx.m_queryFields);
    EXPECT_NE(fields.GetSelectList().indexOf("BG_PRIORITY"), -1);
    // After hiding, the summary caption no longer appears among the shown items.
    ASSERT_TRUE(fields.HideField("摘要"));
    EXPECT_EQ(fields.ShownList()->findItems("摘要", Qt::MatchExactly).size(), 0);
    view.resize(1000, 600);
    // Tab 2 holds the fields panel.
    view.Tabs()->setCurrentIndex(2);
    view.show();
    SavePng(view, "query_fields_panel");
    // A string of 64 zeros chooses no optional column; the select list still holds the id and
    // status, the key columns.
    ctx.m_queryFields = QString(64, QLatin1Char('0'));
    EXPECT_EQ(fields.GetSelectList(), "BG_BUG_ID,BG_STATUS");
}

TEST_F(WorkspaceTest, QuickEditWritesChangesAndYieldsToNewerSaves)
{
    CZentryView view(ctx);
    // ShowAll lists the defects and TogglePreview turns on the quick-edit panel below the list.
    ShowAll(view);
    view.TogglePreview();
    CDefectListGrid& grid = *view.Grid();
    CQuickEditDlg& panel = *view.QuickEditPanel();
    ASSERT_TRUE(panel.isVisible());
    // The description is kept to prove that the save below writes only the fields that were
    // changed.
    const QString description6 = Value("select BG_DESCRIPTION from t_bug where BG_BUG_ID=6");

    // Making a row current loads its defect into the panel.
    grid.setCurrentIndex(grid.Model()->index(RowOf(grid, 6), 0));
    EXPECT_EQ(panel.SummaryEdit()->text(), "Status history shows the wrong user");
    // Apostrophes check that the saved text reaches the server unharmed by SQL quoting.
    panel.SummaryEdit()->setText("O'Brien's summary");
    SelectComboText(panel.StatusBox(), "02-Fixed", 0);
    // The history count is taken before the save; a quick-edit status change must add no history
    // row.
    const int history = Count("select count(*) from t_bug_status where BG_BUG_ID=6");
    grid.setCurrentIndex(grid.Model()->index(RowOf(grid, 8), 0));  // saves defect 6
    EXPECT_EQ(Value("select BG_SUMMARY from t_bug where BG_BUG_ID=6"), "O'Brien's summary");
    EXPECT_EQ(Value("select BG_STATUS from t_bug where BG_BUG_ID=6"), "02-Fixed");
    EXPECT_EQ(Value("select BG_DESCRIPTION from t_bug where BG_BUG_ID=6"), description6);
    EXPECT_EQ(Count("select count(*) from t_bug_status where BG_BUG_ID=6"), history);

    // Long texts with quotes travel raw and come back as typed.
    const QString longText = QString(7000, QLatin1Char('x')) + "'引号'";
    // 7000 characters plus quotes and CJK text check that long values survive the save whole.
    panel.CommentEdit()->setPlainText(longText);
    grid.setCurrentIndex(grid.Model()->index(RowOf(grid, 10), 0));  // saves defect 8
    EXPECT_EQ(Value("select BG_DEV_COMMENTS from t_bug where BG_BUG_ID=8"), longText);

    // Another save of defect 10 after the panel loaded it wins.
    ctx.m_http.ExecSql("update t_bug set BG_SUMMARY='saved elsewhere' where BG_BUG_ID=10",
                       ctx.m_lastError);
    panel.SummaryEdit()->setText("stale edit");
    // SaveQuickEdit returns 0 when it refuses; the server keeps the newer value and the user gets
    // the newer-save message.
    EXPECT_EQ(panel.SaveQuickEdit(), 0);
    EXPECT_EQ(Value("select BG_SUMMARY from t_bug where BG_BUG_ID=10"), "saved elsewhere");
    EXPECT_TRUE(answerer.m_texts.last().contains(ctx.Text(MsgNewerSave)));

    // A status the list lacks is shown for its own defect only.
    const int statuses = panel.StatusBox()->count();
    grid.setCurrentIndex(grid.Model()->index(RowOf(grid, 12), 0));
    EXPECT_EQ(GetComboText(panel.StatusBox()), "99-Odd");
    // The missing status is added to the box while its defect is shown, growing it by one.
    EXPECT_EQ(panel.StatusBox()->count(), statuses + 1);

    // A description stored with Windows line ends can still be edited here.
    grid.setCurrentIndex(grid.Model()->index(RowOf(grid, 14), 0));
    panel.DescriptionEdit()->setPlainText("line one\nline two, edited");
    const int messages = answerer.m_texts.size();
    // SaveQuickEdit returns 1 on success and shows no message.
    EXPECT_EQ(panel.SaveQuickEdit(), 1);
    EXPECT_EQ(answerer.m_texts.size(), messages);
    EXPECT_EQ(Value("select BG_DESCRIPTION from t_bug where BG_BUG_ID=14"), "line one\nline two, edited");
    // Leaving defect 12 removes its extra status again, while its stored status stays unchanged.
    EXPECT_EQ(panel.StatusBox()->count(), statuses);
    EXPECT_EQ(Value("select BG_STATUS from t_bug where BG_BUG_ID=12"), "99-Odd");
    SavePng(view, "defect_list_quick_edit");
}

TEST_F(WorkspaceTest, DeleteNeedsTheRightAndRemovesChildren)
{
    // A defect of its own with a history line and an attachment row: the
    // suite's other tests read the demo's defects.
    for (const char* sql :
         {"INSERT INTO t_bug (BG_BUG_ID,BG_STATUS,PRJ_NAME,BG_SUMMARY,BG_DETECTION_DATE,BG_ATTACHMENT) "
          "VALUES (4990,'00-New','Demo','to be deleted','2008-03-03',1)",
          "INSERT INTO t_bug_status (BG_BUG_ID,BG_STATUS_DATE,BG_STATUS_FROM,BG_STATUS_TO,BG_RESPONSIBLE) "
          "VALUES (4990,'2008-03-03 10:14:00','','00-New','zhang')",
          "INSERT INTO t_bug_attach (BG_BUG_ID,FILE_NAME,FILE_TIME,FILE_SIZE,UPLOAD_USER,PRJ_NAME) "
          "VALUES (4990,'d.txt','2008-03-03 10:00:00',1.0,'admin','Demo')"})
        ASSERT_TRUE(CDemoServer::Exec(ctx, sql)) << sql;
    // The inserted defect belongs to Demo, so the list must show that project.
    ctx.m_currentProject = QStringLiteral("Demo");
    CZentryView view(ctx);
    QueryAll(view);
    CDefectListGrid& grid = *view.Grid();
    ASSERT_GE(RowOf(grid, 4990), 0);
    grid.setCurrentIndex(grid.Model()->index(RowOf(grid, 4990), 0));

    ctx.m_userName = QStringLiteral("zhang");
    // A non-administrator without the delete right is refused before any question is asked.
    ctx.m_canDeleteDefect = 0;
    EXPECT_FALSE(view.DeleteSelectedDefect());
    // The refusal is the first message collected, so it is read at index 0.
    EXPECT_EQ(answerer.m_texts.value(0), ctx.Text(MsgNoDeleteRight));
    EXPECT_EQ(Count("select count(*) from t_bug where BG_BUG_ID=4990"), 1);
    // Switching the user to Admin makes the right irrelevant; the question now comes second, at
    // index 1.
    ctx.m_userName = QStringLiteral("Admin");  // the administrator needs no right
    answerer.SetAnswerYes(false);
    EXPECT_FALSE(view.DeleteSelectedDefect());
    EXPECT_EQ(answerer.m_texts.value(1), ctx.Text(MsgQuestion));

    // With the right granted, answering no still keeps the defect.
    ctx.m_canDeleteDefect = 1;
    answerer.SetAnswerYes(false);
    EXPECT_FALSE(view.DeleteSelectedDefect());
    EXPECT_EQ(Count("select count(*) from t_bug where BG_BUG_ID=4990"), 1);

    answerer.SetAnswerYes(true);
    const int before = grid.RowCount();
    // Answering yes deletes the defect and its history and attachment rows, and drops its row from
    // the grid.
    EXPECT_TRUE(view.DeleteSelectedDefect());
    for (const char* table : {"t_bug", "t_bug_status", "t_bug_attach"})
        EXPECT_EQ(Count(QString("select count(*) from %1 where BG_BUG_ID=4990").arg(table)), 0) << table;
    EXPECT_EQ(grid.RowCount(), before - 1);

    // No selection: nothing happens and nothing is asked.
    grid.selectionModel()->clearCurrentIndex();
    const int asked = answerer.m_texts.size();
    EXPECT_FALSE(view.DeleteSelectedDefect());
    EXPECT_EQ(answerer.m_texts.size(), asked);
}

TEST_F(WorkspaceTest, QuickEditPanelLayoutFollowsTheViewHeight)
{
    CZentryView view(ctx);
    view.resize(800, 300);
    view.show();
    CDefectListGrid& grid = *view.Grid();
    // With the panel off the grid fills the height beside the 165-pixel tabs; 165 plus 635 is the
    // 800 width.
    EXPECT_EQ(grid.geometry(), QRect(165, 0, 635, 300));
    EXPECT_FALSE(view.QuickEditPanel()->isVisible());

    // The 300 height splits into 180 for the grid, 3 for the splitter bar and 117 for the panel,
    // adding up to 300.
    view.TogglePreview();  // s = 180, lower = 117
    EXPECT_EQ(grid.geometry(), QRect(165, 0, 635, 180));
    EXPECT_EQ(view.Splitter()->geometry(), QRect(165, 180, 635, 3));
    EXPECT_EQ(view.QuickEditPanel()->geometry(), QRect(165, 183, 635, 117));
    EXPECT_TRUE(view.QuickEditPanel()->isVisible());
    EXPECT_EQ(view.Tabs()->geometry(), QRect(0, 0, 165, 300));

    // A shorter view keeps the split as it was rather than squeezing the panel.
    view.resize(800, 250);  // lower would be 97: nothing moves
    EXPECT_EQ(grid.geometry(), QRect(165, 0, 635, 180));
    EXPECT_EQ(view.QuickEditPanel()->geometry(), QRect(165, 183, 635, 117));

    // The panel's Close button switches it off like PreView.
    view.QuickEditPanel()->findChild<QPushButton*>()->click();
    EXPECT_FALSE(view.QuickEditPanel()->isVisible());
    // Once the panel is closed the grid takes the whole new height of 250.
    EXPECT_EQ(grid.geometry(), QRect(165, 0, 635, 250));
}

TEST_F(WorkspaceTest, AddFromTheMenuNeedsTheAddRight)
{
    CZentryView view(ctx);
    QAction* add = MenuAction(view, CmdAdd);
    ASSERT_NE(add, nullptr);
    // The sequence value shows whether an id was taken for a new defect.
    const QString seq = "select SEQ_VALUE from T_CFG_SEQ where SEQ_NAME='SEQ_BUG'";
    const int before = Count(seq);

    ctx.m_userName = QStringLiteral("zhang");
    ctx.m_canAddDefect = 0;
    add->trigger();
    EXPECT_EQ(answerer.m_texts.value(0), ctx.Text(MsgNoAddRight));
    // A refused add leaves the sequence unchanged.
    EXPECT_EQ(Count(seq), before);  // no editor, no id taken

    // With the right the editor opens for a new defect; closing it keeps a gap.
    ctx.m_canAddDefect = 1;
    QString title;
    // The single-shot timer fires while the editor runs modally, reads its title and rejects it,
    // so trigger returns.
    QTimer::singleShot(100, [&title]() {
        if (auto* editor = qobject_cast<CDefectEditDlg*>(QApplication::activeModalWidget())) {
            title = editor->windowTitle();
            editor->reject();
        }
    });
    add->trigger();
    // The editor's title is the language text with id 2000.
    EXPECT_EQ(title, ctx.Text(2000));
    // The sequence moved on, yet no defect holds the new id: a cancelled add leaves a gap in the
    // ids.
    EXPECT_GT(Count(seq), before);
    EXPECT_EQ(Count(QString("select count(*) from t_bug where BG_BUG_ID=%1").arg(ctx.m_currentBugId)), 0);
}

TEST_F(WorkspaceTest, QuickEditSwitchedOffNeitherLoadsNorSaves)
{
    CZentryView view(ctx);
    ShowAll(view);
    CDefectListGrid& grid = *view.Grid();
    CQuickEditDlg& panel = *view.QuickEditPanel();
    // Turns the panel on so that the selection loads defect 16.
    view.TogglePreview();
    grid.setCurrentIndex(grid.Model()->index(RowOf(grid, 16), 0));
    ASSERT_EQ(panel.ShownId(), 16);
    panel.SummaryEdit()->setText("edited while shown");

    view.TogglePreview();  // off: clicks load nothing and save nothing
    // With the panel off, the selection changes nothing in the panel and nothing on the server.
    grid.setCurrentIndex(grid.Model()->index(RowOf(grid, 18), 0));
    EXPECT_EQ(panel.ShownId(), 16);
    EXPECT_NE(Value("select BG_SUMMARY from t_bug where BG_BUG_ID=16"), "edited while shown");

    view.TogglePreview();  // on again: defect 16 is saved, the selected 18 shown
    EXPECT_EQ(Value("select BG_SUMMARY from t_bug where BG_BUG_ID=16"), "edited while shown");
    // Turning the panel on saves the pending edit first, then loads the current row.
    EXPECT_EQ(panel.ShownId(), 18);
    // Further selections load as usual once the panel is back on.
    grid.setCurrentIndex(grid.Model()->index(RowOf(grid, 20), 0));
    EXPECT_EQ(panel.ShownId(), 20);
}

// PreView, as the context menu switches it on, shows the selected defect at
// once, so that what is typed there goes into that defect; with no defect
// to show the panel takes no text it would have nowhere to write.
TEST_F(WorkspaceTest, PreViewShowsTheSelectedDefectAsItOpens)
{
    CZentryView view(ctx);
    ShowAll(view);
    CDefectListGrid& grid = *view.Grid();
    CQuickEditDlg& panel = *view.QuickEditPanel();
    QAction* preview = MenuAction(view, CmdPreview);
    ASSERT_NE(preview, nullptr);
    // Reads a defect's stored summary, the yardstick for what the panel shows and saves.
    const auto summary = [&](int id) { return Value(QStringLiteral("select BG_SUMMARY from t_bug where BG_BUG_ID=%1").arg(id)); };

    // Nothing selected: nothing shown, and nothing can be typed.
    grid.selectionModel()->clear();
    // CurrentRow gives -1 when no row is current.
    ASSERT_EQ(grid.CurrentRow(), -1);
    preview->trigger();
    ASSERT_TRUE(panel.isVisible());
    // ShownId is 0 when the panel shows no defect.
    EXPECT_EQ(panel.ShownId(), 0);
    // Keystrokes into the panel's three text fields must leave them empty, since there is no
    // defect to write them to.
    QTest::keyClicks(panel.SummaryEdit(), "typed into no defect");
    QTest::keyClicks(panel.DescriptionEdit(), "typed into no defect");
    QTest::keyClicks(panel.CommentEdit(), "typed into no defect");
    EXPECT_EQ(panel.SummaryEdit()->text().toStdString(), "");
    EXPECT_EQ(panel.DescriptionEdit()->toPlainText().toStdString(), "");
    EXPECT_EQ(panel.CommentEdit()->toPlainText().toStdString(), "");
    // The status box is disabled too while no defect is shown.
    EXPECT_FALSE(panel.StatusBox()->isEnabled());
    // Switches the panel off again, so the next trigger opens it anew.
    preview->trigger();

    // A selected row: the panel opens on its defect.
    grid.setCurrentIndex(grid.Model()->index(RowOf(grid, 22), 0));
    preview->trigger();
    ASSERT_TRUE(panel.isVisible());
    EXPECT_EQ(panel.ShownId(), 22);
    EXPECT_EQ(panel.SummaryEdit()->text(), summary(22));
    EXPECT_TRUE(panel.StatusBox()->isEnabled());
    // Selecting all first makes the typed text replace the loaded summary.
    panel.SummaryEdit()->selectAll();
    QTest::keyClicks(panel.SummaryEdit(), "typed as the panel opened");
    grid.setCurrentIndex(grid.Model()->index(RowOf(grid, 24), 0));  // saves defect 22
    EXPECT_EQ(summary(22).toStdString(), "typed as the panel opened");
    EXPECT_EQ(panel.ShownId(), 24);
    EXPECT_EQ(panel.SummaryEdit()->text(), summary(24));
}

TEST_F(WorkspaceTest, FieldsRefreshReusesTheLastClause)
{
    CZentryView view(ctx);
    CQueryConditionDlg& condition = *view.ConditionPanel();
    // An empty last clause stands for no query yet.
    condition.m_lastWhere.clear();
    // Before any query: every defect of every project.
    view.FieldsPanel()->OnRefresh();
    // FinishPaging fetches every page, so the count covers all defects of all projects.
    view.Grid()->FinishPaging();
    EXPECT_EQ(view.Grid()->RowCount(), Count("select count(*) from t_bug"));

    condition.StartDate()->setDate(QDate(2000, 1, 1));
    SelectComboText(condition.StatusBox(), "06-Delay", 0);
    condition.OnQuery();
    const QString where = condition.m_lastWhere;
    // The form changes, but Refresh uses the clause of the last query.
    condition.Clear();
    view.FieldsPanel()->OnRefresh();
    // The refreshed SQL is the current select list, from t_bug, then the stored clause.
    EXPECT_EQ(view.LastSql(), "select " + view.FieldsPanel()->GetSelectList() + " from t_bug " + where);
    EXPECT_EQ(view.Grid()->RowCount(),
              Count("select count(*) from t_bug where prj_name='Demo' and BG_STATUS='06-Delay'"));
}

TEST_F(WorkspaceTest, DoubleClickAndViewOpenTheEditorOnTheSelectedDefect)
{
    CZentryView view(ctx);
    view.resize(1000, 600);
    view.show();
    // Waits until the window is on screen so that the mouse events reach the viewport.
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&view));
    QueryAll(view);
    CDefectListGrid& grid = *view.Grid();
    const int row = RowOf(grid, 10);
    grid.setCurrentIndex(grid.Model()->index(row, 1));

    // The summary the editor shows when it opens; it is closed at once.
    QString shown;
    // Each call clears the result and arms a timer that, once the modal editor is up, reads its
    // summary and rejects it.
    const auto readEditor = [&shown]() {
        shown.clear();
        QTimer::singleShot(100, [&shown]() {
            if (auto* editor = qobject_cast<CDefectEditDlg*>(QApplication::activeModalWidget())) {
                shown = editor->FieldsPage()->Summary()->text();
                editor->reject();
            }
        });
    };
    const QString summary = Value("select BG_SUMMARY from t_bug where BG_BUG_ID=10");
    int clicks = 0;
    // Counts doubleClicked signals, to check that the click pair below yields exactly one.
    QObject::connect(&grid, &QAbstractItemView::doubleClicked, [&clicks]() { ++clicks; });
    readEditor();
    const QPoint at = grid.visualRect(grid.Model()->index(row, 1)).center();
    // A single click before the double click repeats what a real user does.
    QTest::mouseClick(grid.viewport(), Qt::LeftButton, {}, at);
    QTest::mouseDClick(grid.viewport(), Qt::LeftButton, {}, at);
    EXPECT_EQ(clicks, 1);
    EXPECT_EQ(shown, summary);
    // Opening the editor sets the context's current defect to the one double-clicked.
    EXPECT_EQ(ctx.m_currentBugId, 10);

    grid.setCurrentIndex(grid.Model()->index(RowOf(grid, 12), 1));
    readEditor();
    // View opens the editor on the current row without any mouse event.
    view.OnViewDefect();
    EXPECT_EQ(shown, Value("select BG_SUMMARY from t_bug where BG_BUG_ID=12"));
    EXPECT_EQ(ctx.m_currentBugId, 12);

    // A row whose id reads 0: a double click opens nothing, View opens the editor on 0.
    view.RefreshList("select 0 as BG_BUG_ID,'no id' as BG_SUMMARY,'01-Open' as BG_STATUS");
    ASSERT_EQ(grid.RowCount(), 1);
    grid.setCurrentIndex(grid.Model()->index(0, 1));
    readEditor();
    // The sentinel tells an editor that never opened apart from one showing an empty summary.
    shown = "not opened";
    const QPoint zero = grid.visualRect(grid.Model()->index(0, 1)).center();
    QTest::mouseDClick(grid.viewport(), Qt::LeftButton, {}, zero);
    // Waiting 200 ms lets the 100 ms timer run; had an editor opened, the sentinel would be gone.
    QTest::qWait(200);
    // The current defect is still the last one opened, so the double click did nothing.
    EXPECT_EQ(ctx.m_currentBugId, 12);
    EXPECT_EQ(shown, "not opened");
    readEditor();
    shown = "not opened";
    view.OnViewDefect();
    // View opens the editor even on id 0, leaving the summary empty.
    EXPECT_EQ(ctx.m_currentBugId, 0);
    EXPECT_EQ(shown, "");  // opened, on an empty page
}

TEST_F(WorkspaceTest, LanguageSwitchReCaptionsTabsAndPanels)
{
    CZentryView view(ctx);
    // Before any language is loaded the tabs carry the English captions.
    EXPECT_EQ(view.Tabs()->tabText(1), "Query");
    // Loads the Chinese language file from the lang folder beside the binaries.
    ASSERT_TRUE(ctx.m_langTexts.Load((CServerFixture::BinDir() + "/lang/zh_cn.ini").c_str()));
    // The language switch reaches the view as it reaches every window.
    ASSERT_NE(dynamic_cast<ILocalizable*>(static_cast<QWidget*>(&view)), nullptr);
    CLocalizer::Apply(&view, ctx);
    // The condition tab now carries the loaded text, which differs from the English caption.
    EXPECT_EQ(view.Tabs()->tabText(1), ctx.Text(TabQueryCondition));
    EXPECT_NE(view.Tabs()->tabText(1), "Query");
    // A label of each panel follows.
    EXPECT_EQ(view.QuickEditPanel()->findChild<QPushButton*>()->text(), ctx.Text(ButtonClose));
    bool found = false;
    // Some label of the condition panel must read the status caption followed by a colon.
    for (QLabel* label : view.ConditionPanel()->findChildren<QLabel*>())
        found = found || label->text() == ctx.Text(LabelStatus) + ":";
    EXPECT_TRUE(found);
}
