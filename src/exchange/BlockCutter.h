#pragma once

#include "exchange/HeaderScan.h"

#include <QString>
#include <QStringView>
#include <optional>

namespace exchange {

// Cuts the text of a transfer file, as it is read piece by piece, into
// business blocks, each from "<betrieb>" to the first "</betrieb>" behind it;
// the one character after "</betrieb>" (the CR of its line end) is skipped
// when it has been read. The text in front of the first "<betrieb>" goes to
// the header scan.
//
// Text that lies before the last place where a "<betrieb>" could still begin
// belongs to no block and is let go, and no stretch is searched twice for the
// same tag: a file is read in time linear in its size, and in memory of about
// one piece while no block is open.
class BlockCutter
{
public:
    BlockCutter();

    // The next piece of the file's text. Views handed out before go stale.
    void append(QStringView piece);

    // The next whole block in what was read; nothing when the text read so
    // far holds none (a block still open waits for the next piece).
    std::optional<QStringView> next();

    // A "<betrieb>" has come: the header is complete.
    bool headerComplete() const { return m_headerComplete; }
    const HeaderScan &header() const { return m_header; }

    // Characters held now, for a test of the bound.
    qsizetype held() const { return m_text.size(); }

private:
    void feedHeader(qsizetype to);

    QString m_text;
    qsizetype m_startFrom = 0; // where a "<betrieb>" may still begin
    qsizetype m_open = -1;     // start of the block whose end has not come
    qsizetype m_endFrom = 0;   // where its "</betrieb>" may still begin
    qsizetype m_headerTo = 0;  // the header scan has the text up to here
    bool m_headerComplete = false;
    HeaderScan m_header;
};

} // namespace exchange
