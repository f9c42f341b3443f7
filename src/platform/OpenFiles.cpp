/*
 * Finds the open descriptors of a file by stat-ing the path once and comparing its device and
 * inode with those of each entry in /proc/<pid>/fd. ownDescriptorsOf looks only at this process,
 * through /proc/self. openFileHolders walks every process directory, listing this process's
 * descriptors and counting those of other processes. Both return an empty result when the path
 * cannot be stat-ed or /proc cannot be opened.
 */
#include "platform/OpenFiles.h"

#include <QFile>

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>

namespace platform {

namespace {

// True only for a non-empty all-digit name, so ".", ".." and entries such as "self" are skipped.
bool numeric(const char *name)
{
    if (!*name)
        return false;
    for (const char *c = name; *c; ++c)
        if (*c < '0' || *c > '9')
            return false;
    return true;
}

// Calls found(fd) for each descriptor in the directory /proc/<pid>/fd that
// refers to the file with the given device and inode.
template <typename Found> void scanDescriptors(int procFd, const char *pid, dev_t dev, ino_t ino, Found found)
{
    // Opened relative to the /proc descriptor, e.g. "1234/fd".
    const int dirFd = ::openat(procFd, (QByteArray(pid) + "/fd").constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (dirFd < 0)
        return; // gone meanwhile, or not ours to look at
    DIR *dir = ::fdopendir(dirFd);
    if (!dir) {
        ::close(dirFd);
        return;
    }
    while (const dirent *e = ::readdir(dir)) {
        if (!numeric(e->d_name))
            continue;
        struct stat st {};
        // The link leads to the open file itself, also when it was renamed or removed.
        if (::fstatat(dirFd, e->d_name, &st, 0) == 0 && st.st_dev == dev && st.st_ino == ino)
            found(std::atoi(e->d_name));
    }
    ::closedir(dir);
}

} // namespace

QList<int> ownDescriptorsOf(const QString &path)
{
    QList<int> own;
    struct stat target {};
    if (::stat(QFile::encodeName(path).constData(), &target) != 0)
        return own;
    const int procFd = ::open("/proc", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (procFd < 0)
        return own;
    scanDescriptors(procFd, "self", target.st_dev, target.st_ino, [&](int fd) { own << fd; });
    ::close(procFd);
    return own;
}

FileHolders openFileHolders(const QString &path)
{
    FileHolders holders;
    struct stat target {};
    if (::stat(QFile::encodeName(path).constData(), &target) != 0)
        return holders;
    const int procFd = ::open("/proc", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (procFd < 0)
        return holders;
    // On success the directory stream owns procFd and closedir closes it, so procFd is closed by
    // hand only when fdopendir fails.
    DIR *proc = ::fdopendir(procFd);
    if (!proc) {
        ::close(procFd);
        return holders;
    }
    const QByteArray self = QByteArray::number(qint64(::getpid()));
    while (const dirent *e = ::readdir(proc)) {
        if (!numeric(e->d_name))
            continue;
        // Own descriptors are listed. Others only add one per matching descriptor, so a process
        // holding the file twice counts 2.
        const bool own = self == e->d_name;
        scanDescriptors(procFd, e->d_name, target.st_dev, target.st_ino, [&](int fd) {
            if (own)
                holders.own << fd;
            else
                ++holders.others;
        });
    }
    ::closedir(proc);
    return holders;
}

} // namespace platform
