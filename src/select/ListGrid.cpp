/*
 * Holds back key moves that the edge of the rows shown so far would stop, and replays them in
 * order when the model reports rows placed. A recordset move, a click, a new model or finishMoves
 * empties the queue.
 */
#include "select/ListGrid.h"

#include "select/ViewTableModel.h"

#include <QItemSelectionModel>
#include <QMouseEvent>

ListGrid::ListGrid(QWidget *parent) : QTableView(parent) {}

ListGrid::~ListGrid() = default;

void ListGrid::setModel(QAbstractItemModel *model)
{
    if (m_list)
        disconnect(m_list, nullptr, this, nullptr);
    m_waiting.clear();
    QTableView::setModel(model);
    m_list = qobject_cast<ViewTableModel *>(model);
    if (!m_list)
        return;
    connect(m_list, &ViewTableModel::recordsetMoved, this, [this] { m_waiting.clear(); });
    connect(m_list, &ViewTableModel::rowsPlaced, this, &ListGrid::landWaiting);
}

QModelIndex ListGrid::moveCursor(CursorAction action, Qt::KeyboardModifiers modifiers)
{
    const QModelIndex target = QTableView::moveCursor(action, modifiers);
    const Move move{action, modifiers};
    // Once one move waits, later moves queue behind it even when they could land now, so the moves
    // land in the order they were typed.
    if (m_waiting.empty() && !stoppedByEdge(move, target))
        return target;
    m_waiting.push_back(move);
    return currentIndex();
}

void ListGrid::mousePressEvent(QMouseEvent *event)
{
    m_waiting.clear();
    QTableView::mousePressEvent(event);
}

bool ListGrid::stoppedByEdge(const Move &move, const QModelIndex &target) const
{
    const QModelIndex current = currentIndex();
    if (!m_list || !current.isValid())
        return false;
    const bool ctrl = move.modifiers & Qt::ControlModifier;
    const bool up = move.action == MoveUp || move.action == MovePageUp || (move.action == MoveHome && ctrl);
    const bool down = move.action == MoveDown || move.action == MovePageDown || (move.action == MoveEnd && ctrl);
    if (up ? m_list->firstRowShown() : !down || m_list->lastRowShown())
        return false;
    // A step onto the edge row lands there on the whole list too; any other
    // move that reaches the edge may have been stopped by it.
    const int edge = up ? 0 : m_list->rowCount() - 1;
    const bool step = move.action == MoveUp || move.action == MoveDown;
    // Example: on row 0 of rows that begin at a far match, Up waits; from row 1, Up lands on row
    // 0, the row above on the whole list too; Page Up from row 10 that reaches row 0 waits.
    return (!target.isValid() || target.row() == edge) && !(step && current.row() != edge);
}

void ListGrid::landWaiting()
{
    while (!m_waiting.empty() && currentIndex().isValid()) {
        const Move move = m_waiting.front();
        // This is the base class's moveCursor, not this override, so a replayed move is not queued
        // again.
        const QModelIndex target = QTableView::moveCursor(move.action, move.modifiers);
        if (stoppedByEdge(move, target))
            return;
        m_waiting.erase(m_waiting.begin());
        if (target.isValid() && target != currentIndex())
            selectionModel()->setCurrentIndex(target, QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
    }
}

void ListGrid::finishMoves()
{
    if (!m_list || m_waiting.empty())
        return;
    m_list->readToEnd();
    landWaiting();
    // Moves still stopped once the whole list is read are dropped.
    m_waiting.clear();
}
