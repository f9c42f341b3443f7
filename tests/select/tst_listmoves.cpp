#include "SelectFixture.h"

#include "engine/Recordset.h"
#include "select/BusinessList.h"
#include "select/PersonList.h"

namespace {

// Enough rows that a list read in slices of a few rows is still being read
// when a search is typed, and that a search's match lies beyond the rows a
// search looks at near its start.
constexpr int kRows = 2000;

// Nine in ten businesses in one place; the lowest number lies in the last
// place, so that the first click sorts the places ascending (in German
// order: "München" among the plain ones) and "Mü" is found after 96 % of
// the list. Persons alike: most named "Adler", the Müllers among the last
// person numbers.
QString place(int i)
{
    if (i == 0)
        return QStringLiteral("Zwickau");
    return i % 25 == 3 ? QStringLiteral("München") : i % 25 == 5 ? QStringLiteral("Augsburg") : QStringLiteral("Berlin");
}

QString family(int i)
{
    if (i == 0)
        return QStringLiteral("Zimmer");
    if (i >= 1800 && i % 3 == 0)
        return QStringLiteral("Müller");
    return i % 50 == 7 ? QStringLiteral("Bauer") : QStringLiteral("Adler");
}

// Stored in an order other than the numbers'.
int stored(int i)
{
    return (i * 739) % kRows;
}

struct Landing
{
    int row = -1;
    QString key;
};

} // namespace

// Moves in a list still being read after a search that found its match far
// beyond the rows read so far: the rows shown around the match are the
// list's own, and every key lands where it lands on the list read whole.
class TestListMoves : public QObject
{
    Q_OBJECT
    ListFixture m_fx;

    static void close(SelectionWindow *list)
    {
        list->unload();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }

    static QString keyText(SelectionWindow *list, int row, bool persons)
    {
        return list->gridModel->cellText(row, persons ? 0 : 1);
    }

    // Opens the list, sorts it, types the search: the list as the clerk has it then.
    static SelectionWindow *searched(bool persons, int sortField, int field, const QString &typed)
    {
        SelectionWindow *list = ListFixture::openList(persons);
        if (!list)
            return nullptr;
        if (sortField >= 0)
            list->Text1_Click(sortField);
        ListFixture::type(list->Text1[size_t(field)], typed);
        return list;
    }

    // The list read whole when it opens: its rows (their key column), the
    // search's match and the row `key` lands on from there.
    void wholeList(bool persons, int sortField, int field, const QString &typed, int key,
                   Qt::KeyboardModifiers modifiers, QStringList &rows, int &hit, int &landed)
    {
        // Read whole at once, however busy the machine.
        engine::Recordset::setReadAtOnce(256, 60'000'000'000);
        SelectionWindow *list = searched(persons, sortField, field, typed);
        QVERIFY(list);
        QVERIFY(list->data->Recordset()->countKnown());
        for (int r = 0; r < list->gridModel->rowCount(); ++r)
            rows << keyText(list, r, persons);
        QCOMPARE(rows.size(), kRows);
        hit = list->DBGrid1->currentIndex().row();
        QVERIFY(hit > 1000);
        list->DBGrid1->setFocus();
        QTest::keyClick(list->DBGrid1, Qt::Key(key), modifiers);
        landed = list->DBGrid1->currentIndex().row();
        QVERIFY(landed != hit);
        close(list);
    }

private slots:
    void init()
    {
        QVERIFY(m_fx.setUpWindows());
        G().Datenbank_Daten->beginTrans();
        for (int n = 0; n < kRows; ++n) {
            const int i = stored(n);
            m_fx.businessWithPerson(QString::number(100000 + i), QStringLiteral("Firma %1").arg(i), place(i),
                                    QStringLiteral("Weg %1").arg(i % 40), QStringLiteral("P%1").arg(i, 5, 10, QLatin1Char('0')),
                                    family(i));
        }
        G().Datenbank_Daten->commitTrans();
    }

    void cleanup() { m_fx.tearDownWindows(); }

    void keyAfterFarSearch_data()
    {
        QTest::addColumn<bool>("persons");
        QTest::addColumn<int>("sortField"); // -1: as opened
        QTest::addColumn<int>("field");
        QTest::addColumn<QString>("typed");
        QTest::addColumn<int>("key");
        QTest::addColumn<bool>("ctrl");
        const struct
        {
            const char *name;
            bool persons;
            int sortField, field;
            const char *typed;
        } searches[] = {
            {"businesses by number", false, -1, 1, "1019"},
            {"businesses by place", false, 4, 4, "Mü"},
            {"persons by number", true, -1, 0, "P0199"},
            {"persons by number, family name", true, -1, 2, "Mü"},
            {"persons by family name", true, 2, 2, "Mü"},
        };
        const struct
        {
            const char *name;
            int key;
            bool ctrl;
        } keys[] = {{"Page Up", Qt::Key_PageUp, false},  {"Page Down", Qt::Key_PageDown, false},
                    {"Up", Qt::Key_Up, false},           {"Down", Qt::Key_Down, false},
                    {"Ctrl+Home", Qt::Key_Home, true},   {"Ctrl+End", Qt::Key_End, true}};
        for (const auto &s : searches)
            for (const auto &k : keys)
                QTest::addRow("%s, %s", s.name, k.name)
                    << s.persons << s.sortField << s.field << QString::fromUtf8(s.typed) << k.key << k.ctrl;
    }

    void keyAfterFarSearch()
    {
        QFETCH(bool, persons);
        QFETCH(int, sortField);
        QFETCH(int, field);
        QFETCH(QString, typed);
        QFETCH(int, key);
        QFETCH(bool, ctrl);
        const Qt::KeyboardModifiers modifiers = ctrl ? Qt::ControlModifier : Qt::NoModifier;

        QStringList rows;
        int hit = -1, landed = -1;
        wholeList(persons, sortField, field, typed, key, modifiers, rows, hit, landed);
        if (QTest::currentTestFailed())
            return;

        // The same while the list is read a few rows between events.
        engine::Recordset::setReadAtOnce(16, 0, 16);
        SelectionWindow *list = searched(persons, sortField, field, typed);
        QVERIFY(list);
        const auto rs = list->data->Recordset();
        QVERIFY(!rs->positionKnown());
        QVERIFY(list->Label1->text().contains(QStringLiteral(" Nr. ... von ")));
        // Every row shown is the list's own at its distance from the match.
        const int at = list->DBGrid1->currentIndex().row();
        QVERIFY(at >= 0);
        QCOMPARE(keyText(list, at, persons), rows[hit]);
        for (int r = 0; r < list->gridModel->rowCount(); ++r)
            QCOMPARE(keyText(list, r, persons), rows.value(hit - at + r));
        list->DBGrid1->setFocus();
        QTest::keyClick(list->DBGrid1, Qt::Key(key), modifiers);
        QTRY_VERIFY(rs->positionKnown() && !list->DBGrid1->movesWaiting());
        QCOMPARE(list->DBGrid1->currentIndex().row(), landed);
        QCOMPARE(keyText(list, landed, persons), rows[landed]);
        QTRY_VERIFY(rs->countKnown());
        QCOMPARE(list->Label1->text(), QStringLiteral("%1 Nr. %2 von %3")
                                            .arg(persons ? QStringLiteral("Person") : QStringLiteral("Betrieb"))
                                            .arg(landed + 1)
                                            .arg(kRows));
    }

    // The far match shows at the grid's top, its followers under it; when
    // its number is found, the same rows stay where the clerk sees them.
    void rowsStayWhenNumberFound()
    {
        engine::Recordset::setReadAtOnce(16, 0, 16);
        SelectionWindow *list = searched(true, 2, 2, QStringLiteral("Mü"));
        QVERIFY(list);
        const auto rs = list->data->Recordset();
        QVERIFY(!rs->positionKnown());
        const QString match = keyText(list, list->DBGrid1->currentIndex().row(), true);
        QCOMPARE(keyText(list, list->DBGrid1->indexAt(QPoint(0, 0)).row(), true), match);
        QTRY_VERIFY(rs->positionKnown());
        const int hit = list->DBGrid1->currentIndex().row();
        QVERIFY(hit > 1000);
        QCOMPARE(keyText(list, hit, true), match);
        QCOMPARE(list->DBGrid1->indexAt(QPoint(0, 0)).row(), hit);
    }

    // OK right after a page move that waits for the reading takes over the
    // row the move leads to.
    void okAfterPageUp()
    {
        QStringList rows;
        int hit = -1, landed = -1;
        wholeList(false, 4, 4, QStringLiteral("Mü"), Qt::Key_PageUp, Qt::NoModifier, rows, hit, landed);
        if (QTest::currentTestFailed())
            return;
        engine::Recordset::setReadAtOnce(16, 0, 16);
        SelectionWindow *list = searched(false, 4, 4, QStringLiteral("Mü"));
        QVERIFY(list);
        QVERIFY(!list->data->Recordset()->positionKnown());
        list->DBGrid1->setFocus();
        QTest::keyClick(list->DBGrid1, Qt::Key_PageUp);
        list->Command1_Click(0);
        QVERIFY(!Frm_Auswahl_Betr::loaded());
        QCOMPARE(m_fx.start->DATA_BETR->currentValue(QStringLiteral("betr-nr")).toString(), rows[landed]);
    }
};

QTEST_MAIN(TestListMoves)
#include "tst_listmoves.moc"
