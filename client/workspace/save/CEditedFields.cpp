/*
 * Keeps one binding per shown column: a FieldEdit with its baselines, plus callbacks that read the
 * control's text, put a value into the control and turn the text into the column's value. Loaded
 * and Revert set the baselines from the server, Edits hands each field with its current text and
 * value to the save, and Saved, Rebase and Restore move the baselines after a save, a refusal or
 * kept text. Columns match ignoring case, and the first binding wins.
 */
#include "CEditedFields.h"

void CEditedFields::Add(const FieldEdit& field, Reader read, Shower show, ToValue toValue)
{
    m_bindings.push_back({field, std::move(read), std::move(show), std::move(toValue)});
}

// Null when no binding matches, so every caller skips columns the form does not show.
CEditedFields::Binding* CEditedFields::Find(const QString& column)
{
    for (Binding& b : m_bindings)
        if (b.field.column.compare(column, Qt::CaseInsensitive) == 0) return &b;
    return nullptr;
}

void CEditedFields::SetCaption(const QString& column, const QString& caption)
{
    if (Binding* b = Find(column)) b->field.caption = caption;
}

void CEditedFields::Loaded(const std::function<QString(const QString& column)>& stored)
{
    for (Binding& b : m_bindings) {
        b.field.stored = stored(b.field.column);
        // loaded is taken back from the control, not from stored, so HasChanges compares the
        // control's text with itself as shown.
        b.field.loaded = b.read();
    }
}

void CEditedFields::Revert()
{
    for (Binding& b : m_bindings) {
        b.show(b.field.stored);
        b.field.loaded = b.read();
    }
}

QVector<FieldEdit> CEditedFields::Edits() const
{
    QVector<FieldEdit> edits;
    edits.reserve(m_bindings.size());
    for (const Binding& b : m_bindings) {
        FieldEdit edit = b.field;
        edit.current = b.read();
        // value is what gets written, current the text the user sees and the conflict messages
        // quote.
        edit.value = b.toValue ? b.toValue(edit.current) : edit.current;
        edits << edit;
    }
    return edits;
}

bool CEditedFields::HasChanges() const
{
    for (const Binding& b : m_bindings)
        if (!b.field.derived && b.read() != b.field.loaded) return true;
    return false;
}

void CEditedFields::Rebase(const QVector<FieldConflict>& conflicts, bool take)
{
    for (const FieldConflict& conflict : conflicts) {
        Binding* b = Find(conflict.column);
        if (!b) continue;
        b->field.stored = conflict.stored;
        if (!take) continue;
        b->show(conflict.stored);
        b->field.loaded = b->read();
    }
}

bool CEditedFields::Restore(const QString& column, const QString& stored, const QString& text)
{
    Binding* b = Find(column);
    if (!b) return false;
    b->field.stored = stored;
    // loaded is left as it was, so restored text that differs from it counts as a change.
    b->show(text);
    return true;
}

void CEditedFields::Saved(const QVector<FieldEdit>& written)
{
    for (const FieldEdit& edit : written) {
        Binding* b = Find(edit.column);
        if (!b) continue;
        // stored gets the written value and loaded the shown text, matching what Loaded would set.
        b->field.stored = edit.value;
        b->field.loaded = edit.current;
    }
}
