/*
 * Fills a department/user tree picker from the cached department and user result sets, and
 * rebuilds it only when its contents differ. Grid captions are mapped to configured column labels
 * and rows are coloured by status. Combo choices are kept across refills, and the paper-clip icon
 * is drawn. RefillOffered walks every live widget and calls RefillLookups on each one that
 * implements ILookupFilled. The functions share no state; they only read the CAppContext caches.
 */
#include "LookupLists.h"

#include "CAppContext.h"
#include "CResultGrid.h"
#include "CTreeComboBox.h"
#include "DialogHelpers.h"
#include "QtText.h"

#include <QApplication>
#include <QComboBox>
#include <QPainter>
#include <QPainterPath>
#include <QPixmap>
#include <QPointer>
#include <QThread>
#include <QTreeWidget>

namespace LookupLists {

namespace {

// One entry per group: its text and its child texts, in the order InsertNode receives them.
typedef QVector<QPair<QString, QStringList>> UserNodes;

// Whether the picker's tree holds exactly these groups and users.
bool Holds(const CTreeComboBox& combo, const UserNodes& nodes)
{
    const QTreeWidget* tree = combo.Tree();
    // Order counts as well as text (case-sensitive), so the same users in a different department
    // order cause a rebuild.
    if (tree->topLevelItemCount() != nodes.size()) return false;
    for (int g = 0; g < nodes.size(); ++g) {
        const QTreeWidgetItem* group = tree->topLevelItem(g);
        if (group->text(0) != nodes[g].first || group->childCount() != nodes[g].second.size()) return false;
        for (int c = 0; c < group->childCount(); ++c)
            if (group->child(c)->text(0) != nodes[g].second[c]) return false;
    }
    return true;
}

}  // namespace

void FillUserTree(const CAppContext& context, CTreeComboBox& combo, bool withNone)
{
    UserNodes nodes;
    // The placeholder is a group with no users, so it becomes the first top-level item.
    if (withNone) nodes.append({QStringLiteral("----------"), {}});
    const CResultSet& depts = context.m_depts;
    const CResultSet& users = context.m_users;
    // Departments times users rows are scanned; a user whose dept_name matches no department
    // (ignoring case) never appears.
    for (int d = 0; d < depts.GetRowCount(); ++d) {
        const QString dept = ToQt(depts.GetValue(d, "dept_name"));
        QStringList members;
        for (int u = 0; u < users.GetRowCount(); ++u) {
            if (ToQt(users.GetValue(u, "dept_name")).compare(dept, Qt::CaseInsensitive) != 0)
                continue;
            // A user "li" with full name "Li Wei" becomes "li (Li Wei)", which NamePart turns back
            // into "li".
            members << QStringLiteral("%1 (%2)").arg(ToQt(users.GetValue(u, "user_name")),
                                                     ToQt(users.GetValue(u, "user_fullname")));
        }
        if (!members.isEmpty()) nodes.append({dept, members});
    }
    // Filled again with the same users: the tree (and its images) stays.
    if (Holds(combo, nodes)) return;
    combo.ClearNodes();
    combo.SetImageList(1020);
    // Groups get image 0 and users image 3, matching the picker's image list order.
    for (const auto& node : nodes) combo.InsertNode(node.first, node.second, 0, 3);
}

QString NamePart(const QString& text)
{
    // Only the first '(' counts: "a (b) (c)" gives "a".
    const int bracket = text.indexOf(QLatin1Char('('));
    if (bracket < 0) return text;
    return text.left(bracket).trimmed();
}

QStringList ColumnNames(const CAppContext& context)
{
    QStringList names;
    for (int i = 0; i < context.m_columns.GetRowCount(); ++i)
        names << ToQt(context.m_columns.GetValue(i, "COLUMN_NAME"));
    return names;
}

void RenameGridColumns(const CResultSet& columns, CResultGrid& grid)
{
    CResultGridModel* model = grid.Model();
    for (int c = 0; c < model->columnCount(); ++c) {
        const QString before = model->Caption(c);
        QString caption = before;
        // No break: when several rows match, the last one's label (column 1) wins.
        for (int i = 0; i < columns.GetRowCount(); ++i)
            if (ToQt(columns.GetValueAt(i, 0)).compare(before, Qt::CaseInsensitive) == 0)
                caption = ToQt(columns.GetValueAt(i, 1));
        // A quoted caption overrides any lookup, and every leading and trailing quote goes:
        // "''Total''" becomes "Total".
        if (before.startsWith(QLatin1Char('\''))) {
            caption = before;
            while (caption.startsWith(QLatin1Char('\''))) caption.remove(0, 1);
            while (caption.endsWith(QLatin1Char('\''))) caption.chop(1);
        }
        if (caption != before) model->SetCaption(c, caption);
    }
}

void ColourRowsByStatus(const CAppContext& context, CResultGrid& grid, int first, int last)
{
    const int column = grid.FieldColumn(QStringLiteral("BG_STATUS"));
    if (column < 0) return;
    CResultGridModel* model = grid.Model();
    // first is clamped to 0 and the end to the last row; first > last colours nothing, and rows
    // without a status colour keep theirs.
    for (int row = qMax(0, first); row <= last && row < model->rowCount(); ++row) {
        QColor colour;
        if (context.GetStatusColour(model->Text(row, column).trimmed(), colour))
            grid.SetRowTextColor(row, colour);
    }
}

void SelectOrKeep(QComboBox* combo, const QString& value)
{
    if (SelectComboText(combo, value, 0)) return;
    if (value.isEmpty()) {
        combo->setCurrentIndex(-1);
        return;
    }
    // The added value stays in the list for later selections as well.
    combo->addItem(value);
    combo->setCurrentIndex(combo->count() - 1);
}

QIcon AttachmentIcon()
{
    QPixmap pixmap(16, 16);
    pixmap.fill(Qt::transparent);
    QPainter painter(&pixmap);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(QPen(QColor(70, 70, 90), 1.4));
    QPainterPath clip;
    // The clip's outline: down the right side, the bottom arc, up the left side, the top arc, then
    // down again inside.
    clip.moveTo(10, 4);
    clip.lineTo(10, 12);
    clip.arcTo(6, 10, 4, 4, 0, -180);
    clip.lineTo(6, 3);
    clip.arcTo(6, 1, 6, 4, 180, -180);
    clip.lineTo(12, 11);
    painter.drawPath(clip);
    return QIcon(pixmap);
}

void RefillOffered()
{
    auto* app = qobject_cast<QApplication*>(QCoreApplication::instance());
    // Nothing happens outside a widget application or off its GUI thread.
    if (!app || QThread::currentThread() != app->thread()) return;
    // Collected first: a refill that asks the server may let a window go.
    QList<QPointer<QWidget>> windows;
    for (QWidget* top : QApplication::topLevelWidgets()) {
        windows << top;
        for (QWidget* child : top->findChildren<QWidget*>()) windows << child;
    }
    for (const QPointer<QWidget>& window : windows)
        if (auto* filled = dynamic_cast<ILookupFilled*>(window.data())) filled->RefillLookups();
}

void ChooseAgain(QComboBox* combo, const QString& chosen)
{
    // An empty chosen value goes straight to the placeholder; otherwise the match with argument 1
    // is tried before 0.
    if (!chosen.isEmpty() && (SelectComboText(combo, chosen, 1) || SelectComboText(combo, chosen, 0))) return;
    if (!SelectComboText(combo, QStringLiteral("----------"), 0)) combo->setCurrentIndex(-1);
}

}  // namespace LookupLists
