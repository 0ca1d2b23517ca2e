// Sorting the result model: a strict order for mixed columns, texts that
// begin alike, and the selection, colours and images follow their row.
#include "CResultGridModel.h"

#include <QItemSelectionModel>
#include <QRandomGenerator>
#include <gtest/gtest.h>

#include <algorithm>

namespace {

CResultGridModel::Row MakeRow(const QString& a, const QString& b)
{
    CResultGridModel::Row row;
    row.cells << a << b;
    return row;
}

QStringList Column(const CResultGridModel& model, int column)
{
    QStringList texts;
    for (int r = 0; r < model.rowCount(); ++r) texts << model.Text(r, column);
    return texts;
}

}  // namespace

TEST(ResultGridModel, SortsNumbersBeforeTextsAndKeepsTies)
{
    CResultGridModel model;
    model.Reset({"A", "B"}, {"A", "B"});
    QVector<CResultGridModel::Row> rows;
    // "2" < "10" as numbers, "10" < "1a" and "1a" < "2" as texts: a naive
    // comparison has no order here.
    for (const char* text : {"1a", "10", "2", "b", "B", "", "2", "-3.5"})
        rows << MakeRow(QString::fromUtf8(text), QString::number(rows.size()));
    model.AppendRows(std::move(rows));

    model.sort(0, Qt::AscendingOrder);
    EXPECT_EQ(Column(model, 0), QStringList({"-3.5", "2", "2", "10", "", "1a", "b", "B"}));
    EXPECT_EQ(Column(model, 1), QStringList({"7", "2", "6", "1", "5", "0", "3", "4"}));
    model.sort(0, Qt::DescendingOrder);
    EXPECT_EQ(Column(model, 0), QStringList({"b", "B", "1a", "", "10", "2", "2", "-3.5"}));
}

TEST(ResultGridModel, SelectionFollowsItsRowThroughASort)
{
    CResultGridModel model;
    model.Reset({"ID", "S"}, {"ID", "S"});
    QVector<CResultGridModel::Row> rows;
    for (int i = 0; i < 50; ++i) rows << MakeRow(QString::number(i), QString::number(49 - i));
    model.AppendRows(std::move(rows));
    model.SetRowColour(10, Qt::red);
    QItemSelectionModel selection(&model);
    selection.setCurrentIndex(model.index(10, 0), QItemSelectionModel::ClearAndSelect);

    model.sort(1, Qt::AscendingOrder);
    EXPECT_EQ(selection.currentIndex().row(), 39);
    EXPECT_EQ(model.Text(39, 0), "10");
    EXPECT_EQ(model.RowColour(39), QColor(Qt::red));
    model.sort(-1, Qt::AscendingOrder);  // no column: nothing changes
    EXPECT_EQ(model.Text(39, 0), "10");
}

// Texts that share a long beginning, differ in case, in length (one is the
// beginning itself) or beyond the Latin letters sort as their case-folded
// wholes would, ties in their order, in both directions; rows take their
// colours and images along.
TEST(ResultGridModel, TextsThatBeginAlikeSortAsTheirWholes)
{
    const QString start = QStringLiteral("bench defect number ");
    const QStringList tails = {"", "1", "12", "1 with", "1 With", "2", "10", "a", "A", "ab", "Ab", "aB",
                               QStringLiteral("缺陷"), QStringLiteral("缺"), "z", "Z", " ", "1 with more"};
    QRandomGenerator random(29);
    QStringList texts;
    for (int i = 0; i < 400; ++i) {
        QString text = start + tails[random.bounded(tails.size())];
        if (random.bounded(3) == 0) text += tails[random.bounded(tails.size())];
        texts << (random.bounded(5) == 0 ? text.toUpper() : text);
    }
    for (const Qt::SortOrder order : {Qt::AscendingOrder, Qt::DescendingOrder}) {
        CResultGridModel model;
        model.Reset({"S", "N"}, {"S", "N"});
        QVector<CResultGridModel::Row> rows;
        for (int i = 0; i < texts.size(); ++i) rows << MakeRow(texts[i], QString::number(i));
        model.AppendRows(std::move(rows));
        model.SetImages({QIcon()});
        for (int i = 0; i < texts.size(); i += 7) {
            model.SetRowColour(i, QColor(i % 256, 0, 0));
            model.SetImage(i, 1, 0);
        }
        QVector<int> expected(texts.size());
        for (int i = 0; i < expected.size(); ++i) expected[i] = i;
        std::stable_sort(expected.begin(), expected.end(), [&](int a, int b) {
            const int c = texts[a].toCaseFolded().compare(texts[b].toCaseFolded());
            return order == Qt::AscendingOrder ? c < 0 : c > 0;
        });
        model.sort(0, order);
        QStringList shown;
        QStringList wanted;
        for (int r = 0; r < expected.size(); ++r) {
            shown << model.Text(r, 1);
            wanted << QString::number(expected[r]);
            const int was = model.Text(r, 1).toInt();
            EXPECT_EQ(model.RowColour(r), was % 7 == 0 ? QColor(was % 256, 0, 0) : QColor()) << r;
            EXPECT_EQ(model.Image(r, 1), was % 7 == 0 ? 0 : -1) << r;
        }
        EXPECT_EQ(shown, wanted) << (order == Qt::AscendingOrder ? "up" : "down");
    }
}
