// CKeptEdits: the text quick edit could not write as the program ended
// (the server down, or another user's newer save), kept in the user's
// folder in "unsaved_edits.json" until the user restores or discards it at
// the next start. A file that cannot be read never costs new text its
// place: it is moved aside whole, under a name that says so.
#pragma once

#include <QString>
#include <QVector>

// One field as the panel held it: the stored value it was loaded with, so
// that a later save still sees another user's change, and the typed text.
struct KeptField {
    QString column;
    QString caption;
    QString stored;
    QString text;
};

struct KeptDefect {
    int id = 0;
    QVector<KeptField> fields;
};

class CKeptEdits {
public:
    explicit CKeptEdits(const QString& folder);

    QString Path() const { return m_path; }
    // Adds a defect's fields, replacing what was kept for it before.
    bool Add(const KeptDefect& defect);
    // What is kept, oldest first; empty when nothing is. A file that cannot
    // be read (garbage, cut short) is renamed
    // "unsaved_edits.json.unreadable-<yyyyMMdd-hhmmss>" (Unreadable() says
    // why, MovedAside() where) and the log says so; one that cannot be
    // renamed either stays as it is, with Error(), and is never written over.
    QVector<KeptDefect> Load();
    bool Remove(int id);
    const QString& Error() const { return m_error; }
    // What the last Load met: why the file could not be read (empty when it
    // could), and where it went (empty when it stayed).
    const QString& Unreadable() const { return m_unreadable; }
    const QString& MovedAside() const { return m_movedAside; }

private:
    // What is kept for the other defects; false when the file cannot be read.
    bool LoadOthers(int id, QVector<KeptDefect>& defects);
    bool Save(const QVector<KeptDefect>& defects);
    // The file's defects; false with why when it cannot be read as written.
    bool Read(QVector<KeptDefect>& defects, QString& why) const;
    void MoveAside();

    QString m_path;
    QString m_error;
    QString m_unreadable;
    QString m_movedAside;
};

// The fields of a kept defect as the user reads them: a line per field,
// its caption and its quoted text, shortened to a line unless whole.
QString KeptFieldsText(const KeptDefect& defect, bool whole = false);
