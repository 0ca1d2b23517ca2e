/*
 * A combo-like widget: a text field beside a drawn arrow button, with a popup tree of groups and
 * their leaves below it. CTreeComboBox owns a CTreeComboEdit and a CTreeComboTree, which pass key
 * and mouse events back to it: ToggleTree and CloseTree show and hide the popup, and PickSelected
 * copies the chosen leaf into the text. In single-line mode a pick replaces the text and the
 * leaf's image is painted left of it; in multi-line mode, chosen at construction by a height above
 * 32, picks gather as CRLF-separated lines, sorted when m_sort is set. Each item keeps its image
 * index in Qt::UserRole.
 */
#include "CTreeComboBox.h"

#include <QApplication>
#include <QHeaderView>
#include <QKeyEvent>
#include <QPainter>
#include <QRegularExpression>
#include <QScreen>
#include <QStyle>
#include <QStyleOption>
#include <QTextBlock>

#include <algorithm>

namespace {

// Width of the arrow button at the right edge, kept free in resizeEvent and drawn in paintEvent.
constexpr int kArrowWidth = 16;
// The popup's height is fixed; its width follows the combo's.
constexpr int kTreeHeight = 220;
// Sorting keeps at most this many lines; the rest are dropped.
constexpr int kMaxLines = 256;

// Lines of a text split at CR and LF, empty ones dropped.
QStringList SplitLines(const QString& text)
{
    // CR and LF each split, so "a\r\n\r\nb" gives just "a" and "b".
    QStringList lines;
    for (const QString& line : text.split(QRegularExpression(QStringLiteral("[\r\n]")),
                                          Qt::SkipEmptyParts))
        lines << line;
    return lines;
}

}  // namespace

// ---------------------------------------------------------------- edit part

CTreeComboEdit::CTreeComboEdit(CTreeComboBox* combo, bool multiLine)
    : QPlainTextEdit(combo), m_combo(combo)
{
    setFrameShape(QFrame::NoFrame);
    // Read-only until SetEditable(true).
    setReadOnly(true);
    setTextInteractionFlags(Qt::TextSelectableByMouse | Qt::TextSelectableByKeyboard);
    // Tab moves focus instead of typing a tab character.
    setTabChangesFocus(true);
    // A single-line field neither wraps nor shows scrollbars; the 1-pixel margin fits the text
    // into the fixed height.
    if (!multiLine) {
        setLineWrapMode(QPlainTextEdit::NoWrap);
        setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
        setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
        document()->setDocumentMargin(1);
    } else {
        setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    }
    connect(this, &QPlainTextEdit::textChanged, this, [this]() {
        // The tooltip shows the whole text that the narrow field may cut off.
        setToolTip(toPlainText());
    });
}

void CTreeComboEdit::SetEditable(bool editable)
{
    m_editable = editable;
    setReadOnly(!editable);
    setTextInteractionFlags(editable ? Qt::TextEditorInteraction
                                     : Qt::TextSelectableByMouse | Qt::TextSelectableByKeyboard);
}

void CTreeComboEdit::keyPressEvent(QKeyEvent* event)
{
    // Alt+Down toggles the popup; any other key closes it before being handled.
    if (event->key() == Qt::Key_Down && (event->modifiers() & Qt::AltModifier)) {
        m_combo->ToggleTree();
        return;
    }
    m_combo->CloseTree();
    // A single-line edit keeps one line: Enter goes to the dialog.
    if (!m_combo->IsMultiLine() && (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter)) {
        // Ignored, the key travels to the parent, so the dialog's default button can take it.
        event->ignore();
        return;
    }
    QPlainTextEdit::keyPressEvent(event);
}

void CTreeComboEdit::mousePressEvent(QMouseEvent* event)
{
    // A click in the text closes an open popup.
    m_combo->CloseTree();
    QPlainTextEdit::mousePressEvent(event);
}

// ---------------------------------------------------------------- tree part

CTreeComboTree::CTreeComboTree(CTreeComboBox* combo) : QTreeWidget(combo), m_combo(combo)
{
    // As a popup window the tree is placed in global coordinates and also receives presses outside
    // itself, hence the rect check in mousePressEvent.
    setWindowFlags(Qt::Popup);
    setHeaderHidden(true);
    setColumnCount(1);
    setRootIsDecorated(true);
    setMouseTracking(true);
    setSelectionMode(QAbstractItemView::SingleSelection);
    setDragDropMode(QAbstractItemView::NoDragDrop);
    hide();
}

void CTreeComboTree::mouseMoveEvent(QMouseEvent* event)
{
    // Hot tracking: the node under the cursor is the selected one.
    if (QTreeWidgetItem* item = itemAt(event->pos())) setCurrentItem(item);
    QTreeWidget::mouseMoveEvent(event);
}

void CTreeComboTree::mousePressEvent(QMouseEvent* event)
{
    // A press outside the popup closes it without picking.
    if (!rect().contains(event->pos())) {
        m_combo->CloseTree();
        return;
    }
    QTreeWidgetItem* item = itemAt(event->pos());
    if (!item) return;
    if (item->childCount() > 0) {
        // Only the expand button of a group reacts; its name picks nothing.
        if (event->pos().x() < visualItemRect(item).left()) QTreeWidget::mousePressEvent(event);
        return;
    }
    // A leaf is picked on the press itself.
    setCurrentItem(item);
    m_combo->PickSelected();
}

void CTreeComboTree::keyPressEvent(QKeyEvent* event)
{
    switch (event->key()) {
    // Escape closes without a pick; Enter picks the current item, which PickSelected ignores for a
    // group.
    case Qt::Key_Escape: m_combo->CloseTree(); return;
    case Qt::Key_Return:
    case Qt::Key_Enter: m_combo->PickSelected(); return;
    default: QTreeWidget::keyPressEvent(event);
    }
}

// ---------------------------------------------------------------- combo

CTreeComboBox::CTreeComboBox(QWidget* parent, int height)
    : QWidget(parent), m_multiLine(height > 32)
{
    setFocusPolicy(Qt::StrongFocus);
    setFixedHeight(height);
    setMinimumWidth(60);
    // The mode is fixed here: a height of 24 gives a single-line field, 40 a multi-line one.
    m_edit = new CTreeComboEdit(this, m_multiLine);
    QFont font = m_edit->font();
    font.setPointSize(8);
    m_edit->setFont(font);
    m_tree = new CTreeComboTree(this);
    connect(m_tree, &QTreeWidget::itemExpanded, this,
            [this](QTreeWidgetItem* item) { OnExpandChanged(item, true); });
    connect(m_tree, &QTreeWidget::itemCollapsed, this,
            [this](QTreeWidgetItem* item) { OnExpandChanged(item, false); });
    connect(m_edit, &QPlainTextEdit::textChanged, this, [this]() {
        // Any text change drops the picked image; SelectText and PickSelected therefore set m_icon
        // after ShowText, whose change would clear it.
        if (!m_icon.isNull()) {
            m_icon = QIcon();
            update();
        }
    });
    // The number is not used; the images come from the style.
    SetImageList(1020);
}

void CTreeComboBox::SetImageList(int /*bitmapId*/)
{
    // The strip of group and user images, from the style's own icons.
    QStyle* s = style();
    // Index 0 is a closed folder and 1 an open one, which OnExpandChanged relies on; 2 and 3 are
    // for leaves.
    m_images = {s->standardIcon(QStyle::SP_DirClosedIcon), s->standardIcon(QStyle::SP_DirOpenIcon),
                s->standardIcon(QStyle::SP_FileIcon), s->standardIcon(QStyle::SP_FileDialogInfoView)};
    m_tree->setIconSize(QSize(16, 16));
}

QIcon CTreeComboBox::Image(int index) const
{
    // An index out of range gives a null icon, which paints nothing.
    return index >= 0 && index < m_images.size() ? m_images[index] : QIcon();
}

QTreeWidgetItem* CTreeComboBox::InsertNode(const QString& parentText, const QStringList& children,
                                           int parentImage, int childImage)
{
    // Groups are top-level items with one level of leaves beneath.
    auto* parentItem = new QTreeWidgetItem(m_tree, QStringList(parentText));
    parentItem->setIcon(0, Image(parentImage));
    // The index is kept so that PickSelected can show the leaf's own image.
    parentItem->setData(0, Qt::UserRole, parentImage);
    for (const QString& child : children) {
        auto* item = new QTreeWidgetItem(parentItem, QStringList(child));
        item->setIcon(0, Image(childImage));
        item->setData(0, Qt::UserRole, childImage);
    }
    return parentItem;
}

void CTreeComboBox::ClearNodes()
{
    // Removes every group and leaf; the shown text stays.
    m_tree->clear();
}

bool CTreeComboBox::HasLeaf(const QString& text) const
{
    // Only leaves count, compared in any letter case; group names are not searched.
    for (int g = 0; g < m_tree->topLevelItemCount(); ++g) {
        const QTreeWidgetItem* group = m_tree->topLevelItem(g);
        for (int c = 0; c < group->childCount(); ++c)
            if (group->child(c)->text(0).compare(text, Qt::CaseInsensitive) == 0) return true;
    }
    return false;
}

QString CTreeComboBox::GetText() const
{
    QString text = m_edit->toPlainText();
    // The edit holds LF line ends; callers get CRLF in multi-line mode, so "a\nb" comes back as
    // "a\r\nb".
    if (m_multiLine) text.replace(QLatin1Char('\n'), QLatin1String("\r\n"));
    return text;
}

void CTreeComboBox::ShowText(const QString& text)
{
    QString plain = text;
    // The inverse of GetText: CRLF becomes LF before display.
    plain.replace(QLatin1String("\r\n"), QLatin1String("\n"));
    m_edit->setPlainText(plain);
    setToolTip(plain);
}

void CTreeComboBox::SelectText(const QString& text, int image)
{
    ShowText(text);
    m_icon = Image(image);
    CloseTree();
    m_edit->setFocus();
    update();
}

void CTreeComboBox::SetCaption(const QString& caption)
{
    QString text = caption;
    // A caption "a, b" shows as the two lines "a" and "b".
    text.replace(QLatin1String(", "), QLatin1String("\r\n"));
    ShowText(text);
}

void CTreeComboBox::SetEditable(bool editable)
{
    m_edit->SetEditable(editable);
}

bool CTreeComboBox::IsTreeOpen() const
{
    return m_tree->isVisible();
}

void CTreeComboBox::ToggleTree()
{
    if (IsTreeOpen()) {
        CloseTree();
        m_edit->setFocus();
        return;
    }
    // The popup opens just below the combo, as wide as it.
    const QPoint below = mapToGlobal(QPoint(0, height()));
    m_tree->setGeometry(below.x(), below.y(), width(), kTreeHeight);
    m_tree->show();
    m_tree->raise();
    // Focus goes to the tree so arrows, Enter and Escape reach it.
    m_tree->setFocus();
}

void CTreeComboBox::CloseTree()
{
    if (m_tree->isVisible()) m_tree->hide();
    // Repaints so the arrow button shows raised.
    update();
}

void CTreeComboBox::PickSelected()
{
    QTreeWidgetItem* node = m_tree->currentItem();
    // Nothing happens without a current item or when it is a group.
    if (!node || node->childCount() > 0) return;
    const QString nodeText = node->text(0);
    QString text;
    if (!m_multiLine) {
        text = nodeText;
    } else {
        text = GetText();
        // A case-sensitive substring test: with "Anna" already shown, picking "Ann" adds nothing.
        if (!text.contains(nodeText)) {
            while (!text.isEmpty() && QStringLiteral("\r\n ").contains(text.back())) text.chop(1);
            text += QLatin1String("\r\n") + nodeText;
            // Leading breaks go, so a first pick into empty text, "\r\n" plus "Bob", leaves just
            // "Bob".
            while (!text.isEmpty() && (text.front() == QLatin1Char('\r') || text.front() == QLatin1Char('\n')))
                text.remove(0, 1);
            if (m_sort) {
                // Empty lines vanish in the split; the sort is stable and ignores letter case.
                QStringList lines = SplitLines(text).mid(0, kMaxLines);
                std::stable_sort(lines.begin(), lines.end(), [](const QString& a, const QString& b) {
                    return a.compare(b, Qt::CaseInsensitive) < 0;
                });
                text = lines.join(QLatin1String("\r\n"));
            }
        }
    }
    ShowText(text);
    const QIcon icon = Image(node->data(0, Qt::UserRole).toInt());
    m_icon = icon;
    CloseTree();
    QTextCursor cursor = m_edit->textCursor();
    // The shown text uses LF, so offsets found in toPlainText match cursor positions; the first
    // occurrence of the name is selected.
    if (m_multiLine) {
        const QString plain = m_edit->toPlainText();
        const int at = plain.indexOf(nodeText);
        if (at >= 0) {
            cursor.setPosition(at);
            cursor.setPosition(at + nodeText.size(), QTextCursor::KeepAnchor);
        }
    } else {
        // In single-line mode the whole new text is selected.
        cursor.select(QTextCursor::Document);
    }
    m_edit->setTextCursor(cursor);
    m_edit->ensureCursorVisible();
    m_edit->setFocus();
    update();
    // The signal carries the CRLF form of the text.
    emit TextPicked(GetText());
}

void CTreeComboBox::OnExpandChanged(QTreeWidgetItem* item, bool expanded)
{
    // The open or closed folder, whatever image the group was inserted with.
    item->setIcon(0, Image(expanded ? 1 : 0));
}

void CTreeComboBox::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    const QRect r = rect();
    if (m_multiLine)
        m_edit->setGeometry(r.adjusted(2, 2, -(kArrowWidth + 2), -2));
    else
        m_edit->setGeometry(r.adjusted(22, 2, -(kArrowWidth + 2), -2));
}

void CTreeComboBox::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    QStyleOptionFrame frame;
    frame.initFrom(this);
    frame.lineWidth = 1;
    frame.state |= QStyle::State_Sunken;
    // The base colour first, then the sunken frame over it.
    painter.fillRect(rect(), palette().base());
    style()->drawPrimitive(QStyle::PE_FrameLineEdit, &frame, &painter, this);

    const QRect inner = rect().adjusted(2, 2, -2, -2);
    if (!m_multiLine && !m_icon.isNull())
        m_icon.paint(&painter, QRect(inner.left(), inner.top() + (inner.height() - 16) / 2, 16, 16));

    QStyleOptionButton button;
    button.initFrom(this);
    button.rect = QRect(inner.right() - kArrowWidth + 1, inner.top(), kArrowWidth, inner.height());
    // The button looks pressed only while the mouse is held and the popup is open.
    const bool down = m_pressed && IsTreeOpen();
    button.state |= down ? QStyle::State_Sunken : QStyle::State_Raised;
    style()->drawPrimitive(QStyle::PE_PanelButtonBevel, &button, &painter, this);

    // The arrow: 7, 5, 3 and 1 pixel lines forming a downward triangle.
    painter.setPen(Qt::black);
    // When pressed, the arrow shifts one pixel right and down.
    const int cx = button.rect.center().x() + (down ? 1 : 0);
    const int cy = button.rect.center().y() - 1 + (down ? 1 : 0);
    // Row i runs from cx-3+i to cx+3-i at height cy+i: 7 pixels at i=0, one at i=3.
    for (int i = 0; i < 4; ++i) painter.drawLine(cx - 3 + i, cy + i, cx + 3 - i, cy + i);
}

void CTreeComboBox::mousePressEvent(QMouseEvent* event)
{
    // A press on the combo outside the edit, on the arrow or the image margin, toggles the popup.
    m_pressed = true;
    ToggleTree();
    event->accept();
}

void CTreeComboBox::mouseReleaseEvent(QMouseEvent* event)
{
    m_pressed = false;
    // After the release the open popup's arrow is repainted raised.
    if (IsTreeOpen()) update();
    event->accept();
}

void CTreeComboBox::keyPressEvent(QKeyEvent* event)
{
    // Up and Down open or close the popup; Space is swallowed.
    if (event->key() == Qt::Key_Up || event->key() == Qt::Key_Down) {
        ToggleTree();
        return;
    }
    if (event->key() == Qt::Key_Space) return;
    QWidget::keyPressEvent(event);
}

void CTreeComboBox::focusInEvent(QFocusEvent* event)
{
    QWidget::focusInEvent(event);
    // Focus passes on to the edit unless a mouse press on the combo is under way.
    if (!m_pressed) m_edit->setFocus();
}
