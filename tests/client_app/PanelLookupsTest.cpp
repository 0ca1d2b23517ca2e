// What the panels of the composed client offer from the cached lookups after
// they changed under them: a value renamed on System > Lists (on the sheet
// or the lists alone), a version added on System > Projects, another
// administrator's changes read with File > Refresh Param, and another
// project chosen. The defect list's condition and quick-edit panels and the
// statistics view offer the new values and no longer the old ones, keep
// what the user chose where it is still offered, and a quick edit of the
// status stores a value the list holds. Against a real lumenolite whose
// statuses its lists page shows.
#include "CProjectListGrid.h"
#include "CProjectSettingFullDlg.h"
#include "CQuickEditDlg.h"
#include "CStatisticsView.h"
#include "CTreeComboBox.h"
#include "ClientIds.h"
#include "ComposedClient.h"
#include "DialogHelpers.h"
#include "ListValueRename.h"
#include "ProjectAdminIds.h"

#include <QAction>
#include <QComboBox>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QTest>
#include <QTreeWidget>
#include <gtest/gtest.h>

#include <functional>
#include <string>

namespace {

// The statuses carry no '1' in PARAMETER_TYPE, so the lists page shows them
// beside the other lists; project Third (admin's) has versions of its own.
const char kPanelsSql[] =
    "UPDATE t_cfg_param SET PARAMETER_TYPE='0' WHERE PARAMETER_TYPE_ID='defect_status';"
    "INSERT INTO t_prj (PRJ_NAME,PRJ_CUSTOM_FIELD) VALUES ('Third','');"
    "INSERT INTO t_user_prj (USER_NAME,PRJ_NAME) VALUES ('admin','Third');"
    "INSERT INTO t_cfg_version (PRJ_NAME,VERSION_NO) VALUES ('Third','7.0');";

// Collects the text of every entry in index order, so a test sees all a box offers, whatever is
// currently chosen.
QStringList Items(const QComboBox* combo)
{
    QStringList items;
    for (int i = 0; i < combo->count(); ++i) items << combo->itemText(i);
    return items;
}

// The users a picker's tree offers (its leaves).
QStringList Leaves(const CTreeComboBox* picker)
{
    // Walks two levels only: top-level items are groups and their children are the users, so only
    // the children are collected.
    QStringList leaves;
    const QTreeWidget* tree = picker->Tree();
    for (int g = 0; g < tree->topLevelItemCount(); ++g)
        for (int c = 0; c < tree->topLevelItem(g)->childCount(); ++c)
            leaves << tree->topLevelItem(g)->child(c)->text(0);
    return leaves;
}

}  // namespace

// The server is started once for the whole suite with kPanelsSql applied. Within one test, the
// cases run in order against the same server and views, so each case changes a different value.
class PanelLookups : public CDemoServerTest {
protected:
    // SetUpTestSuite runs once before the suite's first test; the extra SQL goes into the suite
    // options of the demo server.
    static void SetUpTestSuite() { StartServer(CDemoServer::SuiteOptions(kPanelsSql)); }

    void SetUp() override
    {
        // Login must succeed before the frame is used; an ASSERT failing in SetUp ends the test
        // before its body runs. Frame() is called here as well as in the test body.
        ASSERT_TRUE(admin.Login(*s_server));
        admin.Frame();
    }

    // The defect list with every defect since 2000 and, with preview, the
    // quick-edit panel switched on showing defect shown.
    CZentryView* ShowList(bool preview = false, int shown = 0)
    {
        CMainFrame& frame = admin.Frame();
        // Triggering the bug-manager command makes the defect list the current view. The cast
        // gives null if another kind of view is shown, and callers assert on that.
        frame.Action(ids::kCmdBugMgr)->trigger();
        auto* view = qobject_cast<CZentryView*>(frame.CurrentView());
        if (!view) return nullptr;
        // The start date is moved back to 2000-01-01 before OnQuery, so the rows of the defect ids
        // the tests select (2, 12, 14) are in the grid.
        view->ConditionPanel()->StartDate()->setDate(QDate(2000, 1, 1));
        view->ConditionPanel()->OnQuery();
        if (preview) {
            // The preview state is checked first. When ShowList is called again with preview
            // already on, triggering the action is skipped and the panel stays open.
            if (view->CommandCheck(ids::kCmdPreview) != 1) frame.Action(ids::kCmdPreview)->trigger();
            // Selecting the row is what makes the quick-edit panel show that defect; callers then
            // assert ShownId.
            SelectRow(*view, shown);
        }
        return view;
    }
    static void SelectRow(CZentryView& view, int bugId)
    {
        CDefectListGrid& grid = *view.Grid();
        // RowOfDefect maps a bug id to its grid row. Moving the current index, at column 0, is
        // what switches the panel to another defect.
        grid.setCurrentIndex(grid.Model()->index(grid.RowOfDefect(bugId), 0));
    }

    // The value renamed on System > Lists, on the sheet or alone; the
    // server holds the new name.
    void Rename(ListsWay way, const char* list, const QString& before, const QString& after)
    {
        // RenameListValue drives System > Lists either through the sheet's lists page or through
        // the lists command alone. ASSERT_NO_FATAL_FAILURE stops here if it failed.
        ASSERT_NO_FATAL_FAILURE(RenameListValue(admin.Frame(), way, QString::fromLatin1(list), before, after));
        // The answerer collects the texts of modal messages. Any message raised during the rename
        // fails this check and prints them.
        EXPECT_TRUE(answerer.m_texts.isEmpty()) << answerer.Joined().toStdString();
        // %1 becomes the list id and %2 the new name, e.g. 'defect_status' and '02-Done'. Exactly
        // one such row must exist on the server.
        ASSERT_EQ(s_server->Count(admin.Context(), QStringLiteral("select count(*) from t_cfg_param where "
                                                                  "PARAMETER_TYPE_ID='%1' and PARAMETER_NAME='%2'")
                                                       .arg(QString::fromLatin1(list), after)),
                  1);
    }

    // Reads one column of a defect straight from the server's t_bug, not from the client, so it
    // shows what was really saved.
    QString Stored(int bugId, const char* column)
    {
        return s_server->Value(admin.Context(),
                               QStringLiteral("select %1 from t_bug where BG_BUG_ID=%2").arg(column).arg(bugId));
    }

    // A member, so it is alive for the whole test and catches a modal raised by any step.
    CModalAnswerer answerer;
    CComposedClient admin;
};

TEST_F(PanelLookups, AValueRenamedOnTheListsPageReachesTheListPanels)
{
    CZentryView* view = ShowList(true, 14);
    ASSERT_NE(view, nullptr);
    CQueryConditionDlg& condition = *view->ConditionPanel();
    CQuickEditDlg& quickEdit = *view->QuickEditPanel();
    // Defect 14 is shown throughout; its status is expected to stay "00-New" in both cases.
    ASSERT_EQ(quickEdit.ShownId(), 14);
    // The severity case comes first, then the status case. Each picks the value it renames, and
    // picks another value in the other list that must survive.
    const struct {
        const char* title;
        ListsWay way;
        const char* list;
        const char* before;
        const char* after;
        // The panels' lists of that list; the first one the user had chosen
        // the renamed value in.
        std::vector<QComboBox*> boxes;
        // A list of the condition panel with a value chosen that stays.
        QComboBox* other;
        const char* otherChoice;
    } cases[] = {
        {"a severity, on the sheet's lists page", ListsWay::SheetPage, "severity", "01-中", "01-Mid",
         {condition.SeverityBox()}, condition.StatusBox(), "00-New"},
        {"a status, on the lists alone", ListsWay::ListsCommand, "defect_status", "02-Fixed", "02-Done",
         {condition.StatusBox(), quickEdit.StatusBox()}, condition.SeverityBox(), "00-高"},
    };
    // The version is chosen once before the loop. Neither rename touches versions, so "1.1" must
    // still be chosen after each case.
    ASSERT_TRUE(SelectComboText(condition.VersionBox(), "1.1", 1));
    for (const auto& c : cases) {
        SCOPED_TRACE(c.title);
        const QString before = QString::fromUtf8(c.before);
        const QString after = QString::fromUtf8(c.after);
        ASSERT_TRUE(SelectComboText(c.boxes[0], before, 1));
        ASSERT_TRUE(SelectComboText(c.other, QString::fromUtf8(c.otherChoice), 1));
        ASSERT_NO_FATAL_FAILURE(Rename(c.way, c.list, before, after));
        // The rename must leave the same view current. Otherwise the panels checked below would
        // belong to a view that is no longer shown.
        ASSERT_EQ(qobject_cast<CZentryView*>(admin.Frame().CurrentView()), view);

        // Every box that lists the renamed list. For a status this means both the condition panel
        // and the quick-edit panel.
        for (QComboBox* box : c.boxes) {
            const QStringList offered = Items(box);
            EXPECT_TRUE(offered.contains(after)) << offered.join(',').toStdString();
            EXPECT_FALSE(offered.contains(before)) << offered.join(',').toStdString();
        }
        // The value chosen was renamed: no longer a condition. What else
        // was chosen stays.
        EXPECT_EQ(GetComboText(c.boxes[0]).toStdString(), "----------");
        EXPECT_EQ(GetComboText(c.other).toStdString(), c.otherChoice);
        EXPECT_EQ(GetComboText(condition.VersionBox()).toStdString(), "1.1");
        // The quick-edit panel still shows its defect's status.
        EXPECT_EQ(GetComboText(quickEdit.StatusBox()).toStdString(), "00-New");
        // The renamed status is not defect 14's own. The panel keeps "00-New", and reloading its
        // lists must not count as a user edit.
        EXPECT_FALSE(quickEdit.HasChanges());
    }
}

TEST_F(PanelLookups, AQuickEditOfTheStatusStoresAValueTheListHolds)
{
    // True when the defect_status list on the server holds exactly one row with that name.
    const auto held = [this](const QString& status) {
        return s_server->Count(admin.Context(), QStringLiteral("select count(*) from t_cfg_param where "
                                                               "PARAMETER_TYPE_ID='defect_status' and "
                                                               "PARAMETER_NAME='%1'")
                                                    .arg(status)) == 1;
    };
    // What the user does around the rename in each case; it decides what the later save must
    // store.
    enum User {
        PicksWhereItStood,  // after the rename, the entry where the renamed status stood
        PickedItBefore,     // the renamed status, before the rename (not saved yet)
        TypesSummary,       // after the rename, only the summary
    };
    const struct {
        const char* title;
        ListsWay way;
        int shown;           // the defect the panel shows
        const char* before;  // the status renamed
        const char* after;
        User user;
        // Checked against the server before the rename, so the case data must match the defect's
        // stored status.
        bool ownStatus;  // the shown defect's own status is renamed
    } cases[] = {
        {"another status renamed, then picked where it stood", ListsWay::SheetPage, 12, "04-ReOpen", "04-Again",
         PicksWhereItStood, false},
        {"the status picked renamed before the save", ListsWay::ListsCommand, 2, "05-Reject", "05-Refused",
         PickedItBefore, false},
        {"the shown defect's own status renamed", ListsWay::ListsCommand, 2, "06-Delay", "06-Later", TypesSummary,
         true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.title);
        const QString before = QString::fromUtf8(c.before);
        const QString after = QString::fromUtf8(c.after);
        CZentryView* view = ShowList(true, c.shown);
        ASSERT_NE(view, nullptr);
        CQuickEditDlg& panel = *view->QuickEditPanel();
        ASSERT_EQ(panel.ShownId(), c.shown);
        QComboBox* box = panel.StatusBox();
        // The index of the status about to be renamed. After the rename, the new name is expected
        // at the same index, so the list keeps its order.
        const int place = box->findText(before);
        ASSERT_GE(place, 0);
        const QString storedBefore = Stored(c.shown, "BG_STATUS");
        ASSERT_EQ(storedBefore == before, c.ownStatus) << storedBefore.toStdString();
        // The old value is picked but not saved. After the rename, the panel falls back to the
        // stored status, since this case's shown defect does not hold the renamed one.
        if (c.user == PickedItBefore) box->setCurrentIndex(place);

        ASSERT_NO_FATAL_FAILURE(Rename(c.way, "defect_status", before, after));
        ASSERT_EQ(qobject_cast<CZentryView*>(admin.Frame().CurrentView()), view);
        EXPECT_FALSE(Items(box).contains(before)) << Items(box).join(',').toStdString();
        EXPECT_EQ(box->itemText(place).toStdString(), c.after) << Items(box).join(',').toStdString();
        // The panel shows what the server holds for its defect; a status
        // picked that is gone is no longer picked.
        const QString expected = c.ownStatus ? after : storedBefore;
        EXPECT_EQ(GetComboText(box).toStdString(), expected.toStdString());
        EXPECT_FALSE(panel.HasChanges());
        // The entry at place now holds the new name. Picking it is a real change that the save
        // must write.
        if (c.user == PicksWhereItStood) box->setCurrentIndex(place);
        // Only the summary changes, so the save also writes the status shown, which is the renamed
        // one.
        if (c.user == TypesSummary) QTest::keyClicks(panel.SummaryEdit(), " and typed");
        const QString summary = panel.SummaryEdit()->text();
        // Another row chosen: the panel writes what it shows.
        SelectRow(*view, 14);
        ASSERT_EQ(panel.ShownId(), 14) << answerer.Joined().toStdString();
        EXPECT_TRUE(answerer.m_texts.isEmpty()) << answerer.Joined().toStdString();
        const QString stored = Stored(c.shown, "BG_STATUS");
        // Case 1 stores "04-Again". Case 2 keeps its stored status. Case 3 stores "06-Later",
        // because the panel already showed the new name.
        EXPECT_EQ(stored.toStdString(), (c.user == PicksWhereItStood ? after : expected).toStdString());
        // Whatever was stored must be a value the status list holds, so no old name reaches the
        // database.
        EXPECT_TRUE(held(stored)) << stored.toStdString();
        // The summary was read before the row changed. For TypesSummary it ends in " and typed".
        EXPECT_EQ(Stored(c.shown, "BG_SUMMARY").toStdString(), summary.toStdString());
    }
}

TEST_F(PanelLookups, WhatIsReadAgainReachesTheListPanelsAndTheStatistics)
{
    CMainFrame& frame = admin.Frame();
    const auto refresh = [&frame] { frame.Action(ids::kCmdRefreshParam)->trigger(); };
    // setCurrentIndex alone does not emit activated, which Qt emits only for user interaction. The
    // signal is emitted by hand so the frame reacts as to a user's choice.
    const auto chooseProject = [&frame](const char* project) {
        QComboBox* combo = frame.ProjectCombo();
        const int index = combo->findText(QString::fromUtf8(project));
        // An ASSERT inside a lambda returns only from the lambda, not from the test.
        ASSERT_GE(index, 0) << project;
        combo->setCurrentIndex(index);
        emit combo->activated(index);
    };
    // Both helpers look up the current view at each call, so they see whatever view the case
    // switched to.
    const auto condition = [&frame]() -> CQueryConditionDlg& {
        return *qobject_cast<CZentryView*>(frame.CurrentView())->ConditionPanel();
    };
    const auto statistics = [&frame]() -> CQueryDefectForm& {
        return *qobject_cast<CQueryDefectForm*>(frame.CurrentView());
    };
    // Another administrator's changes, straight into the database.
    const auto elsewhere = [](const std::string& sql) { ASSERT_TRUE(s_server->server->RunSql(sql)); };
    // Each case names the view to show, the change made, what to read back, a value that must then
    // be offered, and one that must no longer be.
    const struct {
        const char* title;
        int view;
        std::function<void()> change;
        std::function<QStringList()> offered;
        const char* added;
        const char* gone;  // "" when nothing went
    } cases[] = {
        {"a severity renamed, Refresh Param", ids::kViewDefectList,
         [&] {
             elsewhere("UPDATE t_cfg_param SET PARAMETER_NAME='02-Low' WHERE PARAMETER_TYPE_ID='severity' AND "
                       "PARAMETER_NAME='02-低';");
             refresh();
         },
         [&] { return Items(condition().SeverityBox()); }, "02-Low", "02-低"},
        {"a status added, Refresh Param", ids::kViewDefectList,
         [&] {
             elsewhere("INSERT INTO t_cfg_param (PARAMETER_TYPE_ID,PARAMETER_NAME,PARAMETER_ENABLE,PARAMETER_TYPE) "
                       "VALUES ('defect_status','07-Parked',1,'0');");
             refresh();
         },
         [&] {
             return Items(condition().StatusBox()) +
                    Items(qobject_cast<CZentryView*>(frame.CurrentView())->QuickEditPanel()->StatusBox());
         },
         "07-Parked", ""},
        {"a user added, Refresh Param", ids::kViewDefectList,
         [&] {
             elsewhere("INSERT INTO t_cfg_st_user (USER_NAME,USER_PASSWD,USER_FULLNAME,USER_MAIL,DEPT_NAME,"
                       "USER_FIELD_RIGHT,USER_FIELD_QUERY) VALUES ('zhao','e10adc3949ba59abbe56e057f20f883e','赵磊',"
                       "'','研发部','1000000000111111111111111111111111100000000000000000000000000000','');");
             refresh();
         },
         [&] { return Leaves(condition().Responsible()) + Leaves(condition().DetectedBy()); }, "zhao (赵磊)", ""},
        {"a version added, Refresh Param", ids::kViewDefectList,
         [&] {
             elsewhere("INSERT INTO t_cfg_version (PRJ_NAME,VERSION_NO) VALUES ('Demo','2.1');");
             refresh();
         },
         [&] { return Items(condition().VersionBox()); }, "2.1", ""},
        {"a version added on the sheet's projects page", ids::kViewDefectList,
         [&] {
             // The sheet and its versions dialog are both modal. Each catcher's callback does its
             // work while that dialog is open, then closes it so the enclosing call can return.
             CModalCatcher sheetCatcher;
             CModalCatcher versionsCatcher;
             bool added = false;
             sheetCatcher.Arm([&](QWidget* modal) {
                 auto* sheet = qobject_cast<CSysPropSheet*>(modal);
                 ASSERT_NE(sheet, nullptr);
                 CProjectSettingFullDlg* page = sheet->m_projectsPage;
                 ASSERT_NE(page, nullptr);
                 CResultGridModel* projects = page->m_grid->Model();
                 // Makes the Demo row current, so the versions dialog opens for Demo and "2.2" is
                 // added to Demo's versions.
                 for (int row = 0; row < projects->rowCount(); ++row)
                     if (projects->Text(row, 0) == "Demo") page->m_grid->setCurrentIndex(projects->index(row, 0));
                 versionsCatcher.Arm([&](QWidget* versions) {
                     // Controls are found by an object name equal to their numeric id.
                     versions->findChild<QLineEdit*>(QString::number(ProjectAdminIds::EditVersion))->setText("2.2");
                     versions->findChild<QPushButton*>(QString::number(ProjectAdminIds::ButtonAdd))->click();
                     added = true;
                     versions->close();
                 });
                 QTest::mouseClick(page->findChild<QPushButton*>(QString::number(ProjectAdminIds::ButtonVersions)),
                                   Qt::LeftButton);
                 versionsCatcher.Disarm();
                 sheet->close();
             });
             frame.Action(ids::kCmdSysManage)->trigger();
             sheetCatcher.Disarm();
             // Proves the nested callback really ran and the version was added.
             ASSERT_TRUE(added);
         },
         [&] { return Items(condition().VersionBox()); }, "2.2", ""},
        {"another project chosen", ids::kViewDefectList, [&] { chooseProject("Third"); },
         [&] { return Items(condition().VersionBox()); }, "7.0", "1.1"},
        {"a status renamed, Refresh Param", ids::kViewStatistics,
         [&] {
             elsewhere("UPDATE t_cfg_param SET PARAMETER_NAME='03-Done' WHERE PARAMETER_TYPE_ID='defect_status' AND "
                       "PARAMETER_NAME='03-Closed';");
             refresh();
         },
         [&] { return Items(statistics().StatusCombo()); }, "03-Done", "03-Closed"},
        {"a user removed, Refresh Param", ids::kViewStatistics,
         [&] {
             elsewhere("DELETE FROM t_cfg_st_user WHERE USER_NAME='chen';");
             refresh();
         },
         [&] { return Items(statistics().ResponsibleCombo()) + Items(statistics().DetectorCombo()); }, "zhang",
         "chen"},
        {"a project joined, Refresh Param", ids::kViewStatistics,
         [&] {
             // Links admin to Fourth. After the refresh, the statistics project list must offer
             // it.
             elsewhere("INSERT INTO t_user_prj (USER_NAME,PRJ_NAME) VALUES ('admin','Fourth');");
             refresh();
         },
         [&] { return Items(statistics().ProjectCombo()); }, "Fourth", ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.title);
        frame.SwitchView(c.view);
        // SwitchView must have made the case's view current before anything is read from it.
        ASSERT_EQ(frame.m_currentViewId, c.view);
        QWidget* shown = frame.CurrentView();
        const QString added = QString::fromUtf8(c.added);
        const QString gone = QString::fromUtf8(c.gone);
        // A value that should go must be offered first, so its absence afterwards proves the
        // change removed it.
        ASSERT_TRUE(gone.isEmpty() || c.offered().contains(gone));
        c.change();
        // The same view, not one made afresh.
        ASSERT_EQ(frame.CurrentView(), shown);
        const QStringList offered = c.offered();
        EXPECT_TRUE(offered.contains(added)) << offered.join(',').toStdString();
        EXPECT_TRUE(gone.isEmpty() || !offered.contains(gone)) << offered.join(',').toStdString();
    }
    // No case may raise a message.
    EXPECT_TRUE(answerer.m_texts.isEmpty()) << answerer.Joined().toStdString();
    // The project case left Third current; Demo is chosen again.
    chooseProject("Demo");
}

TEST_F(PanelLookups, WhatIsChosenStaysWhereItIsStillOffered)
{
    CMainFrame& frame = admin.Frame();
    // Another administrator renames, straight in the database; this user
    // reads it with Refresh Param.
    const auto renamedElsewhere = [&frame](const std::string& sql) {
        ASSERT_TRUE(s_server->server->RunSql(sql));
        frame.Action(ids::kCmdRefreshParam)->trigger();
    };
    // The user must match exactly one item anywhere in the tree; PickSelected then takes the
    // tree's current item.
    const auto pick = [](CTreeComboBox* picker, const QString& user) {
        const auto items = picker->Tree()->findItems(user, Qt::MatchExactly | Qt::MatchRecursive);
        ASSERT_EQ(items.size(), 1) << user.toStdString();
        picker->Tree()->setCurrentItem(items[0]);
        picker->PickSelected();
    };

    CZentryView* view = ShowList();
    ASSERT_NE(view, nullptr);
    CQueryConditionDlg& condition = *view->ConditionPanel();
    ASSERT_NO_FATAL_FAILURE(pick(condition.Responsible(), "li (李娜)"));
    ASSERT_NO_FATAL_FAILURE(pick(condition.DetectedBy(), "wang (王芳)"));
    ASSERT_TRUE(SelectComboText(condition.StatusBox(), "01-Open", 1));
    ASSERT_TRUE(SelectComboText(condition.SeverityBox(), "00-高", 1));
    // One call renames the chosen status and the picked detector's user name, then refreshes.
    ASSERT_NO_FATAL_FAILURE(renamedElsewhere(
        "UPDATE t_cfg_param SET PARAMETER_NAME='01-Opened' WHERE PARAMETER_TYPE_ID='defect_status' AND "
        "PARAMETER_NAME='01-Open';"
        "UPDATE t_cfg_st_user SET USER_NAME='wang2' WHERE USER_NAME='wang';"));
    ASSERT_EQ(frame.CurrentView(), view);
    // Renamed: no longer a condition; the others stay.
    EXPECT_EQ(GetComboText(condition.StatusBox()).toStdString(), "----------");
    EXPECT_EQ(GetComboText(condition.SeverityBox()).toStdString(), "00-高");
    // The detector picked was renamed, so it is no longer a condition. The responsible user was
    // not renamed and stays.
    EXPECT_EQ(condition.DetectedBy()->GetText().toStdString(), "----------");
    EXPECT_EQ(condition.Responsible()->GetText().toStdString(), "li (李娜)");
    // A name typed, not picked, stays as typed.
    condition.DetectedBy()->Edit()->clear();
    QTest::keyClicks(condition.DetectedBy()->Edit(), "wa");
    frame.Action(ids::kCmdRefreshParam)->trigger();
    EXPECT_EQ(condition.DetectedBy()->GetText().toStdString(), "wa");

    frame.SwitchView(ids::kViewStatistics);
    auto* form = qobject_cast<CQueryDefectForm*>(frame.CurrentView());
    ASSERT_NE(form, nullptr);
    // The status renamed by the first rename is now picked here, under its new name, before being
    // renamed again.
    ASSERT_TRUE(SelectComboText(form->StatusCombo(), "01-Opened", 1));
    // The statistics combos list bare user names, without the full name in parentheses.
    ASSERT_TRUE(SelectComboText(form->ResponsibleCombo(), "li", 1));
    ASSERT_TRUE(SelectComboText(form->DetectorCombo(), "zhang", 1));
    ASSERT_TRUE(SelectComboText(form->ProjectCombo(), "Demo", 1));
    ASSERT_NO_FATAL_FAILURE(renamedElsewhere(
        "UPDATE t_cfg_param SET PARAMETER_NAME='01-Again' WHERE PARAMETER_TYPE_ID='defect_status' AND "
        "PARAMETER_NAME='01-Opened';"
        "UPDATE t_cfg_st_user SET USER_NAME='zhang2' WHERE USER_NAME='zhang';"));
    ASSERT_EQ(frame.CurrentView(), form);
    // The renamed status and detector fall back to no condition; the responsible user and project
    // stay chosen.
    EXPECT_EQ(form->StatusCombo()->currentText().toStdString(), "----------");
    EXPECT_EQ(form->DetectorCombo()->currentText().toStdString(), "----------");
    EXPECT_EQ(form->ResponsibleCombo()->currentText().toStdString(), "li");
    EXPECT_EQ(form->ProjectCombo()->currentText().toStdString(), "Demo");
    // The status renamed again must be offered under its newest name.
    EXPECT_TRUE(Items(form->StatusCombo()).contains("01-Again"));
    EXPECT_TRUE(answerer.m_texts.isEmpty()) << answerer.Joined().toStdString();
}
