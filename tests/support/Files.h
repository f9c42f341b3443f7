#pragma once

// Files of a test's own program directory: copies of the templates the build
// puts beside the program, and files written and read whole.
#include <QDir>
#include <QFile>
#include <QFileInfo>

namespace fixture {

inline QString templatePath(const QString &name)
{
    return QStringLiteral(PLOXA_PROGRAM_DIR "/") + name;
}

// A writable copy of a template at path, replacing what was there.
inline bool copyTemplateTo(const QString &templ, const QString &path)
{
    QFile::remove(path);
    const bool copied = QFile::copy(templatePath(templ), path);
    QFile::setPermissions(path, QFile::ReadOwner | QFile::WriteOwner);
    return copied;
}

// Creates the file's directory as needed; false when it cannot be written.
inline bool writeFile(const QString &path, const QByteArray &bytes)
{
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile f(path);
    return f.open(QIODevice::WriteOnly | QIODevice::Truncate) && f.write(bytes) == bytes.size();
}

inline QByteArray readFile(const QString &path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

} // namespace fixture
