// A far search: the first match of a typed text in a list still being read, found through an index.
#pragma once

#include "engine/SortedWalk.h"

#include <QString>
#include <functional>
#include <utility>
#include <vector>

namespace engine {

class Connection;

// The first row of a list sorted piece by piece (a SortedWalk over a join,
// still being read) that a search matches, found without reading the rows
// before it: a search whose match lies far down the list then shows the
// match at once, and its number follows once the reading reaches it.
//
// Serves a list whose first sort term is a text column of one joined table,
// the "lead", with a case-blind index.
class FarMatch
{
public:
    FarMatch(QString column, SortedWalk::Plan plan);

    // Whether a search on `column` (as the criteria name it) is one of the
    // sort column's.
    bool serves(const QString &column) const;
    // Which joined table leads, as the join's tables are counted.
    int lead() const { return m_plan.lead; }
    bool descending() const { return m_plan.descending; }

    using Ranges = std::vector<std::pair<QString, QString>>;
    // Appends the keys of the list's first row whose sort column starts with
    // one of the typed spellings, each the stretch [from, to) of the index.
    // False when it cannot tell (its lead rows have no row in the list as
    // far as it looks); nothing is appended then. True with no keys: no row
    // starts so.
    bool rowsFrom(Connection &conn, const QString &source, const Ranges &ranges, std::vector<qint64> &keys) const;

    // A search in another column of the lead table, whose rows meet `where`
    // (with its parameters): the statement of the first sort value among
    // them in the list's direction, whether one is Null, and how many meet;
    // that of the rowids of those with one value (a last parameter), or
    // with none, in the list's order, at most `most`; and the first row of
    // one lead row in the list's order that meets `meets`, its keys appended
    // to `keys` (false when none does).
    QString firstValueSql(const QString &where) const;
    enum class Value { None, Ascii, Other };
    QString leadRowsWithSql(const QString &where, Value value, int most) const;
    bool firstRowOfLead(Connection &conn, const QString &source, qint64 lead,
                        const std::function<bool(const qint64 *)> &meets, std::vector<qint64> &keys) const;

private:
    QString m_column;
    SortedWalk::Plan m_plan;

    // A lead row's rows in the join, in the list's order.
    std::vector<std::vector<qint64>> rowsOfLead(Connection &conn, const QString &source, qint64 lead) const;
};

} // namespace engine
