// The layout designer, the custom-fields page and the field-attribute page
// driven offscreen against a real lumenolite with the demo database.
#include "CCustomFieldsDlg.h"
#include "CDefectEditDlg.h"
#include "CDefectSave.h"
#include "CDefectFieldsDlg.h"
#include "CTreeComboBox.h"
#include "CFieldAttributeDlg.h"
#include "CLayoutDesignDlg.h"
#include "CustomFieldIds.h"
#include "MouseDrag.h"
#include "ClientFixtures.h"
#include "RelayProxy.h"

#include <QCheckBox>
#include <QComboBox>
#include <QKeyEvent>
#include <QLabel>
#include <QTemporaryDir>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QPlainTextEdit>
#include <QRadioButton>
#include <QTabWidget>
#include <QTableWidget>
#include <QTest>
#include <QVBoxLayout>
#include <gtest/gtest.h>

#include <memory>

namespace {

// Edit styles and lists of four custom columns; a project "CF" whose
// layout places them with their captions, and three of its defects (901
// and 903 alike).
const char* const kExtraSql =
    "UPDATE t_cfg_sys_list SET EDIT_STYLE='ComboBox',REF_LIST='severity' WHERE COLUMN_NAME='BG_USER_02';"
    "UPDATE t_cfg_sys_list SET EDIT_STYLE='ListBox',REF_LIST='pri' WHERE COLUMN_NAME='BG_USER_03';"
    "UPDATE t_cfg_sys_list SET EDIT_STYLE='CheckBox' WHERE COLUMN_NAME='BG_USER_04';"
    "UPDATE t_cfg_sys_list SET EDIT_STYLE='combobox',REF_LIST='prj_type' WHERE COLUMN_NAME='BG_USER_09';"
    "INSERT INTO t_prj (PRJ_NAME,PRJ_TYPE,PRJ_CUSTOM_FIELD) VALUES ('CF','维护',"
    "'[tessaro]'||char(10)||'title='||char(10)||'font=Microsoft Sans Serif,15'||char(10)||"
    "'BG_USER_01=自定义1,Text,10,20,150,20,'||char(10)||"
    "'BG_USER_01_ST=自定义1:,Static,10,0,150,20,'||char(10)||"
    "'BG_USER_02=自定义2,ComboBox,180,20,160,220,'||char(10)||"
    "'BG_USER_02_ST=自定义2:,Static,180,0,160,20,'||char(10)||"
    "'BG_USER_03=自定义3,ListBox,10,70,160,100,'||char(10)||"
    "'BG_USER_03_ST=自定义3:,Static,10,50,160,20,'||char(10)||"
    "'BG_USER_04=自定义4,Static,180,70,150,20,'||char(10)||"
    "'BG_USER_04_ST=自定义4:,Static,180,50,150,20,'||char(10));"
    "INSERT INTO t_user_prj (USER_NAME,PRJ_NAME) VALUES ('admin','CF');"
    "INSERT INTO t_bug (BG_BUG_ID,BG_STATUS,PRJ_NAME,BG_SUMMARY,BG_DESCRIPTION,BG_RESPONSIBLE,"
    "BG_DETECTED_BY,BG_SEVERITY,BG_USER_01,BG_USER_02,BG_USER_03,BG_USER_04) VALUES (901,'01-Open',"
    "'CF','with values','described','zhang','admin','01-中','first','01-中','00-高','shown');"
    "INSERT INTO t_bug (BG_BUG_ID,BG_STATUS,PRJ_NAME,BG_SUMMARY,BG_DESCRIPTION,BG_RESPONSIBLE,"
    "BG_DETECTED_BY,BG_SEVERITY,BG_USER_01,BG_USER_02,BG_USER_03,BG_USER_04) SELECT 903,BG_STATUS,"
    "PRJ_NAME,BG_SUMMARY,BG_DESCRIPTION,BG_RESPONSIBLE,BG_DETECTED_BY,BG_SEVERITY,BG_USER_01,"
    "BG_USER_02,BG_USER_03,BG_USER_04 FROM t_bug WHERE BG_BUG_ID=901;"
    "INSERT INTO t_bug (BG_BUG_ID,BG_STATUS,PRJ_NAME,BG_SUMMARY,BG_USER_02) "
    "VALUES (902,'01-Open','CF','value not in list','zz-gone');";

// Key presses carrying each character, as an input method delivers CJK text.
void TypeText(QWidget* target, const QString& text) {
    // Each character goes out as its own key press, with Qt::Key_unknown and the character as the
    // event's text. The event is sent synchronously, so a line edit inserts the text at its cursor
    // and first replaces any selection. No key release is sent.
    for (const QChar c : text) {
        QKeyEvent press(QEvent::KeyPress, Qt::Key_unknown, Qt::NoModifier, QString(c));
        QApplication::sendEvent(target, &press);
    }
}

// The header every layout here starts with. The designer writes it ahead of the fields of a
// project that has no layout, and Clear stores exactly this text, so the expected layouts below
// are built on it.
const char kEmptyLayout[] = "[tessaro]\ntitle=\nfont=Microsoft Sans Serif,15\n";

// One demo server is shared by the whole suite, loaded with the extra SQL above. Each test gets a
// logged-in context, an answerer whose m_texts the tests read as what the user was told, and a
// fresh temporary directory.
class CustomFieldsTest : public CDemoServerTest {
protected:
    // This runs once per suite, so rows one test inserts or updates are still there for later
    // tests. Tests that change shared rows put them back afterwards, or they work on ids and
    // projects of their own.
    static void SetUpTestSuite() { StartServer(CDemoServer::SuiteOptions(kExtraSql)); }
    void SetUp() override {
        ASSERT_TRUE(s_server) << "server did not start";
        // A failed login stops the test here, giving what the answerer was told as the reason.
        ASSERT_TRUE(s_server->Login(ctx)) << answerer.m_texts.join(" | ").toStdString();
        ASSERT_TRUE(m_dir.isValid());
        // Both the configuration and cache directories point at the same temporary folder. That
        // folder is removed when the fixture goes, so the next test never reads what one test
        // wrote there.
        ctx.m_configDir = ctx.m_cacheDir = m_dir.path();
    }
    QString Value(const QString& sql) { return s_server->Value(ctx, sql); }
    // The project's layout as the metadata loader reads it.
    void UseProject(const QString& project) {
        ctx.m_currentProject = project;
        // The layout is read straight from t_prj, so ctx carries the text as it is stored. The
        // designer and the page then start from that text.
        ctx.m_prjCustomField = Value(QString("select PRJ_CUSTOM_FIELD from t_prj where prj_name='%1'").arg(project));
    }
    void SavePng(QWidget& widget, const char* name) { EXPECT_TRUE(SaveScreenshot(widget, name)); }
    // Rows are matched by the text in column 1, which holds the column name. The clicks go on
    // column 0 of that row: a single click selects it, then a double click places or removes the
    // field. Only the first matching row is used. If no row matches, a failure is recorded and the
    // test goes on.
    static void DoubleClickRow(QTableWidget* grid, const QString& column) {
        for (int row = 0; row < grid->rowCount(); ++row) {
            if (grid->item(row, 1)->text() != column) continue;
            const QRect cell = grid->visualItemRect(grid->item(row, 0));
            QTest::mouseClick(grid->viewport(), Qt::LeftButton, {}, cell.center());
            QTest::mouseDClick(grid->viewport(), Qt::LeftButton, {}, cell.center());
            return;
        }
        ADD_FAILURE() << "no row " << column.toStdString();
    }
    // Returns the column names from column 1 of each row, in the grid's row order.
    static QStringList Columns(QTableWidget* grid) {
        QStringList columns;
        for (int row = 0; row < grid->rowCount(); ++row) columns << grid->item(row, 1)->text();
        return columns;
    }

    CModalAnswerer answerer;
    CAppContext ctx;
    QTemporaryDir m_dir;
};

}  // namespace

TEST_F(CustomFieldsTest, DesignerPlacesDragsAndStoresTheLayout) {
    // Demo's stored layout is emptied, so the designer starts with no field placed and all ten
    // custom columns available.
    ASSERT_TRUE(s_server->server->RunSql("UPDATE t_prj SET PRJ_CUSTOM_FIELD='' WHERE PRJ_NAME='Demo';"));
    UseProject("Demo");
    CLayoutDesignDlg dialog(ctx);
    dialog.show();
    EXPECT_EQ(0, dialog.PlacedGrid()->rowCount());
    ASSERT_EQ(10, dialog.AvailableGrid()->rowCount());
    EXPECT_EQ(3, dialog.AvailableGrid()->columnCount());
    // Column 0 is 120 pixels wide while column 1 is only 1 pixel wide. The name that
    // DoubleClickRow matches is therefore in the grid but all but hidden.
    EXPECT_EQ(120, dialog.AvailableGrid()->columnWidth(0));
    EXPECT_EQ(1, dialog.AvailableGrid()->columnWidth(1));

    DoubleClickRow(dialog.AvailableGrid(), "BG_USER_01");
    DoubleClickRow(dialog.AvailableGrid(), "BG_USER_04");
    DoubleClickRow(dialog.AvailableGrid(), "BG_USER_02");
    // The placed grid lists BG_USER_02 before BG_USER_04, even though BG_USER_04 was placed first.
    EXPECT_EQ(QStringList({"BG_USER_01", "BG_USER_02", "BG_USER_04"}), Columns(dialog.PlacedGrid()));
    EXPECT_EQ(7, dialog.AvailableGrid()->rowCount());
    // Each placed column brings its caption, a _ST field, so three columns give six form fields.
    EXPECT_EQ(6, dialog.Form().GetFieldCount());
    // Placed one below the other, not stored yet.
    EXPECT_TRUE(ctx.m_prjCustomField.contains("BG_USER_02_ST=自定义2:,Static,0,96,160,20,"))
        << ctx.m_prjCustomField.toStdString();
    // Placing changes only the layout text in ctx; the project's row still holds the empty layout
    // set above.
    EXPECT_EQ("", Value("select PRJ_CUSTOM_FIELD from t_prj where prj_name='Demo'"));

    // The user drags two fields and widens one.
    QWidget* text = dialog.Form().FindControl("BG_USER_01");
    QWidget* combo = dialog.Form().FindControl("BG_USER_02");
    QWidget* caption = dialog.Form().FindControl("BG_USER_04_ST");
    ASSERT_TRUE(text && combo && caption);
    // Worked numbers: the text field was placed at 0,20 and is 100 wide. The first drag moves it
    // by 200,100 to 200,120. The second drag grabs it at x 98, by its right edge, and widens it by
    // 40 to 140, as the stored line below shows.
    DragBy(text, text, {50, 10}, {200, 100});
    DragBy(text, text, {98, 10}, {40, 0});
    // Worked numbers: the combo box was placed at 0,116, since each new caption goes 8 pixels
    // under the lowest field (BG_USER_04 ends at 88). Dragging it by 30,250 moves it to 30,366.
    DragBy(combo, combo, {80, combo->height() / 2}, {30, 250});
    // Only the caption of BG_USER_04 moves, from 0,48 by 300,30 to 300,78; its field stays at
    // 0,68.
    DragBy(caption, caption, {50, 10}, {300, 30});
    SavePng(dialog, "layout-designer");

    // The designer's buttons carry their numeric id as object name, which is how findChild finds
    // Modify here.
    QTest::mouseClick(dialog.findChild<QPushButton*>(QString::number(CustomFieldIds::ButtonModify)),
                      Qt::LeftButton);
    // The stored lines keep the order in which the fields were placed (01, 04, 02), each field
    // before its caption, unlike the order of the placed grid.
    const QString expected = QString(kEmptyLayout) +
                             "BG_USER_01=自定义1,Text,200,120,140,20,\n"
                             "BG_USER_01_ST=自定义1:,Static,0,0,100,20,\n"
                             "BG_USER_04=自定义4,Static,0,68,100,20,\n"
                             "BG_USER_04_ST=自定义4:,Static,300,78,100,20,\n"
                             "BG_USER_02=自定义2,ComboBox,30,366,160,220,\n"
                             "BG_USER_02_ST=自定义2:,Static,0,96,160,20,\n";
    // Modify writes the text to t_prj and also leaves the same text in ctx.
    EXPECT_EQ(expected.toStdString(), Value("select PRJ_CUSTOM_FIELD from t_prj where prj_name='Demo'").toStdString());
    EXPECT_EQ(expected, ctx.m_prjCustomField);
    EXPECT_TRUE(answerer.m_texts.isEmpty()) << answerer.m_texts.join(" | ").toStdString();

    // Removing a field takes its caption; the others stay where they were dragged.
    DoubleClickRow(dialog.PlacedGrid(), "BG_USER_04");
    EXPECT_EQ(QStringList({"BG_USER_01", "BG_USER_02"}), Columns(dialog.PlacedGrid()));
    // Four fields remain: the two remaining columns and their captions.
    EXPECT_EQ(4, dialog.Form().GetFieldCount());
    EXPECT_TRUE(ctx.m_prjCustomField.contains("BG_USER_01=自定义1,Text,200,120,140,20,\n"));
    EXPECT_FALSE(ctx.m_prjCustomField.contains("BG_USER_04"));
    // Nothing is stored before Modify.
    EXPECT_EQ(expected, Value("select PRJ_CUSTOM_FIELD from t_prj where prj_name='Demo'"));

    // Clear asks; No keeps everything, Yes stores the empty layout at once.
    answerer.SetAnswerYes(false);
    // With the answer No, the Clear question keeps all four fields.
    QTest::mouseClick(dialog.findChild<QPushButton*>(QString::number(CustomFieldIds::ButtonClear)),
                      Qt::LeftButton);
    EXPECT_EQ(4, dialog.Form().GetFieldCount());
    answerer.SetAnswerYes(true);
    QTest::mouseClick(dialog.findChild<QPushButton*>(QString::number(CustomFieldIds::ButtonClear)),
                      Qt::LeftButton);
    EXPECT_EQ(0, dialog.Form().GetFieldCount());
    EXPECT_EQ(kEmptyLayout, Value("select PRJ_CUSTOM_FIELD from t_prj where prj_name='Demo'"));
    EXPECT_EQ(kEmptyLayout, ctx.m_prjCustomField);
    // The answerer had heard nothing up to Modify, so both texts come from the two presses of
    // Clear.
    EXPECT_EQ(2, answerer.m_texts.size());
}

TEST_F(CustomFieldsTest, DesignerModesAndFieldKinds) {
    // A project with no row in t_prj and an empty layout, so the designer starts from the bare
    // header.
    ctx.m_currentProject = QStringLiteral("NoSuchProject");
    ctx.m_prjCustomField.clear();
    CLayoutDesignDlg dialog(ctx);
    dialog.show();
    // The mode button's text names the mode it switches to, so in design mode it reads
    // TextToRunMode.
    QPushButton* mode = dialog.ChangeModeButton();
    EXPECT_EQ(ctx.Text(CustomFieldIds::TextToRunMode), mode->text());
    // Worked numbers: the list box goes at 0,20 with a height of 100, so its bottom is at 120. The
    // next caption therefore lands 8 lower, at 128, and its field at 148.
    DoubleClickRow(dialog.AvailableGrid(), "BG_USER_03");  // ListBox
    // kExtraSql made BG_USER_04 a CheckBox column, yet it is laid out as a Static field.
    DoubleClickRow(dialog.AvailableGrid(), "BG_USER_04");  // CheckBox: a Static field
    // The second one below the first.
    EXPECT_EQ((QString(kEmptyLayout) + "BG_USER_03=自定义3,ListBox,0,20,160,100,\n"
                                       "BG_USER_03_ST=自定义3:,Static,0,0,160,20,\n"
                                       "BG_USER_04=自定义4,Static,0,148,100,20,\n"
                                       "BG_USER_04_ST=自定义4:,Static,0,128,100,20,\n")
                  .toStdString(),
              ctx.m_prjCustomField.toStdString());
    // Run mode: the fields work as controls and stay where they are.
    QTest::mouseClick(mode, Qt::LeftButton);
    // IsDesignMode returns 0 in run mode.
    EXPECT_EQ(0, dialog.Form().IsDesignMode());
    EXPECT_EQ(ctx.Text(CustomFieldIds::TextToDesignMode), mode->text());
    QWidget* list = dialog.Form().FindControl("BG_USER_03");
    DragBy(list, list, {50, 50}, {100, 100});
    // In run mode the list control takes the drag, so the field stays where it was placed.
    EXPECT_EQ(QPoint(0, 20), list->pos());
    QTest::mouseClick(mode, Qt::LeftButton);
    DragBy(list, list, {50, 50}, {100, 100});
    // Back in design mode the same drag moves the field by 100,100, from 0,20 to 100,120.
    EXPECT_EQ(QPoint(100, 120), list->pos());
}

// Every column placed by a double click lands below the fields already
// there, or beside them when the form has no room left below, never on
// another field and never outside the form; also after a field was
// dragged to the middle.
TEST_F(CustomFieldsTest, DesignerPlacesEachNewFieldBelowOrBesideTheOthers) {
    // Two passes. In one, the placed fields stay where they are. In the other, the first field is
    // moved by 150,150 right after it is placed, leaving it in the middle of the space below.
    for (const bool dragFirst : {false, true}) {
        SCOPED_TRACE(dragFirst ? "first field dragged" : "as placed");
        ctx.m_currentProject = QStringLiteral("NoSuchProject");
        ctx.m_prjCustomField.clear();
        CLayoutDesignDlg dialog(ctx);
        dialog.show();
        // The canvas rectangle, with its origin at 0,0. Every field's geometry must lie inside it.
        const QRect form = dialog.Canvas()->rect();
        // All ten columns are placed, in the order the available grid lists them at the start.
        const QStringList columns = Columns(dialog.AvailableGrid());
        ASSERT_EQ(10, columns.size());
        QRect previous;
        for (const QString& column : columns) {
            DoubleClickRow(dialog.AvailableGrid(), column);
            QWidget* caption = dialog.Form().FindControl(column + "_ST");
            QWidget* field = dialog.Form().FindControl(column);
            ASSERT_TRUE(caption && field) << column.toStdString();
            // A caption and its field are checked as one block.
            const QRect placed = caption->geometry().united(field->geometry());
            if (previous.isValid()) {
                EXPECT_TRUE(placed.top() > previous.bottom() || placed.left() > previous.right())
                    << column.toStdString() << " at " << placed.x() << "," << placed.y();
            }
            previous = placed;
            // Only the dragged field, not its caption, becomes the block that the next column is
            // checked against.
            if (dragFirst && column == columns.first()) {
                DragBy(field, field, {10, 10}, {150, 150});
                previous = field->geometry();
            }
        }
        // Ten columns, each with its caption.
        EXPECT_EQ(20, dialog.Form().GetFieldCount());
        // Every field is checked against all the fields checked before it, so each overlapping
        // pair fails once.
        std::vector<QRect> rects;
        for (const CFormField& field : dialog.Form().Fields()) {
            const QRect rect = dialog.Form().FindControl(field.m_name)->geometry();
            EXPECT_TRUE(form.contains(rect)) << field.m_name.toStdString();
            for (const QRect& other : rects)
                EXPECT_FALSE(rect.intersects(other)) << field.m_name.toStdString();
            rects.push_back(rect);
        }
        // Each pass writes a screenshot of its own name, so the second does not overwrite the
        // first.
        SavePng(dialog, dragFirst ? "layout-designer-full-dragged" : "layout-designer-full");
    }
}

TEST_F(CustomFieldsTest, DesignerStoresALongLayoutWhole) {
    // Labels long enough for a layout of several 3000-character pieces,
    // cut between CJK characters.
    QString label;
    for (int i = 0; i < 300; ++i) label += QStringLiteral("字");
    // Each label is 300 CJK characters followed by the column name, which the SQL concatenation
    // keeps unique. At 3 UTF-8 bytes per character a label comes to about 910 bytes. It is written
    // in both the field line and the caption line of each of the four columns, over 6000 bytes in
    // all. The project Long starts without a layout.
    ASSERT_TRUE(s_server->server->RunSql(
        "UPDATE t_cfg_sys_list SET USER_LABEL='" + (label + "'||COLUMN_NAME").toStdString() +
        " WHERE COLUMN_NAME IN ('BG_USER_05','BG_USER_06','BG_USER_07','BG_USER_08');"
        "INSERT INTO t_prj (PRJ_NAME,PRJ_TYPE) VALUES ('Long','维护');"));
    ctx.m_currentProject = QStringLiteral("Long");
    ctx.m_prjCustomField.clear();
    CLayoutDesignDlg dialog(ctx);
    dialog.show();
    for (const char* column : {"BG_USER_05", "BG_USER_06", "BG_USER_07", "BG_USER_08"})
        DoubleClickRow(dialog.AvailableGrid(), column);
    // The layout text must exceed two 3000-piece lengths in UTF-8 before it is saved.
    ASSERT_GT(ctx.m_prjCustomField.toUtf8().size(), 2 * 3000);
    // OnSave is called directly and returns whether the save went through.
    ASSERT_TRUE(dialog.OnSave());
    // The whole text comes back from t_prj unchanged, none of it lost or broken between CJK
    // characters.
    EXPECT_EQ(ctx.m_prjCustomField, Value("select PRJ_CUSTOM_FIELD from t_prj where prj_name='Long'"));
    // The stored text lays the same fields out again.
    CLayoutDesignDlg again(ctx);
    // A second designer built on the same ctx lays out eight fields again: the four columns and
    // their captions.
    EXPECT_EQ(8, again.Form().GetFieldCount());
    EXPECT_EQ(4, again.PlacedGrid()->rowCount());
}

TEST_F(CustomFieldsTest, PageLoadsListsAndValuesAndGivesTheSaveItsFields) {
    // CF's layout places BG_USER_01 to 04 with captions, and defect 901 has a value in each.
    UseProject("CF");
    ctx.m_currentBugId = 901;
    QDialog editor;
    // The dialog owns the page and deletes it. The layout makes the page fill the dialog.
    auto* page = new CCustomFieldsDlg(ctx, &editor);
    (new QVBoxLayout(&editor))->addWidget(page);
    editor.resize(500, 300);
    editor.show();
    CDynamicForm& form = page->Form();
    // Four columns and four captions.
    ASSERT_EQ(8, form.GetFieldCount());
    // The page shows the form in run mode.
    EXPECT_EQ(0, form.IsDesignMode());
    // BuildColumnList gives only the data fields, in layout order, leaving out the _ST captions.
    EXPECT_EQ("BG_USER_01,BG_USER_02,BG_USER_03,BG_USER_04", page->BuildColumnList());
    // Captions are labels, the fields carry the defect's values.
    EXPECT_TRUE(qobject_cast<QLabel*>(form.FindControl("BG_USER_01_ST")));
    EXPECT_EQ("first", form.GetFieldValue("BG_USER_01"));
    auto* combo = qobject_cast<QComboBox*>(form.FindControl("BG_USER_02"));
    auto* list = qobject_cast<QListWidget*>(form.FindControl("BG_USER_03"));
    ASSERT_TRUE(combo && list);
    // The combo box and the list box each hold the three items of the lookup list kExtraSql named
    // for them (severity and pri).
    EXPECT_EQ(3, combo->count());
    EXPECT_EQ("01-中", combo->currentText());
    EXPECT_EQ(3, list->count());
    EXPECT_EQ("00-高", form.GetFieldValue("BG_USER_03"));
    // The CheckBox column is laid out as Static and shows its stored text.
    EXPECT_EQ("shown", form.GetFieldValue("BG_USER_04"));
    // Right after loading, nothing counts as changed.
    EXPECT_FALSE(page->EditedFields().HasChanges());
    // The save names each field by its caption.
    QStringList captions;
    // Each caption is the label from the field's own line, without the colon that the caption
    // field carries.
    for (const FieldEdit& edit : page->EditedFields().Edits()) captions << edit.caption;
    EXPECT_EQ(QStringList({"自定义1", "自定义2", "自定义3", "自定义4"}), captions);
    SavePng(editor, "custom-fields-page");

    // The user types a quote and CJK text and picks other items.
    auto* edit = qobject_cast<QLineEdit*>(form.FindControl("BG_USER_01"));
    // selectAll makes the typed text replace "first".
    edit->setFocus();
    edit->selectAll();
    TypeText(edit, QStringLiteral("O'Brien 的缺陷"));
    combo->setCurrentIndex(combo->findText("02-低"));
    EXPECT_TRUE(page->EditedFields().HasChanges());
    // FieldValues has one entry per data field, in layout order. Each entry holds the value in the
    // row (stored), the one the control took (loaded) and the one it shows now (current).
    const auto values = page->FieldValues();
    ASSERT_EQ(4u, values.size());
    EXPECT_EQ("BG_USER_01", values[0].column);
    EXPECT_EQ("first", values[0].stored);
    EXPECT_EQ("first", values[0].loaded);
    EXPECT_EQ("O'Brien 的缺陷", values[0].current);
    // The list was not touched, so it still shows what it loaded.
    EXPECT_EQ(values[2].loaded, values[2].current);
    // The editor's save writes the changed fields as they are, and only those.
    CDefectSave save(ctx);
    // Run takes the page's edits, and Wrote then tells which columns the update included.
    ASSERT_EQ(CDefectSave::Saved, save.Run(901, page->EditedFields().Edits())) << save.Error().toStdString();
    EXPECT_TRUE(save.Wrote("BG_USER_01"));
    EXPECT_TRUE(save.Wrote("BG_USER_02"));
    // Unchanged fields are left out of the update.
    EXPECT_FALSE(save.Wrote("BG_USER_03"));
    EXPECT_FALSE(save.Wrote("BG_USER_04"));
    EXPECT_EQ("O'Brien 的缺陷", Value("select BG_USER_01 from t_bug where BG_BUG_ID=901"));
    EXPECT_EQ("02-低", Value("select BG_USER_02 from t_bug where BG_BUG_ID=901"));

    // Escape on the page leaves the editor open.
    QTest::keyClick(edit, Qt::Key_Escape);
    // Escape in a field of the page does not close the dialog that holds it.
    EXPECT_TRUE(editor.isVisible());
    // Nothing was shown to the user during the whole test.
    EXPECT_TRUE(answerer.m_texts.isEmpty()) << answerer.m_texts.join(" | ").toStdString();
}

TEST_F(CustomFieldsTest, PageOfADefectWithoutValuesOrLayout) {
    UseProject("CF");
    // A stored value the list no longer has: no selection, and a save of
    // another field keeps it.
    ctx.m_currentBugId = 902;
    {
        CCustomFieldsDlg page(ctx);
        // Defect 902 stores zz-gone in BG_USER_02, which is not an item of the severity list, so
        // no item is selected (-1).
        EXPECT_EQ(-1, qobject_cast<QComboBox*>(page.Form().FindControl("BG_USER_02"))->currentIndex());
        EXPECT_EQ("zz-gone", page.FieldValues()[1].stored);
        // The control loaded nothing, while the stored value is kept apart, so the combo box is
        // not counted as changed.
        EXPECT_EQ("", page.FieldValues()[1].loaded);
        EXPECT_FALSE(page.EditedFields().HasChanges());
        // SetFieldValue sets the text as a user would; only BG_USER_01 changes.
        page.Form().SetFieldValue("BG_USER_01", "typed");
        CDefectSave save(ctx);
        ASSERT_EQ(CDefectSave::Saved, save.Run(902, page.EditedFields().Edits())) << save.Error().toStdString();
        // Only BG_USER_01 is written, so the combo box's empty selection does not overwrite
        // zz-gone.
        EXPECT_EQ("typed|zz-gone", Value("select BG_USER_01||'|'||BG_USER_02 from t_bug where BG_BUG_ID=902"));
    }
    // A new defect: no row, the fields keep what they start with.
    ctx.m_currentBugId = 5555;
    {
        CCustomFieldsDlg page(ctx);
        // 5555 has no row in t_bug, so LoadValues returns false and the controls keep their
        // starting values.
        EXPECT_FALSE(page.LoadValues());
        // A text field of a new defect starts with its label.
        EXPECT_EQ("自定义1", page.Form().GetFieldValue("BG_USER_01"));
        EXPECT_EQ("", page.FieldValues()[0].stored);
    }
    // No layout: an empty page that asks the server nothing.
    ctx.m_prjCustomField.clear();
    {
        CCustomFieldsDlg page(ctx);
        // Without a layout the page builds no fields and no edits, and LoadValues has nothing to
        // select.
        EXPECT_EQ(0, page.Form().GetFieldCount());
        EXPECT_TRUE(page.EditedFields().Edits().isEmpty());
        EXPECT_FALSE(page.LoadValues());
    }
    // A layout field that is no column: the select fails and says so.
    ctx.m_prjCustomField = "[tessaro]\nBG_NOPE=x,Text,0,0,100,20,\n";
    {
        // Building the page runs the select, and BG_NOPE is no column of t_bug. The sections above
        // said nothing, so the one text is that failure.
        CCustomFieldsDlg page(ctx);
        EXPECT_EQ(1, answerer.m_texts.size());
    }
    // A name that is no identifier never reaches the SQL.
    ctx.m_prjCustomField = "[tessaro]\nBG_USER_01 from t_cfg_st_user --=x,Text,0,0,100,20,\n"
                           "BG_USER_01=a,Text,0,30,100,20,\nBG_USER_05_st=b,Text,0,60,100,20,\n";
    // IsDataField rejects a name that holds spaces and an SQL comment, and it rejects an uppercase
    // _ST caption name. Its suffix check is case-sensitive, so BG_USER_05_st counts as a data
    // field.
    EXPECT_FALSE(CCustomFieldsDlg::IsDataField("BG_USER_01 from t_cfg_st_user --"));
    EXPECT_FALSE(CCustomFieldsDlg::IsDataField("BG_USER_01_ST"));
    EXPECT_TRUE(CCustomFieldsDlg::IsDataField("BG_USER_05_st"));
    ctx.m_currentBugId = 901;
    {
        CCustomFieldsDlg page(ctx);
        // The injected name is dropped and the other two are kept in layout order.
        EXPECT_EQ("BG_USER_01,BG_USER_05_st", page.BuildColumnList());
    }
}

TEST_F(CustomFieldsTest, FieldAttributePageShowsAndSavesAField) {
    // A server of its own: the designer tests lay out field 10 as the
    // suite's server has it.
    CDemoServer own;
    // The page works against a server of its own, built from the same SQL, so its change to
    // BG_USER_10 never reaches the suite's server. From here ctx is logged in to it.
    ASSERT_TRUE(own.Start(CDemoServer::SuiteOptions(kExtraSql))) << own.Output();
    ASSERT_TRUE(own.Login(ctx)) << answerer.m_texts.join(" | ").toStdString();
    CFieldAttributeDlg page(ctx);
    // The first activation fills the page, so the checks follow show.
    page.show();  // the first activation fills it
    EXPECT_TRUE(page.m_system->isChecked());
    // With System chosen the edit style is fixed, while the label may still be changed.
    EXPECT_FALSE(page.m_editStyle->isEnabled());
    EXPECT_TRUE(page.m_label->isEnabled());
    EXPECT_FALSE(page.m_modifyList->isVisible());
    EXPECT_EQ(15, page.m_labels->count());  // the used system fields
    EXPECT_EQ(4, page.m_editStyle->count());
    EXPECT_LT(0, page.m_listId->count());
    // defect_status is left out of the lookup lists offered.
    EXPECT_EQ(-1, page.m_listId->findText("defect_status"));  // a status list is no lookup list

    // Custom lists the ten custom columns and enables the edit style.
    QTest::mouseClick(page.m_custom, Qt::LeftButton);
    EXPECT_TRUE(page.m_editStyle->isEnabled());
    ASSERT_EQ(10, page.m_labels->count());
    // Gives the row whose label matches exactly, or -1 when none does.
    auto rowOf = [&page](const QString& label) {
        const auto items = page.m_labels->findItems(label, Qt::MatchExactly);
        return items.isEmpty() ? -1 : page.m_labels->row(items.first());
    };
    // A style stored in lower case selects its entry.
    page.m_labels->setCurrentRow(rowOf("自定义9"));
    // Choosing a label fills the column name and the other controls from that column's row.
    EXPECT_EQ("BG_USER_09", page.m_column->text());
    // kExtraSql stored 'combobox' in lower case for BG_USER_09, and it still selects the ComboBox
    // entry.
    EXPECT_EQ("ComboBox", page.m_editStyle->currentText());
    EXPECT_EQ("prj_type", page.m_listId->currentText());
    EXPECT_FALSE(page.m_used->isChecked());

    page.m_labels->setCurrentRow(rowOf("自定义10"));
    ASSERT_EQ("BG_USER_10", page.m_column->text());
    // A label with a quote and CJK characters.
    page.m_label->setText(QStringLiteral("客户's 名"));
    page.m_editStyle->setCurrentIndex(page.m_editStyle->findText("ComboBox"));
    page.m_listId->setCurrentIndex(page.m_listId->findText("severity"));
    page.m_used->setChecked(true);
    page.m_verify->setChecked(true);
    SavePng(page, "field-attribute-page");
    QTest::mouseClick(page.m_save, Qt::LeftButton);
    // Save shows one text only, the success message.
    EXPECT_EQ(QStringList{ctx.Text(CustomFieldIds::MsgSuccess)}, answerer.m_texts);
    // One concatenation checks all five columns at once; both check boxes are stored as 1.
    EXPECT_EQ("客户's 名|ComboBox|severity|1|1",
              Value("select USER_LABEL||'|'||EDIT_STYLE||'|'||REF_LIST||'|'||IS_USED||'|'||IS_VERIFY "
                    "from t_cfg_sys_list where COLUMN_NAME='BG_USER_10'"));
    // The list shows the new label, chosen again; the metadata follow.
    EXPECT_EQ(rowOf("客户's 名"), page.m_labels->currentRow());
    // After the save the list shows the new label, and that entry is chosen again.
    EXPECT_EQ("BG_USER_10", page.m_column->text());
    QString style;
    // The metadata in ctx follow the save: GetColumnRefList returns the lookup list and puts the
    // edit style in its out parameter.
    EXPECT_EQ("severity", ctx.GetColumnRefList("BG_USER_10", style));
    EXPECT_EQ("ComboBox", style);

    // No lookup list chosen stores an empty one.
    page.m_listId->setCurrentIndex(-1);
    // With no list chosen (index -1), REF_LIST is stored empty, so the concatenation starts with
    // its separator: "|0".
    page.m_verify->setChecked(false);
    ASSERT_TRUE(page.OnSave());
    EXPECT_EQ("|0", Value("select REF_LIST||'|'||IS_VERIFY from t_cfg_sys_list where COLUMN_NAME='BG_USER_10'"));
}

TEST_F(CustomFieldsTest, FieldAttributePageRefusesASaveWithoutAField) {
    CFieldAttributeDlg page(ctx);
    page.show();
    // Custom is chosen, but no field is selected in the list.
    QTest::mouseClick(page.m_custom, Qt::LeftButton);
    page.m_label->setText("nobody's");
    // The save is refused: the choose-field message is the only text, and no row got the label.
    EXPECT_FALSE(page.OnSave());
    EXPECT_EQ(QStringList{ctx.Text(CustomFieldIds::MsgChooseField)}, answerer.m_texts);
    // The doubled quote is SQL's escape for the label's apostrophe.
    EXPECT_EQ("0", Value("select count(*) from t_cfg_sys_list where USER_LABEL='nobody''s'"));
    // Pressing System lists the unused system fields too.
    ASSERT_TRUE(s_server->server->RunSql("UPDATE t_cfg_sys_list SET IS_USED='0' WHERE COLUMN_NAME='BG_ATTACHMENT';"));
    // A new page, since the first one already filled its list.
    CFieldAttributeDlg fresh(ctx);
    fresh.show();
    // BG_ATTACHMENT, now unused, is missing at first (14 entries); pressing System adds it back
    // (15).
    EXPECT_EQ(14, fresh.m_labels->count());
    QTest::mouseClick(fresh.m_system, Qt::LeftButton);
    EXPECT_EQ(15, fresh.m_labels->count());
    // BG_ATTACHMENT is marked used again for the tests that follow on the shared server.
    ASSERT_TRUE(s_server->server->RunSql("UPDATE t_cfg_sys_list SET IS_USED='1' WHERE COLUMN_NAME='BG_ATTACHMENT';"));
}

// A field attribute saved, then the configuration cannot be read again (the
// connection closes on that read): the failure alone is said, and the
// cached configuration stays the one read before.
TEST_F(CustomFieldsTest, FieldAttributeSaveWhoseReloadFailsKeepsTheConfiguration) {
    // The relay sits between ctx and the suite's server, so that single requests can be dropped.
    CRelayProxy relay(s_server->Port());
    ASSERT_TRUE(relay.Start()) << relay.Error();
    // From here, ctx's HTTP requests go through the relay.
    ctx.m_http.SetConnection("127.0.0.1", relay.Port(), "admin", "admin");
    CFieldAttributeDlg page(ctx);
    page.show();
    QTest::mouseClick(page.m_custom, Qt::LeftButton);
    const QString label = Value("select USER_LABEL from t_cfg_sys_list where COLUMN_NAME='BG_USER_07'");
    const auto items = page.m_labels->findItems(label, Qt::MatchExactly);
    ASSERT_EQ(items.size(), 1);
    page.m_labels->setCurrentItem(items[0]);
    ASSERT_EQ("BG_USER_07", page.m_column->text());
    // The row count of the cached column configuration before the save, compared after the failed
    // reload.
    const int columns = ctx.m_columns.GetRowCount();
    ASSERT_GT(columns, 0);
    page.m_label->setText(QStringLiteral("renamed, not read back"));

    // The update, the page's list and the chosen field's row go through; the
    // read of the configuration after them finds the connection closed.
    relay.Arm("/Lumeno/select2", [&relay] {
        // The nested arming counts select2 requests. The first re-arms, and the second marks the
        // next one to be dropped, so the third select2 finds the connection closed.
        relay.Arm("/Lumeno/select2", [&relay] { relay.DropNext("/Lumeno/select2"); });
    });
    // Cleared so that only what the save says is counted.
    answerer.m_texts.clear();
    QTest::mouseClick(page.m_save, Qt::LeftButton);
    EXPECT_TRUE(relay.Fired());
    EXPECT_EQ(answerer.m_texts.size(), 1) << answerer.Joined().toStdString();
    EXPECT_FALSE(answerer.m_texts.contains(ctx.Text(CustomFieldIds::MsgSuccess))) << answerer.Joined().toStdString();
    // The update itself reached the database.
    EXPECT_EQ("renamed, not read back",
              Value("select USER_LABEL from t_cfg_sys_list where COLUMN_NAME='BG_USER_07'"));
    EXPECT_EQ("BG_USER_07", page.m_column->text());
    // ctx still holds the configuration read before the save: the same row count, the old label
    // still maps to BG_USER_07, and the column order comes from that earlier read.
    EXPECT_EQ(ctx.m_columns.GetRowCount(), columns);
    EXPECT_EQ("BG_USER_07", ctx.GetColumnNameByLabel(label));
    EXPECT_EQ(13, ctx.GetColumnOrder("BG_DESCRIPTION"));
    // The label is put back for the other tests on the shared server.
    ASSERT_TRUE(s_server->server->RunSql("UPDATE t_cfg_sys_list SET USER_LABEL='" + label.toStdString() +
                                         "' WHERE COLUMN_NAME='BG_USER_07';"));
}

TEST_F(CustomFieldsTest, EditorSavesTheCustomFieldsWithTheDefect) {
    UseProject("CF");
    // 903 is kExtraSql's copy of 901, so changing it leaves 901 as the other tests expect.
    ctx.m_currentBugId = 903;
    CDefectEditDlg editor(ctx);
    // The custom tab is made current before the editor is shown.
    editor.Tabs()->setCurrentWidget(editor.CustomFieldsPage());
    editor.show();
    CDynamicForm& form = editor.CustomFieldsPage()->Form();
    EXPECT_EQ("first", form.GetFieldValue("BG_USER_01"));
    auto* edit = qobject_cast<QLineEdit*>(form.FindControl("BG_USER_01"));
    auto* combo = qobject_cast<QComboBox*>(form.FindControl("BG_USER_02"));
    auto* list = qobject_cast<QListWidget*>(form.FindControl("BG_USER_03"));
    ASSERT_TRUE(edit && combo && list);
    edit->selectAll();
    TypeText(edit, QStringLiteral("客户说 'it's broken'"));
    combo->setCurrentIndex(combo->findText("02-低"));
    // Row 2 of the pri list is 02-低, which the query below expects in BG_USER_03.
    list->setCurrentRow(2);
    SavePng(editor, "editor-custom-tab");

    // Modify saves the defect and closes the editor; the last text is the success message.
    editor.ModifyButton()->click();
    EXPECT_FALSE(editor.isVisible());
    ASSERT_FALSE(answerer.m_texts.isEmpty());
    EXPECT_EQ(ctx.Text(CustomFieldIds::MsgSuccess), answerer.m_texts.last());
    // BG_USER_04 and the summary were not touched and keep the values copied from 901.
    EXPECT_EQ("客户说 'it's broken'|02-低|02-低|shown|with values",
              Value("select BG_USER_01||'|'||BG_USER_02||'|'||BG_USER_03||'|'||BG_USER_04||'|'||BG_SUMMARY "
                    "from t_bug where BG_BUG_ID=903"));
}

TEST_F(CustomFieldsTest, NewDefectStoresWhatWasTypedOnTheCustomTab) {
    UseProject("CF");
    // -1 makes the editor one for a new defect.
    ctx.m_currentBugId = -1;
    CDefectEditDlg editor(ctx);
    editor.show();
    CDefectFieldsDlg& fields = *editor.FieldsPage();
    fields.Description()->setPlainText("found on the custom tab");
    fields.Summary()->setText("custom values at once");
    fields.Responsible()->SelectText("zhang (张伟)", 3);
    CDynamicForm& form = editor.CustomFieldsPage()->Form();
    // A new defect's text field starts with its label; typed over, it is stored.
    EXPECT_EQ("自定义1", form.GetFieldValue("BG_USER_01"));
    auto* edit = qobject_cast<QLineEdit*>(form.FindControl("BG_USER_01"));
    edit->selectAll();
    TypeText(edit, QStringLiteral("新的 'value'"));
    // Row 1 of the pri list is stored as 01-中.
    qobject_cast<QListWidget*>(form.FindControl("BG_USER_03"))->setCurrentRow(1);

    editor.NewButton()->click();
    // The editor closes only once New has stored the defect; if it stays open, the answerer's
    // texts say why.
    ASSERT_FALSE(editor.isVisible()) << answerer.Joined().toStdString();
    // New leaves the new defect's id in ctx.m_currentBugId.
    const int id = ctx.m_currentBugId;
    // Fields left as they started (the combo box with no choice, the
    // caption-like static) are not stored.
    EXPECT_EQ("新的 'value'|01-中|<none>|<none>|custom values at once",
              Value(QString("select BG_USER_01||'|'||BG_USER_03||'|'||coalesce(BG_USER_02,'<none>')||'|'||"
                            "coalesce(BG_USER_04,'<none>')||'|'||BG_SUMMARY from t_bug where BG_BUG_ID=%1")
                        .arg(id)));
}
