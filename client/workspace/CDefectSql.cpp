/*
 * Builds SQL statement texts for defects in t_bug and their status history in t_bug_status,
 * splicing values into the text with single quotes doubled by Quote. Long texts are left as bound
 * parameters with a <varchar_long> suffix, for the caller to bind. ConditionWhere and the filter
 * builders give the condition of a defect query, SelectList its column list, and SelectStatement
 * joins a list and a clause. The update builders share one FieldEdit list: ChangedUpdate writes
 * the edits, HeldUpdate writes them so the statement fails when the row no longer holds the values
 * read before, and StoredSelect reads the columns back. The remaining builders insert, read, count
 * and delete defects and status history entries.
 */
#include "CDefectSql.h"

#include "LookupLists.h"
#include "WorkspaceIds.h"

namespace {

// IsChosen rejects any text that contains this placeholder, not only the exact entry.
const char* const kNoChoice = "----------";

// A picker or combo text that names a value (not the "no choice" entry).
bool IsChosen(const QString& text)
{
    // Both tests are case-sensitive substring checks: any text containing All counts as no choice.
    return !text.isEmpty() && !text.contains(QLatin1String("All")) &&
           !text.contains(QLatin1String(kNoChoice));
}

QString DateText(const QDate& date)
{
    // Fixed widths of four, two and two digits make these texts compare in date order as plain
    // text.
    return QString::asprintf("%04d-%02d-%02d", date.year(), date.month(), date.day());
}

}  // namespace

QString CDefectSql::Quote(const QString& text)
{
    QString quoted = text;
    // Each single quote is doubled so the text can sit inside a quoted literal: it's becomes
    // it''s.
    quoted.replace(QLatin1Char('\''), QLatin1String("''"));
    return quoted;
}

QString CDefectSql::NamePart(const QString& text)
{
    return LookupLists::NamePart(text);
}

QString CDefectSql::ConditionWhere(const QueryConditionValues& v)
{
    QStringList terms;
    // The detection date term is always present; every other term falls back to 1 = 1 when unset,
    // so the clause keeps one shape whatever is chosen.
    terms << QStringLiteral(" BG_DETECTION_DATE>= '%1' ").arg(DateText(v.startDate));

    // A closed status looks at the closing date too: defects closed up to
    // the close date, and those without one.
    if (v.status.contains(QLatin1String("Close")) && IsChosen(v.status))
        terms << QStringLiteral(" ( BG_CLOSING_DATE is null or BG_CLOSING_DATE<= '%1 23:59:59' ) ")
                     .arg(DateText(v.closeDate));
    else
        terms << QStringLiteral("1 = 1");

    // Picker texts for people are cut to their name part before quoting; status, severity and
    // version texts are used whole.
    terms << (IsChosen(v.responsible)
                  ? QStringLiteral(" BG_RESPONSIBLE ='%1' ").arg(Quote(NamePart(v.responsible)))
                  : QStringLiteral("1 = 1"));
    terms << (IsChosen(v.detectedBy)
                  ? QStringLiteral(" BG_DETECTED_BY ='%1' ").arg(Quote(NamePart(v.detectedBy)))
                  : QStringLiteral("1 = 1"));
    terms << (IsChosen(v.status) ? QStringLiteral(" BG_STATUS = '%1' ").arg(Quote(v.status))
                                 : QStringLiteral("1 = 1"));
    // In %%1% only %1 is a placeholder, so each column is matched with LIKE '%text%'.
    if (!v.searchText.isEmpty()) {
        const QString s = Quote(v.searchText);
        terms << QStringLiteral(" ( (BG_SUMMARY like '%%1%') or  (BG_DEV_COMMENTS like '%%1%') "
                                "or ( BG_DESCRIPTION like '%%1%' )  )")
                     .arg(s);
    } else {
        terms << QStringLiteral("1=1");
    }
    terms << (IsChosen(v.severity) ? QStringLiteral(" BG_SEVERITY = '%1' ").arg(Quote(v.severity))
                                   : QStringLiteral("1 = 1"));
    terms << (v.attachmentOnly ? QStringLiteral(" BG_ATTACHMENT = 1 ") : QStringLiteral("1=1"));
    terms << (IsChosen(v.version)
                  ? QStringLiteral(" BG_DETECTION_VERSION = '%1' ").arg(Quote(v.version))
                  : QStringLiteral("1=1"));

    // Terms are joined after the project test with and; only the spacing of the first join
    // differs. The result starts with where and ends with order by BG_BUG_ID, ready for
    // SelectStatement.
    QString clause = QStringLiteral("where prj_name='") + Quote(v.project) + QStringLiteral("'");
    for (int i = 0; i < terms.size(); ++i)
        clause += (i == 1 ? QStringLiteral(" and  ") : QStringLiteral(" and ")) + terms[i];
    return clause + QStringLiteral(" order by BG_BUG_ID ");
}

QString CDefectSql::FilterWhere(const QString& project, const QString& statusCondition,
                                const QString& userName)
{
    // The result has no where keyword. statusCondition is parenthesised because
    // QuickFilterCondition can return a chain of or terms, which would otherwise bind with the
    // surrounding and terms. The user matches as either responsible or detector.
    const QString user = Quote(userName);
    return QStringLiteral(" prj_name='") + Quote(project) + QStringLiteral("' and  ( ") +
           statusCondition + QStringLiteral(" ) and  ( BG_RESPONSIBLE='") + user +
           QStringLiteral("' or BG_DETECTED_BY='") + user + QStringLiteral("') ");
}

QString CDefectSql::FilterWhereSince(const QString& project, const QString& statusCondition,
                                     const QString& sinceText, const QString& userName)
{
    const QString user = Quote(userName);
    // Like FilterWhere with a lower bound on the detection date, which is compared as quoted text.
    return QStringLiteral(" prj_name='") + Quote(project) + QStringLiteral("' and   ( ") +
           statusCondition + QStringLiteral(" ) and  BG_DETECTION_DATE>='") + Quote(sinceText) +
           QStringLiteral("' and  ( BG_RESPONSIBLE='") + user +
           QStringLiteral("' or BG_DETECTED_BY='") + user + QStringLiteral("')   ");
}

QString CDefectSql::QuickFilterCondition(int buttonId)
{
    using namespace WorkspaceIds;
    // %1 takes a status text such as 01-Open.
    const QString is = QStringLiteral(" BG_STATUS ='%1'  ");
    switch (buttonId) {
    case FilterNew: return is.arg(QStringLiteral("00-New"));
    case FilterOpen: return is.arg(QStringLiteral("01-Open"));
    case FilterFixed: return is.arg(QStringLiteral("02-Fixed"));
    case FilterClosed: return QStringLiteral(" BG_STATUS ='03-Closed' ");
    case FilterReOpen: return is.arg(QStringLiteral("04-ReOpen"));
    case FilterAll: return QStringLiteral("1 = 1");
    case FilterNotClosed:
        return QStringLiteral(" BG_STATUS ='00-New' or BG_STATUS ='01-Open' or BG_STATUS ='02-Fixed'"
                              " or BG_STATUS ='04-ReOpen' or BG_STATUS ='06-Delay' ");
    // The last-week buttons get their date limit from FilterWhereSince, chosen through
    // QuickFilterIsSince; this one puts no limit on the status.
    case FilterLastWeekCreate: return QStringLiteral(" 1 = 1  ");
    case FilterLastWeekClose: return is.arg(QStringLiteral("03-Closed"));
    // An id not listed gives an empty text.
    default: return QString();
    }
}

bool CDefectSql::QuickFilterIsSince(int buttonId)
{
    // These two ids take FilterWhereSince rather than FilterWhere.
    return buttonId == WorkspaceIds::FilterLastWeekCreate ||
           buttonId == WorkspaceIds::FilterLastWeekClose;
}

QString CDefectSql::SelectList(const QString& mask, const QStringList& columnNames)
{
    QStringList names;
    // Mask character 10 + i selects columnNames[i], for at most 50 columns, and a short mask
    // leaves the rest out. Example: a mask with 1 at positions 10 and 12 selects the first and
    // third names.
    for (int i = 0; i < 50 && i < columnNames.size(); ++i) {
        const int pos = 10 + i;
        if (pos < mask.size() && mask[pos] == QLatin1Char('1')) names << columnNames[i];
    }
    const auto has = [&names](const char* name) {
        for (const QString& n : names)
            if (n.compare(QLatin1String(name), Qt::CaseInsensitive) == 0) return true;
        return false;
    };
    // BG_BUG_ID is prepended last so it ends first: names A,B give BG_BUG_ID,BG_STATUS,A,B. The
    // test ignores case, so a name already present in any case is not added again.
    if (!has("BG_STATUS")) names.prepend(QStringLiteral("BG_STATUS"));
    if (!has("BG_BUG_ID")) names.prepend(QStringLiteral("BG_BUG_ID"));
    return names.join(QLatin1Char(','));
}

QString CDefectSql::SelectStatement(const QString& selectList, const QString& clause)
{
    // The clause brings its own where keyword, as ConditionWhere's does.
    return QStringLiteral("select ") + selectList + QStringLiteral(" from t_bug ") + clause;
}

namespace {

// A date column: its text quoted, or NULL when the defect has none.
QString DateValue(const QString& text)
{
    // An empty date becomes an unquoted NULL rather than an empty literal.
    if (text.isEmpty()) return QStringLiteral("NULL");
    return QLatin1Char('\'') + CDefectSql::Quote(text) + QLatin1Char('\'');
}

// The assignments of the given fields, joined by commas; long texts are
// named as bound parameters.
QString Assignments(const QVector<FieldEdit>& fields)
{
    QStringList sets;
    for (const FieldEdit& f : fields) {
        switch (f.kind) {
        case FieldKind::Text:
            sets << f.column + QStringLiteral("='") + CDefectSql::Quote(f.value) + QLatin1Char('\'');
            break;
        case FieldKind::Number:
            // toLongLong gives 0 for any text that is not a whole number, so such a value is
            // written as 0.
            sets << f.column + QLatin1Char('=') + QString::number(f.value.trimmed().toLongLong());
            break;
        case FieldKind::Date: sets << f.column + QLatin1Char('=') + DateValue(f.value); break;
        case FieldKind::LongText:
            // The value itself is not in the text: the column is set from the parameter named by
            // param, which the caller binds.
            sets << f.column + QStringLiteral("=:") + f.param + QStringLiteral("<varchar_long>");
            break;
        // The value is SQL spliced in as it is, without quoting.
        case FieldKind::Expression: sets << f.column + QLatin1Char('=') + f.value; break;
        }
    }
    return sets.join(QLatin1Char(','));
}

}  // namespace

QString CDefectSql::ChangedUpdate(int id, const QVector<FieldEdit>& fields)
{
    const QString sets = Assignments(fields);
    // No fields give no assignments, and then an empty statement.
    if (sets.isEmpty()) return QString();
    return QStringLiteral("update t_bug set ") + sets + QStringLiteral(" where BG_BUG_ID=%1 ").arg(id);
}

QString CDefectSql::HeldUpdate(int id, const QVector<FieldEdit>& fields,
                               const QHash<QString, QString>& held)
{
    const QString sets = Assignments(fields);
    if (sets.isEmpty()) return QString();
    QStringList terms;
    for (const FieldEdit& f : fields) {
        // held is looked up by the upper-cased column name; a field with no held value, or an
        // expression, adds no check.
        const auto it = held.find(f.column.toUpper());
        if (it == held.end() || f.kind == FieldKind::Expression) continue;
        const QString& text = it.value();
        if (f.kind == FieldKind::Number) {
            // A number the select printed; anything else cannot match.
            bool isNumber = false;
            // Seventeen significant digits print the double so that it converts back to the same
            // value.
            const double number = text.trimmed().toDouble(&isNumber);
            terms << (text.isEmpty() ? f.column + QStringLiteral(" is null")
                      : isNumber     ? f.column + QLatin1Char('=') + QString::number(number, 'g', 17)
                                     : QStringLiteral("1=0"));
        } else if (text.isEmpty()) {
            // A select prints NULL and the empty text alike.
            terms << QStringLiteral("(%1 is null or %1='')").arg(f.column);
        } else if (f.kind == FieldKind::LongText) {
            // The held long text goes through a second parameter named by HeldParam, which the
            // caller binds besides the new value.
            terms << f.column + QStringLiteral("=:") + HeldParam(f.param) + QStringLiteral("<varchar_long>");
        } else {
            terms << f.column + QStringLiteral("='") + Quote(text) + QLatin1Char('\'');
        }
    }
    // SQL evaluates every right-hand side against the row before the update, so the case tests the
    // old values. Example: held BG_STATUS 01-Open gives ,BG_BUG_ID=case when BG_STATUS='01-Open'
    // then BG_BUG_ID end where BG_BUG_ID=7.
    QString sql = QStringLiteral("update t_bug set ") + sets;
    // Held values that no longer hold make the key NULL, which every
    // database refuses: the statement fails instead of changing nothing, so
    // its answer says whether it applied.
    if (!terms.isEmpty())
        sql += QStringLiteral(",BG_BUG_ID=case when ") + terms.join(QStringLiteral(" and ")) +
               QStringLiteral(" then BG_BUG_ID end");
    return sql + QStringLiteral(" where BG_BUG_ID=%1 ").arg(id);
}

QString CDefectSql::AttachmentFlagExpression()
{
    // The subquery refers to t_bug.BG_BUG_ID, so the expression only works inside a statement on
    // t_bug; it yields 1 when the defect has any attachment row and 0 otherwise.
    return QStringLiteral("case when exists (select 1 from t_bug_attach where "
                          "t_bug_attach.BG_BUG_ID=t_bug.BG_BUG_ID) then 1 else 0 end");
}

QString CDefectSql::StoredSelect(int id, const QVector<FieldEdit>& fields)
{
    QStringList columns;
    for (const FieldEdit& f : fields) {
        columns << f.column;
        if (f.kind == FieldKind::Expression)
            columns << QStringLiteral("(%1) as %2").arg(f.value, ComputedName(f.column));
    }
    return QStringLiteral("select ") + columns.join(QLatin1Char(',')) +
           QStringLiteral(" from t_bug where BG_BUG_ID=%1 ").arg(id);
}

QString CDefectSql::DefectInsert(const DefectRecord& r)
{
    // The order of these texts follows BG_STATUS to BG_DETECTED_BY in the column list below.
    const QStringList values = {r.status,   r.responsible, r.project,    r.summary,
                                r.severity, r.priority,    r.detectedBy};
    // customColumns and customValues are spliced in unquoted right after the fixed lists, so each
    // must begin with its own comma when not empty, and both must name the same columns in the
    // same order.
    QString text = QStringLiteral(
                       "insert into t_bug(BG_BUG_ID,BG_STATUS,BG_RESPONSIBLE,prj_name,BG_SUMMARY,"
                       "\t\tBG_SEVERITY,BG_PRIORITY,BG_DETECTED_BY,BG_DETECTION_DATE,"
                       "BG_DETECTION_VERSION,BG_DESCRIPTION,BG_DEV_COMMENTS") +
                   r.customColumns + QStringLiteral(") values(\t\t%1").arg(r.id);
    for (const QString& v : values) text += QStringLiteral(",'") + Quote(v) + QLatin1Char('\'');
    text += QLatin1Char(',') + DateValue(r.detectionDate);
    text += QStringLiteral(",'") + Quote(r.detectionVersion) + QLatin1Char('\'');
    // The caller binds :clDesc and :clComment for the description and the comment.
    return text + QStringLiteral(",:clDesc<varchar_long>,:clComment<varchar_long>") + r.customValues +
           QLatin1Char(')');
}

QString CDefectSql::StatusHistoryInsert(int id, const QString& when, const QString& from,
                                        const QString& to, const QString& user)
{
    // id is passed as text so that one multi-argument arg() fills all five places in a single
    // pass, and a %n sequence inside a value is not replaced again.
    return QStringLiteral("insert into t_bug_status(BG_BUG_ID,BG_STATUS_DATE,BG_STATUS_FROM,"
                          "BG_STATUS_TO,BG_RESPONSIBLE) values(%1,'%2','%3','%4','%5')")
        .arg(QString::number(id), Quote(when), Quote(from), Quote(to), Quote(user));
}

namespace {

QString StatusHistoryWhere(int id, const QString& when, const QString& from, const QString& to,
                           const QString& user)
{
    // All five fields must match, so a delete removes every identical entry at once and the count
    // tells how many exist.
    return QStringLiteral(" from t_bug_status where BG_BUG_ID=%1 and BG_STATUS_DATE='%2' and "
                          "BG_STATUS_FROM='%3' and BG_STATUS_TO='%4' and BG_RESPONSIBLE='%5'")
        .arg(QString::number(id), CDefectSql::Quote(when), CDefectSql::Quote(from), CDefectSql::Quote(to),
             CDefectSql::Quote(user));
}

}  // namespace

QString CDefectSql::StatusHistoryDelete(int id, const QString& when, const QString& from,
                                        const QString& to, const QString& user)
{
    return QStringLiteral("delete") + StatusHistoryWhere(id, when, from, to, user);
}

QString CDefectSql::StatusHistoryCount(int id, const QString& when, const QString& from,
                                       const QString& to, const QString& user)
{
    return QStringLiteral("select count(*)") + StatusHistoryWhere(id, when, from, to, user);
}

QString CDefectSql::StatusHistorySelect(int id)
{
    return QStringLiteral("select BG_STATUS_DATE,BG_STATUS_FROM,BG_STATUS_TO,BG_RESPONSIBLE "
                          "from t_bug_status where BG_BUG_ID=%1 order by BG_STATUS_DATE  ")
        .arg(id);
}

QStringList CDefectSql::DeleteStatements(int id)
{
    // Attachments and status history, which refer to the defect by BG_BUG_ID, come before the
    // defect row in the order the statements are returned.
    return {QStringLiteral("delete from  t_bug_attach where  BG_BUG_ID=%1").arg(id),
            QStringLiteral("delete from  t_bug_status where  BG_BUG_ID=%1").arg(id),
            QStringLiteral("delete from  t_bug where  BG_BUG_ID=%1").arg(id)};
}
