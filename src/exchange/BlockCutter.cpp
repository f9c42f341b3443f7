#include "exchange/BlockCutter.h"

#include <QStringMatcher>

namespace exchange {

namespace {

const QString kStart = QStringLiteral("<betrieb>");
const QString kEnd = QStringLiteral("</betrieb>");

} // namespace

BlockCutter::BlockCutter()
    : m_header({QStringLiteral("struktur"), QStringLiteral("zahl-betriebe-gesamt"), QStringLiteral("rml-version")})
{
}

void BlockCutter::append(QStringView piece)
{
    // What lies in front of an open block, or in front of where the next one
    // may begin, is not needed again.
    const qsizetype drop = m_open >= 0 ? m_open : m_startFrom;
    if (drop > 0) {
        m_text.remove(0, drop);
        m_startFrom -= drop;
        m_endFrom = qMax<qsizetype>(0, m_endFrom - drop);
        m_headerTo = qMax<qsizetype>(0, m_headerTo - drop);
        if (m_open >= 0)
            m_open = 0;
    }
    m_text.append(piece);
}

void BlockCutter::feedHeader(qsizetype to)
{
    if (m_headerComplete || to <= m_headerTo)
        return;
    m_header.feed(QStringView(m_text).mid(m_headerTo, to - m_headerTo));
    m_headerTo = to;
}

std::optional<QStringView> BlockCutter::next()
{
    static const QStringMatcher startOfBlock(kStart), endOfBlock(kEnd);
    if (m_open < 0) {
        const qsizetype start = startOfBlock.indexIn(m_text, m_startFrom);
        if (start < 0) {
            // A "<betrieb>" cut by the piece border begins in the last few characters.
            m_startFrom = qMax(m_startFrom, m_text.size() - (kStart.size() - 1));
            feedHeader(m_startFrom);
            return std::nullopt;
        }
        feedHeader(start);
        m_headerComplete = true;
        m_open = start;
        m_endFrom = start;
    }
    const qsizetype end = endOfBlock.indexIn(m_text, m_endFrom);
    if (end < 0) {
        m_endFrom = qMax(m_endFrom, m_text.size() - (kEnd.size() - 1));
        return std::nullopt;
    }
    const qsizetype behind = end + kEnd.size();
    const QStringView block = QStringView(m_text).mid(m_open, behind - m_open);
    m_open = -1;
    m_startFrom = qMin(behind + 1, m_text.size());
    return block;
}

} // namespace exchange
