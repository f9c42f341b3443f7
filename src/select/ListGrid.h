// The grid of a selection list: its key moves land where they would on the whole list, also while it is read.
#pragma once

#include <QTableView>
#include <vector>

class ViewTableModel;

// A list still being read shows only some of its rows: the rows read so far,
// or a match found ahead of the reading with the rows that follow it. A move
// by key that the edge of those rows would stop (a page up from the far
// match, a page down from the last row read, Ctrl+End) waits until the rows
// beyond are shown, then lands where it would on the whole list; moves typed
// meanwhile follow it in turn. A move of the list by anything else (a
// search, a sort, the navigator, a click) drops what waits.
class ListGrid : public QTableView
{
    Q_OBJECT
public:
    explicit ListGrid(QWidget *parent = nullptr);
    ~ListGrid() override;

    void setModel(QAbstractItemModel *model) override;
    bool movesWaiting() const { return !m_waiting.empty(); }
    // Reads the list on until the moves waiting have landed: the row taken
    // over is the one they lead to.
    void finishMoves();

protected:
    QModelIndex moveCursor(CursorAction action, Qt::KeyboardModifiers modifiers) override;
    void mousePressEvent(QMouseEvent *event) override;

private:
    struct Move
    {
        CursorAction action;
        Qt::KeyboardModifiers modifiers;
    };
    bool stoppedByEdge(const Move &move, const QModelIndex &target) const;
    void landWaiting();

    ViewTableModel *m_list = nullptr;
    std::vector<Move> m_waiting;
};
