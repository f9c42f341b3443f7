#pragma once

#include <QList>
#include <QString>

namespace platform {

// Who has a file open: the descriptors of this process, and how many
// descriptors other processes hold. Only processes whose descriptors this
// user may look at are counted (on Linux through /proc); where the system
// does not tell, nobody is found.
struct FileHolders
{
    QList<int> own;
    int others = 0;
};

FileHolders openFileHolders(const QString &path);
// The descriptors of this process alone: a look at its own table, not at
// every process's.
QList<int> ownDescriptorsOf(const QString &path);

} // namespace platform
