// A join's keys handed out in German sort order without sorting the whole join.
#pragma once

#include <QByteArray>
#include <QDeadlineTimer>
#include <QString>
#include <QStringList>
#include <functional>
#include <memory>
#include <vector>

struct sqlite3_stmt;

namespace engine {

class Connection;

// Hands out the keys of a join (per row the rowids of its joined tables)
// in the join's exact order, a few rows at a time, when every sort term is
// a column of one joined table, the "lead". Its rows alone are sorted
// first, which costs a fraction of sorting the whole join; the join's rows
// are then looked up lead row by lead row. Ties go as the lead's index holds
// them, then by the other tables' rowids, as the exact statement breaks them.
class SortedWalk
{
public:
    struct Plan
    {
        int tables = 0; // joined tables, each row's key count
        int lead = 0;   // which of them holds the sort terms
        // The lead's rowid and the sort terms as selected columns 2..n,
        // ordered by them and then by the rowid.
        QString leadOrder;
        // The keys of the join's rows of one lead row (?1).
        QString ofLeadRow;
        // For a sort by one text column whose index ignores case: the lead
        // table as the join names it, its rowid and the column, so that its
        // rows can be read and sorted piece by piece; and the index's further
        // columns as sort terms (without direction), which break ties before
        // the rowid.
        QString leadTable, leadRowid, column;
        QStringList ties;
        // The direction of the first sort term, which the ties take too.
        bool descending = false;
        // A condition on another column of the lead alone ("" for none):
        // rows that fail it have no row in the join, and an index on that
        // column and the sort column leaves them out of every reading.
        QString leadFilter;
        // The most rows of one such column that are read and sorted at
        // once; more are split by their next letters first.
        int pieceRows = 8192;

        // The lead's rowid after `ties`, in the direction given: the order
        // in which the column's index holds rows of one text.
        QString tieOrder(bool descending) const;
    };
    class Lead;

    // Reads the first lead rows in order (all of them, unless the plan names
    // a column to read piece by piece); throws EngineError when a statement
    // cannot run.
    SortedWalk(std::shared_ptr<Connection> conn, Plan plan, QString source);
    ~SortedWalk();
    SortedWalk(const SortedWalk &) = delete;
    SortedWalk &operator=(const SortedWalk &) = delete;

    // Returned by next() when the deadline passed before the next row was
    // found; the next call goes on from there.
    static constexpr int Pending = -1;

    // Appends the next row's keys: SQLITE_ROW, SQLITE_DONE at the end,
    // Pending, or SQLite's failure (`failedSql` says of which statement).
    int next(std::vector<qint64> &keys, const QDeadlineTimer &deadline = QDeadlineTimer(QDeadlineTimer::Forever));
    // The last row's keys without reading on: SQLITE_ROW, SQLITE_DONE when
    // the join has no row, or SQLite's failure.
    int last(std::vector<qint64> &keys);
    const QString &failedSql() const { return m_failedSql; }

    // Hands the lead rows whose column starts with one of `starts` (ASCII
    // letters in small case, as the column's index folds them) to `visit`
    // in the walk's order until it says it found what it looked for (Found),
    // none is left (None) or `most` were visited (GaveUp). Throws
    // EngineError when a statement cannot run.
    enum class Visit { Found, None, GaveUp };
    static Visit visitStartingWith(Connection &conn, const Plan &plan, const std::vector<QByteArray> &starts,
                                   const QString &source, const std::function<bool(qint64)> &visit, size_t most);

private:
    using Tuple = std::vector<qint64>;
    std::shared_ptr<Connection> m_conn;
    Plan m_plan;
    QString m_source;
    QString m_failedSql;
    std::unique_ptr<Lead> m_lead;
    // Holds the read snapshot the lead rows were sorted in until the walk ends.
    sqlite3_stmt *m_pin = nullptr;
    sqlite3_stmt *m_ofLeadRow = nullptr;
    std::vector<qint64> m_leadRows;   // the lead rows known so far, in order
    std::vector<size_t> m_groupStart; // into m_leadRows, one past the last group at the end
    size_t m_leadAt = 0;              // next lead row to look up
    std::vector<Tuple> m_pending;     // rows of one lead row, sorted, not yet handed out
    size_t m_pendingAt = 0;

    // SQLITE_ROW when groups were added, SQLITE_DONE or Pending; throws
    // EngineError when a statement fails.
    int moreGroups(const QDeadlineTimer &deadline);
    const qint64 *groupBegin(size_t g) const { return m_leadRows.data() + m_groupStart[g]; }
    const qint64 *groupEnd(size_t g) const { return m_leadRows.data() + m_groupStart[g + 1]; }
    int rowsOfLead(qint64 leadRowid, std::vector<Tuple> &into);
    int step(sqlite3_stmt *st, const QString &sql);
};

} // namespace engine
