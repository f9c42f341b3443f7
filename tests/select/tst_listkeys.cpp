#include "SelectFixture.h"

#include "engine/Recordset.h"
#include "select/BusinessList.h"
#include "select/PersonList.h"

#include <QApplication>
#include <QToolButton>

namespace {

// Enough businesses that a search typed into a list still being read finds
// its match beyond the rows a search looks at near its start.
constexpr int kBusinesses = 1000;

QString businessNr(int i)
{
    return QStringLiteral("B%1").arg(i, 6, 10, QLatin1Char('0'));
}

QString personNr(int i)
{
    return QStringLiteral("P%1").arg(i, 6, 10, QLatin1Char('0'));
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

// Tab and Shift+Tab walk through a list window's controls as everywhere
// else; in the grid they never move the current row. Arrow and Page keys do.
class TestListKeys : public QObject
{
    Q_OBJECT
    ListFixture m_fx;

    // Business i (from 0) with one business-site address, a natural person
    // each, linked to it.
    void fill()
    {
        G().Datenbank_Daten->beginTrans();
        for (int i = 0; i < kBusinesses; ++i)
            m_fx.businessWithPerson(businessNr(i), QStringLiteral("Firma %1").arg(i), QStringLiteral("Kiel"),
                                    QStringLiteral("Weg %1").arg(i), personNr(i), QStringLiteral("Meier"));
        G().Datenbank_Daten->commitTrans();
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

private slots:
    void init()
    {
        QVERIFY(m_fx.setUpWindows());
        fill();
    }

    void cleanup() { m_fx.tearDownWindows(); }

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
};

QTEST_MAIN(TestListKeys)
#include "tst_listkeys.moc"
