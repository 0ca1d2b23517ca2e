// FieldRights: which of a defect's fixed fields the user may change, as the
// defect editor applies the user's rights string; quick edit follows the
// same rights.
#pragma once

#include <QHash>
#include <QString>

class CAppContext;

namespace FieldRights {

// The editor's fixed fields by column, each with whether the user may
// change it: digit COLUMN_ORDER + 9 of the rights string ('0' or a digit
// the string does not reach grants nothing). The columns are visited in the
// editor's order, and one ordered 64 or later ends the visit: the fields
// not visited are left out and keep their state.
QHash<QString, bool> Granted(const CAppContext& context);

}  // namespace FieldRights
