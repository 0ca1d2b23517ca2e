// The chart builder and the chart view control offscreen: series, labels and
// values of each chart kind, the image file, and the tips of the hot spots.
#include "CChartBuilder.h"
#include "CChartViewControl.h"

#include <QApplication>
#include <QBarCategoryAxis>
#include <QBarSeries>
#include <QBarSet>
#include <QChart>
#include <QDir>
#include <QFile>
#include <QGraphicsLayout>
#include <QGraphicsSimpleTextItem>
#include <QGraphicsTextItem>
#include <QLineSeries>
#include <QMouseEvent>
#include <QPieSeries>
#include <QPieSlice>
#include <QPointer>
#include <QScatterSeries>
#include <QValueAxis>
#include <QTemporaryDir>
#include <QtMath>
#include <gtest/gtest.h>

#include <cmath>

namespace {

// Builds the series by one AddValue per pair, in the given order. A label given twice is summed
// into its first entry, so {"A",1},{"B",2},{"A",3} yields A=4 then B=2.
ChartSeries Series(std::initializer_list<std::pair<const char*, double>> entries)
{
    ChartSeries series;
    for (const auto& entry : entries) series.AddValue(CListString(entry.first), entry.second);
    return series;
}

// Collects the text of every QGraphicsSimpleTextItem in the chart's item tree, depth first,
// starting with the chart itself. Hidden items are included, and QGraphicsTextItem is not read, so
// this answers whether a text was set anywhere and not whether it shows.
QStringList TextsOf(QChart* chart)
{
    QStringList texts;
    // Declared as std::function so that the lambda can call itself through the captured name; an
    // auto lambda cannot refer to itself.
    std::function<void(QGraphicsItem*)> walk = [&](QGraphicsItem* item) {
        if (auto* text = dynamic_cast<QGraphicsSimpleTextItem*>(item)) texts << text->text();
        for (QGraphicsItem* child : item->childItems()) walk(child);
    };
    walk(chart);
    return texts;
}

// Every item of the chart that shows something, in the chart's picture
// coordinates, with what it says when it is text.
struct ShownItem {
    QRectF bounds;
    QString text;
};
// Unlike TextsOf, this starts at the chart's children, so the chart's own bounds never count as an
// item. It reads both simple and rich text items.
std::vector<ShownItem> ShownItems(QChart* chart)
{
    std::vector<ShownItem> items;
    std::function<void(QGraphicsItem*)> walk = [&](QGraphicsItem* item) {
        // Returning here also skips every child, because a hidden parent hides its whole subtree.
        if (!item->isVisible()) return;
        QString text;
        if (auto* simple = dynamic_cast<QGraphicsSimpleTextItem*>(item)) text = simple->text();
        if (auto* rich = dynamic_cast<QGraphicsTextItem*>(item)) text = rich->toPlainText();
        const QRectF bounds = item->sceneBoundingRect();
        // Items with an empty scene rectangle (zero width or height) are not recorded, but their
        // children are still walked.
        if (!bounds.isEmpty()) items.push_back({bounds, text});
        for (QGraphicsItem* child : item->childItems()) walk(child);
    };
    for (QGraphicsItem* child : chart->childItems()) walk(child);
    return items;
}

// Delivers the move synchronously with sendEvent, so HotSpot, TipText and the cursor are already
// updated when this returns. The causing button is NoButton, as for any move; `buttons` holds the
// buttons pressed during the move.
void Move(QWidget& widget, QPointF at, Qt::MouseButtons buttons = Qt::NoButton)
{
    QMouseEvent event(QEvent::MouseMove, at, widget.mapToGlobal(at), Qt::NoButton, buttons,
                      Qt::NoModifier);
    QCoreApplication::sendEvent(&widget, &event);
}

// Each test gets a fresh temporary folder for the builder, a viewer attached to it, and the viewer
// widget sized 600x400. Charts are drawn at the sizes passed to the Draw calls, which is why the
// tests compare images with those sizes and not with 600x400.
class ChartTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // Stops the test before a builder is created on a folder that could not be made.
        ASSERT_TRUE(dir.isValid());
        builder = std::make_unique<CChartBuilder>(dir.path());
        ASSERT_TRUE(builder->SetViewer(&viewer));
        viewer.resize(600, 400);
    }
    template <typename T>
    T* SeriesOf(int index = 0)
    {
        // Returns null when no chart is shown, when the index is past the last series, or, through
        // qobject_cast, when the series there is not a T. The tests therefore check for null
        // before using the result.
        if (!viewer.GetChart() || viewer.GetChart()->series().size() <= index) return nullptr;
        return qobject_cast<T*>(viewer.GetChart()->series().at(index));
    }
    // A point inside the sector of a slice, half way out.
    QPointF InSlice(QPieSeries* pie, int index, int width, int height, int radius)
    {
        QPieSlice* slice = pie->slices().at(index);
        // Qt's pie angles are in degrees, clockwise from 12 o'clock, so x grows with sin and y,
        // which points down on screen, shrinks with cos. The pie is taken to be centred in a width
        // x height picture. For 500x400, radius 120 and a slice from 0 to 90 degrees, the middle
        // is 45 degrees and the point is (250+42.4, 200-42.4).
        const double angle = qDegreesToRadians(slice->startAngle() + slice->angleSpan() / 2);
        return QPointF(width / 2.0 + std::sin(angle) * radius / 2.0,
                       height / 2.0 - std::cos(angle) * radius / 2.0);
    }

    // Members are destroyed in reverse order: the builder, which has been given the viewer, goes
    // first, then the viewer, and the folder is removed last.
    QTemporaryDir dir;
    CChartViewControl viewer;
    std::unique_ptr<CChartBuilder> builder;
};

}  // namespace

TEST(ChartSeriesTest, EqualLabelsAddUpExactly)
{
    // The two "A" entries, 1 and 3, give 4 at A's first position, and B stays second.
    ChartSeries series = Series({{"A", 1}, {"B", 2}, {"A", 3}});
    ASSERT_EQ(series.GetCount(), 2);
    EXPECT_STREQ(series.GetEntry(0).label.CStr(), "A");
    EXPECT_EQ(series.GetEntry(0).value, 4);
    EXPECT_EQ(series.GetEntry(1).value, 2);
    // "a" and "A" do not match, so a third entry is added.
    series.AddValue(CListString("a"), 1);  // case counts
    EXPECT_EQ(series.GetCount(), 3);
    // After DestroyChartSeries the series reads as empty.
    DestroyChartSeries(series);
    EXPECT_EQ(series.GetCount(), 0);
}

TEST(ChartSeriesTest, LabelsKeep199BytesAndWholeCharacters)
{
    // The label is cut to 199 bytes of UTF-8 without splitting a character. 250 ASCII bytes become
    // 199. 100 three-byte characters (300 bytes) keep 66 of them, which is 198 bytes. With "a" in
    // front, 1 + 66*3 = 199, so that case fills the limit exactly.
    struct Case {
        QString label;
        QString shown;
    } cases[] = {
        {"plain", "plain"},
        {QString(250, 'x'), QString(199, 'x')},
        // 3-byte characters: 66 of them fit in 199 bytes, not part of a 67th.
        {QString(100, QChar(0x7F3A)), QString(66, QChar(0x7F3A))},
        {"a" + QString(100, QChar(0x7F3A)), "a" + QString(66, QChar(0x7F3A))},
    };
    for (const Case& c : cases) {
        const QByteArray bytes = c.label.toUtf8();
        // The label is passed as raw UTF-8 bytes with an explicit length, and the bytes are
        // printed when a case fails.
        EXPECT_EQ(CChartBuilder::ChartLabel(CListString(bytes.constData(), bytes.size())), c.shown)
            << bytes.constData();
    }
}

// This builder never gets a viewer, and SetViewer(nullptr) is refused. Each Draw call then returns
// false and leaves no image file. CopyImage returns 0 with a LastError text and creates no target
// file.
TEST_F(ChartTest, WithoutViewerNothingIsDrawn)
{
    CChartBuilder lone(dir.path());
    EXPECT_FALSE(lone.SetViewer(nullptr));
    EXPECT_FALSE(lone.DrawBarChart(400, 300, Series({{"A", 1}}), CListString("t")));
    EXPECT_FALSE(lone.DrawLineChart(400, 300, Series({{"A", 1}}), CListString("t")));
    EXPECT_FALSE(lone.DrawPieChart(400, 300, Series({{"A", 1}}), CListString("t")));
    EXPECT_FALSE(QFile::exists(lone.ImagePath()));
    EXPECT_EQ(lone.CopyImage(dir.filePath("out.png")), 0);
    EXPECT_FALSE(lone.LastError().isEmpty());
    EXPECT_FALSE(QFile::exists(dir.filePath("out.png")));
}

TEST_F(ChartTest, BarChartShowsOneBarPerLabelWithItsValue)
{
    builder->SetBarMode(1);
    // "zhang" appears twice: 3+1 gives 4 at its first position. The one bar set is therefore 4, 5,
    // 2, and the categories keep the order in which labels were first seen.
    ASSERT_TRUE(builder->DrawBarChart(500, 300, Series({{"zhang", 3}, {"张伟", 5}, {"li", 2}, {"zhang", 1}}),
                                      CListString("by user")));
    auto* bars = SeriesOf<QBarSeries>();
    ASSERT_NE(bars, nullptr);
    ASSERT_EQ(bars->barSets().size(), 1);
    QBarSet* set = bars->barSets().first();
    ASSERT_EQ(set->count(), 3);
    EXPECT_EQ(set->at(0), 4);
    EXPECT_EQ(set->at(1), 5);
    EXPECT_EQ(set->at(2), 2);
    EXPECT_TRUE(bars->isLabelsVisible());
    auto* axis = qobject_cast<QBarCategoryAxis*>(viewer.GetChart()->axes(Qt::Horizontal).value(0));
    ASSERT_NE(axis, nullptr);
    EXPECT_EQ(axis->categories(), QStringList({"zhang", "张伟", "li"}));
    EXPECT_TRUE(TextsOf(viewer.GetChart()).contains("by user"));
    // Besides the title, the chart shows this fixed text, which appears in neither the series nor
    // the title passed in.
    EXPECT_TRUE(TextsOf(viewer.GetChart()).contains("工作时间"));

    // The PNG file holds the chart at its size.
    QImage image(builder->ImagePath());
    // Both the PNG file and the viewer's pixmap have the size passed to DrawBarChart (500x300),
    // not the widget's 600x400.
    ASSERT_FALSE(image.isNull());
    EXPECT_EQ(image.size(), QSize(500, 300));
    EXPECT_EQ(viewer.pixmap().size(), QSize(500, 300));
    // Bar mode 0 draws the values as a line in the same frame.
    builder->SetBarMode(0);
    ASSERT_TRUE(builder->DrawBarChart(500, 300, Series({{"a", 1}, {"b", 2}}), CListString("t")));
    auto* line = SeriesOf<QLineSeries>();
    ASSERT_NE(line, nullptr);
    EXPECT_EQ(line->count(), 2);
    // The x of a point is its position in the series (1 for "b") and the y is its value.
    EXPECT_EQ(line->at(1).y(), 2);
}

TEST_F(ChartTest, LineAndPieChartsCarryLabelsAndValues)
{
    ASSERT_TRUE(builder->DrawLineChart(500, 300, Series({{"00-高", 2}, {"01-中", 6}, {"02-低", 1}}),
                                       CListString("不同优先级缺陷数(单位个)")));
    // A line chart consists of two series: the line at index 0, and at index 1 a scatter series
    // that carries the markers and their labels.
    auto* line = SeriesOf<QLineSeries>(0);
    auto* symbols = SeriesOf<QScatterSeries>(1);
    ASSERT_NE(line, nullptr);
    ASSERT_NE(symbols, nullptr);
    ASSERT_EQ(line->count(), 3);
    EXPECT_EQ(line->at(1), QPointF(1, 6));
    EXPECT_EQ(symbols->markerShape(), QScatterSeries::MarkerShapeRectangle);
    EXPECT_TRUE(symbols->pointLabelsVisible());
    EXPECT_TRUE(TextsOf(viewer.GetChart()).contains("不同优先级缺陷数(单位个)"));

    ASSERT_TRUE(builder->DrawPieChart(500, 400, Series({{"Demo", 3}, {"Zentry演示", 1}}),
                                      CListString("pie")));
    auto* pie = SeriesOf<QPieSeries>();
    ASSERT_NE(pie, nullptr);
    ASSERT_EQ(pie->count(), 2);
    EXPECT_EQ(pie->slices().at(0)->value(), 3);
    // A slice label is the label, a newline, the value, and the percent of the total with two
    // decimals. Here 3 of a total of 4 gives 75.00%, and 1 of 4 gives 25.00%.
    EXPECT_EQ(pie->slices().at(0)->label(), "Demo\n3(75.00%)");
    EXPECT_EQ(pie->slices().at(1)->label(), "Zentry演示\n1(25.00%)");
    // Radius: half the shorter side less 80, or less 30 in 3-D.
    EXPECT_NEAR(pie->pieSize(), 2 * (200 - 80) / 400.0, 1e-9);
    // The 3-D setting persists in the builder for the draws that follow.
    builder->Set3D(1);
    ASSERT_TRUE(builder->DrawPieChart(500, 400, Series({{"Demo", 3}}), CListString("pie")));
    // Less where the one label, below the pie, would leave the frame (some
    // 9 pixels in from the picture's edge).
    EXPECT_LE(SeriesOf<QPieSeries>()->pieSize(), 2 * (200 - 30) / 400.0 + 1e-9);
    // With 3-D the radius lies between 200-30-20 = 150 and 200-30 = 170, that is, pieSize between
    // 0.75 and 0.85.
    EXPECT_GE(SeriesOf<QPieSeries>()->pieSize(), 2 * (200 - 30 - 20) / 400.0);
}

TEST_F(ChartTest, SeriesAreCutAt2000AndEmptyOnesStillWriteTheImage)
{
    ChartSeries big;
    // 2500 distinct labels "0" to "2499", each with its own index as value.
    for (int i = 0; i < 2500; ++i) big.AddValue(CListString(QString::number(i).toUtf8().constData()), i);
    builder->SetBarMode(1);
    ASSERT_TRUE(builder->DrawBarChart(800, 300, big, CListString("big")));
    QBarSet* set = SeriesOf<QBarSeries>()->barSets().first();
    EXPECT_EQ(set->count(), 2000);
    // The cut keeps the first 2000 entries in order, so the last bar holds 1999.
    EXPECT_EQ(set->at(1999), 1999);

    // Kinds 0, 1 and 2 draw a bar, line and pie chart from an empty series with an empty title.
    for (int kind = 0; kind < 3; ++kind) {
        // The file is removed first, so the check below proves that each draw wrote a new image.
        QFile::remove(builder->ImagePath());
        const bool drawn = kind == 0   ? builder->DrawBarChart(300, 200, ChartSeries(), CListString(""))
                           : kind == 1 ? builder->DrawLineChart(300, 200, ChartSeries(), CListString(""))
                                       : builder->DrawPieChart(300, 200, ChartSeries(), CListString(""));
        EXPECT_TRUE(drawn) << kind;
        EXPECT_FALSE(QImage(builder->ImagePath()).isNull()) << kind;
        // This is the centre of the 300x200 picture; an empty chart has no hot spot there.
        Move(viewer, QPointF(150, 100));
        EXPECT_EQ(viewer.HotSpot(), -1) << kind;
    }
}

TEST_F(ChartTest, BarTipsShowTheValueWithoutALink)
{
    builder->SetBarMode(1);
    ASSERT_TRUE(builder->DrawBarChart(500, 300, Series({{"a", 4}, {"b", 7}}), CListString("t")));
    QChart* chart = viewer.GetChart();
    auto* bars = SeriesOf<QBarSeries>();
    // Category 1 is "b", and 3.5 lies below its top of 7, so the point is inside b's bar.
    const QPointF inB = chart->mapToPosition(QPointF(1, 3.5), bars);
    Move(viewer, inB);
    EXPECT_EQ(viewer.HotSpot(), 1);
    EXPECT_EQ(viewer.TipText(), "7");
    // A bar's tip is its value alone, and bars do not take clicks, so the cursor stays an arrow.
    EXPECT_FALSE(viewer.IsClickable());
    EXPECT_EQ(viewer.cursor().shape(), Qt::ArrowCursor);

    // Within the same bar the tip stays; between the bars the default (empty) tip.
    Move(viewer, inB + QPointF(0, 10));
    EXPECT_EQ(viewer.TipText(), "7");
    Move(viewer, chart->mapToPosition(QPointF(0.5, 1), bars));
    EXPECT_EQ(viewer.HotSpot(), -1);
    EXPECT_EQ(viewer.TipText(), "");
    // Category 0 at value 2 lies inside a's bar of 4.
    Move(viewer, chart->mapToPosition(QPointF(0, 2), bars));
    EXPECT_EQ(viewer.TipText(), "4");
    // A held button empties the tip.
    Move(viewer, chart->mapToPosition(QPointF(1, 3), bars), Qt::LeftButton);
    EXPECT_EQ(viewer.TipText(), "");
}

TEST_F(ChartTest, PieTipsShowLabelAndPercentWithTheHand)
{
    // The values 1 and 3 give 25% and 75%.
    ASSERT_TRUE(builder->DrawPieChart(500, 400, Series({{"负责人甲", 1}, {"zhang", 3}}), CListString("t")));
    auto* pie = SeriesOf<QPieSeries>();
    // The radius 120 is the one worked out for a flat pie in 500x400.
    Move(viewer, InSlice(pie, 0, 500, 400, 120));
    EXPECT_EQ(viewer.HotSpot(), 0);
    // A slice's tip is the label and its percent, without the value that the slice label carries.
    EXPECT_EQ(viewer.TipText(), "负责人甲:(25.00%)");
    EXPECT_TRUE(viewer.IsClickable());
    EXPECT_EQ(viewer.cursor().shape(), Qt::PointingHandCursor);
    Move(viewer, InSlice(pie, 1, 500, 400, 120));
    EXPECT_EQ(viewer.TipText(), "zhang:(75.00%)");
    // Outside every sector: the default tip and the arrow.
    viewer.SetDefaultToolTip("chart");
    // The bottom-left corner is far outside the pie, which is centred at (250,200) with radius
    // 120.
    Move(viewer, QPointF(5, 395));
    EXPECT_EQ(viewer.HotSpot(), -1);
    EXPECT_EQ(viewer.TipText(), "chart");
    EXPECT_EQ(viewer.cursor().shape(), Qt::ArrowCursor);

    // A left click changes nothing.
    const QPointF at = InSlice(pie, 1, 500, 400, 120);
    Move(viewer, at);
    // The picture is taken before the click and compared after it. It must be the same, with the
    // same series object and the same tip.
    const QImage before = viewer.ChartImage();
    // The press names the left button as cause and as held; the release names it as cause with no
    // button held, as Qt itself reports them.
    QMouseEvent press(QEvent::MouseButtonPress, at, viewer.mapToGlobal(at), Qt::LeftButton,
                      Qt::LeftButton, Qt::NoModifier);
    QMouseEvent release(QEvent::MouseButtonRelease, at, viewer.mapToGlobal(at), Qt::LeftButton,
                        Qt::NoButton, Qt::NoModifier);
    QCoreApplication::sendEvent(&viewer, &press);
    QCoreApplication::sendEvent(&viewer, &release);
    EXPECT_EQ(viewer.ChartImage(), before);
    EXPECT_EQ(viewer.GetChart()->series().first(), pie);
    EXPECT_EQ(viewer.TipText(), "zhang:(75.00%)");
}

TEST_F(ChartTest, LinePointTipsShowLabelAndValue)
{
    ASSERT_TRUE(builder->DrawLineChart(500, 300, Series({{"a", 1}, {"b", 5}, {"c", 2}}), CListString("t")));
    QChart* chart = viewer.GetChart();
    // Mapped on the scatter series, point (1,5) is the marker of "b". Its tip is the label with
    // the value in brackets.
    Move(viewer, chart->mapToPosition(QPointF(1, 5), SeriesOf<QScatterSeries>(1)));
    EXPECT_EQ(viewer.TipText(), "b:(5)");
    EXPECT_TRUE(viewer.IsClickable());
}

TEST_F(ChartTest, ANewChartReplacesTheOldOne)
{
    ASSERT_TRUE(builder->DrawPieChart(300, 300, Series({{"a", 1}}), CListString("t")));
    // The QPointer becomes null when the chart it points to is deleted.
    QPointer<QChart> first = viewer.GetChart();
    ASSERT_TRUE(builder->DrawPieChart(300, 300, Series({{"b", 1}}), CListString("t")));
    // Drawing the second chart deleted the first one.
    EXPECT_TRUE(first.isNull());
    EXPECT_NE(viewer.GetChart(), nullptr);
    // Passing a null chart clears both the chart and the pixmap, after which hovering finds no hot
    // spot.
    viewer.SetChart(nullptr, QSize());
    EXPECT_EQ(viewer.GetChart(), nullptr);
    EXPECT_TRUE(viewer.pixmap().isNull());
    Move(viewer, QPointF(150, 150));
    EXPECT_EQ(viewer.HotSpot(), -1);
}

TEST_F(ChartTest, CopyImageReplacesTheTargetWhole)
{
    const QString target = dir.filePath("export.png");
    {
        QFile old(target);
        ASSERT_TRUE(old.open(QIODevice::WriteOnly));
        old.write("old");
    }
    // With no chart drawn yet, CopyImage returns 0 and the 3-byte file is left untouched.
    EXPECT_EQ(builder->CopyImage(target), 0);  // no chart drawn yet
    EXPECT_EQ(QFile(target).size(), 3);
    ASSERT_TRUE(builder->DrawBarChart(300, 200, Series({{"a", 1}}), CListString("t")));
    ASSERT_EQ(builder->CopyImage(target), 1) << builder->LastError().toStdString();
    // After a draw the target holds the 300x200 PNG in place of the old bytes.
    EXPECT_EQ(QImage(target).size(), QSize(300, 200));
    // A target in folders that do not exist is refused with 0 and an error text.
    EXPECT_EQ(builder->CopyImage(dir.filePath("no/such/folder/x.png")), 0);
    EXPECT_FALSE(builder->LastError().isEmpty());
}

TEST_F(ChartTest, CountsGetWholeTicksAndNothingReachesOutOfThePicture)
{
    // Counts from one to five digits, long labels, at the size of the
    // statistics view and at a small one.
    const auto series = [] {
        return Series({{"zhang", 18}, {"li", 23456}, {"一个很长的项目名称", 3}, {"Zentry演示", 7}});
    };
    const QSize sizes[] = {QSize(1024, 545), QSize(420, 260)};
    for (const QSize& size : sizes) {
        // Kinds: 0 bars, 1 bar mode 0, 2 line, 3 flat pie, 4 3-D pie, 5 pie with label layout 1.
        for (int kind = 0; kind < 6; ++kind) {
            SCOPED_TRACE(testing::Message() << size.width() << "x" << size.height() << " kind " << kind);
            // All three settings are set on every pass, because the builder keeps them between
            // draws and one kind's setting would otherwise carry into the next.
            builder->SetBarMode(kind == 1 ? 0 : 1);
            builder->Set3D(kind == 4 ? 1 : 0);
            builder->SetPieLabelLayout(kind == 5 ? 1 : 0);
            const int w = size.width();
            const int h = size.height();
            const bool drawn = kind <= 1  ? builder->DrawBarChart(w, h, series(), CListString("t"))
                               : kind == 2 ? builder->DrawLineChart(w, h, series(), CListString("t"))
                                           : builder->DrawPieChart(w, h, series(), CListString("t"));
            ASSERT_TRUE(drawn);
            QChart* chart = viewer.GetChart();
            // The picture is widened by one pixel on each side as a tolerance for item edges.
            const QRectF picture = QRectF(0, 0, w, h).adjusted(-1, -1, 1, 1);
            for (const ShownItem& item : ShownItems(chart)) {
                EXPECT_TRUE(picture.contains(item.bounds))
                    << "'" << item.text.toStdString() << "' at " << item.bounds.x() << "," << item.bounds.y() << " "
                    << item.bounds.width() << "x" << item.bounds.height();
                // Counts and their ticks are whole numbers.
                bool number = false;
                // Only texts that parse wholly as numbers are checked. A tick "25000" passes and
                // "2500.5" fails. Pie labels such as "3(75.00%)" do not parse, so they are not
                // checked.
                item.text.toDouble(&number);
                if (number) {
                    EXPECT_FALSE(item.text.contains('.')) << item.text.toStdString();
                }
            }
            // Pies have no value axis.
            if (kind > 2) continue;
            auto* axis = qobject_cast<QValueAxis*>(chart->axes(Qt::Vertical).value(0));
            ASSERT_NE(axis, nullptr);
            // The step is (max - min) / (ticks - 1). For example, 0 to 25000 with 6 ticks gives
            // 5000, a whole number.
            const double step = (axis->max() - axis->min()) / (axis->tickCount() - 1);
            EXPECT_EQ(step, std::floor(step));
            // The axis must reach the largest count, 23456, with no more than 11 ticks.
            EXPECT_GE(axis->max(), 23456);
            EXPECT_LE(axis->tickCount(), 11);
        }
    }

    // Other values keep their fractions.
    builder->SetBarMode(1);
    // Values 0.25 and 1.5 are not whole counts. The axis ends between 1.5 and 3, so whole ticks
    // are not forced here.
    ASSERT_TRUE(builder->DrawBarChart(500, 300, Series({{"a", 0.25}, {"b", 1.5}}), CListString("t")));
    auto* axis = qobject_cast<QValueAxis*>(viewer.GetChart()->axes(Qt::Vertical).value(0));
    ASSERT_NE(axis, nullptr);
    EXPECT_GE(axis->max(), 1.5);
    EXPECT_LT(axis->max(), 3);
}

TEST_F(ChartTest, TheImageFileIsThePictureShown)
{
    builder->SetBarMode(1);
    ASSERT_TRUE(builder->DrawBarChart(600, 350, Series({{"a", 3}, {"b", 12}}), CListString("t")));
    const QString target = dir.filePath("export.png");
    ASSERT_EQ(builder->CopyImage(target), 1);
    // Every image is converted to one format, so only size and pixels are compared, whatever
    // format the PNG loads in.
    EXPECT_EQ(QImage(target).convertToFormat(QImage::Format_ARGB32),
              viewer.ChartImage().convertToFormat(QImage::Format_ARGB32));
    EXPECT_EQ(viewer.pixmap().toImage().convertToFormat(QImage::Format_ARGB32),
              viewer.ChartImage().convertToFormat(QImage::Format_ARGB32));
}

// Counts by status (a status without defects has no slice) where a
// slice's label sits at the bottom of the picture, at sizes about the
// statistics view's (1024x507 in a main window of 1024x680): every label
// and arm stays inside the picture, with 3-D (the larger pie) and without.
TEST_F(ChartTest, PieLabelsAtTheBottomStayInsideThePicture)
{
    const struct {
        QSize size;
        // One count per status in `statuses`, in the same order.
        std::vector<double> counts;
    } cases[] = {{QSize(1001, 565), {6, 6, 2, 3, 6, 2, 6}}, {QSize(1014, 545), {5, 2, 1, 1, 5, 3, 5}},
                 {QSize(1000, 540), {6, 4, 1, 1, 4, 1, 5}}, {QSize(1012, 526), {6, 3, 5, 2, 2, 4, 6}},
                 {QSize(1016, 538), {5, 5, 5, 6, 5, 5, 5}}, {QSize(1016, 538), {2, 3, 3, 20, 1, 1, 2}},
                 {QSize(1024, 507), {1, 2, 0, 0, 0, 0, 1}}};
    const char* const statuses[] = {"00-New", "01-Open", "02-Fixed", "03-Closed", "04-ReOpen", "05-Reject",
                                    "06-Delay"};
    for (const auto& c : cases) {
        // 3-D first, with its larger pie, then flat.
        for (int threeD : {1, 0}) {
            ChartSeries series;
            testing::Message counts;
            for (size_t i = 0; i < c.counts.size(); ++i) {
                counts << " " << c.counts[i];
                // Zero counts are not added, so the last case has only three slices.
                if (c.counts[i] > 0) series.AddValue(CListString(statuses[i]), c.counts[i]);
            }
            SCOPED_TRACE(testing::Message() << c.size.width() << "x" << c.size.height() << " 3-D " << threeD
                                            << " counts" << counts);
            builder->Set3D(threeD);
            ASSERT_TRUE(builder->DrawPieChart(c.size.width(), c.size.height(), series, CListString("t")));
            const QRectF picture(0, 0, c.size.width(), c.size.height());
            // The labels inside the frame too (the layout's margins in from the edges).
            qreal left = 0, top = 0, right = 0, bottom = 0;
            // The layout's margins shrink the picture to the frame that the labels must stay in.
            viewer.GetChart()->layout()->getContentsMargins(&left, &top, &right, &bottom);
            const QRectF frame = picture.adjusted(left, top, -right, -bottom);
            int labels = 0;
            for (const ShownItem& item : ShownItems(viewer.GetChart())) {
                // Slice labels are told apart by their '%'. They must lie in the frame, while arms
                // and other items need only lie in the picture.
                const bool label = item.text.contains('%');
                EXPECT_TRUE((label ? frame : picture).contains(item.bounds))
                    << "'" << item.text.toStdString() << "' at " << item.bounds.x() << "," << item.bounds.y()
                    << " " << item.bounds.width() << "x" << item.bounds.height();
                if (label) ++labels;
            }
            // Every label is shown: the library hides one that does not fit
            // and draws its arm alone.
            EXPECT_EQ(labels, series.GetCount());
            // The pie is not shrunk for nothing: it keeps most of its room.
            auto* pie = SeriesOf<QPieSeries>();
            ASSERT_NE(pie, nullptr);
            // A pieSize above 0.5 keeps more than half the shorter side for the diameter.
            EXPECT_GT(pie->pieSize(), 0.5);
        }
    }
}
