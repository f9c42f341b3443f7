#include "SelectFixture.h"

#include "engine/Recordset.h"
#include "engine/SqlFunctions.h"
#include "select/BusinessList.h"
#include "select/PersonList.h"

#include <QApplication>
#include <QToolButton>

namespace {

// Enough rows that a list read in slices of a few rows is still being read
// when a search is typed, and that a search's match lies beyond the rows a
// search looks at near its start. Business i has the number 100000 + i and
// a person of its own, "P" and i in five digits.
constexpr int kRows = 2000;

QString businessNr(int i)
{
    return QString::number(100000 + i);
}

QString personNr(int i)
{
    return QStringLiteral("P%1").arg(i, 5, 10, QLatin1Char('0'));
}

// Nine in ten businesses in one place; the lowest number lies in the last
// place, so that the first click sorts the places ascending (in German
// order: "München" among the plain ones) and "Mü" is found after 96 % of
// the list; one place whose first letter LIKE takes for a typed "ß" only
// beyond toUpper and toLower. Persons alike: most named "Adler", the
// Müllers among the last person numbers.
QString place(int i)
{
    if (i == 0)
        return QStringLiteral("Zwickau");
    if (i == 1530)
        return QStringLiteral("\u1E9EAALFELD");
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

// Two businesses near the middle are "Zielfirma"; three further on have
// names whose first letter LIKE takes for a typed "ß", "å" or "ω" only
// beyond toUpper and toLower.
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

// What has the focus, as the clerk would name it: the control's name, a
// navigator button by its bar and its caption.
QString focusName()
{
    QWidget *w = QApplication::focusWidget();
    if (!w)
        return QStringLiteral("(none)");
    if (const auto *b = qobject_cast<QToolButton *>(w); b && b->objectName().isEmpty() && b->parentWidget())
        return b->parentWidget()->objectName() + QLatin1Char(' ') + b->text();
    return w->objectName();
}

} // namespace

// A list of 2000 businesses and their persons: the keys that walk its
// controls and move its rows, moves in a list still being read after a
// search that found its match far beyond the rows read so far (the rows
// shown around the match are the list's own, and every key lands where it
// lands on the list read whole), and searches whose match lies there.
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

    // Opens the list, sorts it (`clicks` into sortField), types the search:
    // the list as the clerk has it then.
    static SelectionWindow *searched(bool persons, int sortField, int field, const QString &typed, int clicks = 1)
    {
        SelectionWindow *list = ListFixture::openList(persons);
        if (!list)
            return nullptr;
        for (int c = 0; sortField >= 0 && c < clicks; ++c)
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

    // The key of the list's current row: the business number, or the person
    // number in the person list.
    static QString current(SelectionWindow *list, bool persons)
    {
        return ListFixture::current(list, persons ? QStringLiteral("pers-nr") : QStringLiteral("betrieb.betr-nr"));
    }

    // One key as the clerk presses it, with the events that come between two
    // keys (a list still being read reads on there).
    static void press(Qt::Key key, Qt::KeyboardModifiers modifiers = Qt::NoModifier)
    {
        QWidget *w = QApplication::focusWidget();
        QVERIFY(w);
        QTest::keyClick(w, key, modifiers);
        QCoreApplication::processEvents();
    }

    bool focusOn(QWidget *w)
    {
        m_fx.main->activateWindow();
        if (!QTest::qWaitForWindowActive(m_fx.main))
            return false;
        w->setFocus(Qt::OtherFocusReason);
        return QApplication::focusWidget() == w;
    }

    // Once the list is read: the current row is the first that matches.
    static void firstMatchOnceRead(SelectionWindow *list, int field, const QString &typed)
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
        QTRY_COMPARE(list->Label1->text(), QStringLiteral("Betrieb Nr. %1 von %2").arg(at + 1).arg(kRows));
    }

private slots:
    void init()
    {
        QVERIFY(m_fx.setUpWindows());
        G().Datenbank_Daten->beginTrans();
        for (int n = 0; n < kRows; ++n) {
            const int i = stored(n);
            m_fx.businessWithPerson(businessNr(i), nameOf(i), place(i), QStringLiteral("Weg %1").arg(i % 40), personNr(i),
                                    family(i));
        }
        G().Datenbank_Daten->commitTrans();
    }

    void cleanup() { m_fx.tearDownWindows(); }

    // Tab and Shift+Tab walk through a list window's controls as everywhere
    // else; in the grid they never move the current row. Arrow and Page keys do.
    void tabWalksTheControls_data()
    {
        QTest::addColumn<bool>("persons");
        QTest::addColumn<QStringList>("controls");
        const QStringList navigator{"data_Navigator |<", "data_Navigator <", "data_Navigator >", "data_Navigator >|"};
        QTest::newRow("business list") << false
                                       << QStringList{"Text1(0)", "Text1(1)", "Text1(2)", "Text1(3)", "Text1(4)",
                                                      "Text1(5)", "DBGrid1"}
                                              + navigator
                                              + QStringList{"Option1(0)", "Command1(0)", "Command1(1)", "Command1(3)",
                                                            "Command1(4)"};
        QTest::newRow("person list") << true
                                     << QStringList{"Text1(0)", "Text1(1)", "Text1(2)", "Text1(3)", "Text1(4)",
                                                    "Text1(5)", "Text1(6)", "DBGrid1"}
                                            + navigator
                                            + QStringList{"Command1(0)", "Command1(1)", "Command1(3)", "Command1(4)"};
    }

    // From the first search field round the window and back, forwards and
    // backwards, without leaving the window and without moving the list.
    void tabWalksTheControls()
    {
        QFETCH(bool, persons);
        QFETCH(QStringList, controls);
        SelectionWindow *list = ListFixture::openList(persons);
        QVERIFY(list);
        ListFixture::type(list->Text1[persons ? 0 : 1], persons ? personNr(7) : businessNr(7));
        QVERIFY(focusOn(list->Text1[0]));
        const QString before = current(list, persons);
        QCOMPARE(before, persons ? personNr(7) : businessNr(7));
        for (const bool forwards : {true, false}) {
            QStringList walked{focusName()};
            for (int k = 0; k < controls.size(); ++k) {
                press(forwards ? Qt::Key_Tab : Qt::Key_Backtab, forwards ? Qt::NoModifier : Qt::ShiftModifier);
                QVERIFY2(list->isAncestorOf(QApplication::focusWidget()), qPrintable(focusName()));
                QCOMPARE(current(list, persons), before);
                walked << focusName();
            }
            QStringList expected = controls;
            if (forwards) {
                expected << controls.front();
            } else {
                std::reverse(expected.begin(), expected.end());
                expected.prepend(controls.front());
            }
            QCOMPARE(walked, expected);
        }
        QCOMPARE(list->DBGrid1->currentIndex().row(), 7);
    }

    void tabTowardsOk_data()
    {
        QTest::addColumn<bool>("persons");
        QTest::addColumn<bool>("readOn");
        QTest::addColumn<int>("found");
        QTest::newRow("business list, complete") << false << false << 13;
        QTest::newRow("business list, match beyond the rows read") << false << true << 903;
        QTest::newRow("person list, complete") << true << false << 13;
        QTest::newRow("person list, match beyond the rows read") << true << true << 903;
    }

    // A clerk who finds a row and tabs from the search field to OK and
    // presses it opens the business found.
    void tabTowardsOk()
    {
        QFETCH(bool, persons);
        QFETCH(bool, readOn);
        QFETCH(int, found);
        if (readOn)
            engine::Recordset::setReadAtOnce(16, 0, 16);
        SelectionWindow *list = ListFixture::openList(persons);
        QVERIFY(list);
        QLineEdit *field = list->Text1[persons ? 0 : 1];
        QVERIFY(focusOn(field));
        const QString key = persons ? personNr(found) : businessNr(found);
        for (const QChar c : key)
            QTest::keyClick(field, c.toLatin1());
        QCOMPARE(current(list, persons), key);
        for (int k = 0; k < 30 && QApplication::focusWidget() != list->Command1[0]; ++k) {
            press(Qt::Key_Tab);
            QCOMPARE(current(list, persons), key);
        }
        QCOMPARE(QApplication::focusWidget(), list->Command1[0]);
        press(Qt::Key_Space);
        QVERIFY(!Frm_Auswahl_Betr::loaded() && !Frm_Auswahl_Pers::loaded());
        QCOMPARE(m_fx.start->DATA_BETR->currentValue(QStringLiteral("betr-nr")).toString(), businessNr(found));
    }

    void arrowsAndPagesMoveRows_data()
    {
        QTest::addColumn<bool>("persons");
        QTest::newRow("business list") << false;
        QTest::newRow("person list") << true;
    }

    // Tabbed into, the grid stays on the row found; there the arrow and Page
    // keys move the list's current row with the grid's.
    void arrowsAndPagesMoveRows()
    {
        QFETCH(bool, persons);
        SelectionWindow *list = ListFixture::openList(persons);
        QVERIFY(list);
        QLineEdit *last = list->Text1.back();
        ListFixture::type(list->Text1[persons ? 0 : 1], persons ? personNr(40) : businessNr(40));
        QVERIFY(focusOn(last));
        press(Qt::Key_Tab);
        QCOMPARE(QApplication::focusWidget(), list->DBGrid1);
        QCOMPARE(list->DBGrid1->currentIndex().row(), 40);
        const auto at = [&] {
            const int row = list->DBGrid1->currentIndex().row();
            // The list's current row is the grid's.
            return current(list, persons) == (persons ? personNr(row) : businessNr(row)) ? row : -1;
        };
        press(Qt::Key_Down);
        QCOMPARE(at(), 41);
        press(Qt::Key_Up);
        press(Qt::Key_Up);
        QCOMPARE(at(), 39);
        press(Qt::Key_PageDown);
        const int paged = at();
        QVERIFY2(paged > 40, qPrintable(QString::number(paged)));
        press(Qt::Key_PageUp);
        QCOMPARE(at(), 39);
    }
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
    void farMatchWhileReadingOn_data()
    {
        QTest::addColumn<int>("sortField");
        QTest::addColumn<int>("clicks"); // into sortField
        QTest::addColumn<int>("field");
        QTest::addColumn<QString>("typed");
        QTest::addColumn<QString>("found");
        // A far search finds every row that LIKE itself matches: a letter's
        // spellings are more than its capital and its small form. Two clicks
        // sort the names ascending: the first reverses the number order.
        QTest::newRow("capital sharp s, by number") << 1 << 0 << 3 << QStringLiteral("ß") << businessNr(1500);
        QTest::newRow("capital sharp s, by name") << 3 << 2 << 3 << QStringLiteral("ß") << businessNr(1500);
        QTest::newRow("capital sharp s, more typed") << 3 << 2 << 3 << QStringLiteral("ßau") << businessNr(1500);
        QTest::newRow("Angstrom sign, by number") << 1 << 0 << 3 << QStringLiteral("å") << businessNr(1510);
        QTest::newRow("Angstrom sign, by name") << 3 << 2 << 3 << QStringLiteral("ång") << businessNr(1510);
        QTest::newRow("Ohm sign, by number") << 1 << 0 << 3 << QStringLiteral("ω") << businessNr(1520);
        QTest::newRow("Ohm sign, by name") << 3 << 2 << 3 << QStringLiteral("ωMEGA") << businessNr(1520);
        QTest::newRow("capital sharp s, by place") << 4 << 1 << 4 << QStringLiteral("ßaal") << businessNr(1530);
        // Another column of the table that holds the sort column: the first
        // match has the first sort value in the list's direction among those
        // that match.
        QTest::newRow("name, by number") << 1 << 0 << 3 << QStringLiteral("zielf") << businessNr(998);
        QTest::newRow("name, by number, descending") << 1 << 1 << 3 << QStringLiteral("zielf") << businessNr(999);
        QTest::newRow("name, by number, descending, one match")
            << 1 << 1 << 3 << QStringLiteral("zielfirma 998") << businessNr(998);
        QTest::newRow("number, by name") << 3 << 2 << 1 << QStringLiteral("1009") << businessNr(900);
        QTest::newRow("number, by name, descending") << 3 << 3 << 1 << QStringLiteral("1009") << businessNr(999);
    }

    // The match of a search typed while the list still reads on shows at
    // once, and is the first match once the list is read.
    void farMatchWhileReadingOn()
    {
        QFETCH(int, sortField);
        QFETCH(int, clicks);
        QFETCH(int, field);
        QFETCH(QString, typed);
        QFETCH(QString, found);
        engine::Recordset::setReadAtOnce(16, 0, 16);
        SelectionWindow *list = searched(false, sortField, field, typed, clicks);
        QVERIFY(list);
        QVERIFY(!list->data->Recordset()->countKnown());
        QCOMPARE(current(list, false), found);
        firstMatchOnceRead(list, field, typed);
        QCOMPARE(current(list, false), found);
    }
};

QTEST_MAIN(TestListMoves)
#include "tst_listmoves.moc"
