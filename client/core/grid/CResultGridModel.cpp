/*
 * Holds query results as rows of cell texts, each row with an optional text colour and per-column
 * image numbers, and serves them to Qt views as a flat table whose column count is the number of
 * captions. Reset replaces the captions and empties the rows, AppendRows adds rows padded to that
 * count, and the setters change single cells, colours or images, each emitting the matching change
 * signal. Sorting reads one key per row from the chosen column and orders the keys. It then moves
 * the rows in place and remaps persistent indexes between the layout signals.
 */
#include "CResultGridModel.h"

#include "CGridSortKey.h"

#include <algorithm>
#include <vector>

CResultGridModel::CResultGridModel(QObject* parent) : QAbstractTableModel(parent) {}

int CResultGridModel::rowCount(const QModelIndex& parent) const
{
    return parent.isValid() ? 0 : m_rows.size();
}

int CResultGridModel::columnCount(const QModelIndex& parent) const
{
    return parent.isValid() ? 0 : m_captions.size();
}

QVariant CResultGridModel::data(const QModelIndex& index, int role) const
{
    if (!index.isValid() || index.row() >= m_rows.size()) return QVariant();
    const Row& row = m_rows[index.row()];
    switch (role) {
    case Qt::DisplayRole:
    case Qt::EditRole:
    // Display, edit and tooltip all show the cell text; value() gives an empty text for a column
    // the row has no cell for.
    case Qt::ToolTipRole: return row.cells.value(index.column());
    case Qt::ForegroundRole: return row.colour.isValid() ? QVariant(row.colour) : QVariant();
    case Qt::DecorationRole: {
        // images stays empty until SetImage first stores one, and value() then gives -1; any
        // number outside the icon list shows no icon.
        const int image = row.images.value(index.column(), -1);
        return image >= 0 && image < m_icons.size() ? QVariant(m_icons[image]) : QVariant();
    }
    default: return QVariant();
    }
}

QVariant CResultGridModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    if (orientation == Qt::Horizontal && role == Qt::DisplayRole) return m_captions.value(section);
    return QAbstractTableModel::headerData(section, orientation, role);
}

void CResultGridModel::sort(int column, Qt::SortOrder order)
{
    // An out-of-range column leaves the rows and the remembered sort as they were.
    if (column < 0 || column >= m_captions.size()) return;
    m_sortColumn = column;
    m_sortOrder = order;
    // Keys are read once per row. Numbers come before texts so that the
    // order is strict even when a column mixes both.
    struct Key {
        CGridSortKey key;
        int row;
    };
    const int count = m_rows.size();
    std::vector<Key> keys;
    // The reserve is needed because first points into a key inside this vector, and a reallocation
    // during push_back would leave that pointer dangling.
    keys.reserve(count);
    // Texts that all begin alike (summaries written to one pattern, codes
    // with one prefix) take their heads from where they start to differ:
    // the common start is found while each text is at hand, and only the
    // heads taken before it last grew shorter are taken again.
    const QString* first = nullptr;
    int common = 0;
    // settled is the index of the key whose text last shortened the common start; every text key
    // before it got its head from a longer offset.
    size_t settled = 0;
    CGridFoldMemo memo;
    for (int i = 0; i < count; ++i) {
        // cells.at(column) relies on every row having a cell per caption, which AppendRows and
        // ReplaceRow pad for.
        keys.push_back({CGridSortKey::Of(m_rows[i].cells.at(column), &memo), i});
        CGridSortKey& key = keys.back().key;
        if (!key.text) continue;
        if (!first) {
            first = &key.folded;
            common = first->size();
        } else if (common > 0) {
            const int most = std::min<int>(common, key.folded.size());
            int same = 0;
            while (same < most && key.folded.at(same) == first->at(same)) ++same;
            // Example: folded texts bug-101, bug-205 and bug-3 give common 7 from the first, then
            // 4 at the second (settled 1); bug-3 matches all four, so every head is read from
            // offset 4: '1','0','1',0 against '2','0','5',0 against '3',0,0,0.
            if (same < common) {
                common = same;
                settled = keys.size() - 1;
            }
        }
        // The units before common are equal in all texts, so ordering from that offset gives the
        // same order as the whole texts.
        if (common > 0) key.SetHeadFrom(common);
    }
    // Keys from settled on were already given heads from the final common.
    for (size_t i = 0; i < settled; ++i)
        if (keys[i].key.text) keys[i].key.SetHeadFrom(common);
    const bool ascending = order == Qt::AscendingOrder;
    std::sort(keys.begin(), keys.end(), [ascending](const Key& a, const Key& b) {
        const int c = a.key.Compare(b.key);
        if (c != 0) return ascending ? c < 0 : c > 0;
        // std::sort is not stable, so this tie-break keeps rows with equal keys in their previous
        // order in both directions.
        return a.row < b.row;  // equal keys keep their order
    });

    // Announced only now, just before m_rows changes: building and sorting the keys only read the
    // rows.
    emit layoutAboutToBeChanged({}, QAbstractItemModel::VerticalSortHint);
    // The rows move in place, each cycle of the permutation in turn: no
    // second table of rows.
    std::vector<int> newRowOf(count);
    // newRowOf maps each old row to its new position; place is the copy the cycle walk consumes.
    for (int i = 0; i < count; ++i) newRowOf[keys[i].row] = i;
    std::vector<int> place = newRowOf;
    for (int i = 0; i < count; ++i) {
        // Each swap sends the row at i to its destination and brings in the row from there, whose
        // destination place[i] now holds, so one row lands per swap. Example: place {2,0,1}
        // becomes {1,0,2}, then {0,1,2}.
        while (place[i] != i) {
            const int target = place[i];
            m_rows[i].cells.swap(m_rows[target].cells);
            std::swap(m_rows[i].colour, m_rows[target].colour);
            m_rows[i].images.swap(m_rows[target].images);
            std::swap(place[i], place[target]);
        }
    }
    const QModelIndexList before = persistentIndexList();
    QModelIndexList after;
    after.reserve(before.size());
    for (const QModelIndex& old : before)
        after << (old.row() < count ? index(newRowOf[old.row()], old.column()) : QModelIndex());
    changePersistentIndexList(before, after);
    emit layoutChanged({}, QAbstractItemModel::VerticalSortHint);
}

void CResultGridModel::Reset(const QStringList& fieldNames, const QStringList& captions)
{
    beginResetModel();
    m_fieldNames = fieldNames;
    m_captions = captions;
    m_rows.clear();
    // -1 records that the fresh rows follow no sort.
    m_sortColumn = -1;
    endResetModel();
}

void CResultGridModel::ClearAll()
{
    Reset({}, {});
}

void CResultGridModel::AppendRows(QVector<Row>&& rows)
{
    if (rows.isEmpty()) return;
    for (Row& row : rows)
        while (row.cells.size() < m_captions.size()) row.cells << QString();
    beginInsertRows(QModelIndex(), m_rows.size(), m_rows.size() + rows.size() - 1);
    // An empty model takes the vector by move instead of copying each row.
    if (m_rows.isEmpty())
        m_rows = std::move(rows);
    else
        m_rows += rows;
    endInsertRows();
}

void CResultGridModel::SetCaption(int column, const QString& caption)
{
    if (column < 0 || column >= m_captions.size()) return;
    m_captions[column] = caption;
    emit headerDataChanged(Qt::Horizontal, column, column);
}

QString CResultGridModel::Text(int row, int column) const
{
    if (row < 0 || row >= m_rows.size()) return QString();
    return m_rows[row].cells.value(column);
}

void CResultGridModel::ReplaceRow(int row, const QStringList& cells)
{
    if (row < 0 || row >= m_rows.size()) return;
    Row& r = m_rows[row];
    r.cells = cells;
    while (r.cells.size() < m_captions.size()) r.cells << QString();
    // A replaced row loses its colour and images as well as its texts.
    r.colour = QColor();
    r.images.clear();
    // qMax keeps the last column at 0 when there are no captions.
    emit dataChanged(index(row, 0), index(row, qMax(0, m_captions.size() - 1)));
}

void CResultGridModel::SetText(int row, int column, const QString& text)
{
    // The bound is the row's own cell count, so setting a text never grows the row.
    if (row < 0 || row >= m_rows.size() || column < 0 || column >= m_rows[row].cells.size())
        return;
    m_rows[row].cells[column] = text;
    emit dataChanged(index(row, column), index(row, column));
}

void CResultGridModel::SetRowColour(int row, const QColor& colour)
{
    if (row < 0 || row >= m_rows.size()) return;
    m_rows[row].colour = colour;
    emit dataChanged(index(row, 0), index(row, m_captions.size() - 1), {Qt::ForegroundRole});
}

QColor CResultGridModel::RowColour(int row) const
{
    return row >= 0 && row < m_rows.size() ? m_rows[row].colour : QColor();
}

void CResultGridModel::SetImage(int row, int column, int image)
{
    if (row < 0 || row >= m_rows.size() || column < 0 || column >= m_captions.size()) return;
    Row& r = m_rows[row];
    // A row without images ignores a clear and emits nothing; the first real image fills one -1
    // per caption before it is stored.
    if (r.images.isEmpty()) {
        if (image < 0) return;
        r.images.fill(-1, m_captions.size());
    }
    r.images[column] = image;
    emit dataChanged(index(row, column), index(row, column), {Qt::DecorationRole});
}

int CResultGridModel::Image(int row, int column) const
{
    if (row < 0 || row >= m_rows.size()) return -1;
    return m_rows[row].images.value(column, -1);
}
