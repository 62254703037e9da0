// Helpers shared by the tests.
#pragma once

#include <QByteArray>
#include <QString>
#include <QTemporaryDir>

namespace testsupport {

// The private folder that stands in for the home folder during the run.
QString testHome();
// A fresh folder below the test home, removed when the object goes.
class ScratchDir {
public:
    ScratchDir();
    QString path() const { return mDir.path(); }
    QString file(const QString& name) const { return mDir.filePath(name); }
private:
    QTemporaryDir mDir;
};

bool writeFile(const QString& path, const QByteArray& bytes);
QByteArray readFile(const QString& path);

} // namespace testsupport
