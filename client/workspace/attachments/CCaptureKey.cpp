#include "CCaptureKey.h"

#include <QApplication>
#include <QKeySequence>
#include <QWidget>

// The application's own shortcut map, the one that sees keys that arrive
// at a window a modal one blocks; its public face (QShortcut) adds the
// active window's check this key must not have.
#include <QtGui/private/qguiapplication_p.h>
#include <QtGui/private/qshortcutmap_p.h>

namespace {

QKeySequence Key()
{
    return QKeySequence(Qt::CTRL | Qt::Key_1);
}

}  // namespace

CCaptureKey::CCaptureKey(QWidget* window) : QObject(window), m_window(window)
{
    m_id = QGuiApplicationPrivate::instance()->shortcutMap.addShortcut(this, Key(), Qt::ApplicationShortcut, &Live);
}

CCaptureKey::~CCaptureKey()
{
    QGuiApplicationPrivate::instance()->shortcutMap.removeShortcut(m_id, this, Key());
}

bool CCaptureKey::Live(QObject* owner, Qt::ShortcutContext)
{
    const auto* key = qobject_cast<CCaptureKey*>(owner);
    if (!key || !key->m_window || !key->m_window->isVisible() || !key->m_window->isEnabled()) return false;
    // Not while a message box or the capture itself covers the window.
    const QWidget* modal = QApplication::activeModalWidget();
    return !modal || modal == key->m_window;
}

bool CCaptureKey::event(QEvent* event)
{
    if (event->type() != QEvent::Shortcut) return QObject::event(event);
    emit Pressed();
    return true;
}
