#include "engine/FarMatch.h"

#include "engine/Connection.h"
#include "engine/EngineError.h"

#include <sqlite3.h>

#include <QByteArray>
#include <algorithm>

namespace engine {

namespace {

// "t.[col]" and "T.col" alike.
QString plainName(QString name)
{
    name.remove(QLatin1Char('[')).remove(QLatin1Char(']')).remove(QLatin1Char('"'));
    return name.simplified().remove(QLatin1Char(' ')).toLower();
}

// Lead rows without a row in the list (postal addresses in a list of
// locations) looked at before a far search gives up and reads on.
constexpr size_t kMostLeadRows = 4096;

} // namespace

FarMatch::FarMatch(QString column, SortedWalk::Plan plan) : m_column(plainName(column)), m_plan(std::move(plan)) {}

bool FarMatch::serves(const QString &column) const
{
    return !m_column.isEmpty() && plainName(column) == m_column;
}

std::vector<std::vector<qint64>> FarMatch::rowsOfLead(Connection &conn, const QString &source, qint64 lead) const
{
    std::vector<std::vector<qint64>> rows;
    sqlite3_stmt *ofLead = conn.cached(m_plan.ofLeadRow, source);
    StmtGuard guard(ofLead);
    sqlite3_bind_int64(ofLead, 1, lead);
    int rc;
    while ((rc = sqlite3_step(ofLead)) == SQLITE_ROW) {
        std::vector<qint64> t(static_cast<size_t>(m_plan.tables), 0);
        for (int k = 0; k < m_plan.tables; ++k)
            t[size_t(k)] = sqlite3_column_int64(ofLead, k);
        rows.push_back(std::move(t));
    }
    if (rc != SQLITE_DONE)
        conn.raise(rc, source, m_plan.ofLeadRow);
    // One lead row's rows go by the other tables' rowids.
    std::sort(rows.begin(), rows.end());
    if (m_plan.descending)
        std::reverse(rows.begin(), rows.end());
    return rows;
}

// The lead rows in the stretches are walked in the list's order; the first
// one with a row in the join holds the match.
bool FarMatch::rowsFrom(Connection &conn, const QString &source, const Ranges &ranges, std::vector<qint64> &keys) const
{
    std::vector<QByteArray> starts;
    for (const auto &range : ranges)
        starts.push_back(range.first.toUtf8());
    std::vector<qint64> first;
    const auto visit = [&](qint64 lead) {
        const auto rows = rowsOfLead(conn, source, lead);
        if (!rows.empty())
            first = rows.front();
        return !rows.empty();
    };
    switch (SortedWalk::visitStartingWith(conn, m_plan, starts, source, visit, kMostLeadRows)) {
    case SortedWalk::Visit::None:
        return true;
    case SortedWalk::Visit::GaveUp:
        return false;
    case SortedWalk::Visit::Found:
        break;
    }
    // Only the match itself: a row outside the stretches (an umlaut where
    // the typed text has its letter) may sort between the rows in them.
    keys.insert(keys.end(), first.begin(), first.end());
    return true;
}

QString FarMatch::firstValueSql(const QString &where) const
{
    // An aggregate through the collation: no sort of the many rows that may meet.
    return QStringLiteral("SELECT %1(%2 COLLATE JETTEXT), max(%2 IS NULL), count(*) FROM %3 WHERE %4")
        .arg(m_plan.descending ? QStringLiteral("max") : QStringLiteral("min"), m_plan.column, m_plan.leadTable, where);
}

QString FarMatch::leadRowsWithSql(const QString &where, Value value, int most) const
{
    const QString direction = m_plan.descending ? QStringLiteral(" DESC") : QString();
    // Of the texts equal to a plain ASCII one in the collation, those its
    // index holds as equal come first (ascending): the index finds them.
    const QString condition = value == Value::None    ? QStringLiteral("%1 IS NULL").arg(m_plan.column)
                              : value == Value::Ascii ? QStringLiteral("%1 = ? COLLATE NOCASE").arg(m_plan.column)
                                                      : QStringLiteral("%1 = ? COLLATE JETTEXT").arg(m_plan.column);
    return QStringLiteral("SELECT %1 FROM %2 WHERE %3 AND %4 ORDER BY %5 COLLATE NOCASE%6, %7 LIMIT %8")
        .arg(m_plan.leadRowid, m_plan.leadTable, where, condition, m_plan.column, direction,
             m_plan.tieOrder(m_plan.descending))
        .arg(most);
}

bool FarMatch::firstRowOfLead(Connection &conn, const QString &source, qint64 lead,
                              const std::function<bool(const qint64 *)> &meets, std::vector<qint64> &keys) const
{
    for (const std::vector<qint64> &t : rowsOfLead(conn, source, lead))
        if (meets(t.data())) {
            keys.insert(keys.end(), t.begin(), t.end());
            return true;
        }
    return false;
}

} // namespace engine
