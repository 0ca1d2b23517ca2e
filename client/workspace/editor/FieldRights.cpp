/*
 * Builds the map from each fixed defect column to whether the user may change it, by reading one
 * rights digit per column at COLUMN_ORDER + 9. For example, order 3 reads position 12, and a
 * position before the string or past its end grants nothing.
 */
#include "FieldRights.h"

#include "CAppContext.h"

QHash<QString, bool> FieldRights::Granted(const CAppContext& context)
{
    // The editor's order.
    static const char* const columns[] = {
        "BG_RESPONSIBLE",  "BG_PRIORITY",    "BG_SEVERITY", "BG_DETECTION_DATE", "BG_DETECTION_VERSION",
        "BG_CLOSING_VERSION", "BG_CLOSING_DATE", "BG_DESCRIPTION", "BG_DEV_COMMENTS", "BG_STATUS",
        "BG_SUMMARY", "BG_DETECTED_BY",
    };
    const QString& rights = context.m_rights;
    QHash<QString, bool> granted;
    for (const char* name : columns) {
        const QString column = QString::fromLatin1(name);
        const int order = context.GetColumnOrder(column);
        // The loop stops here rather than skipping the column, so no later column in the list is
        // visited either.
        if (order >= 64) break;
        const int position = order + 9;
        granted.insert(column, position >= 0 && position < rights.size() && rights[position] != QLatin1Char('0'));
    }
    return granted;
}
