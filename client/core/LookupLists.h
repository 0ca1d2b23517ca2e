// Helpers the client's panels and grids share over the cached metadata:
// the department/user tree, field captions of grid columns, row colours by
// status and the attachment mark; and the refill of every window that
// offers the cached lookups once they were read again.
#pragma once

#include <QIcon>
#include <QString>
#include <QStringList>

// A view or window whose controls offer the cached lookups (values,
// statuses, users, projects, versions) for as long as it lives.
class ILookupFilled {
public:
    virtual ~ILookupFilled() = default;
    // Fills those controls again from the cache; what the user chose stays
    // chosen where it is still offered.
    virtual void RefillLookups() = 0;
};

class CAppContext;
class QComboBox;
class CResultGrid;
class CResultSet;
class CTreeComboBox;

namespace LookupLists {

// Departments with their users ("name (full name)"); "----------" first
// when withNone is set. Departments without users are left out. A picker
// that holds these already is left as it is.
void FillUserTree(const CAppContext& context, CTreeComboBox& combo, bool withNone);
// The user name of a picked "name (full name)" text: the part before the
// first '(', trimmed; a text without '(' as it is.
QString NamePart(const QString& text);
// COLUMN_NAME of every configured defect column, in COLUMN_ORDER order.
QStringList ColumnNames(const CAppContext& context);
// Captions equal to a configured column name become that column's label;
// a caption in single quotes loses them.
void RenameGridColumns(const CResultSet& columns, CResultGrid& grid);
// Rows first..last coloured by their BG_STATUS value (found by name).
void ColourRowsByStatus(const CAppContext& context, CResultGrid& grid, int first, int last);
// Selects a stored value in a drop-down list (ignoring case); a value the
// list lacks is added and selected, so that a save keeps what was stored,
// and an empty one selects nothing.
void SelectOrKeep(QComboBox* combo, const QString& value);
// The 16x16 attachment mark (a paper clip).
QIcon AttachmentIcon();
// RefillLookups of every window there is that offers the cached lookups
// (UI thread only): wherever the cache is read again.
void RefillOffered();
// Chooses again, in a combo filled again, the entry chosen before (ignoring
// case). A value no longer offered (renamed, deleted) is no longer chosen:
// the placeholder "----------" when the combo has one, else nothing.
void ChooseAgain(QComboBox* combo, const QString& chosen);

}  // namespace LookupLists
