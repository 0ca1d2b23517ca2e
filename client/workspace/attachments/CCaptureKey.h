// CCaptureKey: Ctrl+1 for the attachments page, a key of the whole program
// while the page's window (the editor) is the window the user works in: on
// whichever window the keys arrive, also the main window behind the modal
// editor when the window system gives it the keyboard without activating
// any window of the program. A QShortcut fires only with a window active.
#pragma once

#include <QObject>
#include <QPointer>

class QWidget;

class CCaptureKey : public QObject {
    Q_OBJECT
public:
    // Live while window shows and no other modal window covers it.
    explicit CCaptureKey(QWidget* window);
    ~CCaptureKey() override;

signals:
    void Pressed();

protected:
    bool event(QEvent* event) override;

private:
    static bool Live(QObject* owner, Qt::ShortcutContext context);

    QPointer<QWidget> m_window;
    int m_id = 0;
};
