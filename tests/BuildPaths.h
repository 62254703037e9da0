// Paths of this build and of the source tree it was configured from, for
// the tests and benchmarks: the resources and fixtures folders, the
// programs and libraries they run or load. CMake writes them into a file
// beside the executables ("animora-build-paths", one "key=path" a line);
// they are read here at run time and never compiled in, so that a clone in
// another folder compiles the same objects and a shared compiler cache
// serves them.
#pragma once

#include <QByteArray>
#include <QFile>
#include <QFileInfo>
#include <QString>

#include <cstdio>
#include <cstdlib>

namespace buildpaths {

// The path stored under key. A missing file or key stops the program with
// a message: every caller needs the path to do anything at all.
inline QString value(const char* key)
{
    const QString folder = QFileInfo(QStringLiteral("/proc/self/exe")).canonicalPath();
    const QString file = folder + QStringLiteral("/animora-build-paths");
    QFile f(file);
    if (f.open(QIODevice::ReadOnly)) {
        const QByteArray wanted = QByteArray(key) + '=';
        for (const QByteArray& line : f.readAll().split('\n')) {
            if (line.startsWith(wanted))
                return QString::fromUtf8(line.mid(wanted.size()));
        }
    }
    std::fprintf(stderr, "%s names no \"%s\": run the programs from the build folder CMake configured\n",
                 qPrintable(file), key);
    std::abort();
}

} // namespace buildpaths
