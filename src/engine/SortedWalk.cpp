#include "engine/SortedWalk.h"

#include "engine/Connection.h"
#include "engine/EngineError.h"
#include "engine/KeyedPiece.h"
#include "engine/SqlFunctions.h"

#include <sqlite3.h>

#include <QByteArray>
#include <algorithm>
#include <cstring>
#include <iterator>
#include <map>

namespace engine {

namespace {

// A sort value as ORDER BY compares it: numbers by value, texts and keys
// by their bytes (the walk only sorts byte keys and plain values), NULLs
// alike.
struct SortValue
{
    int type = SQLITE_NULL;
    qint64 integer = 0;
    double real = 0;
    QByteArray bytes;

    static SortValue of(sqlite3_stmt *st, int col)
    {
        SortValue v;
        v.type = sqlite3_column_type(st, col);
        if (v.type == SQLITE_INTEGER) {
            v.integer = sqlite3_column_int64(st, col);
        } else if (v.type == SQLITE_FLOAT) {
            v.real = sqlite3_column_double(st, col);
        } else if (v.type != SQLITE_NULL) {
            const void *p = v.type == SQLITE_BLOB ? sqlite3_column_blob(st, col) : sqlite3_column_text(st, col);
            v.bytes = QByteArray(static_cast<const char *>(p), sqlite3_column_bytes(st, col));
        }
        return v;
    }
    bool numeric() const { return type == SQLITE_INTEGER || type == SQLITE_FLOAT; }
    double number() const { return type == SQLITE_INTEGER ? double(integer) : real; }
    bool operator==(const SortValue &o) const;
};

// SQLite's order of values of different kinds: NULL, numbers, texts, blobs.
int kindRank(int type)
{
    switch (type) {
    case SQLITE_NULL:
        return 0;
    case SQLITE_INTEGER:
    case SQLITE_FLOAT:
        return 1;
    case SQLITE_TEXT:
        return 2;
    default:
        return 3;
    }
}

int compare(const SortValue &a, const SortValue &b)
{
    const int ra = kindRank(a.type), rb = kindRank(b.type);
    if (ra != rb)
        return ra < rb ? -1 : 1;
    if (ra == 0)
        return 0;
    if (ra == 1) {
        if (a.type == SQLITE_INTEGER && b.type == SQLITE_INTEGER)
            return a.integer < b.integer ? -1 : a.integer > b.integer ? 1 : 0;
        return a.number() < b.number() ? -1 : a.number() > b.number() ? 1 : 0;
    }
    const int c = std::memcmp(a.bytes.constData(), b.bytes.constData(), size_t(std::min(a.bytes.size(), b.bytes.size())));
    if (c != 0)
        return c < 0 ? -1 : 1;
    return a.bytes.size() < b.bytes.size() ? -1 : a.bytes.size() > b.bytes.size() ? 1 : 0;
}

bool SortValue::operator==(const SortValue &o) const
{
    return compare(*this, o) == 0;
}

struct Entry
{
    SortValue key;
    qint64 rowid = 0;
};

} // namespace

// Groups of lead rows, in the sort's order, each group's rowids ascending.
class SortedWalk::Lead
{
public:
    enum class Step { Groups, Pending, End };
    virtual ~Lead() = default;
    // Appends the next groups' rowids to `rows` and one past each group's
    // last to `ends`: at least one group unless the lead rows are all
    // handed out (End) or the deadline passed first (Pending: the next call
    // goes on from there).
    virtual Step more(std::vector<qint64> &rows, std::vector<size_t> &ends, const QDeadlineTimer &deadline) = 0;
    virtual bool finished() const = 0;

};

namespace {

// All lead rows sorted by one statement.
class WholeLead : public SortedWalk::Lead
{
public:
    WholeLead(Connection &conn, const QString &sql, const QString &source) : m_conn(conn), m_sql(sql), m_source(source) {}
    Step more(std::vector<qint64> &rows, std::vector<size_t> &ends, const QDeadlineTimer &) override
    {
        if (m_done)
            return Step::End;
        m_done = true;
        sqlite3_stmt *order = m_conn.prepare(m_sql, m_source);
        const int terms = sqlite3_column_count(order) - 1;
        std::vector<SortValue> previous;
        std::vector<SortValue> current(static_cast<size_t>(terms));
        bool open = false;
        int rc;
        while ((rc = sqlite3_step(order)) == SQLITE_ROW) {
            for (int t = 0; t < terms; ++t)
                current[size_t(t)] = SortValue::of(order, t + 1);
            if (open && current != previous)
                ends.push_back(rows.size());
            rows.push_back(sqlite3_column_int64(order, 0));
            open = true;
            std::swap(previous, current);
            current.resize(size_t(terms));
        }
        sqlite3_finalize(order);
        if (rc != SQLITE_DONE)
            m_conn.raise(rc, m_source, m_sql);
        if (open)
            ends.push_back(rows.size());
        return open ? Step::Groups : Step::End;
    }
    bool finished() const override { return m_done; }

private:
    Connection &m_conn;
    QString m_sql, m_source;
    bool m_done = false;
};

// Where a sort's order of two texts is first decided: the text's primary
// key (letters without case and accents, "ß" as "ss"), then the rest.
QByteArray sortKeyOf(const QByteArray &text)
{
    QByteArray key(qsizetype(sortKeyCapacity(int(text.size()))), Qt::Uninitialized);
    auto *k = reinterpret_cast<unsigned char *>(key.data());
    key.truncate(writeSortKey(reinterpret_cast<const unsigned char *>(text.constData()), int(text.size()), k) - k);
    return key;
}

QByteArray primaryOf(const QByteArray &text)
{
    const QByteArray key = sortKeyOf(text);
    return key.left(key.indexOf('\0'));
}

// The whole UTF-8 character of `bytes` that starts at `at`.
QByteArray characterAt(const QByteArray &bytes, qsizetype at)
{
    const auto lead = static_cast<unsigned char>(bytes.at(at));
    const int length = lead < 0xC0 ? 1 : lead < 0xE0 ? 2 : lead < 0xF0 ? 3 : 4;
    return bytes.mid(at, length);
}

int characterCount(const QByteArray &bytes)
{
    int n = 0;
    for (const char b : bytes)
        n += (static_cast<unsigned char>(b) & 0xC0) != 0x80;
    return n;
}

// The lead rows of a sort by one text column with a case-blind index, read
// through that index a piece at a time: all rows without a value, those
// below any character, then the texts piece by piece. A piece holds the
// texts whose primary key starts alike; it is made of stretches of the
// index (the texts that start with some characters, or equal a text), and
// a piece too large to sort at once is opened up by the next character of
// its texts, found by one index lookup each: the texts that end there first
// (equal in the primary key, they differ only in case and accents, and a
// stretch of one text holds them in the order ties go), then one piece for
// each next letter, whatever spelling it has in the texts. So no piece is
// larger than the plan's limit unless its texts are equal, and those come
// straight from the index; what a piece costs does not depend on how the
// texts are spread. Reading and sorting go a slice at a time when a
// deadline is given. `extremeOnly` hands out just the first group: enough
// for the last row, in most lists.
class PiecewiseLead : public SortedWalk::Lead
{
public:
    // With `starts`, only the texts that start with one of them (ASCII
    // letters in small case, as the index folds them).
    PiecewiseLead(Connection &conn, const SortedWalk::Plan &plan, bool descending, const QString &source,
                  bool extremeOnly = false, const std::vector<QByteArray> *starts = nullptr)
        : m_conn(conn), m_source(source), m_descending(descending), m_extremeOnly(extremeOnly),
          m_limit(plan.pieceRows)
    {
        // Every reading goes in the index's order, the direction of the
        // sort: rows with equal keys then come as the sort breaks their ties.
        const QString direction = descending ? QStringLiteral(" DESC") : QString();
        const QString ties = plan.tieOrder(descending);
        const QString inOrder = QStringLiteral(" ORDER BY %1 COLLATE NOCASE%2, %3").arg(plan.column, direction, ties);
        // Every reading leaves out the rows the lead's own condition does.
        const QString filter = plan.leadFilter.isEmpty() ? QString() : QStringLiteral(" AND (%1)").arg(plan.leadFilter);
        const QString head = QStringLiteral("SELECT %1, jet_sortkey(%2) FROM %3 WHERE ").arg(plan.leadRowid, plan.column, plan.leadTable);
        m_nullSql = QStringLiteral("SELECT %1 FROM %2 WHERE %3 IS NULL%4 ORDER BY %5")
                        .arg(plan.leadRowid, plan.leadTable, plan.column, filter, ties);
        m_belowSql = head + QStringLiteral("%1 < ?1 COLLATE NOCASE").arg(plan.column) + filter + inOrder;
        m_rangeSql = QStringLiteral("SELECT %1, %2 FROM %3 WHERE %2 >= ?1 COLLATE NOCASE AND %2 < ?2 COLLATE NOCASE%4")
                         .arg(plan.leadRowid, plan.column, plan.leadTable, filter)
                     + inOrder;
        m_equalSql = QStringLiteral("SELECT %1 FROM %2 WHERE %3 = ?1 COLLATE NOCASE%4")
                         .arg(plan.leadRowid, plan.leadTable, plan.column, filter)
                     + inOrder;
        m_countSql = QStringLiteral("SELECT count(*) FROM (SELECT 1 FROM %1 WHERE %2 >= ?1 COLLATE NOCASE AND %2 < ?2 "
                                    "COLLATE NOCASE%3 LIMIT ?3)")
                         .arg(plan.leadTable, plan.column, filter);
        const QString next = QStringLiteral("SELECT CAST(substr(%1, 1, ?3) AS BLOB) FROM %2 WHERE %1 >= ?1 COLLATE NOCASE%3%4 "
                                            "ORDER BY %1 COLLATE NOCASE LIMIT 1");
        m_nextSql = next.arg(plan.column, plan.leadTable, QStringLiteral(" AND %1 < ?2 COLLATE NOCASE").arg(plan.column), filter);
        m_nextOpenSql = next.arg(plan.column, plan.leadTable, QString(), filter);
        m_anyEqualSql = QStringLiteral("SELECT 1 FROM %1 WHERE %2 = ?1 COLLATE NOCASE%3 LIMIT 1")
                            .arg(plan.leadTable, plan.column, filter);
        // Ascending: no value, below any character, the texts. The texts
        // start as one piece of every primary key, too large to sort.
        Work texts{Work::Texts, Piece{}};
        texts.piece.large = true;
        if (starts) {
            for (const QByteArray &start : *starts)
                texts.piece.stretches.push_back(Stretch{start, primaryOf(start)});
            m_todo = {std::move(texts)};
            return;
        }
        texts.piece.stretches.push_back(Stretch{});
        m_todo = {Work{Work::Null, {}}, Work{Work::Below, {}}, std::move(texts)};
        if (!descending)
            std::reverse(m_todo.begin(), m_todo.end());
    }
    ~PiecewiseLead() override
    {
        for (sqlite3_stmt *st : {m_null, m_range, m_equal, m_count, m_next, m_nextOpen, m_anyEqual})
            sqlite3_finalize(st);
    }

    // Whether every value above ASCII is a text that starts with a whole
    // character: a blob (after every text in the index) or a stray byte
    // would not sort by its first character. Both are index lookups.
    static bool fits(Connection &conn, const SortedWalk::Plan &plan, const QString &source)
    {
        const QString stray = QStringLiteral("SELECT 1 FROM %1 WHERE %2 >= ?1 COLLATE NOCASE AND %2 < ?2 COLLATE NOCASE LIMIT 1")
                                  .arg(plan.leadTable, plan.column);
        const auto any = [&](const QString &sql, bool bind) {
            sqlite3_stmt *st = conn.prepare(sql, source);
            if (bind) {
                sqlite3_bind_text(st, 1, "\x80", 1, SQLITE_STATIC);
                sqlite3_bind_text(st, 2, "\xC2", 1, SQLITE_STATIC);
            }
            const int rc = sqlite3_step(st);
            sqlite3_finalize(st);
            if (rc != SQLITE_ROW && rc != SQLITE_DONE)
                conn.raise(rc, source, sql);
            return rc == SQLITE_ROW;
        };
        return !any(stray, true)
               && !any(QStringLiteral("SELECT 1 FROM (SELECT typeof(%2) AS t FROM %1 WHERE %2 IS NOT NULL ORDER BY %2 "
                                      "COLLATE NOCASE DESC LIMIT 1) WHERE t = 'blob'")
                           .arg(plan.leadTable, plan.column),
                       false);
    }

    Step more(std::vector<qint64> &rows, std::vector<size_t> &ends, const QDeadlineTimer &deadline) override
    {
        const size_t before = ends.size();
        while (ends.size() == before) {
            if (m_todo.empty())
                return Step::End;
            Work &work = m_todo.back();
            if (work.kind == Work::Null) {
                // Half a list can be without a value (the juridical persons'
                // family names): they come straight from the index.
                sqlite3_stmt *st = statement(m_null, m_nullSql);
                const size_t from = rows.size();
                if (!streamRows(st, m_nullSql, rows, ends, deadline, from))
                    continue;
                if (rows.size() > from)
                    ends.push_back(rows.size());
                m_todo.pop_back();
                continue;
            }
            if (work.kind == Work::Below) {
                m_todo.pop_back();
                // Numbers sort here too; there are few such rows.
                std::vector<Entry> entries;
                read(m_belowSql, QByteArray(1, '\x01'), {}, entries);
                if (m_extremeOnly) {
                    extremeGroup(entries, rows, ends);
                } else {
                    sortEntries(entries, m_descending);
                    groupEntries(entries, rows, ends);
                }
                continue;
            }
            Piece &piece = work.piece;
            if (!m_reading) {
                if (piece.equalTexts) {
                    orderEqualTexts(piece);
                } else if (piece.large || larger(piece)) {
                    openUp();
                    continue;
                }
                m_reading = true;
                m_stretchAt = 0;
                m_keyed = KeyedPiece(m_descending, m_extremeOnly);
            }
            if (piece.equalTexts) {
                if (!readEqualTexts(piece, rows, ends, deadline))
                    return Step::Pending;
                continue;
            }
            if (!readPiece(piece, deadline))
                return Step::Pending;
            if (m_extremeOnly) {
                if (const std::vector<qint64> first = m_keyed.firstGroup(); !first.empty()) {
                    rows.insert(rows.end(), first.begin(), first.end());
                    ends.push_back(rows.size());
                }
            } else {
                if (!m_keyed.sort(deadline))
                    return Step::Pending;
                m_keyed.groups(rows, ends);
            }
            m_keyed = KeyedPiece();
            m_reading = false;
            m_todo.pop_back();
        }
        if (m_extremeOnly)
            m_todo.clear();
        return Step::Groups;
    }
    bool finished() const override { return m_todo.empty(); }

private:
    // Texts that start with `text` (its ASCII letters in small case, as the
    // index compares them), or with `equal` those equal to it; `primary` is
    // the primary key of `text`.
    struct Stretch
    {
        QByteArray text, primary;
        bool equal = false;
    };
    // The texts whose primary key starts with `primary`, in stretches in
    // the index's order (ascending). `equalTexts`: every stretch holds one
    // text, equal to `primary` in the primary key. `large`: known to hold
    // more rows than are sorted at once.
    struct Piece
    {
        QByteArray primary;
        std::vector<Stretch> stretches;
        bool equalTexts = false;
        bool large = false;
    };
    struct Work
    {
        enum Kind { Null, Below, Texts } kind;
        Piece piece;
    };
    // Rows of equal texts (or of none) handed out at a time: the groups
    // need not end where the texts change, only where their reading pauses.
    static constexpr size_t kEqualRows = 4096;

    Connection &m_conn;
    QString m_source;
    bool m_descending;
    bool m_extremeOnly;
    int m_limit;
    std::vector<Work> m_todo; // the next at the back
    QString m_nullSql, m_belowSql, m_rangeSql, m_equalSql, m_countSql, m_nextSql, m_nextOpenSql, m_anyEqualSql;
    sqlite3_stmt *m_null = nullptr, *m_range = nullptr, *m_equal = nullptr, *m_count = nullptr, *m_next = nullptr,
                 *m_nextOpen = nullptr, *m_anyEqual = nullptr;
    // The piece at the back being read: the stretch being read (its
    // statement bound and stepping) and the rows so far.
    bool m_reading = false;
    size_t m_stretchAt = 0;
    bool m_bound = false;
    KeyedPiece m_keyed;

    sqlite3_stmt *statement(sqlite3_stmt *&st, const QString &sql)
    {
        if (!st)
            st = m_conn.prepare(sql, m_source);
        return st;
    }
    static void bind(sqlite3_stmt *st, int at, const QByteArray &text)
    {
        sqlite3_bind_text(st, at, text.constData(), int(text.size()), SQLITE_TRANSIENT);
    }
    // SQLITE_ROW or SQLITE_DONE; throws on a failure, the statement reset.
    int step(sqlite3_stmt *st, const QString &sql)
    {
        const int rc = sqlite3_step(st);
        if (rc != SQLITE_ROW && rc != SQLITE_DONE) {
            sqlite3_reset(st);
            m_conn.raise(rc, m_source, sql);
        }
        return rc;
    }

    // The bound just after every text starting with `start` (whole
    // characters, ASCII letters in small case).
    QByteArray pastStart(QByteArray start) const
    {
        if (start.isEmpty() || static_cast<unsigned char>(start.back()) == 0xFF)
            throw EngineError(err::ReservedError, m_source, m_nextSql);
        start.back() = char(start.back() + 1);
        return start;
    }

    // Whether the piece holds more rows than are sorted at once: index
    // lookups that stop at the limit.
    bool larger(const Piece &piece)
    {
        sqlite3_stmt *st = statement(m_count, m_countSql);
        qint64 left = qint64(m_limit) + 1;
        for (const Stretch &s : piece.stretches) {
            bind(st, 1, s.text);
            bind(st, 2, pastStart(s.text));
            sqlite3_bind_int64(st, 3, left);
            step(st, m_countSql);
            left -= sqlite3_column_int64(st, 0);
            sqlite3_reset(st);
            if (left <= 0)
                return true;
        }
        return false;
    }

    // Replaces the piece at the back by the pieces of its texts' next
    // primary letter, the texts that end there first.
    void openUp()
    {
        Piece whole = std::move(m_todo.back().piece);
        m_todo.pop_back();
        const qsizetype depth = whole.primary.size();
        Piece ending{whole.primary, {}, true, false};
        std::map<QByteArray, Piece> next;
        const auto place = [&](Stretch s) {
            const QByteArray letter = characterAt(s.primary, depth);
            Piece &p = next[letter];
            p.primary = whole.primary + letter;
            p.stretches.push_back(std::move(s));
        };
        for (Stretch &s : whole.stretches) {
            if (s.primary.size() > depth) {
                // A "ß" was read as two letters: the stretch goes down whole.
                place(std::move(s));
                continue;
            }
            if (!s.text.isEmpty()) {
                sqlite3_stmt *any = statement(m_anyEqual, m_anyEqualSql);
                bind(any, 1, s.text);
                const bool some = step(any, m_anyEqualSql) == SQLITE_ROW;
                sqlite3_reset(any);
                if (some)
                    ending.stretches.push_back(Stretch{s.text, s.primary, true});
            }
            // Each next character once: a lookup at the first text past
            // those that go on with the one found before.
            const bool open = s.text.isEmpty();
            const QString &sql = open ? m_nextOpenSql : m_nextSql;
            sqlite3_stmt *st = open ? statement(m_nextOpen, m_nextOpenSql) : statement(m_next, m_nextSql);
            const QByteArray to = open ? QByteArray() : pastStart(s.text);
            QByteArray from = s.text + '\x01';
            const int characters = characterCount(s.text) + 1;
            for (;;) {
                bind(st, 1, from);
                if (!open)
                    bind(st, 2, to);
                sqlite3_bind_int(st, 3, characters);
                if (step(st, sql) != SQLITE_ROW) {
                    sqlite3_reset(st);
                    break;
                }
                // The text found starts with the stretch's in another case,
                // perhaps: only its next character is taken.
                const int bytes = sqlite3_column_bytes(st, 0);
                if (bytes <= s.text.size()) {
                    sqlite3_reset(st);
                    throw EngineError(err::ReservedError, m_source, sql);
                }
                QByteArray text = s.text + QByteArray(static_cast<const char *>(sqlite3_column_blob(st, 0)) + s.text.size(),
                                                      bytes - s.text.size());
                sqlite3_reset(st);
                if (text.back() >= 'A' && text.back() <= 'Z')
                    text.back() = char(text.back() - 'A' + 'a');
                from = pastStart(text);
                QByteArray primary = primaryOf(text);
                if (primary.size() <= depth)
                    throw EngineError(err::ReservedError, m_source, sql);
                place(Stretch{std::move(text), std::move(primary), false});
            }
        }
        // A piece that is all that is left of a large one is large too.
        const bool alone = ending.stretches.empty() && next.size() == 1;
        std::vector<Piece> order;
        if (!ending.stretches.empty())
            order.push_back(std::move(ending));
        for (auto &[letter, piece] : next) {
            std::sort(piece.stretches.begin(), piece.stretches.end(),
                      [](const Stretch &a, const Stretch &b) { return a.text < b.text; });
            piece.large = alone;
            order.push_back(std::move(piece));
        }
        // The stack takes the first to come last.
        if (!m_descending)
            std::reverse(order.begin(), order.end());
        for (Piece &p : order)
            m_todo.push_back(Work{Work::Texts, std::move(p)});
    }

    // Texts equal in the primary key go by the rest of their keys, then by
    // their case-blind texts, as ties do.
    void orderEqualTexts(Piece &piece) const
    {
        std::vector<std::pair<QByteArray, Stretch>> keyed;
        for (Stretch &s : piece.stretches)
            keyed.emplace_back(sortKeyOf(s.text), std::move(s));
        std::sort(keyed.begin(), keyed.end(), [this](const auto &a, const auto &b) {
            const bool less = a.first != b.first ? a.first < b.first : a.second.text < b.second.text;
            const bool greater = a.first != b.first ? a.first > b.first : a.second.text > b.second.text;
            return m_descending ? greater : less;
        });
        piece.stretches.clear();
        for (auto &k : keyed)
            piece.stretches.push_back(std::move(k.second));
    }

    // Hands out the equal texts' rows straight from the index, a group at a
    // time; false when the deadline passed before any. The piece goes when
    // all are read.
    bool readEqualTexts(Piece &piece, std::vector<qint64> &rows, std::vector<size_t> &ends,
                        const QDeadlineTimer &deadline)
    {
        sqlite3_stmt *st = statement(m_equal, m_equalSql);
        const size_t from = rows.size();
        while (m_stretchAt < piece.stretches.size()) {
            if (!m_bound) {
                bind(st, 1, piece.stretches[m_stretchAt].text);
                m_bound = true;
            }
            if (!streamRows(st, m_equalSql, rows, ends, deadline, from))
                return true;
            m_bound = false;
            ++m_stretchAt;
        }
        if (rows.size() > from)
            ends.push_back(rows.size());
        m_reading = false;
        m_todo.pop_back();
        return !deadline.hasExpired() || rows.size() > from;
    }

    // Steps `st` on, appending its rowids, until it is done (true, the
    // statement reset) or a group ends: after kEqualRows rows since `from`,
    // or when the deadline has passed.
    bool streamRows(sqlite3_stmt *st, const QString &sql, std::vector<qint64> &rows, std::vector<size_t> &ends,
                    const QDeadlineTimer &deadline, size_t from)
    {
        while (step(st, sql) == SQLITE_ROW) {
            rows.push_back(sqlite3_column_int64(st, 0));
            const size_t n = rows.size() - from;
            if (n == kEqualRows || (n % 64 == 0 && deadline.hasExpired())) {
                ends.push_back(rows.size());
                return false;
            }
        }
        sqlite3_reset(st);
        return true;
    }

    void read(const QString &sql, const QByteArray &from, const QByteArray &to, std::vector<Entry> &into)
    {
        sqlite3_stmt *st = m_conn.prepare(sql, m_source);
        if (!from.isNull())
            sqlite3_bind_text(st, 1, from.constData(), int(from.size()), SQLITE_TRANSIENT);
        if (!to.isNull())
            sqlite3_bind_text(st, 2, to.constData(), int(to.size()), SQLITE_TRANSIENT);
        int rc;
        while ((rc = sqlite3_step(st)) == SQLITE_ROW)
            into.push_back(Entry{SortValue::of(st, 1), sqlite3_column_int64(st, 0)});
        sqlite3_finalize(st);
        if (rc != SQLITE_DONE)
            m_conn.raise(rc, m_source, sql);
    }

    // Reads the piece's stretches on, in the direction of the sort; false
    // when the deadline passed first.
    bool readPiece(const Piece &piece, const QDeadlineTimer &deadline)
    {
        sqlite3_stmt *st = statement(m_range, m_rangeSql);
        const size_t n = piece.stretches.size();
        int sinceCheck = 0;
        while (m_stretchAt < n) {
            const Stretch &s = piece.stretches[m_descending ? n - 1 - m_stretchAt : m_stretchAt];
            if (!m_bound) {
                bind(st, 1, s.text);
                bind(st, 2, pastStart(s.text));
                m_bound = true;
            }
            while (step(st, m_rangeSql) == SQLITE_ROW) {
                m_keyed.add(sqlite3_column_int64(st, 0), sqlite3_column_text(st, 1), sqlite3_column_bytes(st, 1));
                if (++sinceCheck == 64) {
                    sinceCheck = 0;
                    if (deadline.hasExpired())
                        return false;
                }
            }
            sqlite3_reset(st);
            m_bound = false;
            ++m_stretchAt;
        }
        return true;
    }

    // Entries sorted by their keys (reversed when descending), ties in the
    // order read.
    static void sortEntries(std::vector<Entry> &entries, bool descending)
    {
        std::stable_sort(entries.begin(), entries.end(), [descending](const Entry &a, const Entry &b) {
            const int c = compare(a.key, b.key);
            return descending ? c > 0 : c < 0;
        });
    }
    static void groupEntries(const std::vector<Entry> &sorted, std::vector<qint64> &rows, std::vector<size_t> &ends)
    {
        for (size_t i = 0; i < sorted.size(); ++i) {
            if (i > 0 && !(sorted[i].key == sorted[i - 1].key))
                ends.push_back(rows.size());
            rows.push_back(sorted[i].rowid);
        }
        if (!sorted.empty())
            ends.push_back(rows.size());
    }

    // The group that comes first among the entries, without sorting them.
    void extremeGroup(const std::vector<Entry> &entries, std::vector<qint64> &rows, std::vector<size_t> &ends) const
    {
        const Entry *best = nullptr;
        for (const Entry &e : entries) {
            const int c = best ? compare(e.key, best->key) : 0;
            if (!best || (m_descending ? c > 0 : c < 0))
                best = &e;
        }
        if (!best)
            return;
        for (const Entry &e : entries)
            if (e.key == best->key)
                rows.push_back(e.rowid);
        ends.push_back(rows.size());
    }
};

} // namespace

QString SortedWalk::Plan::tieOrder(bool descending) const
{
    const QString direction = descending ? QStringLiteral(" DESC") : QString();
    QString order;
    for (const QString &term : ties)
        order += term + direction + QStringLiteral(", ");
    return order + leadRowid + direction;
}

SortedWalk::Visit SortedWalk::visitStartingWith(Connection &conn, const Plan &plan, const std::vector<QByteArray> &starts,
                                                const QString &source, const std::function<bool(qint64)> &visit,
                                                size_t most)
{
    PiecewiseLead lead(conn, plan, plan.descending, source, false, &starts);
    std::vector<qint64> rows;
    std::vector<size_t> ends;
    size_t seen = 0;
    while (lead.more(rows, ends, QDeadlineTimer(QDeadlineTimer::Forever)) == Lead::Step::Groups) {
        for (const qint64 row : rows) {
            if (visit(row))
                return Visit::Found;
            if (++seen == most)
                return Visit::GaveUp;
        }
        rows.clear();
        ends.clear();
    }
    return Visit::None;
}

SortedWalk::SortedWalk(std::shared_ptr<Connection> conn, Plan plan, QString source)
    : m_conn(std::move(conn)), m_plan(std::move(plan)), m_source(std::move(source))
{
    try {
        // Rows looked up later must come from the state the lead rows were
        // sorted in, as one statement's would.
        static const QString pin = QStringLiteral("SELECT 1 FROM sqlite_master");
        m_pin = m_conn->prepare(pin, m_source);
        if (const int rc = sqlite3_step(m_pin); rc != SQLITE_ROW && rc != SQLITE_DONE)
            m_conn->raise(rc, m_source, pin);
        m_ofLeadRow = m_conn->prepare(m_plan.ofLeadRow, m_source);
        if (!m_plan.column.isEmpty() && PiecewiseLead::fits(*m_conn, m_plan, m_source)) {
            m_lead = std::make_unique<PiecewiseLead>(*m_conn, m_plan, m_plan.descending, m_source);
        } else {
            m_lead = std::make_unique<WholeLead>(*m_conn, m_plan.leadOrder, m_source);
        }
        m_groupStart.push_back(0);
        moreGroups(QDeadlineTimer(QDeadlineTimer::Forever));
    } catch (...) {
        sqlite3_finalize(m_pin);
        sqlite3_finalize(m_ofLeadRow);
        throw;
    }
}

SortedWalk::~SortedWalk()
{
    sqlite3_finalize(m_ofLeadRow);
    sqlite3_finalize(m_pin);
}

int SortedWalk::moreGroups(const QDeadlineTimer &deadline)
{
    // The groups' ends are where the next ones start.
    switch (m_lead->more(m_leadRows, m_groupStart, deadline)) {
    case Lead::Step::End:
        return SQLITE_DONE;
    case Lead::Step::Pending:
        return Pending;
    case Lead::Step::Groups:
        break;
    }
    return SQLITE_ROW;
}

int SortedWalk::step(sqlite3_stmt *st, const QString &sql)
{
    const int rc = sqlite3_step(st);
    if (rc != SQLITE_ROW && rc != SQLITE_DONE) {
        m_failedSql = sql;
        sqlite3_reset(st);
    }
    return rc;
}

int SortedWalk::rowsOfLead(qint64 leadRowid, std::vector<Tuple> &into)
{
    sqlite3_bind_int64(m_ofLeadRow, 1, leadRowid);
    int rc;
    while ((rc = step(m_ofLeadRow, m_plan.ofLeadRow)) == SQLITE_ROW) {
        Tuple t(size_t(m_plan.tables));
        for (int k = 0; k < m_plan.tables; ++k)
            t[size_t(k)] = sqlite3_column_int64(m_ofLeadRow, k);
        into.push_back(std::move(t));
    }
    sqlite3_reset(m_ofLeadRow);
    return rc == SQLITE_DONE ? SQLITE_OK : rc;
}

int SortedWalk::next(std::vector<qint64> &keys, const QDeadlineTimer &deadline)
{
    int lookups = 0;
    for (;;) {
        if (m_pendingAt < m_pending.size()) {
            const Tuple &t = m_pending[m_pendingAt++];
            keys.insert(keys.end(), t.begin(), t.end());
            return SQLITE_ROW;
        }
        m_pending.clear();
        m_pendingAt = 0;
        if (m_leadAt == m_leadRows.size()) {
            try {
                if (const int rc = moreGroups(deadline); rc != SQLITE_ROW)
                    return rc;
            } catch (const EngineError &) {
                m_failedSql = m_plan.leadOrder;
                return SQLITE_ERROR;
            }
            continue;
        }
        // Lead rows without a row in the join (a postal address in a list
        // of locations) can be many in a row, and a lookup whose pages are
        // not in memory waits for the disk: the reading yields between
        // events among them too.
        if (lookups++ > 0 && deadline.hasExpired())
            return Pending;
        if (const int rc = rowsOfLead(m_leadRows[m_leadAt++], m_pending); rc != SQLITE_OK)
            return rc;
        // One lead row's rows go by the other tables' rowids.
        if (m_plan.descending)
            std::sort(m_pending.begin(), m_pending.end(), std::greater<>());
        else
            std::sort(m_pending.begin(), m_pending.end());
    }
}

int SortedWalk::last(std::vector<qint64> &keys)
{
    // Groups from the end: those known when all are, else the lead rows
    // read piece by piece from the other end.
    std::unique_ptr<Lead> back;
    std::vector<qint64> backRows;
    std::vector<size_t> backEnds; // of the groups not yet tried, the first last
    size_t known = m_groupStart.size() - 1;
    const bool complete = m_lead->finished();
    // The first group from the other end is found without sorting; only
    // when none of its lead rows has a row in the join are the groups
    // read on from there.
    bool extreme = !complete;
    bool tried = false;
    if (!complete)
        back = std::make_unique<PiecewiseLead>(*m_conn, m_plan, !m_plan.descending, m_source, true);
    for (;;) {
        const qint64 *first, *end;
        if (complete) {
            if (known == 0)
                return SQLITE_DONE;
            --known;
            first = groupBegin(known);
            end = groupEnd(known);
        } else {
            if (backEnds.empty()) {
                backRows.clear();
                std::vector<size_t> ends;
                if (back->more(backRows, ends, QDeadlineTimer(QDeadlineTimer::Forever)) == Lead::Step::End) {
                    if (!extreme)
                        return SQLITE_DONE;
                    extreme = false;
                    tried = true;
                    back = std::make_unique<PiecewiseLead>(*m_conn, m_plan, !m_plan.descending, m_source);
                    continue;
                }
                backEnds.push_back(0);
                backEnds.insert(backEnds.end(), ends.begin(), ends.end());
                std::reverse(backEnds.begin(), backEnds.end());
                if (tried) {
                    // The extreme group was looked at already: a large one
                    // (a scan of the whole join) is not looked at twice.
                    tried = false;
                    backEnds.pop_back();
                    if (backEnds.size() == 1) {
                        backEnds.clear();
                        continue;
                    }
                }
            }
            // The group between the last two bounds left.
            first = backRows.data() + backEnds[backEnds.size() - 1];
            end = backRows.data() + backEnds[backEnds.size() - 2];
            backEnds.pop_back();
            if (backEnds.size() == 1)
                backEnds.clear();
        }
        // The group's last lead row with a row in the join holds the last
        // row; a group read from the other end holds its rows reversed.
        std::vector<Tuple> rows;
        if (complete) {
            for (const qint64 *r = end; r != first && rows.empty();)
                if (const int rc = rowsOfLead(*--r, rows); rc != SQLITE_OK)
                    return rc;
        } else {
            for (const qint64 *r = first; r != end && rows.empty(); ++r)
                if (const int rc = rowsOfLead(*r, rows); rc != SQLITE_OK)
                    return rc;
        }
        if (!rows.empty()) {
            keys = m_plan.descending ? *std::min_element(rows.begin(), rows.end())
                                     : *std::max_element(rows.begin(), rows.end());
            return SQLITE_ROW;
        }
    }
}

} // namespace engine
