/*
 * Finds, for each named element, its first start tag, its first end tag and the text between them,
 * in text that arrives in stretches. Each feed joins the kept tail to the new stretch, searches
 * that window for tags not yet found, and appends value text past what was already taken. Values
 * stop growing at kLongestValue. value trims the collected text back to the end tag once feeding
 * is done.
 */
#include "exchange/HeaderScan.h"

namespace exchange {

HeaderScan::HeaderScan(const QStringList &names)
{
    for (const QString &name : names) {
        Element e;
        e.name = name;
        e.open = QLatin1Char('<') + name + QLatin1Char('>');
        e.close = QStringLiteral("</") + name + QLatin1Char('>');
        // An end tag is one character longer than its start tag, e.g. "</struktur>" with 11
        // against 10, so it sets the tail length.
        m_longestTag = qMax(m_longestTag, e.close.size());
        m_elements.push_back(std::move(e));
    }
}

void HeaderScan::feed(QStringView text)
{
    if (text.isEmpty())
        return;
    QString window;
    window.reserve(m_tail.size() + text.size());
    window.append(m_tail).append(text);
    const qint64 base = m_tailAt;
    const qint64 end = base + window.size();
    for (Element &e : m_elements) {
        // A tag found before lies wholly in front of the tail: each is looked for once.
        if (e.openAt < 0) {
            if (const qsizetype at = window.indexOf(e.open); at >= 0)
                e.openAt = base + at;
        }
        if (e.closeAt < 0) {
            if (const qsizetype at = window.indexOf(e.close); at >= 0)
                e.closeAt = base + at;
        }
        if (e.openAt < 0)
            continue;
        // takenTo keeps the tail's text, already appended last time, from being appended twice.
        const qint64 from = qMax(e.openAt + e.open.size(), e.takenTo);
        const qint64 to = e.closeAt >= 0 ? qMin(e.closeAt, end) : end;
        if (to > from && e.value.size() < kLongestValue) {
            const qint64 room = kLongestValue - e.value.size();
            e.value += QStringView(window).mid(from - base, qMin(to - from, room));
        }
        e.takenTo = qMax(e.takenTo, to);
    }
    // One character fewer than the longest tag: a tag wholly inside the tail was already found.
    m_tail = window.right(m_longestTag - 1);
    m_tailAt = end - m_tail.size();
}

std::optional<QString> HeaderScan::value(const QString &name) const
{
    for (const Element &e : m_elements) {
        if (e.name != name)
            continue;
        if (e.openAt < 0 || e.closeAt < 0)
            return std::nullopt;
        const qint64 from = e.openAt + e.open.size();
        // The start of an end tag cut between two stretches was taken as value.
        return e.closeAt > from ? e.value.left(qsizetype(e.closeAt - from)) : QString();
    }
    return std::nullopt;
}

} // namespace exchange
