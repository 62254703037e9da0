#include "tests/TestSupport.h"

#include <QDir>
#include <QFile>

namespace testsupport {

QString testHome()
{
    return QDir::homePath();
}

ScratchDir::ScratchDir() : mDir(QDir(testHome()).filePath(QStringLiteral("scratch-XXXXXX"))) {}

QString sourceResourcesPath()
{
    return QStringLiteral(ANIMORA_SOURCE_RESOURCES);
}

QString fixturesPath()
{
    return QStringLiteral(ANIMORA_TEST_FIXTURES);
}

QString thumbnailerProgram()
{
    return QStringLiteral(ANIMORA_THUMBNAILER);
}

QString fakeSpnavLibrary()
{
    return QStringLiteral(ANIMORA_FAKE_SPNAV);
}

bool glRequired()
{
    const QByteArray value = qgetenv("ANIMORA_REQUIRE_GL");
    return !value.isEmpty() && value != "0";
}

bool writeFile(const QString& path, const QByteArray& bytes)
{
    QFile f(path);
    if (!f.open(QIODevice::WriteOnly | QIODevice::Truncate))
        return false;
    return f.write(bytes) == bytes.size();
}

QByteArray readFile(const QString& path)
{
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly))
        return QByteArray();
    return f.readAll();
}

} // namespace testsupport
