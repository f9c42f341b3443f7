/*
 * Opens a table or a query over a Connection and lets a caller move through its rows, read their
 * values and count them. A table is browsed in place by rowid. A query whose rows are rows of one
 * table, or one that is not a plain join, is copied into a temporary table whose rowids 1..n are
 * the row positions. A plain join becomes a keyset: tuples of rowids, one per joined table, read
 * in its order by m_keys either at once or in timer slices, while each row is looked up through a
 * statement bound to those rowids. Each move only sets the current rowid and position through
 * setCurrent; loadRow then reads the row when it is first needed, and Field forwards each of its
 * calls to the set by its index.
 */
#include "engine/Recordset.h"

#include "engine/Connection.h"
#include "engine/FarMatch.h"
#include "engine/JetSql.h"
#include "engine/QueryText.h"
#include "engine/SortedWalk.h"
#include "engine/SqlFunctions.h"

#include <sqlite3.h>

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QRegularExpression>
#include <QTimer>
#include <algorithm>
#include <limits>
#include <optional>

namespace engine {

using namespace querytext;

namespace {

// Maps a declared column type to an engine type and size by substring tests in a fixed order, so
// the order decides. "LONGTEXT" is Memo because MEMO/LONGTEXT comes before LONG; "VARCHAR(40)" is
// Text of size 40; "TEXT" without a size is 255; "BIGINT" is Long; "NUMERIC" is Double. An empty
// type, as a computed column has, ends up as Text of size 0.
void typeFromDecl(const QString &decl, FieldInfo &f)
{
    const QString d = decl.toUpper();
    // Captures the first parenthesised number; only the Text branch reads it.
    static const QRegularExpression sizeRe(QStringLiteral("\\((\\d+)\\)"));
    if (d.contains(QLatin1String("BOOL")) || d.contains(QLatin1String("YESNO")) || d == QLatin1String("BIT")) {
        f.type = ftype::Boolean;
        f.size = 2;
    } else if (d.contains(QLatin1String("MEMO")) || d.contains(QLatin1String("LONGTEXT"))) {
        f.type = ftype::Memo;
        f.size = 0;
    } else if (d.contains(QLatin1String("CHAR")) || d.contains(QLatin1String("TEXT"))) {
        f.type = ftype::Text;
        const auto m = sizeRe.match(d);
        f.size = m.hasMatch() ? m.captured(1).toInt() : 255;
    } else if (d.contains(QLatin1String("INT")) || d.contains(QLatin1String("LONG"))) {
        f.type = ftype::Long;
        f.size = 4;
    } else if (d.contains(QLatin1String("REAL")) || d.contains(QLatin1String("DOUB")) || d.contains(QLatin1String("FLOA"))
               || d.contains(QLatin1String("NUM"))) {
        f.type = ftype::Double;
        f.size = 8;
    } else if (d.contains(QLatin1String("DATE")) || d.contains(QLatin1String("TIME"))) {
        f.type = ftype::Date;
        f.size = 8;
    } else {
        f.type = ftype::Text;
        f.size = 0; // an expression: no limit known
    }
}

// Joins each field's column as already quoted. For a copied query these are the positional columns
// c0, c1 …, which match the temporary table's definitions.
QString tableColumnsList(const std::vector<FieldInfo> &fields)
{
    QStringList cols;
    for (const FieldInfo &f : fields)
        cols << f.column;
    return cols.join(QLatin1String(", "));
}

} // namespace

// ---------------------------------------------------------------- Field

QString Field::name() const
{
    // Every Field accessor passes its index to the owning set, so what it returns is the set's
    // state at the time of the call.
    return m_rs->fieldInfo(m_index).name;
}
int Field::type() const
{
    return m_rs->fieldInfo(m_index).type;
}
int Field::size() const
{
    return m_rs->fieldInfo(m_index).size;
}
const FieldInfo &Field::info() const
{
    return m_rs->fieldInfo(m_index);
}
void Field::setText(const QString &text) const
{
    m_rs->setText(m_index, text);
}
QVariant Field::value() const
{
    return m_rs->value(m_index);
}
void Field::setValue(const QVariant &v) const
{
    m_rs->setValue(m_index, v);
}

// ---------------------------------------------------------------- opening

std::shared_ptr<Recordset> Recordset::open(std::shared_ptr<Connection> conn, const QString &source, bool readOnly,
                                           bool background)
{
    std::shared_ptr<Recordset> rs(new Recordset);
    // Background reading needs a QCoreApplication, because the slices are queued on it with
    // QTimer.
    rs->m_background = background && QCoreApplication::instance();
    rs->m_conn = std::move(conn);
    rs->m_name = source;
    rs->m_readOnly = readOnly;
    const QString trimmed = source.trimmed();
    // Text that starts with SELECT, TRANSFORM or PARAMETERS is read as query text. Anything else
    // is taken as a table name, which the connection resolves from its bare form; an empty answer
    // throws TableNotFound.
    static const QRegularExpression sqlStart(QStringLiteral("^\\s*(SELECT|TRANSFORM|PARAMETERS)\\b"),
                                             QRegularExpression::CaseInsensitiveOption);
    if (sqlStart.match(trimmed).hasMatch()) {
        rs->openQuery(trimmed);
    } else {
        const QString table = rs->m_conn->tableName(bare(trimmed));
        if (table.isEmpty())
            throw EngineError(err::TableNotFound, rs->source(), source);
        rs->openTable(table);
    }
    return rs;
}

// Browses the base table in place: m_browse and m_base are the same quoted name, and nothing is
// dropped on close. The first current row is the lowest rowid at position 0; an empty table leaves
// no current row.
void Recordset::openTable(const QString &table)
{
    m_isTemp = false;
    m_browse = m_base = quoteIdent(table);
    for (const ColumnInfo &c : m_conn->columns(table)) {
        FieldInfo f;
        f.name = f.plainName = c.name;
        f.table = table;
        f.column = f.baseColumn = quoteIdent(c.name);
        f.defaultValue = c.defaultValue;
        typeFromDecl(c.declType, f);
        m_fields.push_back(f);
    }
    // The rowid goes first so that takeRow puts it in slot 0 and the fields start at column 1.
    m_rowColumns = QStringLiteral("rowid, ") + tableColumnsList(m_fields);
    m_selectRow = QStringLiteral("SELECT %1 FROM %2 WHERE rowid = ?").arg(m_rowColumns, m_browse);
    qint64 first = 0;
    if (stepRowid(QStringLiteral("SELECT rowid FROM %1 ORDER BY rowid LIMIT 1").arg(m_browse), 0, false, first))
        setCurrent(first, 0);
}

// Prepares the translated query only to learn its columns, then either hands a join to openKeyset
// or copies the result into a temporary table.
void Recordset::openQuery(const QString &sqlText)
{
    // Removes trailing semicolons, so "SELECT 1;; " becomes "SELECT 1". The text is later embedded
    // after INSERT, where a semicolon would end the statement.
    const auto statement = [](QString s) {
        s = s.trimmed();
        while (s.endsWith(QLatin1Char(';')))
            s = s.left(s.size() - 1).trimmed();
        return s;
    };
    const QString sql = statement(engineSql(sqlText));
    // This variant compares text as ASCII; it is empty when there is none. It is tried first, and
    // the exact sql takes over if it fails.
    QString fastSql = engineSqlAsciiSort(sqlText);
    if (!fastSql.isEmpty())
        fastSql = statement(fastSql);

    sqlite3_stmt *st = m_conn->prepare(sql, source());
    const int n = sqlite3_column_count(st);
    QStringList tables;
    // Becomes false for a query with no columns or with any computed column, since such a column
    // has no table name.
    bool allFromTable = n > 0;
    for (int i = 0; i < n; ++i) {
        FieldInfo f;
        f.name = QString::fromUtf8(sqlite3_column_name(st, i));
        const char *table = sqlite3_column_table_name(st, i);
        const char *origin = sqlite3_column_origin_name(st, i);
        const char *decl = sqlite3_column_decltype(st, i);
        f.table = table ? QString::fromUtf8(table) : QString();
        f.plainName = origin ? QString::fromUtf8(origin) : f.name;
        typeFromDecl(decl ? QString::fromUtf8(decl) : QString(), f);
        if (f.table.isEmpty())
            allFromTable = false;
        else if (!tables.contains(f.table, Qt::CaseInsensitive))
            tables << f.table;
        // Storage columns are named by position, so duplicate or unusual result names cannot clash
        // in the temporary table.
        f.column = quoteIdent(QStringLiteral("c%1").arg(i));
        m_fields.push_back(f);
    }
    sqlite3_finalize(st);

    // Columns whose name occurs twice answer to "table.column", as in Jet.
    // Count first: renaming while counting would leave the last of a pair plain.
    std::vector<char> shared(m_fields.size(), 0);
    // Each pair of names is compared without regard to case. Two "ID" columns from Orders and
    // Customers become "Orders.ID" and "Customers.ID", while a duplicate without a table keeps its
    // plain name.
    for (size_t i = 0; i < m_fields.size(); ++i)
        for (size_t j = 0; j < m_fields.size(); ++j)
            if (i != j && m_fields[i].name.compare(m_fields[j].name, Qt::CaseInsensitive) == 0)
                shared[i] = 1;
    for (size_t i = 0; i < m_fields.size(); ++i)
        if (shared[i] && !m_fields[i].table.isEmpty())
            m_fields[i].name = m_fields[i].table + QLatin1Char('.') + m_fields[i].plainName;

    // A query counts as one-table only when every column comes from the same single table and
    // isPlainOneTableSelect accepts the text. Every other query is first tried as a keyset and is
    // copied when openKeyset returns false.
    const bool oneTable = allFromTable && tables.size() == 1 && isPlainOneTableSelect(sql);
    if (!oneTable && openKeyset(sql))
        return;
    QString insertSql = sql;
    if (oneTable) {
        // Inserts "<table>.rowid, " right after SELECT [ALL], so "SELECT Name FROM T" reads the
        // rowid of T first. If the head does not match, m_base stays empty and the copy keeps no
        // base rowid.
        static const QRegularExpression head(QStringLiteral("^\\s*SELECT(\\s+ALL)?\\s+"),
                                             QRegularExpression::CaseInsensitiveOption);
        const auto m = head.match(sql);
        if (m.hasMatch()) {
            const auto withRowid = [&](const QString &s) {
                return s.left(m.capturedEnd()) + quoteIdent(tables.first()) + QStringLiteral(".rowid, ")
                       + s.mid(m.capturedEnd());
            };
            insertSql = withRowid(sql);
            if (!fastSql.isEmpty())
                fastSql = withRowid(fastSql);
            m_base = quoteIdent(tables.first());
            const auto &cols = m_conn->columns(tables.first());
            // Each field is written back through its origin name and takes that column's default;
            // names are matched without regard to case.
            for (FieldInfo &f : m_fields) {
                f.baseColumn = quoteIdent(f.plainName);
                for (const ColumnInfo &c : cols)
                    if (c.name.compare(f.plainName, Qt::CaseInsensitive) == 0)
                        f.defaultValue = c.defaultValue;
            }
        }
    }

    // m_dense tells the moving code that a rowid is position + 1, as it is for rows inserted in
    // order into a fresh table.
    m_isTemp = true;
    m_dense = true;
    const QString tempName = QStringLiteral("_rs%1").arg(m_conn->nextTempId());
    m_browse = QStringLiteral("temp.") + quoteIdent(tempName);
    QStringList defs, cols;
    // When a base table is known, __base holds each row's rowid in it, and m_rowColumns reads it
    // first so that m_row[0] is the rowid writes go to.
    if (!m_base.isEmpty()) {
        defs << QStringLiteral("__base INTEGER");
        cols << QStringLiteral("__base");
    }
    for (int i = 0; i < n; ++i) {
        const FieldInfo &f = m_fields[size_t(i)];
        // Text and Memo compare under JETTEXT and dates are stored as TEXT. A size-0 Text column
        // (an expression) gets no declared type, so each value keeps its own type.
        QString type = f.type == ftype::Text || f.type == ftype::Memo ? QStringLiteral("TEXT COLLATE JETTEXT")
                       : f.type == ftype::Double                      ? QStringLiteral("REAL")
                       : f.type == ftype::Date                        ? QStringLiteral("TEXT")
                                                                      : QStringLiteral("INTEGER");
        if (f.size == 0 && f.type == ftype::Text)
            type.clear(); // expressions keep the type of their values
        defs << f.column + QLatin1Char(' ') + type;
        cols << f.column;
    }
    m_conn->execTemporary(QStringLiteral("CREATE TEMP TABLE %1 (%2)").arg(quoteIdent(tempName), defs.join(QLatin1String(", "))),
                 source());
    const QString insertHead = QStringLiteral("INSERT INTO %1 (%2) ").arg(m_browse, cols.join(QLatin1String(", ")));
    bool filled = false;
    if (!fastSql.isEmpty()) {
        try {
            m_conn->execTemporary(insertHead + fastSql, source());
            filled = true;
        } catch (const EngineError &e) {
            // A sorted text beyond ASCII: the statement wrote nothing, the exact one runs.
            if (!e.text().contains(QLatin1String(kBeyondAscii)))
                throw;
        }
    }
    if (!filled)
        m_conn->execTemporary(insertHead + insertSql, source());
    // The count of rows the INSERT just wrote; it must be read right after that statement.
    m_count = long(sqlite3_changes(m_conn->db(source())));
    m_rowColumns = (m_base.isEmpty() ? QStringLiteral("rowid, ") : QStringLiteral("__base, ")) + tableColumnsList(m_fields);
    m_selectRow = QStringLiteral("SELECT %1 FROM %2 WHERE rowid = ?").arg(m_rowColumns, m_browse);
    // The first copied row has temporary rowid 1 and position 0.
    if (m_count > 0)
        setCurrent(1, 0);
}

// Returns false when the query is not a plain join, when the row statement reads a different
// number of columns, or when a statement fails to prepare; the caller then copies the query. A key
// is one rowid per joined table, and a row's number in the keyset is its position + 1.
bool Recordset::openKeyset(const QString &sql)
{
    const auto join = plainJoin(sql);
    if (!join)
        return false;
    const int n = int(join->refs.size());
    QStringList rowids, bound, tables;
    for (int k = 0; k < n; ++k) {
        const QString ref = join->refs.at(k), table = join->tables.at(k);
        // With refs [o, c] on Orders and Customers this gives "o.rowid, c.rowid", "o.rowid = ?1
        // AND c.rowid = ?2" and "Orders AS o", "Customers AS c". A table without an alias is named
        // on its own.
        rowids << ref + QStringLiteral(".rowid");
        bound << QStringLiteral("%1.rowid = ?%2").arg(ref).arg(k + 1);
        tables << (ref == table ? table : table + QStringLiteral(" AS ") + ref);
    }
    // Rows with equal sort values go as the index of the first sort column
    // holds them: by that column's own case-blind text, the index's further
    // columns and the rowid of its table, then by the other tables' rowids
    // in the query's order, all in the direction of the first sort term. A
    // walk of that index, forwards or backwards, then serves the whole
    // order without collecting a group of equal values (a city's own place,
    // the juridical persons' missing family names).
    struct Ties
    {
        QStringList terms; // each with its direction
        int lead = -1;
        // That column's case-blind index ("" when it has none) and its further columns.
        QString index;
        QStringList tail;
    };
    // Without ORDER BY the tie terms are just the rowids in query order, ascending. Otherwise only
    // the first sort term is examined, and the direction of that term is applied to every tie
    // term.
    const Ties ties = [&] {
        Ties t;
        QStringList order = rowids;
        bool descending = false;
        if (!join->order.isEmpty()) {
            QString first = withoutDirection(topLevelParts(join->order).front(), &descending);
            static const QRegularExpression collation(QStringLiteral("\\s+COLLATE\\s+(\\w+)\\s*$"),
                                                      QRegularExpression::CaseInsensitiveOption);
            const auto m = collation.match(first);
            // The term counts as German-order only when it ends in COLLATE JETTEXT, compared
            // without regard to case.
            const bool german = m.hasMatch() && m.captured(1).compare(QLatin1String("JETTEXT"), Qt::CaseInsensitive) == 0;
            first.remove(collation);
            QString column;
            // refOf returns -1 when the term is not "ref.column". No table then leads, and the
            // ties stay the plain rowids.
            t.lead = refOf(first, join->refs, &column);
            if (t.lead >= 0) {
                // The lead table's rowid moves to the front: with lead 1, [o.rowid, c.rowid]
                // becomes [c.rowid, o.rowid].
                order.move(t.lead, 0);
                t.index = caseBlindIndexOn(join->tables.at(t.lead), column);
                t.tail = indexTail(t.index);
                if (german)
                    t.terms << first + QStringLiteral(" COLLATE NOCASE");
                for (const QString &c : std::as_const(t.tail))
                    t.terms << QStringLiteral("%1.[%2] COLLATE NOCASE").arg(join->refs.at(t.lead), c);
            }
        }
        t.terms += order;
        if (descending)
            for (QString &term : t.terms)
                term += QStringLiteral(" DESC");
        return t;
    }();
    // The exact statement names each tie term as an expression ("+t.rowid"):
    // named plainly, a rowid lets the planner walk a table in rowid order to
    // serve it, which breaks the order of the joins.
    QStringList tieTerms = ties.terms;
    for (QString &term : tieTerms)
        term.prepend(QLatin1Char('+'));
    // Selects only the key tuples, with the query's own FROM and WHERE. When there is an ORDER BY,
    // its byte-key form comes first and the tie terms follow; without one, no tie terms are added.
    const QString keys = QStringLiteral("SELECT %1 FROM %2%3%4")
                             .arg(rowids.join(QLatin1String(", ")), join->from,
                                  join->where.isEmpty() ? QString() : QStringLiteral(" WHERE ") + join->where,
                                  join->order.isEmpty() ? QString()
                                                        : QStringLiteral(" ORDER BY ") + bySortKeys(join->order)
                                                              + QStringLiteral(", ") + tieTerms.join(QLatin1String(", ")));
    // The query's select list over the tables joined by CROSS JOIN, which SQLite does not reorder,
    // and narrowed to exactly one combination by the bound rowids.
    const QString row = QStringLiteral("SELECT %1 FROM %2 WHERE %3")
                            .arg(join->select, tables.join(QLatin1String(" CROSS JOIN ")), bound.join(QLatin1String(" AND ")));
    m_keyRefs = join->refs;
    m_keyTables = tables;
    m_keyFrom = join->from;
    m_keyWhere = join->where;
    // When one table holds every sort term, its rows alone are sorted and
    // the join's rows looked up in their order; by one text column with a
    // case-blind index, piece by piece through that index, at a cost that
    // does not depend on how the values are spread.
    std::optional<SortedWalk::Plan> walk;
    // A walk plan is built only for background reading. The caseBlindIndex callback answers the
    // same tail whatever table and column it is asked about.
    if (m_background)
        // The plan asks about the first sort column only: its index was looked up above.
        walk = sortedWalkPlan(
            *join, tables, rowids,
            [&ties](const QString &, const QString &) -> std::optional<QStringList> {
                if (ties.index.isEmpty())
                    return std::nullopt;
                return ties.tail;
            },
            [this, &ties](const QString &table, const QString &first, const QString &second) {
                // With ties as the sort column's own index breaks them.
                return ties.tail.isEmpty() && pairedIndexOn(table, first, second);
            });
    std::unique_ptr<SortedWalk> walker;
    sqlite3_stmt *keyStatement = nullptr;
    try {
        // The select list must read the same columns through the rowids.
        sqlite3_stmt *st = m_conn->prepare(row, source());
        // If the rowid lookup yields another number of columns than the prepared query, the keyset
        // would misread the fields, so the query is copied instead.
        const bool same = sqlite3_column_count(st) == int(m_fields.size());
        sqlite3_finalize(st);
        if (!same)
            return false;
        // A walker that fails to build leaves the exact statement to serve. FarMatch is set up
        // only when the plan names a column.
        if (walk) {
            try {
                walker = std::make_unique<SortedWalk>(m_conn, *walk, source());
                if (!walk->column.isEmpty())
                    m_farMatch = std::make_unique<FarMatch>(walk->column, *walk);
            } catch (const EngineError &) {
                // The exact statement serves.
            }
        }
        // The exact statement is prepared only when no walker was built.
        if (!keyStatement && !walker)
            keyStatement = m_conn->prepare(keys, source());
    } catch (const EngineError &) {
        // A query this reading does not understand is copied as it stands.
        return false;
    }
    // m_keyset makes close and the destructor skip the drop, because this path created no
    // temporary table.
    m_isTemp = true;
    m_dense = true;
    m_keyset = true;
    m_keysetRow = row;
    // m_keys gets the key width n, the statement or the walker, and a callback that reads all the
    // keys.
    m_keys.start(m_conn.get(), source(), n, keys, keyStatement, std::move(walker), [this] { readAllKeys(); });
    // In the background the first s_firstRows keys are read now. Then, when s_atOnce is positive,
    // more keys are read within that budget, with no limit on rows, and the rest is queued in
    // slices.
    if (m_background) {
        // The first rows and some more now, the rest between events.
        readKeys(s_firstRows);
        if (s_atOnce > 0)
            readKeys(std::numeric_limits<long>::max(), s_atOnce);
        readKeysLater();
    } else {
        readAllKeys();
    }
    // A first current row exists only when at least one key was read.
    if (keyRows() > 0)
        setCurrent(1, 0);
    return true;
}

// A grid's first window, and 40 ms more: a list of some thousand rows is
// complete with its count when it opens.
long Recordset::s_firstRows = 256;
// A budget of 0 or less skips the read within a budget at open.
qint64 Recordset::s_atOnce = 40'000'000;
// By default a slice is not limited by a number of rows, only by its budget.
long Recordset::s_sliceRows = std::numeric_limits<long>::max();

// Row counts are raised to at least 1; the budget is kept as given, so 0 or less turns the read at
// open off.
void Recordset::setReadAtOnce(long firstRows, qint64 budget, long rowsBetweenEvents)
{
    s_firstRows = std::max(1L, firstRows);
    s_atOnce = budget;
    s_sliceRows = std::max(1L, rowsBetweenEvents);
}

// Returns true at once when enough keys are known; otherwise it returns what m_keys.read reports.
// Callers treat true as "row number `rows` exists": moveFirst calls readKeys(1), and
// setAbsolutePosition calls readKeys(pos + 1).
bool Recordset::readKeys(long rows, qint64 budget)
{
    if (keyRows() >= rows)
        return true;
    // Rows placed far ahead by a search are passed to the reader, so that metAt can report where
    // the reading reaches them.
    m_keys.watchFor(m_farKeys.empty() ? nullptr : m_farKeys.data());
    const bool known = m_keys.read(rows, budget);
    // Placed once the reading has passed the far rows by a page: a grid then
    // shows the rows around them where they stood.
    if (!m_farKeys.empty() && ((m_keys.metAt() >= 0 && keyRows() >= m_keys.metAt() + kFarRows) || !readingOn()))
        settleFar();
    return known;
}

void Recordset::readAllKeys()
{
    // The reading goes on in its own order. The exact statement would be
    // about as quick over the whole list, but sorts all of it in memory: a
    // list of millions of rows held hundreds of megabytes for it.
    readKeys(std::numeric_limits<long>::max());
}

// At most one slice is queued at a time. The task holds only a weak pointer, so a set destroyed
// before it runs is skipped, as is a set that has been closed.
void Recordset::readKeysLater()
{
    if (!readingOn() || m_sliceQueued)
        return;
    m_sliceQueued = true;
    // A short slice at a time keeps the window answering keys and repaints.
    QTimer::singleShot(0, QCoreApplication::instance(), [weak = weak_from_this()] {
        const auto rs = weak.lock();
        if (!rs)
            return;
        rs->m_sliceQueued = false;
        if (rs->m_closed)
            return;
        if (rs->readingOn()) {
            const long known = rs->keyRows();
            try {
                // Asks for s_sliceRows more keys, clamped so the sum cannot overflow; with the
                // default maximum any target is the maximum. The budget in the same unit as
                // s_atOnce's 40'000'000 for 40 ms is 8 ms.
                rs->readKeys(known > std::numeric_limits<long>::max() - s_sliceRows ? std::numeric_limits<long>::max()
                                                                                    : known + s_sliceRows,
                             8'000'000);
            } catch (const EngineError &) {
                // Reported to whoever reads the set next.
            }
        }
        // Queues the next slice; this returns at once once reading has stopped, which ends the
        // chain.
        rs->readKeysLater();
        // Rows read by a move or a search since the last slice count too.
        if (rs->keyRows() != rs->m_rowsTold || !rs->readingOn()) {
            rs->m_rowsTold = rs->keyRows();
            if (rs->m_onRows)
                rs->m_onRows();
        }
    });
}

// For a keyset, m_keys.lastKeys may give the last row's keys without reading every key; an empty
// answer means an empty set. Otherwise the last row is read through recordCount and readRows. An
// empty set gives a null value.
QVariant Recordset::lastValue(const QString &name)
{
    requireOpen();
    const int index = fieldIndex(name);
    if (index < 0)
        throw EngineError(err::ItemNotFound, source(), name);
    if (std::vector<qint64> keys; m_keys.lastKeys(keys)) {
        if (keys.empty())
            return {};
        std::vector<QVariant> row;
        readKeysetRow(keys, row);
        // Slot 0 of a raw keyset row is reserved, so field i is at i + 1. The value is converted
        // here because readKeysetRow returns raw values.
        return convertRead(index, row[size_t(index) + 1]);
    }
    const long count = recordCount();
    if (count == 0)
        return {};
    const auto rows = readRows(count - 1, 1);
    return rows.empty() ? QVariant() : rows.front()[size_t(index)];
}

// Finds the alphabetically first non-partial index whose leading column is `column` (matched
// without regard to case) with NOCASE collation and ascending order. The answer is "" when there
// is none.
QString Recordset::caseBlindIndexOn(const QString &table, const QString &column)
{
    sqlite3_stmt *st = m_conn->cached(
        QStringLiteral("SELECT il.name FROM pragma_index_list(?1) il WHERE il.partial = 0 AND EXISTS (SELECT 1 FROM "
                       "pragma_index_xinfo(il.name) x WHERE x.seqno = 0 AND x.name = ?2 COLLATE NOCASE "
                       "AND x.coll = 'NOCASE' AND x.desc = 0) ORDER BY il.name LIMIT 1"),
        source());
    StmtGuard guard(st);
    bindValue(st, 1, bare(table));
    bindValue(st, 2, column);
    return sqlite3_step(st) == SQLITE_ROW ? QString::fromUtf8(reinterpret_cast<const char *>(sqlite3_column_text(st, 0)))
                                          : QString();
}

// True when a non-partial index has exactly two key columns and both are NOCASE and ascending,
// named `first` then `second`. Names are joined with a newline and compared without regard to
// case, so a column with another collation drops out of the join and the index does not match.
bool Recordset::pairedIndexOn(const QString &table, const QString &first, const QString &second)
{
    sqlite3_stmt *st = m_conn->cached(
        QStringLiteral("SELECT 1 FROM pragma_index_list(?1) il WHERE il.partial = 0 AND (SELECT group_concat(x.name, "
                       "char(10)) FROM (SELECT name FROM pragma_index_xinfo(il.name) WHERE key = 1 AND cid >= 0 AND "
                       "coll = 'NOCASE' AND desc = 0 ORDER BY seqno) x) = ?2 || char(10) || ?3 COLLATE NOCASE "
                       "AND (SELECT count(*) FROM pragma_index_xinfo(il.name) WHERE key = 1) = 2 LIMIT 1"),
        source());
    StmtGuard guard(st);
    bindValue(st, 1, bare(table));
    bindValue(st, 2, first);
    bindValue(st, 3, second);
    return sqlite3_step(st) == SQLITE_ROW;
}

// The index's key columns after the first, in index order, leaving out rowid and expression
// columns (cid < 0). An empty index name gives an empty list.
QStringList Recordset::indexTail(const QString &index)
{
    QStringList columns;
    if (index.isEmpty())
        return columns;
    sqlite3_stmt *st = m_conn->cached(
        QStringLiteral("SELECT name FROM pragma_index_xinfo(?1) WHERE seqno > 0 AND key = 1 AND cid >= 0 ORDER BY seqno"),
        source());
    StmtGuard guard(st);
    bindValue(st, 1, index);
    while (sqlite3_step(st) == SQLITE_ROW)
        columns << QString::fromUtf8(reinterpret_cast<const char *>(sqlite3_column_text(st, 0)));
    return columns;
}

// For a keyset only the keys read so far are counted, without forcing the rest to be read.
long Recordset::rowsKnown()
{
    requireOpen();
    return m_keyset ? keyRows() : recordCount();
}

// Binds each key to ?1..?n in order. A missing combination makes stepToRow mark the row deleted
// and throw. Slot 0 stays null because a joined row has no single rowid to write to.
void Recordset::readKeysetRow(const std::vector<qint64> &keys, std::vector<QVariant> &into)
{
    sqlite3_stmt *st = m_conn->cached(m_keysetRow, source());
    StmtGuard g(st);
    for (size_t k = 0; k < keys.size(); ++k)
        sqlite3_bind_int64(st, int(k) + 1, keys[k]);
    stepToRow(st, m_keysetRow);
    into.resize(m_fields.size() + 1);
    into[0] = QVariant();
    for (size_t i = 0; i < m_fields.size(); ++i)
        into[i + 1] = columnValue(st, int(i));
}

// Drops the copy only if close has not already done so. Errors are swallowed, since a destructor
// must not throw.
Recordset::~Recordset()
{
    dropCursor();
    endKeyStatement();
    if (!m_closed && m_isTemp && !m_keyset && m_conn && m_conn->alive()) {
        try {
            m_conn->dropTemporary(m_browse, source());
        } catch (const EngineError &) {
        }
    }
}

// m_closed is set first, so a second close throws ObjectClosed and the destructor does not drop
// again.
void Recordset::close()
{
    if (m_closed)
        throw EngineError(err::ObjectClosed, source());
    m_closed = true;
    dropCursor();
    endKeyStatement();
    if (m_isTemp && !m_keyset && m_conn && m_conn->alive())
        m_conn->dropTemporary(m_browse, source());
    m_conn.reset();
    m_hasCurrent = false;
    m_mode = EditMode::None;
}

// ---------------------------------------------------------------- state

void Recordset::requireOpen() const
{
    // A connection that is no longer alive counts as closed as well.
    if (m_closed || !m_conn || !m_conn->alive())
        throw EngineError(err::ObjectClosed, source());
}

// Deletion is checked first, so a removed current row reports RecordDeleted rather than
// NoCurrentRecord.
void Recordset::requireCurrent() const
{
    requireOpen();
    if (m_deleted)
        throw EngineError(err::RecordDeleted, source());
    if (!m_hasCurrent)
        throw EngineError(err::NoCurrentRecord, source());
}

void Recordset::checkIndex(int index) const
{
    if (index < 0 || index >= int(m_fields.size()))
        throw EngineError(err::ItemNotFound, source(), QString::number(index));
}

// Runs a cached statement whose first column is an int64, binding arg to ?1 only when bindArg is
// true. It is used both for rowid lookups and for counts. `out` is left untouched when there is no
// row, and any error other than "done" is raised.
bool Recordset::stepRowid(const QString &sql, qint64 arg, bool bindArg, qint64 &out)
{
    sqlite3_stmt *st = m_conn->cached(sql, source());
    StmtGuard g(st);
    if (bindArg)
        sqlite3_bind_int64(st, 1, arg);
    const int rc = sqlite3_step(st);
    if (rc == SQLITE_ROW) {
        out = sqlite3_column_int64(st, 0);
        return true;
    }
    if (rc != SQLITE_DONE)
        m_conn->raise(rc, source(), sql);
    return false;
}

// Marks the row unloaded, so the next loadRow reads it. Leaving the far rows bumps the shown
// generation.
void Recordset::setCurrent(qint64 rowid, long pos)
{
    // Off the far rows: the grid shows the rows known again.
    if (m_farRow >= 0)
        ++m_shownGeneration;
    m_farRow = -1;
    m_rowid = rowid;
    m_hasCurrent = true;
    m_deleted = false;
    m_bof = m_eof = false;
    m_pos = pos;
    m_rowLoaded = false;
}

// Reads the current row once. For a keyset, a far row's keys sit in m_farKeys at m_farRow × width;
// otherwise the row number is rowid - 1, and a number outside 1..keyRows raises SQLITE_NOTFOUND. A
// table or a copy reads by rowid from column 0.
void Recordset::loadRow()
{
    if (m_rowLoaded)
        return;
    if (m_keyset) {
        std::vector<qint64> keys;
        if (m_farRow >= 0) {
            const auto at = m_farKeys.begin() + qsizetype(m_farRow) * m_keys.width();
            keys.assign(at, at + m_keys.width());
            readKeysetRow(keys, m_row);
            m_rowLoaded = true;
            return;
        }
        if (m_rowid < 1 || m_rowid > keyRows())
            m_conn->raise(SQLITE_NOTFOUND, source(), m_keys.sql());
        keysFromRow(long(m_rowid - 1), keys);
        readKeysetRow(keys, m_row);
        m_rowLoaded = true;
        return;
    }
    sqlite3_stmt *st = m_conn->cached(m_selectRow, source());
    StmtGuard g(st);
    sqlite3_bind_int64(st, 1, m_rowid);
    stepToRow(st, m_selectRow);
    takeRow(st, 0);
}

void Recordset::stepToRow(sqlite3_stmt *st, const QString &sql)
{
    const int rc = sqlite3_step(st);
    if (rc == SQLITE_DONE) {
        // Deleted through another set or statement.
        m_deleted = true;
        throw EngineError(err::RecordDeleted, source());
    }
    if (rc != SQLITE_ROW)
        m_conn->raise(rc, source(), sql);
}

// m_row has one slot more than the fields: slot 0 holds the rowid writes go to, and field i comes
// from column first + i + 1.
void Recordset::takeRow(sqlite3_stmt *st, int first)
{
    m_row.resize(m_fields.size() + 1);
    m_row[0] = columnValue(st, first); // rowid of the row in the table writes go to
    for (size_t i = 0; i < m_fields.size(); ++i)
        m_row[i + 1] = columnValue(st, first + int(i) + 1);
    m_rowLoaded = true;
}

// ---------------------------------------------------------------- moving

void Recordset::moveFirst()
{
    requireOpen();
    m_mode = EditMode::None;
    // A keyset's rowid is its position + 1.
    qint64 r = m_keyset ? 1 : 0;
    // An empty set ends with both BOF and EOF set and throws NoCurrentRecord.
    if (m_keyset ? !readKeys(1)
                 : !stepRowid(QStringLiteral("SELECT rowid FROM %1 ORDER BY rowid LIMIT 1").arg(m_browse), 0, false, r)) {
        m_hasCurrent = false;
        m_bof = m_eof = true;
        throw EngineError(err::NoCurrentRecord, source());
    }
    setCurrent(r, 0);
    notifyMove();
}

void Recordset::moveLast()
{
    requireOpen();
    m_mode = EditMode::None;
    qint64 r = 0;
    if (m_keyset) {
        // The last keyset row is known only after every key has been read.
        readAllKeys();
        r = keyRows();
    }
    if (m_keyset ? r == 0
                 : !stepRowid(QStringLiteral("SELECT rowid FROM %1 ORDER BY rowid DESC LIMIT 1").arg(m_browse), 0, false,
                              r)) {
        m_hasCurrent = false;
        m_bof = m_eof = true;
        throw EngineError(err::NoCurrentRecord, source());
    }
    // A table set also walks rows that other handles added since the count
    // was taken; after MoveLast the count must be complete.
    if (!m_isTemp)
        invalidateCount();
    setCurrent(r, recordCount() - 1);
    notifyMove();
}

void Recordset::moveNext()
{
    requireOpen();
    if (m_eof)
        throw EngineError(err::NoCurrentRecord, source());
    m_mode = EditMode::None;
    // Inside a block of far rows, a move steps within that block; otherwise the far rows are
    // resolved first.
    if (m_farRow >= 0 && m_farRow + 1 < farRows()) {
        setFarCurrent(m_farRow + 1);
        notifyMove();
        return;
    }
    resolveFar();
    // A deleted current row still anchors the move, so the next row is the one after where it
    // stood. The next row takes over the deleted row's position: at position 4, deleted gives 4,
    // not deleted gives 5, and an unknown position stays -1.
    const qint64 from = (m_hasCurrent || m_deleted) ? m_rowid : kBeforeFirst;
    const long pos = m_pos < 0 ? -1 : (m_deleted ? m_pos : (m_hasCurrent ? m_pos + 1 : 0));
    qint64 r = 0;
    // A keyset's rowid is its position + 1; the row after `from` is number from + 1.
    const qint64 after = from == kBeforeFirst ? 0 : from;
    const bool next = m_keyset ? readKeys(long(after) + 1) && (r = after + 1) > 0
                               : stepRowid(QStringLiteral("SELECT rowid FROM %1 WHERE rowid > ? ORDER BY rowid LIMIT 1")
                                               .arg(m_browse),
                                           from, true, r);
    if (next) {
        setCurrent(r, (m_hasCurrent || m_deleted) ? pos : 0);
        notifyMove();
        return;
    }
    // Past the end: EOF is set and the position is -1; an empty set is at BOF as well.
    m_hasCurrent = false;
    m_deleted = false;
    m_rowid = kAfterLast;
    m_eof = true;
    m_pos = -1;
    if (recordCount() == 0)
        m_bof = true;
    notifyMove();
}

void Recordset::movePrevious()
{
    requireOpen();
    if (m_bof)
        throw EngineError(err::NoCurrentRecord, source());
    m_mode = EditMode::None;
    // At far row 0 the move falls through and resolves the far rows.
    if (m_farRow > 0) {
        setFarCurrent(m_farRow - 1);
        notifyMove();
        return;
    }
    resolveFar();
    // From after the last row, a keyset reads every key, and from becomes count + 1 so that the
    // previous row is the last one.
    qint64 from = (m_hasCurrent || m_deleted) ? m_rowid : kAfterLast;
    const long pos = (m_hasCurrent || m_deleted) && m_pos > 0 ? m_pos - 1 : -1;
    qint64 r = 0;
    if (m_keyset && from == kAfterLast) {
        readAllKeys();
        from = keyRows() + 1;
    }
    const bool previous = m_keyset ? from > 1 && (r = from - 1) > 0
                                   : stepRowid(QStringLiteral("SELECT rowid FROM %1 WHERE rowid < ? ORDER BY rowid DESC LIMIT 1")
                                                   .arg(m_browse),
                                               from, true, r);
    if (previous) {
        setCurrent(r, pos);
        notifyMove();
        return;
    }
    m_hasCurrent = false;
    m_deleted = false;
    m_rowid = kBeforeFirst;
    m_bof = true;
    m_pos = -1;
    if (recordCount() == 0)
        m_eof = true;
    notifyMove();
}

// A keyset reads every key, which can block. Other sets cache the count, and -1 means not yet
// counted.
long Recordset::recordCount()
{
    requireOpen();
    if (m_keyset) {
        readAllKeys();
        return keyRows();
    }
    if (m_count < 0) {
        qint64 c = 0;
        stepRowid(QStringLiteral("SELECT count(*) FROM %1").arg(m_browse), 0, false, c);
        m_count = long(c);
    }
    return m_count;
}

// An unknown position is derived: rowid - 1 for a dense set; otherwise the number of smaller
// rowids, so with rowids 3, 7, 9 the current row 9 is at position 2.
long Recordset::absolutePosition()
{
    requireOpen();
    resolveFar();
    if (!m_hasCurrent)
        return -1;
    if (m_pos < 0) {
        if (m_dense) {
            m_pos = long(m_rowid - 1);
        } else {
            qint64 c = 0;
            stepRowid(QStringLiteral("SELECT count(*) FROM %1 WHERE rowid < ?").arg(m_browse), m_rowid, true, c);
            m_pos = long(c);
        }
    }
    return m_pos;
}

void Recordset::setAbsolutePosition(long pos)
{
    requireOpen();
    // A keyset checks the position by reading up to pos + 1 keys; other sets check it against the
    // count.
    if (pos < 0 || (m_keyset ? !readKeys(pos + 1) : pos >= recordCount()))
        throw EngineError(err::InvalidArgument, source(), QString::number(pos));
    m_mode = EditMode::None;
    qint64 r = 0;
    bool ok = false;
    if (m_keyset) {
        ok = true; // read above
        r = pos + 1;
    } else if (m_dense) {
        ok = stepRowid(QStringLiteral("SELECT rowid FROM %1 WHERE rowid = ?").arg(m_browse), pos + 1, true, r);
    } else {
        // A sparse table skips pos rows in rowid order: pos 2 over rowids 3, 7, 9 gives 9.
        ok = stepRowid(QStringLiteral("SELECT rowid FROM %1 ORDER BY rowid LIMIT 1 OFFSET ?").arg(m_browse), pos, true, r);
    }
    if (!ok)
        throw EngineError(err::InvalidArgument, source(), QString::number(pos));
    setCurrent(r, pos);
    notifyMove();
}

// Returns up to `count` converted rows from position `first`, fewer at the end, and none for a
// negative first or a count of 0. Each keyset row costs one lookup.
std::vector<std::vector<QVariant>> Recordset::readRows(long first, long count)
{
    requireOpen();
    std::vector<std::vector<QVariant>> rows;
    if (first < 0 || count <= 0)
        return rows;
    if (m_keyset) {
        readKeys(first + count);
        const long last = std::min(keyRows(), first + count);
        std::vector<qint64> keys;
        std::vector<QVariant> raw;
        for (long index = first; index < last; ++index) {
            keysFromRow(index, keys);
            readKeysetRow(keys, raw);
            rows.push_back(convertedRow(raw));
        }
        return rows;
    }
    const QString cols = tableColumnsList(m_fields);
    const QString sql = m_dense ? QStringLiteral("SELECT %1 FROM %2 WHERE rowid >= ? ORDER BY rowid LIMIT ?").arg(cols, m_browse)
                                : QStringLiteral("SELECT %1 FROM %2 ORDER BY rowid LIMIT ? OFFSET ?").arg(cols, m_browse);
    sqlite3_stmt *st = m_conn->cached(sql, source());
    StmtGuard g(st);
    if (m_dense) {
        // A dense set reads rowids from first + 1: first 10 with count 5 reads rowids 11 to 15.
        sqlite3_bind_int64(st, 1, first + 1);
        sqlite3_bind_int64(st, 2, count);
    } else {
        sqlite3_bind_int64(st, 1, count);
        sqlite3_bind_int64(st, 2, first);
    }
    int rc;
    while ((rc = sqlite3_step(st)) == SQLITE_ROW) {
        std::vector<QVariant> row(m_fields.size());
        for (size_t i = 0; i < m_fields.size(); ++i)
            row[i] = convertRead(int(i), columnValue(st, int(i)));
        rows.push_back(std::move(row));
    }
    if (rc != SQLITE_DONE)
        m_conn->raise(rc, source(), sql);
    return rows;
}

} // namespace engine
