#include "Platform/Media/MediaModule.h"

#include <QFile>
#include <QFileInfo>

#include <map>
#include <mutex>

#include <dlfcn.h>

namespace platform {

void* mediaModuleFunction(const QString& file, const char* symbol, QString* error)
{
    struct Opened {
        void* handle = nullptr;
        QString error;
    };
    static std::mutex mutex;
    static std::map<QString, Opened> modules; // never closed: their code stays in use
    std::lock_guard<std::mutex> lock(mutex);
    auto it = modules.find(file);
    if (it == modules.end()) {
        // Beside the real executable, whatever link started it; a copy of
        // the program at the top of its application folder (the AppRun
        // link copied as a file) finds them in the folder's Contents/Linux.
        const QString folder = QFileInfo(QStringLiteral("/proc/self/exe")).canonicalPath();
        QString path = folder + QLatin1Char('/') + file;
        if (const QString inApplication = folder + QStringLiteral("/Contents/Linux/") + file;
            !QFileInfo::exists(path) && QFileInfo::exists(inApplication))
            path = inApplication;
        Opened opened;
        opened.handle = dlopen(QFile::encodeName(path).constData(), RTLD_NOW | RTLD_LOCAL);
        if (!opened.handle) {
            const char* why = dlerror();
            opened.error = QStringLiteral("%1 could not be loaded (%2)").arg(path, QString::fromLocal8Bit(why ? why : "?"));
            qWarning("%s", qUtf8Printable(opened.error));
        }
        it = modules.emplace(file, opened).first;
    }
    if (!it->second.handle) {
        if (error)
            *error = it->second.error;
        return nullptr;
    }
    void* function = dlsym(it->second.handle, symbol);
    if (!function && error)
        *error = QStringLiteral("%1 has no function %2").arg(file, QLatin1String(symbol));
    return function;
}

} // namespace platform
