#pragma once

#include <QString>
#include <QStringList>
#include <QStringView>
#include <optional>
#include <vector>

namespace exchange {

// What the header examination reads from the text in front of the first
// business: for each element, its first start tag, its first end tag and the
// text between them. The text arrives in stretches, one after the other, and
// is not kept: a file that holds nothing but header (or nothing at all) is
// read through in bounded memory.
class HeaderScan
{
public:
    explicit HeaderScan(const QStringList &names);

    // The next stretch of the text; a tag may be cut between two stretches.
    void feed(QStringView text);

    // The text between the first "<name>" and the first "</name>" when both
    // came (empty when the end tag came first); nothing otherwise.
    std::optional<QString> value(const QString &name) const;

    // Of a value longer than this, only its beginning is kept.
    static constexpr qsizetype kLongestValue = 1 << 20;

private:
    struct Element
    {
        QString name, open, close;
        qint64 openAt = -1, closeAt = -1; // positions in the whole text
        qint64 takenTo = 0;               // the value holds the text up to here
        QString value;
    };

    std::vector<Element> m_elements;
    // The end of what came so far, where a tag may begin that the next stretch completes.
    QString m_tail;
    qint64 m_tailAt = 0;
    qsizetype m_longestTag = 0;
};

} // namespace exchange
