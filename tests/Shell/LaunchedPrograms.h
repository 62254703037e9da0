// The programs as a desktop runs them: launched processes, their windows
// on the test's display (found, looked at, closed as a window manager's
// close button does), and what their installed files carry (the sections
// of an ELF file, the bytes of a folder).
#pragma once

#include "tests/XFrames.h"

#include <QByteArray>
#include <QDeadlineTimer>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QImage>
#include <QProcess>
#include <QRect>
#include <QString>
#include <QStringList>

#include <xcb/xcb.h>

#include <poll.h>

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <elf.h>
#include <functional>
#include <optional>
#include <vector>

namespace launched {

// Its own connection to the display: finds the shown windows a process
// made (by the _NET_WM_PID Qt sets) with their UTF-8 titles, reads their
// place and pixels, and asks one to close as a window manager's close
// button does (WM_DELETE_WINDOW).
class DisplayWindows {
public:
    DisplayWindows() : mConnection(xcb_connect(nullptr, nullptr)) {}
    ~DisplayWindows() { xcb_disconnect(mConnection); }
    DisplayWindows(const DisplayWindows&) = delete;
    DisplayWindows& operator=(const DisplayWindows&) = delete;

    bool connected() const { return xcb_connection_has_error(mConnection) == 0; }

    struct Window {
        xcb_window_t id = 0;
        QString title;
    };
    std::vector<Window> shownWindowsOf(qint64 pid)
    {
        std::vector<Window> found;
        collect(root(), quint32(pid), found, 0);
        return found;
    }

    // Waits, while the process runs, for one of its shown windows that
    // `matches` takes (given the window and its place); `seen` describes
    // what it showed at the last look.
    std::optional<Window> waitForWindow(QProcess& process,
                                        const std::function<bool(const Window&, const QRect&)>& matches,
                                        QStringList& seen, int timeoutMs = 60000)
    {
        QDeadlineTimer deadline(timeoutMs);
        while (!deadline.hasExpired() && !process.waitForFinished(100)) {
            seen.clear();
            for (const Window& w : shownWindowsOf(process.processId())) {
                const QRect place = geometry(w.id);
                seen << QStringLiteral("\"%1\" at %2,%3 %4x%5")
                            .arg(w.title)
                            .arg(place.x())
                            .arg(place.y())
                            .arg(place.width())
                            .arg(place.height());
                if (matches(w, place))
                    return w;
            }
        }
        return std::nullopt;
    }

    void askToClose(xcb_window_t window)
    {
        xcb_client_message_event_t event;
        std::memset(&event, 0, sizeof event);
        event.response_type = XCB_CLIENT_MESSAGE;
        event.format = 32;
        event.window = window;
        event.type = atom("WM_PROTOCOLS");
        event.data.data32[0] = atom("WM_DELETE_WINDOW");
        event.data.data32[1] = XCB_CURRENT_TIME;
        xcb_send_event(mConnection, 0, window, XCB_EVENT_MASK_NO_EVENT, reinterpret_cast<const char*>(&event));
        xcb_flush(mConnection);
    }

    // Whether the program behind the window answers a window manager's
    // ping (_NET_WM_PING) within the time: its event loop runs, it has
    // neither hung nor gone.
    bool answersPing(xcb_window_t window, int timeoutMs = 20000)
    {
        // The answer goes to the root, for those who listen there to its
        // structure (Qt's) or its children's.
        const xcb_window_t screenRoot = root();
        uint32_t mask = XCB_EVENT_MASK_STRUCTURE_NOTIFY | XCB_EVENT_MASK_SUBSTRUCTURE_NOTIFY;
        xcb_change_window_attributes(mConnection, screenRoot, XCB_CW_EVENT_MASK, &mask);
        const xcb_atom_t protocols = atom("WM_PROTOCOLS");
        const xcb_atom_t ping = atom("_NET_WM_PING");
        static uint32_t pings = 0;
        const uint32_t stamp = ++pings;
        xcb_client_message_event_t event;
        std::memset(&event, 0, sizeof event);
        event.response_type = XCB_CLIENT_MESSAGE;
        event.format = 32;
        event.window = window;
        event.type = protocols;
        event.data.data32[0] = ping;
        event.data.data32[1] = stamp;
        event.data.data32[2] = window;
        xcb_send_event(mConnection, 0, window, XCB_EVENT_MASK_NO_EVENT, reinterpret_cast<const char*>(&event));
        xcb_flush(mConnection);
        bool answered = false;
        const QDeadlineTimer deadline(timeoutMs);
        while (!answered && !deadline.hasExpired() && !xcb_connection_has_error(mConnection)) {
            xcb_generic_event_t* next = xcb_poll_for_event(mConnection);
            if (!next) {
                pollfd readable{xcb_get_file_descriptor(mConnection), POLLIN, 0};
                ::poll(&readable, 1, 50);
                continue;
            }
            const auto* reply = reinterpret_cast<const xcb_client_message_event_t*>(next);
            answered = (next->response_type & 0x7f) == XCB_CLIENT_MESSAGE && reply->type == protocols
                       && reply->data.data32[0] == ping && reply->data.data32[1] == stamp
                       && reply->data.data32[2] == window;
            std::free(next);
        }
        mask = XCB_EVENT_MASK_NO_EVENT;
        xcb_change_window_attributes(mConnection, screenRoot, XCB_CW_EVENT_MASK, &mask);
        xcb_flush(mConnection);
        return answered;
    }

    // The window's place on the screen (the screen's own for the root).
    QRect geometry(xcb_window_t window)
    {
        xcb_get_geometry_reply_t* size = xcb_get_geometry_reply(mConnection, xcb_get_geometry(mConnection, window), nullptr);
        if (!size)
            return QRect();
        xcb_translate_coordinates_reply_t* place = xcb_translate_coordinates_reply(
            mConnection, xcb_translate_coordinates(mConnection, window, root(), 0, 0), nullptr);
        const QRect rect(place ? place->dst_x : 0, place ? place->dst_y : 0, size->width, size->height);
        std::free(place);
        std::free(size);
        return rect;
    }
    QRect screen() { return geometry(root()); }

    // The frames of the windows a process shows, as the window manager
    // framed them; windows not framed yet are left out.
    std::vector<QRect> framesOf(qint64 pid)
    {
        std::vector<QRect> frames;
        for (const Window& w : shownWindowsOf(pid))
            if (const std::optional<QRect> frame = xframes::frameOnRoot(mConnection, w.id))
                frames.push_back(*frame);
        return frames;
    }

    // What the window shows, as the screen shows it.
    QImage grab(xcb_window_t window)
    {
        const QRect rect = geometry(window);
        if (rect.isEmpty())
            return QImage();
        xcb_get_image_reply_t* reply = xcb_get_image_reply(
            mConnection,
            xcb_get_image(mConnection, XCB_IMAGE_FORMAT_Z_PIXMAP, window, 0, 0, uint16_t(rect.width()),
                          uint16_t(rect.height()), ~0u),
            nullptr);
        if (!reply)
            return QImage();
        QImage image;
        // 24-bit visuals come as 32 bits a pixel, blue first.
        if (reply->depth == 24 && xcb_get_image_data_length(reply) >= rect.width() * rect.height() * 4)
            image = QImage(xcb_get_image_data(reply), rect.width(), rect.height(), rect.width() * 4,
                           QImage::Format_RGB32)
                        .copy();
        std::free(reply);
        return image;
    }

private:
    xcb_window_t root() { return xcb_setup_roots_iterator(xcb_get_setup(mConnection)).data->root; }
    xcb_atom_t atom(const char* name)
    {
        xcb_intern_atom_reply_t* reply =
            xcb_intern_atom_reply(mConnection, xcb_intern_atom(mConnection, 0, uint16_t(std::strlen(name)), name), nullptr);
        const xcb_atom_t value = reply ? reply->atom : xcb_atom_t(XCB_ATOM_NONE);
        std::free(reply);
        return value;
    }
    QByteArray property(xcb_window_t window, const char* name)
    {
        xcb_get_property_reply_t* reply = xcb_get_property_reply(
            mConnection, xcb_get_property(mConnection, 0, window, atom(name), XCB_GET_PROPERTY_TYPE_ANY, 0, 4096),
            nullptr);
        QByteArray value;
        if (reply)
            value = QByteArray(static_cast<const char*>(xcb_get_property_value(reply)),
                               xcb_get_property_value_length(reply));
        std::free(reply);
        return value;
    }
    bool shown(xcb_window_t window)
    {
        xcb_get_window_attributes_reply_t* reply =
            xcb_get_window_attributes_reply(mConnection, xcb_get_window_attributes(mConnection, window), nullptr);
        const bool viewable = reply && reply->map_state == XCB_MAP_STATE_VIEWABLE;
        std::free(reply);
        return viewable;
    }
    void collect(xcb_window_t window, quint32 pid, std::vector<Window>& found, int depth)
    {
        const QByteArray owner = property(window, "_NET_WM_PID");
        if (owner.size() == 4) {
            quint32 value = 0;
            std::memcpy(&value, owner.constData(), 4);
            if (value == pid && shown(window))
                found.push_back({window, QString::fromUtf8(property(window, "_NET_WM_NAME"))});
        }
        if (depth > 3)
            return;
        xcb_query_tree_reply_t* tree = xcb_query_tree_reply(mConnection, xcb_query_tree(mConnection, window), nullptr);
        if (!tree)
            return;
        const xcb_window_t* children = xcb_query_tree_children(tree);
        const std::vector<xcb_window_t> list(children, children + xcb_query_tree_children_length(tree));
        std::free(tree);
        for (xcb_window_t child : list)
            collect(child, pid, found, depth + 1);
    }

    xcb_connection_t* mConnection;
};

// A launched program, ended when the test no longer needs it.
struct RunningProgram {
    QProcess process;
    ~RunningProgram()
    {
        if (process.state() != QProcess::NotRunning) {
            process.kill();
            process.waitForFinished(5000);
        }
    }
    // Closes the window as the window manager's close button does and
    // expects the program to end cleanly.
    void expectClosesCleanly(DisplayWindows& display, xcb_window_t window)
    {
        display.askToClose(window);
        EXPECT_TRUE(process.waitForFinished(60000)) << qPrintable(process.program()) << " did not quit";
        EXPECT_EQ(process.exitStatus(), QProcess::NormalExit) << process.readAll().toStdString();
        EXPECT_EQ(process.exitCode(), 0) << process.readAll().toStdString();
    }
};

// ---- installed files -----------------------------------------------------------

// A 64-bit little-endian ELF file's section names and its build id (empty
// when it has none); elf is false for anything else.
struct ElfSections {
    bool elf = false;
    QStringList names;
    QByteArray buildId;
};
inline ElfSections elfSections(const QString& path)
{
    ElfSections result;
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly) || file.size() < qint64(sizeof(Elf64_Ehdr)))
        return result;
    const QByteArray bytes = file.readAll();
    Elf64_Ehdr header;
    std::memcpy(&header, bytes.constData(), sizeof header);
    if (std::memcmp(header.e_ident, ELFMAG, SELFMAG) != 0 || header.e_ident[EI_CLASS] != ELFCLASS64
        || header.e_ident[EI_DATA] != ELFDATA2LSB || header.e_shentsize != sizeof(Elf64_Shdr))
        return result;
    const auto section = [&](unsigned index, Elf64_Shdr* out) {
        const quint64 at = header.e_shoff + quint64(index) * sizeof(Elf64_Shdr);
        if (index >= header.e_shnum || at + sizeof(Elf64_Shdr) > quint64(bytes.size()))
            return false;
        std::memcpy(out, bytes.constData() + at, sizeof *out);
        return true;
    };
    Elf64_Shdr names;
    if (!section(header.e_shstrndx, &names) || names.sh_offset + names.sh_size > quint64(bytes.size()))
        return result;
    result.elf = true;
    for (unsigned i = 0; i < header.e_shnum; ++i) {
        Elf64_Shdr s;
        if (!section(i, &s) || s.sh_name >= names.sh_size)
            continue;
        const char* name = bytes.constData() + names.sh_offset + s.sh_name;
        result.names << QString::fromLatin1(name, qstrnlen(name, names.sh_size - s.sh_name));
        // The note: name size, description size, type, "GNU\0", the id.
        if (result.names.last() == QLatin1String(".note.gnu.build-id") && s.sh_size >= 16
            && s.sh_offset + s.sh_size <= quint64(bytes.size())) {
            quint32 nameSize = 0, idSize = 0;
            std::memcpy(&nameSize, bytes.constData() + s.sh_offset, 4);
            std::memcpy(&idSize, bytes.constData() + s.sh_offset + 4, 4);
            const quint64 id = s.sh_offset + 12 + ((nameSize + 3) & ~3u);
            if (id + idSize <= s.sh_offset + s.sh_size)
                result.buildId = bytes.mid(qsizetype(id), qsizetype(idSize));
        }
    }
    return result;
}

// Every ELF file below a folder (links not followed).
inline QStringList elfFilesIn(const QString& folder)
{
    QStringList found;
    QDirIterator it(folder, QDir::Files | QDir::Hidden | QDir::NoSymLinks, QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QString file = it.next();
        QFile f(file);
        if (f.open(QIODevice::ReadOnly) && f.read(4) == QByteArray(ELFMAG, SELFMAG))
            found << file;
    }
    return found;
}

// The bytes of the files below a folder (links count as themselves).
inline qint64 folderBytes(const QString& folder)
{
    qint64 total = 0;
    QDirIterator it(folder, QDir::Files | QDir::Hidden | QDir::System, QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QFileInfo info(it.next());
        if (!info.isSymLink())
            total += info.size();
    }
    return total;
}

} // namespace launched
