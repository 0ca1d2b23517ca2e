/*
 * Keeps each defect's typed text in one JSON file in the user's folder. Add and Remove read the
 * whole file, drop every entry for the given id, and write the rest back through Save, so one id
 * is kept at most once. Load parses through Read, and a file Read refuses is renamed aside by
 * MoveAside. Error, Unreadable and MovedAside are reset at each Load. When Load leaves an error,
 * Add and Remove stop before writing anything.
 */
#include "CKeptEdits.h"

#include "CDefectSave.h"
#include "LogWriter.h"

#include <QDateTime>
#include <QDir>
#include <QFileInfo>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QSaveFile>

CKeptEdits::CKeptEdits(const QString& folder)
{
    // Without the user's folder there is nowhere to keep anything.
    if (!folder.isEmpty()) m_path = QDir(folder).filePath(QStringLiteral("unsaved_edits.json"));
}

QVector<KeptDefect> CKeptEdits::Load()
{
    m_error.clear();
    m_unreadable.clear();
    m_movedAside.clear();
    QVector<KeptDefect> defects;
    // No file is no error: the list is empty and nothing is moved.
    if (m_path.isEmpty() || !QFile::exists(m_path)) return defects;
    // What Read gathered before failing is dropped. If the rename also fails, m_error is set, and
    // that stops any later write.
    if (!Read(defects, m_unreadable)) {
        defects.clear();
        MoveAside();
    }
    return defects;
}

bool CKeptEdits::Read(QVector<KeptDefect>& defects, QString& why) const
{
    QFile file(m_path);
    if (!file.open(QIODevice::ReadOnly)) {
        why = file.errorString();
        return false;
    }
    QJsonParseError parse;
    const QJsonDocument document = QJsonDocument::fromJson(file.readAll(), &parse);
    if (parse.error != QJsonParseError::NoError) {
        why = QStringLiteral("%1 at byte %2").arg(parse.errorString()).arg(parse.offset);
        return false;
    }
    const QJsonValue list = document.object().value(QStringLiteral("defects"));
    if (!document.isObject() || !list.isArray()) {
        why = QStringLiteral("no list of defects");
        return false;
    }
    for (const QJsonValue& entry : list.toArray()) {
        const QJsonObject object = entry.toObject();
        KeptDefect defect;
        defect.id = object.value(QStringLiteral("id")).toInt();
        for (const QJsonValue& value : object.value(QStringLiteral("fields")).toArray()) {
            const QJsonObject field = value.toObject();
            defect.fields << KeptField{field.value(QStringLiteral("column")).toString(),
                                       field.value(QStringLiteral("caption")).toString(),
                                       field.value(QStringLiteral("stored")).toString(),
                                       field.value(QStringLiteral("text")).toString()};
        }
        if (defect.id > 0 && !defect.fields.isEmpty()) defects << defect;
    }
    return true;
}

void CKeptEdits::MoveAside()
{
    const QString stamp = m_path + QStringLiteral(".unreadable-") +
                          QDateTime::currentDateTime().toString(QStringLiteral("yyyyMMdd-hhmmss"));
    QString target = stamp;
    // The stamped name is taken when free; otherwise -2, -3 and so on are appended until no file
    // has that name.
    for (int n = 2; QFile::exists(target); ++n) target = stamp + QLatin1Char('-') + QString::number(n);
    // rename() refuses an existing target: nothing is ever written over.
    QFile file(m_path);
    if (file.rename(target)) {
        m_movedAside = target;
        LogMessage("kept quick-edit text: %s could not be read (%s); moved to %s\n", m_path.toUtf8().constData(),
                   m_unreadable.toUtf8().constData(), target.toUtf8().constData());
        return;
    }
    m_error = QStringLiteral("%1: %2; it could not be moved aside: %3").arg(m_path, m_unreadable, file.errorString());
    LogMessage("kept quick-edit text: %s\n", m_error.toUtf8().constData());
}

QString KeptFieldsText(const KeptDefect& defect, bool whole)
{
    QString text;
    for (const KeptField& field : defect.fields)
        text += QStringLiteral("\n%1: %2").arg(field.caption, whole ? QLatin1Char('"') + field.text + QLatin1Char('"')
                                                                    : CDefectSave::Shown(field.text));
    return text;
}

bool CKeptEdits::LoadOthers(int id, QVector<KeptDefect>& defects)
{
    defects = Load();
    // After a successful MoveAside, m_error is empty and the list is empty, so the next write
    // starts a fresh file.
    if (!m_error.isEmpty()) return false;  // never written over unread
    // Walking backwards keeps the indices of the entries still to check valid while entries are
    // removed.
    for (int i = defects.size() - 1; i >= 0; --i)
        if (defects[i].id == id) defects.remove(i);
    return true;
}

bool CKeptEdits::Add(const KeptDefect& defect)
{
    QVector<KeptDefect> defects;
    if (!LoadOthers(defect.id, defects)) return false;
    // The new entry goes last, so a replaced defect moves to the end of the oldest-first order.
    defects << defect;
    return Save(defects);
}

bool CKeptEdits::Remove(int id)
{
    QVector<KeptDefect> defects;
    if (!LoadOthers(id, defects)) return false;
    // With nothing left, the file is deleted instead of written as an empty list. A file already
    // gone is no error.
    if (!defects.isEmpty()) return Save(defects);
    if (QFile::exists(m_path) && !QFile::remove(m_path)) {
        m_error = QStringLiteral("%1 cannot be removed").arg(m_path);
        return false;
    }
    return true;
}

bool CKeptEdits::Save(const QVector<KeptDefect>& defects)
{
    if (m_path.isEmpty()) {
        m_error = QStringLiteral("no user folder to keep the text in");
        return false;
    }
    QJsonArray list;
    for (const KeptDefect& defect : defects) {
        QJsonArray fields;
        for (const KeptField& f : defect.fields)
            fields.append(QJsonObject{{QStringLiteral("column"), f.column},
                                      {QStringLiteral("caption"), f.caption},
                                      {QStringLiteral("stored"), f.stored},
                                      {QStringLiteral("text"), f.text}});
        list.append(QJsonObject{{QStringLiteral("id"), defect.id}, {QStringLiteral("fields"), fields}});
    }
    QDir().mkpath(QFileInfo(m_path).absolutePath());
    // The user's own text: readable by the user only, replaced whole. The
    // new text is written beside the old file and takes its place only once
    // flushed: commit() alone does not see a write the disk had no room for.
    QSaveFile file(m_path);
    // The chain stops at the first failure. Without commit(), QSaveFile discards its temporary
    // file, so the old file stays untouched.
    if (!file.open(QIODevice::WriteOnly) ||
        !file.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner) ||
        file.write(QJsonDocument(QJsonObject{{QStringLiteral("defects"), list}}).toJson()) < 0 ||
        !file.flush() || !file.commit()) {
        m_error = QStringLiteral("%1: %2").arg(m_path, file.errorString());
        return false;
    }
    return true;
}
