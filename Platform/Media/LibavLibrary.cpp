#include "Platform/Media/LibavLibrary.h"

extern "C" {
#include <libavcodec/version.h>
#include <libavformat/version.h>
#include <libavutil/version.h>
#include <libswresample/version.h>
#include <libswscale/version.h>
}

#include <QFile>

#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <deque>
#include <mutex>

#include <dlfcn.h>

namespace platform::av {

namespace {

struct LoadState {
    std::mutex mutex;
    bool tried = false;
    QString error;
    LibraryFiles files = defaultLibraryFiles();
    // Every table ever loaded stays: api() hands out references to them.
    std::deque<Functions> tables;
    std::atomic<const Functions*> current{nullptr};
};

LoadState& state()
{
    static LoadState s;
    return s;
}

QString soname(const char* base, int major)
{
    return QStringLiteral("lib%1.so.%2").arg(QLatin1String(base)).arg(major);
}

} // namespace

LibraryFiles defaultLibraryFiles()
{
    LibraryFiles files;
    files[size_t(Library::Util)] = soname("avutil", LIBAVUTIL_VERSION_MAJOR);
    files[size_t(Library::Resample)] = soname("swresample", LIBSWRESAMPLE_VERSION_MAJOR);
    files[size_t(Library::Scale)] = soname("swscale", LIBSWSCALE_VERSION_MAJOR);
    files[size_t(Library::Codec)] = soname("avcodec", LIBAVCODEC_VERSION_MAJOR);
    files[size_t(Library::Format)] = soname("avformat", LIBAVFORMAT_VERSION_MAJOR);
    return files;
}

bool resolve(const LibraryFiles& files, Functions* out, QString* error)
{
    std::array<void*, size_t(Library::Count)> handles{};
    for (size_t i = 0; i < handles.size(); ++i) {
        // Never closed: the pointers resolved from them live as long as
        // the process.
        handles[i] = dlopen(QFile::encodeName(files[i]).constData(), RTLD_NOW | RTLD_LOCAL);
        if (!handles[i]) {
            if (error)
                *error = QStringLiteral("%1 could not be loaded").arg(files[i]);
            return false;
        }
    }
    Functions f;
#define ANIMORA_LIBAV_RESOLVE(lib, name)                                                                               \
    f.name = reinterpret_cast<decltype(f.name)>(dlsym(handles[size_t(Library::lib)], #name));                          \
    if (!f.name) {                                                                                                     \
        if (error)                                                                                                     \
            *error = QStringLiteral("%1 has no function %2").arg(files[size_t(Library::lib)], QLatin1String(#name));  \
        return false;                                                                                                  \
    }
    ANIMORA_LIBAV_FUNCTIONS(ANIMORA_LIBAV_RESOLVE)
#undef ANIMORA_LIBAV_RESOLVE
    *out = f;
    return true;
}

const Functions* load(QString* error)
{
    LoadState& s = state();
    if (const Functions* f = s.current.load(std::memory_order_acquire))
        return f;
    std::lock_guard<std::mutex> lock(s.mutex);
    if (!s.tried) {
        s.tried = true;
        Functions f;
        QString why;
        if (resolve(s.files, &f, &why)) {
            s.tables.push_back(f);
            s.current.store(&s.tables.back(), std::memory_order_release);
            s.error.clear();
        } else {
            s.error = QStringLiteral("movie support is missing: %1").arg(why);
            qWarning("%s", qUtf8Printable(s.error));
        }
    }
    const Functions* f = s.current.load(std::memory_order_acquire);
    if (!f && error)
        *error = s.error;
    return f;
}

const Functions& api()
{
    const Functions* f = state().current.load(std::memory_order_acquire);
    if (!f)
        f = load();
    if (!f) {
        // A libav call on a path that did not check load() first: a
        // programming error, stopped here rather than as a jump through a
        // null pointer.
        std::fputs("libav called without libav loaded\n", stderr);
        std::abort();
    }
    return *f;
}

const Functions* loaded()
{
    return state().current.load(std::memory_order_acquire);
}

void setLibraryFilesForTesting(const LibraryFiles& files)
{
    LoadState& s = state();
    std::lock_guard<std::mutex> lock(s.mutex);
    s.files = files[0].isEmpty() ? defaultLibraryFiles() : files;
    s.tried = false;
    s.error.clear();
    s.current.store(nullptr, std::memory_order_release);
}

} // namespace platform::av
