#include "exchange/DateColumns.h"

#include <array>

namespace exchange {

namespace {

const std::array<QLatin1String, 18> &dateColumns()
{
    static const std::array<QLatin1String, 18> columns{
        QLatin1String("b-reg-datum"),      QLatin1String("meld-datum"),    QLatin1String("anzeige-datum"),
        QLatin1String("betr-beginn"),      QLatin1String("betr-Ende"),     QLatin1String("b-Erl-datum"),
        QLatin1String("b-hwk-datum"),      QLatin1String("tk-beginn"),     QLatin1String("tk-Ende"),
        QLatin1String("p-eintr-datum"),    QLatin1String("p-austr-datum"), QLatin1String("p-reg-datum"),
        QLatin1String("geb-datum"),        QLatin1String("aufenth-datum"), QLatin1String("fzeug-datum"),
        QLatin1String("p-gzr-ausk-datum"), QLatin1String("p-Erl-datum"),   QLatin1String("p-hwk-datum"),
    };
    return columns;
}

// name and d equal without regard to case; a name beyond ASCII is left to
// Qt's case folding.
bool sameName(const QString &name, QLatin1String d)
{
    if (name.size() != d.size())
        return false;
    for (qsizetype i = 0; i < d.size(); ++i) {
        char16_t c = name.at(i).unicode();
        if (c >= 128)
            return name.compare(d, Qt::CaseInsensitive) == 0;
        char e = d.at(i).toLatin1();
        if (c >= 'A' && c <= 'Z')
            c = char16_t(c - 'A' + 'a');
        if (e >= 'A' && e <= 'Z')
            e = char(e - 'A' + 'a');
        if (c != char16_t(e))
            return false;
    }
    return true;
}

bool lookUp(const QString &name)
{
    for (const QLatin1String &d : dateColumns())
        if (sameName(name, d))
            return true;
    return false;
}

} // namespace

bool isDateColumn(const QString &name)
{
    // Asked for every value an import stores or an export writes: most names
    // are answered by their last letter, which no date column ends in, or by
    // their length, which no date column has; only the rest is compared.
    struct Filter
    {
        std::array<bool, 128> last{};
        quint64 lengths = 0;
    };
    static const Filter filter = [] {
        Filter f;
        for (const QLatin1String &d : dateColumns()) {
            f.last[size_t(QChar(d.back()).toLower().unicode()) & 127] = true;
            f.lengths |= quint64(1) << d.size();
        }
        return f;
    }();
    const qsizetype n = name.size();
    if (n == 0 || n >= 64 || !(filter.lengths & (quint64(1) << n)))
        return false;
    const char16_t last = name.back().toLower().unicode();
    if (last < 128 && !filter.last[last])
        return false;
    return lookUp(name);
}

} // namespace exchange
