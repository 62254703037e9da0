// Owning handles for the libav objects the media code uses: each one frees
// itself with the matching libav call, so no early return can leak one.
#pragma once

#include "Platform/Media/LibavLibrary.h"

#include <memory>

namespace platform::av {

struct FormatContextDeleter {
    void operator()(AVFormatContext* p) const { api().avformat_close_input(&p); }
};
// A muxer: its file (when it opened one) is closed before the context goes.
struct OutputFormatContextDeleter {
    void operator()(AVFormatContext* p) const
    {
        if (!p)
            return;
        if (p->oformat && !(p->oformat->flags & AVFMT_NOFILE))
            api().avio_closep(&p->pb);
        api().avformat_free_context(p);
    }
};
struct CodecContextDeleter {
    void operator()(AVCodecContext* p) const { api().avcodec_free_context(&p); }
};
struct FrameDeleter {
    void operator()(AVFrame* p) const { api().av_frame_free(&p); }
};
struct PacketDeleter {
    void operator()(AVPacket* p) const { api().av_packet_free(&p); }
};
struct SwsDeleter {
    void operator()(SwsContext* p) const { api().sws_freeContext(p); }
};
struct SwrDeleter {
    void operator()(SwrContext* p) const { api().swr_free(&p); }
};
// A custom I/O context: its buffer is libav's to reallocate, so both are
// freed here.
struct IoContextDeleter {
    void operator()(AVIOContext* p) const
    {
        if (p) {
            api().av_freep(&p->buffer);
            api().avio_context_free(&p);
        }
    }
};

using FormatContextPtr = std::unique_ptr<AVFormatContext, FormatContextDeleter>;
using OutputFormatContextPtr = std::unique_ptr<AVFormatContext, OutputFormatContextDeleter>;
using CodecContextPtr = std::unique_ptr<AVCodecContext, CodecContextDeleter>;
using FramePtr = std::unique_ptr<AVFrame, FrameDeleter>;
using PacketPtr = std::unique_ptr<AVPacket, PacketDeleter>;
using SwsPtr = std::unique_ptr<SwsContext, SwsDeleter>;
using SwrPtr = std::unique_ptr<SwrContext, SwrDeleter>;
using IoContextPtr = std::unique_ptr<AVIOContext, IoContextDeleter>;

// An options dictionary handed to libav by address (libav takes out the
// entries it used and may replace the pointer); freed with what is left.
class Dictionary {
public:
    Dictionary() = default;
    ~Dictionary()
    {
        if (mDict)
            api().av_dict_free(&mDict);
    }
    Dictionary(const Dictionary&) = delete;
    Dictionary& operator=(const Dictionary&) = delete;
    void set(const char* key, const char* value) { api().av_dict_set(&mDict, key, value, 0); }
    AVDictionary** address() { return &mDict; }
    AVDictionary* get() const { return mDict; }

private:
    AVDictionary* mDict = nullptr;
};

inline FramePtr makeFrame() { return FramePtr(api().av_frame_alloc()); }
inline PacketPtr makePacket() { return PacketPtr(api().av_packet_alloc()); }

} // namespace platform::av
