// The statistics view offscreen against a real lumenolite with the demo
// database: the statements it sends, the counts it shows, its charts, tips,
// export and failures.
#include "CChartBuilder.h"
#include "CChartViewControl.h"
#include "CResultGrid.h"
#include "CStatisticsView.h"
#include "ClientFixtures.h"
#include "DialogHelpers.h"
#include "QtText.h"

#include <QApplication>
#include <QBarCategoryAxis>
#include <QBarSeries>
#include <QBarSet>
#include <QCheckBox>
#include <QComboBox>
#include <QDateTimeEdit>
#include <QDir>
#include <QGraphicsScene>
#include <QGraphicsTextItem>
#include <QLineSeries>
#include <QMap>
#include <QMouseEvent>
#include <QPieSeries>
#include <QPieSlice>
#include <QPushButton>
#include <QTemporaryDir>
#include <QtMath>
#include <gtest/gtest.h>

#include <cmath>
#include <memory>

namespace {

// A project whose name holds a quote, and a defect detected early today.
const char* const kExtraSql =
    "INSERT INTO t_bug (BG_BUG_ID,BG_STATUS,PRJ_NAME,BG_SUMMARY,BG_RESPONSIBLE,BG_DETECTED_BY,"
    "BG_SEVERITY,BG_PRIORITY,BG_DETECTION_DATE) VALUES "
    "(901,'01-Open','O''Brien','quoted project','li','chen','01-中','00-高','2008-07-01 10:00:00'),"
    "(902,'00-New','Demo','found today','wang','chen','01-中','00-高',"
    "date('now','localtime')||' 00:00:01');";

// Fixture shared by every test here: one demo server started once for the whole suite with two
// extra defects, and for each test a fresh login, its own cache directory and a new statistics
// view sized 900x520 whose start date is moved back to 2000.
class StatisticsTest : public ::testing::Test {
protected:
    // Runs once before the first test, so all tests share the server and its data; changes one
    // test makes to the database stay visible to later ones.
    static void SetUpTestSuite()
    {
        s_server = std::make_unique<CDemoServer>();
        // The extra SQL adds defect 901 in the quoted project and defect 902 detected at 00:00:01
        // today; on failure the server's output is printed with the assertion.
        ASSERT_TRUE(s_server->Start(CDemoServer::SuiteOptions(kExtraSql))) << s_server->Output();
    }
    // Destroys the server object after the last test of the suite.
    static void TearDownTestSuite() { s_server.reset(); }
    void SetUp() override
    {
        // Stops each test early when the suite set-up left no server object.
        ASSERT_TRUE(s_server) << "server did not start";
        // Login fills ctx before the view is built from it, so the view's combos are filled from a
        // logged-in context.
        ASSERT_TRUE(s_server->Login(ctx));
        // Each test caches into its own temporary directory, which is removed when the fixture is
        // destroyed.
        ctx.m_cacheDir = cache.path();
        view = std::make_unique<CQueryDefectForm>(ctx);
        // With the top strip of controls this leaves a 900x445 chart area, as
        // ButtonsRerunAndChooseWhatIsShown checks.
        view->resize(900, 520);
        // The default start is only three months back; moving it to 2000 brings the demo defects
        // of 2008 and the extra rows into every count.
        view->StartDate()->setDate(QDate(2000, 1, 1));
    }
    // label -> count as the grid shows them.
    QMap<QString, int> Shown()
    {
        // Keyed by label, so two grid rows with the same label keep only the last count.
        QMap<QString, int> shown;
        CResultGrid& grid = *view->Grid();
        for (int row = 0; row < grid.RowCount(); ++row)
            shown[grid.Model()->Text(row, 1)] = grid.Model()->Text(row, 2).toInt();
        return shown;
    }
    // label -> count straight from the database.
    QMap<QString, int> Counted(const QString& column, const QString& where)
    {
        CResultSet result;
        CListString error;
        // For example Counted("BG_STATUS", "1=1") sends "select BG_STATUS,count(*) from t_bug
        // where 1=1 group by BG_STATUS"; column and condition are pasted in as given.
        const QString sql =
            QString("select %1,count(*) from t_bug where %2 group by %1").arg(column, where);
        // A negative result marks a failed select; the test goes on, and the returned map is then
        // empty.
        EXPECT_GE(ctx.m_http.Select(sql.toUtf8().constData(), result, error), 0) << sql.toStdString();
        QMap<QString, int> counted;
        for (int row = 0; row < result.GetRowCount(); ++row)
            counted[ToQt(result.GetValueAt(row, 0))] = atoi(result.GetValueAt(row, 1).CStr());
        return counted;
    }
    void SavePng(QWidget& widget, const char* name) { EXPECT_TRUE(SaveScreenshot(widget, name)); }

    // Shared by all tests of the suite; it is created in SetUpTestSuite and destroyed in
    // TearDownTestSuite.
    static std::unique_ptr<CDemoServer> s_server;
    // Collects the texts of the message boxes the view opens; tests expect it empty when nothing
    // should be reported.
    CModalAnswerer answerer;
    QTemporaryDir cache;
    CAppContext ctx;
    // Declared last, so it is destroyed before ctx and the cache directory.
    std::unique_ptr<CQueryDefectForm> view;
};

std::unique_ptr<CDemoServer> StatisticsTest::s_server;

}  // namespace

TEST_F(StatisticsTest, StartsFilledAndRunsNothing)
{
    // A new form rather than the fixture's view, whose start date SetUp has already changed.
    CQueryDefectForm fresh(ctx);
    QComboBox* project = fresh.ProjectCombo();
    // The placeholder entry plus at least two projects.
    ASSERT_GE(project->count(), 3);
    EXPECT_EQ(project->itemText(0), "----------");
    EXPECT_EQ(project->currentIndex(), 0);
    EXPECT_NE(project->findText("Demo"), -1);
    EXPECT_EQ(fresh.StatusCombo()->itemText(0), "----------");
    EXPECT_NE(fresh.StatusCombo()->findText("03-Closed"), -1);
    for (QComboBox* users : {fresh.ResponsibleCombo(), fresh.DetectorCombo()}) {
        EXPECT_EQ(users->itemText(0), "----------");
        // The administrator account is left out of both user lists.
        EXPECT_EQ(users->findText("admin"), -1);
        EXPECT_NE(users->findText("zhang"), -1);
        EXPECT_EQ(users->currentIndex(), 0);
    }
    EXPECT_EQ(fresh.TypeCombo()->currentText(), "按用户统计缺陷数");
    EXPECT_EQ(fresh.ChartTypeCombo()->currentText(), "柱状图");
    EXPECT_TRUE(fresh.ThreeDBox()->isChecked());
    EXPECT_FALSE(fresh.LabelLayoutBox()->isChecked());

    // From the first day of the month three months back, at 01:01:01.
    const QDate today = QDate::currentDate();
    const QDate back = today.addMonths(-3);
    // addMonths crosses the year boundary: a current month of February gives the first of November
    // of the year before.
    EXPECT_EQ(fresh.StartDate()->dateTime(), QDateTime(QDate(back.year(), back.month(), 1), QTime(1, 1, 1)));
    EXPECT_EQ(fresh.EndDate()->date(), today);
    // Building the form sends no statement, fills no grid and draws no chart.
    EXPECT_TRUE(fresh.LastSql().isEmpty());
    EXPECT_EQ(fresh.Grid()->RowCount(), 0);
    EXPECT_EQ(fresh.ChartControl()->GetChart(), nullptr);

    // 207 picks the logged-in user as responsible.
    ctx.m_userName = "li";
    fresh.MeButton()->click();
    EXPECT_EQ(fresh.ResponsibleCombo()->currentText(), "li");
}

TEST_F(StatisticsTest, EveryStatisticCountsWhatTheDatabaseHolds)
{
    // Index into the statistic combo, the column the statistic groups by, and the condition that
    // gives the same counts straight from the database.
    struct Case {
        int type;
        const char* column;
        const char* where;
    } cases[] = {
        {0, "BG_RESPONSIBLE", "1=1"},
        {1, "PRJ_NAME", "1=1"},
        {2, "BG_STATUS", "1=1"},
        {3, "PRJ_NAME", "BG_STATUS in ('00-New','01-Open','04-ReOpen','06-Delay','02-Fixed')"},
        {4, "BG_PRIORITY", "1=1"},
        {5, "BG_SEVERITY", "1=1"},
    };
    // The not-closed statistic ignores a closed status in the combo.
    SelectComboText(view->StatusCombo(), "03-Closed", 1);
    for (const Case& c : cases) {
        view->TypeCombo()->setCurrentIndex(c.type);
        // Each statistic except the not-closed one runs with the status filter reset to the
        // placeholder.
        if (c.type != 3) SelectComboText(view->StatusCombo(), "----------", 1);
        view->GridButton()->click();
        EXPECT_TRUE(answerer.m_texts.isEmpty()) << answerer.m_texts.join("|").toStdString();
        // The statement must group by the case's own column, which it selects first under an
        // alias.
        EXPECT_TRUE(view->LastSql().startsWith("select " + QString(c.column) + " as "))
            << view->LastSql().toStdString();
        EXPECT_EQ(Shown(), Counted(c.column, c.where)) << c.column;
        // Guards against both maps being empty and so equal.
        EXPECT_FALSE(Shown().isEmpty()) << c.column;
        if (c.type == 3) SelectComboText(view->StatusCombo(), "03-Closed", 1);
    }
    // After the last run the label column's caption shows the placeholder text, and the count
    // column has its own caption.
    EXPECT_EQ(view->Grid()->Model()->Caption(1), "----------");
    EXPECT_EQ(view->Grid()->Model()->Caption(2), "数量(个)");
}

TEST_F(StatisticsTest, FiltersNarrowTheCountsAndNameTheProject)
{
    view->TypeCombo()->setCurrentIndex(2);
    SelectComboText(view->ProjectCombo(), "Demo", 1);
    SelectComboText(view->ResponsibleCombo(), "zhang", 1);
    // The chart button also refills the grid, so Shown reads the same counts.
    view->ChartButton()->click();
    EXPECT_EQ(Shown(), Counted("BG_STATUS", "PRJ_NAME='Demo' and BG_RESPONSIBLE='zhang'"));
    // The title names the chosen project in double quotes.
    EXPECT_EQ(view->LastTitle(), "项目 \"Demo\" 不同缺陷状态数(单位个)");

    // A date range of one month of 2008.
    SelectComboText(view->ResponsibleCombo(), "----------", 1);
    view->StartDate()->setDate(QDate(2008, 3, 1));
    view->EndDate()->setDate(QDate(2008, 3, 31));
    view->ChartButton()->click();
    // An end day of 2008-03-31 takes in the whole day: the database check counts detection dates
    // before 2008-04-01.
    EXPECT_EQ(Shown(), Counted("BG_STATUS", "PRJ_NAME='Demo' and BG_DETECTION_DATE>='2008-03-01' and "
                                            "BG_DETECTION_DATE<'2008-04-01'"));

    // A defect detected on the end day counts; a quote in a project is no error.
    view->TypeCombo()->setCurrentIndex(1);
    SelectComboText(view->ProjectCombo(), "----------", 1);
    // Start and end both today, so only defects detected today count.
    view->StartDate()->setDate(QDate::currentDate());
    view->EndDate()->setDate(QDate::currentDate());
    view->GridButton()->click();
    const QString today = QDate::currentDate().toString("yyyy-MM-dd");
    // Only the Demo entry is compared, since other rows may also be detected today.
    EXPECT_EQ(Shown().value("Demo"),
              Counted("PRJ_NAME", "BG_DETECTION_DATE>='" + today + "'").value("Demo"));
    // Confirms that defect 902 falls in today's range, so the comparison above covers a defect
    // detected on the end day.
    EXPECT_EQ(Counted("PRJ_NAME", "BG_BUG_ID=902 and BG_DETECTION_DATE>='" + today + "'").value("Demo"), 1);
    // Added to the combo so that the quoted project can be selected.
    view->ProjectCombo()->addItem("O'Brien");
    SelectComboText(view->ProjectCombo(), "O'Brien", 1);
    view->StartDate()->setDate(QDate(2000, 1, 1));
    view->GridButton()->click();
    EXPECT_TRUE(answerer.m_texts.isEmpty()) << answerer.m_texts.join("|").toStdString();
    // A single row with count 1 shows the quote neither broke the statement nor lost the match
    // with defect 901.
    EXPECT_EQ(Shown(), (QMap<QString, int>{{"O'Brien", 1}}));
    EXPECT_EQ(view->LastTitle(), "项目 \"O'Brien\" 缺陷数(单位个)");
}

TEST_F(StatisticsTest, ButtonsRerunAndChooseWhatIsShown)
{
    // Shown so that isVisible reflects which of chart and grid the buttons chose.
    view->show();
    view->ChartButton()->click();
    EXPECT_TRUE(view->ChartControl()->isVisible());
    EXPECT_FALSE(view->Grid()->isVisible());
    // The grid is renewed too while hidden.
    const QMap<QString, int> all = Shown();
    EXPECT_EQ(all, Counted("BG_RESPONSIBLE", "1=1"));
    // The chart fills the width below a 75-pixel strip of controls: 520 - 75 = 445.
    EXPECT_EQ(view->ChartControl()->geometry(), QRect(0, 75, 900, 445));
    EXPECT_EQ(view->ChartControl()->ChartImage().size(), QSize(900, 445));

    SelectComboText(view->DetectorCombo(), "wang", 1);
    view->GridButton()->click();
    EXPECT_FALSE(view->ChartControl()->isVisible());
    EXPECT_TRUE(view->Grid()->isVisible());
    EXPECT_EQ(Shown(), Counted("BG_RESPONSIBLE", "BG_DETECTED_BY='wang'"));
    // The detector filter must change the counts, otherwise the check above would prove nothing.
    EXPECT_NE(Shown(), all);
    EXPECT_EQ(view->Grid()->geometry(), QRect(0, 75, 900, 445));

    // Nothing runs without a statistic chosen.
    const QString last = view->LastSql();
    // Index -1 leaves no statistic chosen: RunStatistic returns false and no new statement is
    // sent.
    view->TypeCombo()->setCurrentIndex(-1);
    EXPECT_FALSE(view->RunStatistic());
    EXPECT_EQ(view->LastSql(), last);
}

TEST_F(StatisticsTest, ChartKindsFollowTheChartTypeCombo)
{
    view->TypeCombo()->setCurrentIndex(5);  // by severity
    const QMap<QString, int> counted = Counted("BG_SEVERITY", "1=1");
    // Before any statistic a type chosen draws nothing.
    view->ChartTypeCombo()->setCurrentIndex(1);
    view->ChartTypeCombo()->setCurrentIndex(0);
    EXPECT_EQ(view->ChartControl()->GetChart(), nullptr);

    view->ChartButton()->click();
    QChart* chart = view->ChartControl()->GetChart();
    ASSERT_NE(chart, nullptr);
    auto* bars = qobject_cast<QBarSeries*>(chart->series().value(0));
    ASSERT_NE(bars, nullptr);
    // One bar per severity value the database holds.
    EXPECT_EQ(bars->barSets().first()->count(), counted.size());
    EXPECT_EQ(view->LastTitle(), "不同严重情况缺陷数(单位个)");

    // A type chosen takes effect at once, without Chart pressed again.
    view->ChartTypeCombo()->setCurrentIndex(1);
    auto* line = qobject_cast<QLineSeries*>(view->ChartControl()->GetChart()->series().value(0));
    ASSERT_NE(line, nullptr);
    EXPECT_EQ(line->count(), counted.size());

    view->ChartTypeCombo()->setCurrentIndex(2);
    auto* pie = qobject_cast<QPieSeries*>(view->ChartControl()->GetChart()->series().value(0));
    ASSERT_NE(pie, nullptr);
    ASSERT_EQ(pie->count(), counted.size());
    int total = 0;
    for (int count : counted) total += count;
    // The tip over the first sector: its label and share.
    QPieSlice* first = pie->slices().first();
    // Middle angle of the first sector in radians, measured clockwise from twelve o'clock, hence
    // sin for x and minus cos for y, whose axis points down.
    const double angle = qDegreesToRadians(first->startAngle() + first->angleSpan() / 2);
    const QSize size = view->ChartControl()->ChartImage().size();
    // For the 900x445 image: 445 / 2 - 30 = 192.5, and the move lands about 96 pixels from the
    // centre, inside the sector.
    const double radius = std::min(size.width(), size.height()) / 2.0 - 30;
    const QPointF at(size.width() / 2.0 + std::sin(angle) * radius / 2,
                     size.height() / 2.0 - std::cos(angle) * radius / 2);
    // A move with no button pressed, sent straight to the chart control, is what brings up the
    // tip.
    QMouseEvent move(QEvent::MouseMove, at, view->ChartControl()->mapToGlobal(at), Qt::NoButton,
                     Qt::NoButton, Qt::NoModifier);
    QCoreApplication::sendEvent(view->ChartControl(), &move);
    const QString label = first->label().section('\n', 0, 0);
    // The tip reads label:(share%) with two decimals; for example 3 of 12 defects gives "25.00".
    EXPECT_EQ(view->ChartControl()->TipText(),
              QString("%1:(%2%)").arg(label, QString::number(counted.value(label) * 100.0 / total, 'f', 2)));
}

// The charts drawn from the counts: the bars, sectors and points read back
// from the chart and from its picture, then screenshots for review.
TEST_F(StatisticsTest, ScreenshotsOfBarAndPieCharts)
{
    view->resize(1000, 600);
    view->show();
    view->ChartButton()->click();
    // A bar for each responsible, as high as his count, in the bars' colour
    // from the axis up to its value.
    const QMap<QString, int> byUser = Counted("BG_RESPONSIBLE", "1=1");
    QChart* chart = view->ChartControl()->GetChart();
    ASSERT_NE(chart, nullptr);
    auto* bars = qobject_cast<QBarSeries*>(chart->series().value(0));
    // The category axis gives the user name of each bar in bar order.
    auto* categories = qobject_cast<QBarCategoryAxis*>(chart->axes(Qt::Horizontal).value(0));
    ASSERT_TRUE(bars && categories);
    QBarSet* set = bars->barSets().first();
    ASSERT_EQ(set->count(), byUser.size());
    QImage picture = view->ChartControl()->ChartImage();
    for (int i = 0; i < set->count(); ++i) {
        const QString user = categories->at(i);
        // -1 as default makes a user missing from the database fail.
        EXPECT_EQ(set->at(i), byUser.value(user, -1)) << user.toStdString();
        const QPoint top = chart->mapToPosition(QPointF(i, set->at(i)), bars).toPoint();
        const QPoint bottom = chart->mapToPosition(QPointF(i, 0), bars).toPoint();
        // Sampled halfway between the bar's top and the axis, where the bar is surely painted.
        int y = (top.y() + bottom.y()) / 2;
        const QRgb colour = set->color().rgb();
        // Fatal, since the scans below only mean something when they start inside the bar.
        ASSERT_EQ(picture.pixel(top.x(), y), colour) << user.toStdString();
        int up = y;
        while (up > 0 && picture.pixel(top.x(), up - 1) == colour) --up;
        int down = y;
        while (down + 1 < picture.height() && picture.pixel(top.x(), down + 1) == colour) ++down;
        EXPECT_NEAR(up, top.y(), 2) << user.toStdString();
        EXPECT_NEAR(down, bottom.y(), 2) << user.toStdString();
    }
    SavePng(*view, "statistics_bar");

    // A sector for each status, labelled with its count and share, painted
    // in its colour.
    const QMap<QString, int> byStatus = Counted("BG_STATUS", "1=1");
    int total = 0;
    for (int count : byStatus) total += count;
    view->TypeCombo()->setCurrentIndex(2);
    view->ChartTypeCombo()->setCurrentIndex(2);
    // The flat pie, so each sector's colour is painted plainly at the sampled point.
    view->ThreeDBox()->setChecked(false);
    view->ChartButton()->click();
    chart = view->ChartControl()->GetChart();
    auto* pie = qobject_cast<QPieSeries*>(chart->series().value(0));
    ASSERT_NE(pie, nullptr);
    ASSERT_EQ(pie->count(), byStatus.size());
    picture = view->ChartControl()->ChartImage();
    // pieSize is a fraction of the smaller side of the picture; half of that side times it gives
    // the radius.
    const double radius = pie->pieSize() * std::min(picture.width(), picture.height()) / 2;
    for (QPieSlice* slice : pie->slices()) {
        const QString name = slice->label().section('\n', 0, 0);
        const int count = byStatus.value(name, -1);
        // Each label holds the name, then on a second line the count and its share with two
        // decimals.
        EXPECT_EQ(slice->label(), QStringLiteral("%1\n%2(%3%)")
                                      .arg(name)
                                      .arg(count)
                                      .arg(QString::number(count * 100.0 / total, 'f', 2)));
        const double angle = qDegreesToRadians(slice->startAngle() + slice->angleSpan() / 2);
        const QPoint inside(qRound(picture.width() / 2.0 + std::sin(angle) * radius / 2),
                            qRound(picture.height() / 2.0 - std::cos(angle) * radius / 2));
        // Compared as #rrggbb names, so alpha plays no part.
        EXPECT_EQ(picture.pixelColor(inside).name(), slice->brush().color().name()) << name.toStdString();
    }
    // Every label is shown (the chart library hides one that leaves its place).
    int labels = 0;
    // Only the sector labels contain '%', so this counts the visible ones.
    for (QGraphicsItem* item : chart->scene()->items())
        if (auto* text = dynamic_cast<QGraphicsTextItem*>(item))
            labels += text->isVisible() && text->toPlainText().contains('%') ? 1 : 0;
    EXPECT_EQ(labels, pie->count());
    SavePng(*view, "statistics_pie");

    // The same counts as points of a line.
    view->ChartTypeCombo()->setCurrentIndex(1);
    view->ChartButton()->click();
    auto* line = qobject_cast<QLineSeries*>(view->ChartControl()->GetChart()->series().value(0));
    ASSERT_NE(line, nullptr);
    ASSERT_EQ(line->count(), byStatus.size());
    int sum = 0;
    // The points' values add up to the number of defects, one point per status.
    for (const QPointF& point : line->points()) sum += static_cast<int>(point.y());
    EXPECT_EQ(sum, total);
    SavePng(*view, "statistics_line");
    view->GridButton()->click();
    EXPECT_EQ(Shown(), byStatus);
    SavePng(*view, "statistics_grid");
}

// No demo defect is dated 1990, so the statistic returns no rows.
TEST_F(StatisticsTest, EmptyResultsShowAnEmptyChartAndGrid)
{
    view->StartDate()->setDate(QDate(1990, 1, 1));
    view->EndDate()->setDate(QDate(1990, 12, 31));
    view->ChartButton()->click();
    EXPECT_TRUE(answerer.m_texts.isEmpty());
    EXPECT_EQ(view->Grid()->RowCount(), 0);
    ASSERT_NE(view->ChartControl()->GetChart(), nullptr);
    auto* bars = qobject_cast<QBarSeries*>(view->ChartControl()->GetChart()->series().value(0));
    ASSERT_NE(bars, nullptr);
    // An empty bar set is drawn rather than no chart.
    EXPECT_EQ(bars->barSets().first()->count(), 0);
    // The chart builder still writes a picture file for the empty result.
    EXPECT_FALSE(QImage(view->Builder().ImagePath()).isNull());
}

TEST_F(StatisticsTest, AServerFailureIsShownAndTheLastResultStays)
{
    view->GridButton()->click();
    const QMap<QString, int> before = Shown();
    ASSERT_FALSE(before.isEmpty());
    QChart* chart = view->ChartControl()->GetChart();
    // A server no longer there.
    ctx.m_http.SetConnection("127.0.0.1", 1, "admin", "admin");
    view->TypeCombo()->setCurrentIndex(2);
    view->ChartButton()->click();
    // Exactly one message, and it is the same text stored as the last error.
    ASSERT_EQ(answerer.m_texts.size(), 1);
    EXPECT_FALSE(answerer.m_texts.first().isEmpty());
    EXPECT_EQ(answerer.m_texts.first(), ToQt(ctx.m_lastError));
    EXPECT_EQ(Shown(), before);
    // The earlier grid rows and the same chart object remain.
    EXPECT_EQ(view->ChartControl()->GetChart(), chart);
}

TEST_F(StatisticsTest, ExportCopiesTheChartAndSaysSo)
{
    QTemporaryDir out;
    // Before any chart: the failure is said.
    EXPECT_FALSE(view->ExportTo(out.filePath("early.png")));
    ASSERT_EQ(answerer.m_texts.size(), 1);
    // The message begins with the export-failed text and may go on after it.
    EXPECT_TRUE(answerer.m_texts.last().startsWith(ctx.Text(CQueryDefectForm::ExportFailedTextId)));
    EXPECT_FALSE(QFile::exists(out.filePath("early.png")));

    view->ChartButton()->click();
    // Over an existing file.
    {
        QFile old(out.filePath("chart.png"));
        ASSERT_TRUE(old.open(QIODevice::WriteOnly));
        old.write("old");
    }
    // The export replaces the old contents with the chart picture and reports success.
    EXPECT_TRUE(view->ExportTo(out.filePath("chart.png")));
    EXPECT_EQ(answerer.m_texts.last(), "导出成功");
    EXPECT_EQ(QImage(out.filePath("chart.png")).size(), view->ChartControl()->ChartImage().size());
}

TEST_F(StatisticsTest, TheChartFitsItsViewAtEverySizeAndTheExportShowsTheSame)
{
    QTemporaryDir out;
    view->show();
    // Kinds 0, 1 and 2 are bars, line and pie, in the chart type combo's order.
    for (int kind = 0; kind < 3; ++kind) {
        SCOPED_TRACE(kind);
        view->resize(900, 520);
        view->ChartTypeCombo()->setCurrentIndex(kind);
        view->ChartButton()->click();
        const QString sql = view->LastSql();
        CChartViewControl& chart = *view->ChartControl();
        // The chart image always has the view's width and its height less the top strip.
        EXPECT_EQ(chart.ChartImage().size(), QSize(900, 520 - CQueryDefectForm::kTopArea));
        EXPECT_EQ(chart.size(), chart.ChartImage().size());

        // A smaller and a larger view: the same chart drawn again to fit,
        // without asking the server.
        for (const QSize& size : {QSize(640, 400), QSize(1200, 700)}) {
            view->resize(size);
            // Lets the resize be handled before the sizes are read.
            QApplication::processEvents();
            EXPECT_EQ(chart.ChartImage().size(), QSize(size.width(), size.height() - CQueryDefectForm::kTopArea));
            EXPECT_EQ(chart.size(), chart.ChartImage().size());
            // Redrawing to fit reuses the last result and sends no new statement.
            EXPECT_EQ(view->LastSql(), sql);
            ASSERT_TRUE(view->ExportTo(out.filePath("chart.png")));
            // Both converted to one format, so the exported file must match the shown picture
            // pixel for pixel.
            EXPECT_EQ(QImage(out.filePath("chart.png")).convertToFormat(QImage::Format_ARGB32),
                      chart.ChartImage().convertToFormat(QImage::Format_ARGB32));
        }
        ASSERT_NE(chart.GetChart(), nullptr);
        // The line kind's chart holds two series; bars and pie hold one.
        EXPECT_EQ(chart.GetChart()->series().size(), kind == 1 ? 2 : 1);
    }
}
