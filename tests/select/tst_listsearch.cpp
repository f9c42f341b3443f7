#include "SelectFixture.h"

#include "engine/Recordset.h"
#include "engine/SqlFunctions.h"
#include "select/BusinessList.h"

namespace {

// Businesses 100000 to 101999, each at one business site, in number order
// as stored. Two near the middle are "Zielfirma"; three further on have
// names whose first letter LIKE takes for a typed "ß", "å" or "ω" only
// beyond toUpper and toLower; one of those lies in a place of that kind.
constexpr int kBusinesses = 2000;

QString number(int i)
{
    return QString::number(100000 + i);
}

QString nameOf(int i)
{
    switch (i) {
    case 998:
    case 999: return QStringLiteral("Zielfirma %1").arg(i);
    case 1500: return QStringLiteral("\u1E9EAUER Bau");      // capital sharp s
    case 1510: return QStringLiteral("\u212Bngström AG");    // Angstrom sign
    case 1520: return QStringLiteral("\u2126mega Technik"); // Ohm sign
    default: return QStringLiteral("Firma %1").arg(i);
    }
}

QString placeOf(int i)
{
    return i == 1530 ? QStringLiteral("\u1E9EAALFELD") : QStringLiteral("Kiel");
}

} // namespace

// Searches typed into the business list while it still reads its rows on,
// whose match lies beyond the rows a search looks at near its start.
class TestListSearch : public QObject
{
    Q_OBJECT
    ListFixture m_fx;

    static QString current(Frm_Auswahl_Betr *list) { return ListFixture::current(list, QStringLiteral("betrieb.betr-nr")); }

    // Opens the list, clicks `clicks` times into `sortField` and types
    // `typed` into `field`: the match shows at once, before the list is read.
    Frm_Auswahl_Betr *search(int sortField, int clicks, int field, const QString &typed)
    {
        MDIForm1_menue_suchen_betrieb_Click();
        Frm_Auswahl_Betr *list = Frm_Auswahl_Betr::loaded();
        if (!list)
            return nullptr;
        for (int c = 0; c < clicks; ++c)
            list->Text1_Click(sortField);
        ListFixture::type(list->Text1[size_t(field)], typed);
        return list;
    }

    // Once the list is read: the current row is the first that matches.
    static void firstMatchOnceRead(Frm_Auswahl_Betr *list, int field, const QString &typed)
    {
        QTRY_VERIFY(list->data->Recordset()->countKnown());
        const RS rs = list->data->Recordset();
        const long at = rs->absolutePosition();
        const QString column = list->gridModel->field(field);
        QVERIFY(engine::jetLike(typed + QLatin1Char('*'), rs->value(column).toString()));
        const auto before = rs->readRows(0, at);
        const auto c = size_t(rs->fieldIndex(column));
        for (const auto &row : before)
            QVERIFY2(!engine::jetLike(typed + QLatin1Char('*'), row[c].toString()), qPrintable(row[c].toString()));
        QTRY_COMPARE(list->Label1->text(), QStringLiteral("Betrieb Nr. %1 von %2").arg(at + 1).arg(kBusinesses));
    }

private slots:
    void init()
    {
        engine::Recordset::setReadAtOnce(16, 0, 16);
        QVERIFY(m_fx.setUpWindows());
        G().Datenbank_Daten->beginTrans();
        for (int i = 0; i < kBusinesses; ++i) {
            m_fx.business(QStringLiteral("01001000"), number(i), nameOf(i));
            m_fx.address(number(i), QStringLiteral("1"), placeOf(i), QStringLiteral("Weg %1").arg(i));
        }
        G().Datenbank_Daten->commitTrans();
    }

    void cleanup() { m_fx.tearDownWindows(); }

    void caseFormsBeyondUpperAndLower_data()
    {
        QTest::addColumn<int>("sortField");
        QTest::addColumn<int>("clicks"); // into sortField
        QTest::addColumn<int>("field");
        QTest::addColumn<QString>("typed");
        QTest::addColumn<QString>("found");
        // Two clicks sort the names ascending: the first reverses the number order.
        QTest::newRow("capital sharp s, by number") << 1 << 0 << 3 << QStringLiteral("ß") << number(1500);
        QTest::newRow("capital sharp s, by name") << 3 << 2 << 3 << QStringLiteral("ß") << number(1500);
        QTest::newRow("capital sharp s, more typed") << 3 << 2 << 3 << QStringLiteral("ßau") << number(1500);
        QTest::newRow("Angstrom sign, by number") << 1 << 0 << 3 << QStringLiteral("å") << number(1510);
        QTest::newRow("Angstrom sign, by name") << 3 << 2 << 3 << QStringLiteral("ång") << number(1510);
        QTest::newRow("Ohm sign, by number") << 1 << 0 << 3 << QStringLiteral("ω") << number(1520);
        QTest::newRow("Ohm sign, by name") << 3 << 2 << 3 << QStringLiteral("ωMEGA") << number(1520);
        QTest::newRow("capital sharp s, by place") << 4 << 1 << 4 << QStringLiteral("ßaal") << number(1530);
    }

    // A far search finds every row that LIKE itself matches, also while the
    // list still reads on: a letter's spellings are more than its capital
    // and its small form.
    void caseFormsBeyondUpperAndLower()
    {
        QFETCH(int, sortField);
        QFETCH(int, clicks);
        QFETCH(int, field);
        QFETCH(QString, typed);
        QFETCH(QString, found);
        Frm_Auswahl_Betr *list = search(sortField, clicks, field, typed);
        QVERIFY(list);
        QCOMPARE(current(list), found);
        firstMatchOnceRead(list, field, typed);
        QCOMPARE(current(list), found);
    }

    void otherColumnOfTheLead_data()
    {
        QTest::addColumn<int>("clicks"); // into the number field
        QTest::addColumn<QString>("typed");
        QTest::addColumn<QString>("found");
        QTest::newRow("by number") << 0 << QStringLiteral("zielf") << number(998);
        QTest::newRow("by number, descending") << 1 << QStringLiteral("zielf") << number(999);
        QTest::newRow("by number, descending, one match") << 1 << QStringLiteral("zielfirma 998") << number(998);
    }

    // A name typed into a list sorted by the number: the first match is the
    // one with the first number in the list's direction among those that
    // match.
    void otherColumnOfTheLead()
    {
        QFETCH(int, clicks);
        QFETCH(QString, typed);
        QFETCH(QString, found);
        Frm_Auswahl_Betr *list = search(1, clicks, 3, typed);
        QVERIFY(list);
        QVERIFY(!list->data->Recordset()->countKnown());
        QCOMPARE(current(list), found);
        firstMatchOnceRead(list, 3, typed);
        QCOMPARE(current(list), found);
    }
};

QTEST_MAIN(TestListSearch)
#include "tst_listsearch.moc"
