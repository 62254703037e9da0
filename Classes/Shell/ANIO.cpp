/*
 * Collects the display devices of a kernel device folder and, if asked, the strings OpenGL
 * reports, and turns both into text. The constructor fills the shared gAcceleratorServices through
 * ListAccelerators and keeps the renderer strings in the object; Report joins the two. Details
 * that cannot be read end up as empty strings rather than errors, and Report leaves out the fields
 * that are empty.
 */
#include "Classes/Shell/ANIO.h"

#include "Platform/GLContext.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QGuiApplication>
#include <QOpenGLContext>
#include <QOpenGLFunctions>
#include <QRegularExpression>

#include <algorithm>

std::vector<ANIOAccelerator> gAcceleratorServices;

namespace {

QString readLine(const QString& path)
{
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly))
        return QString();
    // At most 256 bytes are read. Trimming drops the newline that ends such a file, so "0x8086"
    // compares equal in vendorName.
    return QString::fromUtf8(f.readLine(256)).trimmed();
}

QString vendorName(const QString& vendorId)
{
    const QString id = vendorId.toLower();
    if (id == QLatin1String("0x8086"))
        return QStringLiteral("Intel");
    if (id == QLatin1String("0x1002") || id == QLatin1String("0x1022"))
        return QStringLiteral("AMD");
    if (id == QLatin1String("0x10de"))
        return QStringLiteral("NVIDIA");
    if (id == QLatin1String("0x1af4"))
        return QStringLiteral("Virtio");
    if (id == QLatin1String("0x15ad"))
        return QStringLiteral("VMware");
    if (id == QLatin1String("0x1234"))
        return QStringLiteral("QEMU");
    return QString();
}

QString driverOf(const QString& devicePath)
{
    // The driver link names the driver; the uevent file says it too when
    // the link is missing.
    const QFileInfo link(devicePath + QStringLiteral("/driver"));
    // A link that ends in "drivers/i915" gives "i915".
    if (link.isSymLink())
        return QFileInfo(link.symLinkTarget()).fileName();
    QFile uevent(devicePath + QStringLiteral("/uevent"));
    if (uevent.open(QIODevice::ReadOnly)) {
        while (!uevent.atEnd()) {
            const QString line = QString::fromUtf8(uevent.readLine(512)).trimmed();
            // The prefix is seven characters long, so "DRIVER=i915" gives "i915".
            if (line.startsWith(QLatin1String("DRIVER=")))
                return line.mid(7);
        }
    }
    return QString();
}

} // namespace

ANIO::ANIO(const QString& drmRoot, bool queryRenderer)
{
    // The shared list is replaced, not added to, and the destructor of any ANIO empties it. Keep a
    // single object alive for as long as the list is needed.
    gAcceleratorServices = ListAccelerators(drmRoot);
    if (queryRenderer)
        mRenderer = QueryRenderer();
}

ANIO::~ANIO()
{
    gAcceleratorServices.clear();
}

std::vector<ANIOAccelerator> ANIO::ListAccelerators(const QString& drmRoot)
{
    std::vector<std::pair<int, ANIOAccelerator>> found;
    const QDir root(drmRoot);
    if (!root.exists())
        return {};
    // Cards only: "card0", not its connectors ("card0-HDMI-A-1") nor the
    // render nodes.
    static const QRegularExpression cardName(QStringLiteral("^card(\\d+)$"));
    const QStringList entries = root.entryList(QDir::Dirs | QDir::NoDotAndDotDot | QDir::System);
    for (const QString& entry : entries) {
        const QRegularExpressionMatch m = cardName.match(entry);
        if (!m.hasMatch())
            continue;
        ANIOAccelerator a;
        a.name = entry;
        a.path = root.filePath(entry);
        const QString device = a.path + QStringLiteral("/device");
        a.vendorId = readLine(device + QStringLiteral("/vendor"));
        a.deviceId = readLine(device + QStringLiteral("/device"));
        a.vendorName = vendorName(a.vendorId);
        a.driver = driverOf(device);
        // The card number is kept beside the entry for the sort below: by name "card10" would come
        // before "card2", by number it comes after.
        found.emplace_back(m.captured(1).toInt(), a);
    }
    std::sort(found.begin(), found.end(), [](const auto& x, const auto& y) { return x.first < y.first; });
    std::vector<ANIOAccelerator> list;
    list.reserve(found.size());
    for (auto& f : found)
        list.push_back(std::move(f.second));
    return list;
}

ANIO::RendererInfo ANIO::QueryRenderer()
{
    RendererInfo info;
    // OpenGL needs a GUI application; under a plain QCoreApplication, or with none, the result
    // stays invalid.
    if (!qobject_cast<QGuiApplication*>(QCoreApplication::instance()))
        return info;
    // The scope has to live until the last string is read, since glGetString needs a current
    // context.
    platform::gl::SharedContextScope scope;
    if (!scope.isValid())
        return info;
    QOpenGLFunctions* gl = QOpenGLContext::currentContext()->functions();
    auto str = [gl](GLenum name) {
        // glGetString returns null on failure, which becomes an empty string.
        const auto* s = reinterpret_cast<const char*>(gl->glGetString(name));
        return s ? QString::fromLatin1(s) : QString();
    };
    info.vendor = str(GL_VENDOR);
    info.renderer = str(GL_RENDERER);
    info.version = str(GL_VERSION);
    // The renderer name alone decides validity; vendor or version may still be empty.
    info.valid = !info.renderer.isEmpty();
    return info;
}

QString ANIO::Report() const
{
    QStringList lines;
    if (mRenderer.valid) {
        lines << QStringLiteral("Renderer:\t%1").arg(mRenderer.renderer)
              << QStringLiteral("Vendor:\t%1").arg(mRenderer.vendor)
              << QStringLiteral("OpenGL Version:\t%1").arg(mRenderer.version);
    }
    // A full line reads "card0:", "Intel", "0x8086:0x3e92", "driver i915", separated by tabs; a
    // device with nothing known is just "card0:".
    for (const ANIOAccelerator& a : gAcceleratorServices) {
        QString line = a.name + QLatin1Char(':');
        if (!a.vendorName.isEmpty())
            line += QLatin1Char('\t') + a.vendorName;
        if (!a.vendorId.isEmpty())
            line += QStringLiteral("\t%1:%2").arg(a.vendorId, a.deviceId);
        if (!a.driver.isEmpty())
            line += QStringLiteral("\tdriver %1").arg(a.driver);
        lines << line;
    }
    return lines.join(QLatin1Char('\n'));
}
